/*
 * Com n keeps its own number: Com 3 is "COM3".
 */
#include "devicebinding.h"

QString DefaultPortName(int portNumber) {
    return QStringLiteral("COM%1").arg(portNumber);
}
