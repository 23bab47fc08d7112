#include "serialdevicecheck.h"

// Windows port names (COM3) name no file: the opening itself tells what is wrong with one.

QString PortSystemLocation(const QString &portName) {
    return portName;
}

QString ResolveDevicePath(const QString &portName, int *systemError) {
    *systemError = 0;
    return portName;
}

bool IsSerialDevicePath(const QString &) {
    return true;
}

bool DeviceAccessRefused(const QString &) {
    return false;
}
