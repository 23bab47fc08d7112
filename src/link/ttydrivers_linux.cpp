/*
 * Looks the device's major and minor up in /proc/tty/drivers; a file that cannot be opened counts
 * as no list.
 */
#include "ttydrivers.h"

#include "serialdevicecheck.h"

#include <QFile>

#include <sys/sysmacros.h>

std::optional<QByteArray> KernelTtyDriverType(dev_t device) {
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (!drivers.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TtyDriverType(drivers.readAll(), major(device), minor(device));
}
