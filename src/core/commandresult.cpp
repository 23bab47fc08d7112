#include "commandresult.h"

QString CommandAnswerWord(CommandAnswer answer) {
    switch (answer) {
    case CommandAnswer::Ack:
        return QStringLiteral("ACK");
    case CommandAnswer::Nack:
        return QStringLiteral("NACK");
    case CommandAnswer::Timeout:
        return QStringLiteral("timeout");
    case CommandAnswer::Pending:
    case CommandAnswer::None:
    case CommandAnswer::PortLost:
        break;
    }
    return QStringLiteral("none");
}
