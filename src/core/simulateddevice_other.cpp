#include "simulateddevice.h"

// Simulated clocks live on pseudo-terminals, which this system does not have.
namespace SimulatedDevice {

bool Mark::set(const QString &) {
    return false;
}

void Mark::clear() {}

bool IsMarked(const QString &) {
    return false;
}

} // namespace SimulatedDevice
