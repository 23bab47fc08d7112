#include "serialdevicecheck.h"

#include "ttydrivers.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QString PortSystemLocation(const QString &portName) {
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../")))
        return portName;
    return QLatin1String("/dev/") + portName;
}

QString ResolveDevicePath(const QString &portName, int *systemError) {
    *systemError = 0;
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
}

bool IsSerialDevicePath(const QString &path) {
    struct stat st {};
    // stat() follows links such as /dev/serial/by-id/...; a missing path is left to the open,
    // which reports it as no such port.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (!S_ISCHR(st.st_mode))
        return false;
    // Where the kernel lists its terminal drivers, the device's driver decides.
    if (const std::optional<QByteArray> type = KernelTtyDriverType(st.st_rdev))
        return IsSerialDriverType(*type);
    // No list of terminal drivers here: any character device but the terminals that are never
    // a line.
    for (const char *other : {"/dev/tty", "/dev/ptmx", "/dev/console"}) {
        struct stat otherSt {};
        if (::stat(other, &otherSt) == 0 && S_ISCHR(otherSt.st_mode) &&
            otherSt.st_rdev == st.st_rdev)
            return false;
    }
    return true;
}

bool DeviceAccessRefused(const QString &devicePath) {
    // access() asks with the program's real user and groups, as the opening did.
    return ::access(QFile::encodeName(devicePath).constData(), R_OK | W_OK) != 0 &&
           errno == EACCES;
}
