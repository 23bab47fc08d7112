#pragma once

#include <QString>

// One serial device present on the machine, as the port setup lists it.
struct SerialDeviceInfo {
    QString systemLocation; // /dev/ttyUSB0, COM3
    QString portName;       // ttyUSB0, COM3
    QString description;
    QString manufacturer;
    QString serialNumber;
    int vendorId = -1; // USB ids; -1 when the device has none
    int productId = -1;
    // The name that stays with the device whichever socket it is plugged into (on Linux the
    // link in /dev/serial/by-id); empty where the system offers none.
    QString stableLink;
};

// What Com n is bound to: the device's most stable name and, where known, its serial number,
// which finds the device again under another name. An empty path is the Com's usual device.
struct DeviceBinding {
    QString path;
    QString serialNumber;

    bool isDefault() const { return path.isEmpty(); }
    friend bool operator==(const DeviceBinding &a, const DeviceBinding &b) {
        return a.path == b.path && a.serialNumber == b.serialNumber;
    }
    friend bool operator!=(const DeviceBinding &a, const DeviceBinding &b) { return !(a == b); }
};

// Com n's usual device: "COMn" on Windows, /dev/cu.serial<n> on macOS (the system's name for
// its n-th serial port; adapters come as /dev/cu.usbserial-...) and /dev/ttyS<n-1> elsewhere.
QString DefaultPortName(int portNumber);

// The binding stored for a device: its stable link where there is one, else its port name;
// the serial number with either.
DeviceBinding BindingFor(const SerialDeviceInfo &device);

// Whether the binding names this device (by name, or by serial number when both have one).
bool BindingMatches(const DeviceBinding &binding, const SerialDeviceInfo &device);
