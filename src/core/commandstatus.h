#pragma once

#include <QString>

// What the status label says about the last command. Each state has its own caption; the
// window gives each its colour.
enum class CommandStatus {
    Neutral,     // reset: empty caption on light grey
    Sent,        // written whole: caption cleared, colour as it was
    Ack,         // the clock took the command
    Nack,        // the clock refused it
    Timeout,     // no answer within 500 ms
    PortLost,    // the port failed while open and was closed
    WriteFailed, // refused or cut short without losing the port
    Reconnected, // the lost port's device came back and is open again
    // The same, after the loss cut a send-all short: the clock holds only part of the values.
    ReconnectedSendAgain,
};

// " >> ACK <<", " >> NACK <<", " >> TIMEOUT <<", " >> PORT LOST <<", " >> WRITE FAILED <<",
// " >> RECONNECTED <<", " >> SEND AGAIN <<"; empty for Neutral and Sent. Each fits the
// status label whole.
QString StatusCaption(CommandStatus status);
