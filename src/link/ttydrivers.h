#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// The type of the terminal driver that owns the character device `device` (st_rdev), as the
// kernel lists its drivers (see TtyDriverType); empty when none owns it, nothing where the
// system keeps no such list.
std::optional<QByteArray> KernelTtyDriverType(dev_t device);
