#include "deviceholder.h"

// The system names no holder of a port here.
QString DeviceHolder(const QString &) {
    return {};
}
