/*
 * Builds the binding stored for a serial device and tests whether a stored binding names a present
 * device.
 */
#include "devicebinding.h"

DeviceBinding BindingFor(const SerialDeviceInfo &device) {
    if (!device.stableLink.isEmpty())
        return {device.stableLink, device.serialNumber};
    return {device.portName, device.serialNumber};
}

bool BindingMatches(const DeviceBinding &binding, const SerialDeviceInfo &device) {
    if (binding.isDefault())
        return false;
    if (binding.path == device.stableLink || binding.path == device.portName ||
        binding.path == device.systemLocation)
        return true;
    // An empty stored serial number never matches, so such a binding finds its device by name
    // only.
    return !binding.serialNumber.isEmpty() && binding.serialNumber == device.serialNumber;
}
