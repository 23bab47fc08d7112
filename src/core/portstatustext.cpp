/*
 * Turns serial error numbers and refused paths into short texts. The texts for the port dialog and
 * for a path that is not a device are translated. The words for a failed port operation are fixed
 * English.
 */
#include "portstatustext.h"

#include "serialerror.h"

#include <QCoreApplication>
#include <QFileInfo>

// In the window's language once it has loaded its catalogue; the command-line tool loads none.
QString PortStatusText(int errorNumber) {
    switch (errorNumber) {
    case SerialError::None:
        return QCoreApplication::translate("PortStatusText", "> OK <");
    case SerialError::NotOpen:
        return {};
    case SerialError::InUse:
        return QCoreApplication::translate("PortStatusText", ">ERR: OCCUPIED<");
    case SerialError::NoSuchPort:
        return QCoreApplication::translate("PortStatusText", ">ERR: NOT EXIST<");
    case SerialError::AccessRefused:
        return QCoreApplication::translate("PortStatusText", ">ERR: NO ACCESS<");
    default:
        // Any number without a case of its own is shown as it is: 42 gives "> ERROR: 42 <" in the
        // untranslated text.
        return QCoreApplication::translate("PortStatusText", "> ERROR: %1 <").arg(errorNumber);
    }
}

QString NotSerialDeviceText(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // The path is tested for a folder first, then for a regular file. A device node, a pipe or a
    // socket is neither and gets the general text.
    if (info.isDir())
        return QCoreApplication::translate("PortStatusText", "a folder, not a serial device");
    if (info.isFile())
        return QCoreApplication::translate("PortStatusText", "a file, not a serial device");
    return QCoreApplication::translate("PortStatusText", "not a serial device");
}

// These words are not translated, and their cases differ from the dialog's: ReadFailed,
// WriteFailed, DeviceLost, SettingRefused and TimedOut have words here but only a number there.
QString SerialErrorWords(int errorNumber) {
    switch (errorNumber) {
    case SerialError::NoSuchPort:
        return QStringLiteral("no such serial port");
    case SerialError::InUse:
        return QStringLiteral("in use by another program");
    case SerialError::NotOpen:
        return QStringLiteral("the port is not open");
    case SerialError::ReadFailed:
        return QStringLiteral("reading from the device failed");
    case SerialError::WriteFailed:
        return QStringLiteral("the device did not take the bytes written");
    case SerialError::DeviceLost:
        return QStringLiteral("the device went away (unplugged, or its far end closed)");
    case SerialError::SettingRefused:
        return QStringLiteral("the device refused the line settings");
    case SerialError::TimedOut:
        return QStringLiteral("the device did not respond in time");
    case SerialError::AccessRefused:
        return QStringLiteral("access refused (see the device's group)");
    default:
        // Any other number, None included, reads "error n".
        return QStringLiteral("error %1").arg(errorNumber);
    }
}
