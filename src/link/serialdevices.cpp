#include "serialdevices.h"

#include "serialdevicecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QString StableLinkFor(const QString &systemLocation, const QString &byIdFolder) {
    const QString device = QFileInfo(systemLocation).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QFileInfoList links =
        QDir(byIdFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    }
    return {};
}

QList<SerialDeviceInfo> PresentSerialDevices() {
    QList<SerialDeviceInfo> devices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        SerialDeviceInfo device;
        device.systemLocation = port.systemLocation();
        device.portName = port.portName();
        device.description = port.description();
        device.manufacturer = port.manufacturer();
        device.serialNumber = port.serialNumber();
        if (port.hasVendorIdentifier())
            device.vendorId = port.vendorIdentifier();
        if (port.hasProductIdentifier())
            device.productId = port.productIdentifier();
#ifdef Q_OS_LINUX
        device.stableLink = StableLinkFor(device.systemLocation);
#endif
        devices.append(device);
    }
    return devices;
}

bool DevicePresent(const QString &portName) {
#ifdef Q_OS_UNIX
    return QFileInfo::exists(PortSystemLocation(portName));
#else
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        if (port.portName() == portName || port.systemLocation() == portName)
            return true;
    }
    return false;
#endif
}

QString BoundDevice(const DeviceBinding &binding, const QList<SerialDeviceInfo> &present) {
    if (binding.serialNumber.isEmpty() || DevicePresent(binding.path))
        return binding.path;
    for (const SerialDeviceInfo &device : present) {
        if (device.serialNumber == binding.serialNumber)
            return device.systemLocation;
    }
    return binding.path;
}
