#include "serialdevicecheck.h"

#include "serialerror.h"

#include <QList>
#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

QString PortSystemLocation(const QString &portName) {
#ifdef Q_OS_UNIX
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../")))
        return portName;
    return QLatin1String("/dev/") + portName;
#else
    return portName;
#endif
}

QString ResolveDevicePath(const QString &portName, int *systemError) {
    *systemError = 0;
#ifdef Q_OS_UNIX
    const QByteArray location = QFile::encodeName(PortSystemLocation(portName));
    errno = 0;
    char *resolved = ::realpath(location.constData(), nullptr);
    if (!resolved) {
        *systemError = errno;
        return {};
    }
    const QString device = QFile::decodeName(resolved);
    std::free(resolved);
    return device;
#else
    return portName;
#endif
}

QByteArray TtyDriverType(const QByteArray &drivers, unsigned major, unsigned minor) {
    for (const QByteArray &line : drivers.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        if (fields.at(2).toUInt(&ok) != major || !ok)
            continue;
        const QList<QByteArray> range = fields.at(3).split('-');
        bool firstOk = false;
        bool lastOk = false;
        const unsigned first = range.at(0).toUInt(&firstOk);
        const unsigned last = range.size() > 1 ? range.at(1).toUInt(&lastOk) : first;
        if (firstOk && (range.size() == 1 || lastOk) && minor >= first && minor <= last)
            return fields.at(4);
    }
    return {};
}

bool IsSerialDriverType(const QByteArray &type) {
    return type == "serial" || type == "pty:slave";
}

bool IsSerialDevicePath(const QString &path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    // stat() follows links such as /dev/serial/by-id/...; a missing path is left to the open,
    // which reports it as no such port.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (!S_ISCHR(st.st_mode))
        return false;
#ifdef Q_OS_LINUX
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (drivers.open(QIODevice::ReadOnly))
        return IsSerialDriverType(
            TtyDriverType(drivers.readAll(), major(st.st_rdev), minor(st.st_rdev)));
#endif
    // No list of terminal drivers here: any character device but the terminals that are never
    // a line.
    for (const char *other : {"/dev/tty", "/dev/ptmx", "/dev/console"}) {
        struct stat otherSt {};
        if (::stat(other, &otherSt) == 0 && S_ISCHR(otherSt.st_mode) &&
            otherSt.st_rdev == st.st_rdev)
            return false;
    }
    return true;
#else
    Q_UNUSED(path)
    return true;
#endif
}

bool DeviceAccessRefused(const QString &devicePath) {
#ifdef Q_OS_UNIX
    // access() asks with the program's real user and groups, as the opening did.
    return ::access(QFile::encodeName(devicePath).constData(), R_OK | W_OK) != 0 &&
           errno == EACCES;
#else
    Q_UNUSED(devicePath)
    return false;
#endif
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
    if (!IsSerialDevicePath(resolved))
        return SerialError::NoSuchPort;
    return SerialError::None;
}
