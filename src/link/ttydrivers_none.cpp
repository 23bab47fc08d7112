/*
 * Systems with no driver list: callers fall back to their own check.
 */
#include "ttydrivers.h"

std::optional<QByteArray> KernelTtyDriverType(dev_t) {
    return std::nullopt;
}
