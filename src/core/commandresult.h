#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// How a command written to the clock was answered. An answer belongs to the last command
// written before it arrived; a chunk holding both an ACK and a NAK counts as refused.
enum class CommandAnswer {
    Pending,  // written, its answer still possible
    None,     // the next command was written, or the port closed, before any answer came
    Ack,      // the clock took it
    Nack,     // the clock refused it
    Timeout,  // no answer within the answer timeout
    PortLost, // the port failed while the answer was awaited
};

// One command written to the clock, as it went out and as it was answered.
struct CommandResult {
    quint64 id = 0; // counts the session's writes from 1
    QString command;
    QByteArray frame;
    qint64 writtenMs = 0; // UTC milliseconds since 1970
    CommandAnswer answer = CommandAnswer::Pending;
    int answerAfterMs = -1; // for Ack, Nack and Timeout; -1 otherwise
};

// "ACK", "NACK", "timeout"; "none" for every other outcome.
QString CommandAnswerWord(CommandAnswer answer);

Q_DECLARE_METATYPE(CommandResult)
