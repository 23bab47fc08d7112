#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// How a command written to the clock was answered. The clock answers every frame, in order,
// with one ACK or NAK, however late: an answer belongs to the oldest command still waiting for
// one, and each command waits the answer timeout from its own writing.
enum class CommandAnswer {
    Pending,  // written, its answer still possible
    None,     // the port was closed on purpose before any answer came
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

// The answers in one received chunk, in the order they came: Ack for every ACK byte, Nack for
// every NAK. Each answers one frame, even where the receive box takes a second one as text.
QList<CommandAnswer> CommandAnswersIn(const QByteArray &chunk);

Q_DECLARE_METATYPE(CommandResult)
