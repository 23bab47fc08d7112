/*
 * Gives each command status the caption the status label shows, looked up in the application's
 * catalogue under the "StatusCaption" context.
 */
#include "commandstatus.h"

#include <QCoreApplication>

// In the window's language once it has loaded its catalogue.
QString StatusCaption(CommandStatus status) {
    switch (status) {
    // Neutral and Sent have no caption of their own and fall out of the switch to the empty string
    // at its end.
    case CommandStatus::Neutral:
    case CommandStatus::Sent:
        break;
    case CommandStatus::Ack:
        // The source text, leading space included, is the catalogue key; with no translation
        // loaded it comes back exactly as written.
        return QCoreApplication::translate("StatusCaption", " >> ACK <<");
    case CommandStatus::Nack:
        return QCoreApplication::translate("StatusCaption", " >> NACK <<");
    case CommandStatus::Timeout:
        return QCoreApplication::translate("StatusCaption", " >> TIMEOUT <<");
    case CommandStatus::PortLost:
        return QCoreApplication::translate("StatusCaption", " >> PORT LOST <<");
    case CommandStatus::WriteFailed:
        return QCoreApplication::translate("StatusCaption", " >> WRITE FAILED <<");
    case CommandStatus::Reconnected:
        return QCoreApplication::translate("StatusCaption", " >> RECONNECTED <<");
    case CommandStatus::ReconnectedSendAgain:
        return QCoreApplication::translate("StatusCaption", " >> SEND AGAIN <<");
    }
    return QString();
}
