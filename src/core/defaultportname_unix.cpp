/*
 * Com n maps to ttyS counted from zero: Com 1 is /dev/ttyS0.
 */
#include "devicebinding.h"

QString DefaultPortName(int portNumber) {
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}
