#pragma once

#include "serialdevices.h"
#include "serialerror.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The serial port as the program uses it: one port at a time, numbered 1 to 4, at fixed line
// settings. Operations return 0 or one of the numbers of SerialError.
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
    // While held, the port takes at most one more byte from the system and reports none: they
    // wait in the line's own buffer, costing no wake-up. Released, the next readAll() takes
    // everything that gathered, and the port reads on and reports as before. A facility
    // without such a buffer may ignore this.
    virtual void setReadingHeld(bool held) { Q_UNUSED(held) }
    // Held: everything that gathered, taking the port on held; as a release, a reading and a
    // new hold would, which a facility that reads its line itself does without letting go.
    virtual QByteArray takeGathered() {
        setReadingHeld(false);
        const QByteArray gathered = readAll();
        setReadingHeld(true);
        return gathered;
    }

signals:
    void readyRead();
    // The open port failed while reading, writing or by going away. It is closed by then (or
    // about to be) and counts as not open; reported once per loss.
    void lost(int errorNumber);
};
