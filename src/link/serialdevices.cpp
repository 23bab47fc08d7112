/*
 * Lists the serial devices present with their stable links, and picks the device a binding opens.
 * The binding's path is used while it leads somewhere, else a present device with the binding's
 * serial number. PortDevice makes the cheap presence check first and calls PresentSerialDevices
 * only when a serial number is bound and the path has gone.
 */
#include "serialdevices.h"

#include "serialdevicecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QString StableLinkFor(const QString &systemLocation, const QString &byIdFolder) {
    // Both sides are compared as canonical paths; a location that leads nowhere gives an empty
    // path and so no link.
    const QString device = QFileInfo(systemLocation).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QFileInfoList links =
        QDir(byIdFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        // When several links lead to one device, the first listed is returned.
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
        // Where the system keeps no such folder (or names ports by no path) there is none.
        device.stableLink = StableLinkFor(device.systemLocation);
        devices.append(device);
    }
    return devices;
}

QString BoundDevice(const DeviceBinding &binding, const QList<SerialDeviceInfo> &present) {
    // Without a serial number there is nothing to search by; a path that still leads somewhere is
    // kept even if another device now carries the number.
    if (binding.serialNumber.isEmpty() || DevicePresent(binding.path))
        return binding.path;
    for (const SerialDeviceInfo &device : present) {
        // The first present device with that serial number wins, and its system location, not its
        // stable link, is what opens.
        if (device.serialNumber == binding.serialNumber)
            return device.systemLocation;
    }
    return binding.path;
}

QString PortDevice(int portNumber, const DeviceBinding &binding) {
    if (binding.isDefault())
        return DefaultPortName(portNumber);
    // The same test BoundDevice makes, done here first so that the device list is read only when
    // the path has gone.
    if (binding.serialNumber.isEmpty() || DevicePresent(binding.path))
        return binding.path;
    return BoundDevice(binding, PresentSerialDevices());
}
