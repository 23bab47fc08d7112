/*
 * The device checks that need no particular system: reading the kernel's driver list, and the
 * order of checks made before an opening.
 */
#include "serialdevicecheck.h"

#include "serialerror.h"

#include <QList>

#include <cerrno>

QByteArray TtyDriverType(const QByteArray &drivers, unsigned major, unsigned minor) {
    for (const QByteArray &line : drivers.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        // Field 2 is the major number; a field that is no number is skipped even when major is 0.
        if (fields.at(2).toUInt(&ok) != major || !ok)
            continue;
        const QList<QByteArray> range = fields.at(3).split('-');
        bool firstOk = false;
        bool lastOk = false;
        const unsigned first = range.at(0).toUInt(&firstOk);
        // A lone minor such as "64" is the range 64 to 64; with "64-111", minor 70 matches.
        const unsigned last = range.size() > 1 ? range.at(1).toUInt(&lastOk) : first;
        if (firstOk && (range.size() == 1 || lastOk) && minor >= first && minor <= last)
            return fields.at(4);
    }
    return {};
}

bool IsSerialDriverType(const QByteArray &type) {
    return type == "serial" || type == "pty:slave";
}

int CheckSerialDevice(const QString &portName, QString *device) {
    if (portName.isEmpty())
        return SerialError::NoSuchPort;
    int systemError = 0;
    const QString resolved = ResolveDevicePath(portName, &systemError);
    if (resolved.isEmpty()) {
        // Missing, a path longer than the system allows, a link going round in circles, or a
        // folder on the way that this user may not look into.
        return systemError == EACCES ? SerialError::AccessRefused : SerialError::NoSuchPort;
    }
    if (device)
        *device = resolved;
    // `device` is filled before this test, so a caller gets the resolved path even when it is
    // refused.
    if (!IsSerialDevicePath(resolved))
        return SerialError::NoSuchPort;
    return SerialError::None;
}
