#pragma once

#include "boundserialfacility.h"

#include <QByteArray>

#include <memory>

class QLockFile;
class QSocketNotifier;

// The serial facility on a POSIX system, on the device's own file descriptor: 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, the line's settings put back at the
// closing. The device is held as serial programs hold one: a lock file "LCK..<name>" in the
// system's lock folder (process id, program name) and exclusive use of the terminal.
//
// Reading costs one wake-up and one read per chunk the line hands over, and nothing at all
// while held: the descriptor is simply not watched, so what arrives waits in the line's buffer.
class PosixSerialFacility : public BoundSerialFacility {
    Q_OBJECT

public:
    explicit PosixSerialFacility(QObject *parent = nullptr);
    ~PosixSerialFacility() override;

    int open() override;
    int close() override;
    bool isOpen() const override;
    int write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void setReadingHeld(bool held) override;
    QByteArray takeGathered() override;

private:
    void readable();
    void writable();
    // Reads once into the buffer: false when the line failed (and was reported lost).
    bool readOnce();
    void drainLine();
    int writePending();
    void watchReading();
    void portLost(int errorNumber);
    void release();

    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    // The line's settings before the opening, put back at the closing.
    QByteArray m_savedSettings;
    // Read from the line and not yet taken by readAll().
    QByteArray m_received;
    // Given to write() and not yet taken by the line (it takes a frame at once unless its
    // buffer is full).
    QByteArray m_pendingWrite;
    bool m_held = false;
    // Released from a hold: the next reading takes what gathered in the line.
    bool m_takeGathered = false;
};
