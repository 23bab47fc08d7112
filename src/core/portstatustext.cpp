#include "portstatustext.h"

#include "serialerror.h"

QString PortStatusText(int errorNumber) {
    switch (errorNumber) {
    case SerialError::None:
        return QStringLiteral("> OK <");
    case SerialError::NotOpen:
        return {};
    case SerialError::InUse:
        return QStringLiteral(">ERR: OCCUPIED<");
    case SerialError::NoSuchPort:
        return QStringLiteral(">ERR: NOT EXIST<");
    case SerialError::AccessRefused:
        return QStringLiteral(">ERR: NO ACCESS<");
    default:
        return QStringLiteral("> ERROR: %1 <").arg(errorNumber);
    }
}
