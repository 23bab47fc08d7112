#include "commandstatus.h"

QString StatusCaption(CommandStatus status) {
    switch (status) {
    case CommandStatus::Neutral:
    case CommandStatus::Sent:
        break;
    case CommandStatus::Ack:
        return QStringLiteral(" >> ACK <<");
    case CommandStatus::Nack:
        return QStringLiteral(" >> NACK <<");
    case CommandStatus::Timeout:
        return QStringLiteral(" >> TIMEOUT <<");
    case CommandStatus::PortLost:
        return QStringLiteral(" >> PORT LOST <<");
    case CommandStatus::WriteFailed:
        return QStringLiteral(" >> WRITE FAILED <<");
    case CommandStatus::Reconnected:
        return QStringLiteral(" >> RECONNECTED <<");
    case CommandStatus::ReconnectedSendAgain:
        return QStringLiteral(" >> RECONNECTED - SEND AGAIN <<");
    }
    return QString();
}
