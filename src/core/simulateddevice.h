#pragma once

#include <QString>

// Which serial devices are simulated clocks. A simulated clock marks the device it made with a
// file in the user's runtime folder, named after the device's number and locked for as long as
// the clock holds the device; the programs recording starts look for a locked mark. A mark
// left behind by a clock that died holds no lock and counts for nothing, and no mark can name
// a device that a clock does not hold (the number is the clock's own until it lets go), so a
// real clock's starts are never taken for a rehearsal's.
namespace SimulatedDevice {

// The mark of one device, held by the simulated clock that made it.
class Mark {
public:
    Mark() = default;
    ~Mark() { clear(); }
    Mark(const Mark &) = delete;
    Mark &operator=(const Mark &) = delete;

    // False (nothing marked) where the system cannot mark it.
    bool set(const QString &device);
    // Before the device goes: a mark never outlives it.
    void clear();

private:
    int m_fd = -1;
    QString m_path;
};

// Whether `device` (a link is followed) is a simulated clock's, held by it now.
bool IsMarked(const QString &device);

} // namespace SimulatedDevice
