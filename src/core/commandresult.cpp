/*
 * Names command answers in words for the log and reads the answer bytes out of each received
 * chunk.
 */
#include "commandresult.h"

#include "receivefilter.h"

QString CommandAnswerWord(CommandAnswer answer) {
    switch (answer) {
    case CommandAnswer::Ack:
        return QStringLiteral("ACK");
    case CommandAnswer::Nack:
        return QStringLiteral("NACK");
    case CommandAnswer::Timeout:
        return QStringLiteral("timeout");
    case CommandAnswer::Pending:
    // Pending, None and PortLost leave the switch for the shared "none" after it.
    case CommandAnswer::None:
    case CommandAnswer::PortLost:
        break;
    }
    return QStringLiteral("none");
}

QList<CommandAnswer> CommandAnswersIn(const QByteArray &chunk) {
    QList<CommandAnswer> answers;
    for (const char byte : chunk) {
        // Every ACK and NAK byte counts here, not only the first; any other byte is skipped.
        if (byte == ACK)
            answers.append(CommandAnswer::Ack);
        else if (byte == NAK)
            answers.append(CommandAnswer::Nack);
    }
    return answers;
}
