#include "devicebinding.h"

// The call-out device: opening it waits for no carrier.
QString DefaultPortName(int portNumber) {
    return QStringLiteral("/dev/cu.serial%1").arg(portNumber);
}
