#pragma once

#include "serialdevices.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Numbers carried by a failed port operation. The port dialog tells 8002, 8005 and 8025 apart,
// steps over 8012 and shows every other one as it is.
namespace SerialError {
inline constexpr int None = 0;
// No such device, a device node with no line behind it, a port number outside 1 to 4, a path
// longer than the system allows, or a path that is not a serial device.
inline constexpr int NoSuchPort = 8002;
// Opened or locked by another program (under this name or another one for the same device).
inline constexpr int InUse = 8005;
// The operation needs an open port.
inline constexpr int NotOpen = 8012;
inline constexpr int ReadFailed = 8020;
// Refused by the port, or fewer bytes taken than given.
inline constexpr int WriteFailed = 8021;
// The device went away while open (adapter pulled, far end of a pseudo-terminal closed).
inline constexpr int DeviceLost = 8022;
// The device refused the line settings or an operation (not a serial line after all).
inline constexpr int SettingRefused = 8023;
inline constexpr int TimedOut = 8024;
// The system refuses this user the device (on Linux: not a member of the device's group).
inline constexpr int AccessRefused = 8025;
inline constexpr int Unknown = 8029;
} // namespace SerialError

// The serial port as the program uses it: one port at a time, numbered 1 to 4, at fixed line
// settings. Operations return 0 or one of the numbers above.
class SerialFacility : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes effect at the next open().
    virtual void setPortNumber(int portNumber) = 0;
    virtual int portNumber() const = 0;
    // Port n opens this device instead of its usual name (an empty path restores that name).
    virtual void setPortPath(int portNumber, const QString &devicePath) = 0;
    // Port n opens the bound device: found by its path, or by its serial number when the path
    // leads nowhere. A default binding restores the usual name.
    virtual void setPortBinding(int portNumber, const DeviceBinding &binding) {
        setPortPath(portNumber, binding.path);
    }
    // The device that open() uses for port n now; empty where the facility cannot tell.
    virtual QString deviceName(int portNumber) const {
        Q_UNUSED(portNumber);
        return {};
    }

    virtual int open() = 0;
    virtual int close() = 0;
    virtual bool isOpen() const = 0;
    // The whole frame in one write; a refused or short write is a failure.
    virtual int write(const QByteArray &bytes) = 0;
    // Everything received since the last read; empty when nothing has arrived.
    virtual QByteArray readAll() = 0;
    // While held, the port takes no bytes from the system (at most one) and reports none: they
    // wait in the line's own buffer, costing no wake-up. Released, it reads on and reports
    // them. A facility without such a buffer may ignore this.
    virtual void setReadingHeld(bool held) { Q_UNUSED(held) }
    // While held: takes what the line has brought so far, without waiting, reports it with
    // readyRead() before returning and stays held. False when nothing came, or where the
    // facility cannot read while held; the caller then releases the hold to read.
    virtual bool readHeld() { return false; }

signals:
    void readyRead();
    // The open port failed while reading, writing or by going away. It is closed by then (or
    // about to be) and counts as not open; reported once per loss.
    void lost(int errorNumber);
};
