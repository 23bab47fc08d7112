#pragma once

#include "devicebinding.h"

#include <QList>
#include <QString>

// The link in `byIdFolder` that leads to the device at `systemLocation`; empty when none does.
QString StableLinkFor(const QString &systemLocation,
                      const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));

// The serial devices present now, each with its stable link (QSerialPortInfo and, on Linux,
// /dev/serial/by-id). Pseudo-terminals are not among them.
QList<SerialDeviceInfo> PresentSerialDevices();

// Whether a port name or path leads to something present now.
bool DevicePresent(const QString &portName);

// Where serial devices come and go, as paths whose folders are watched (/dev, /dev/serial/by-id);
// a port name that is no path (COM1) where the system lists ports otherwise.
QStringList DeviceListWatchPaths();

// The device a binding opens now: its path while that leads somewhere, else a present device
// with the same serial number, else the path all the same (the opening then reports it).
QString BoundDevice(const DeviceBinding &binding, const QList<SerialDeviceInfo> &present);

// The device that port n opens under this binding: the usual name for a default binding, else
// the bound device (the device list is read only when the bound name has gone).
QString PortDevice(int portNumber, const DeviceBinding &binding);
