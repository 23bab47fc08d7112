#include "serialdevices.h"

#include "serialdevicecheck.h"

#include <QFileInfo>

// Devices are files: present while the name leads somewhere.
bool DevicePresent(const QString &portName) {
    return QFileInfo::exists(PortSystemLocation(portName));
}

QStringList DeviceListWatchPaths() {
    // Any name in each folder: the folder is what is watched.
    return {QStringLiteral("/dev/serial/by-id/any"), QStringLiteral("/dev/any")};
}
