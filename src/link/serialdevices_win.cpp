#include "serialdevices.h"

#include <QSerialPortInfo>

// Port names are no files: present while the system lists the port.
bool DevicePresent(const QString &portName) {
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        if (port.portName() == portName || port.systemLocation() == portName)
            return true;
    }
    return false;
}

QStringList DeviceListWatchPaths() {
    return {QStringLiteral("COM1")};
}
