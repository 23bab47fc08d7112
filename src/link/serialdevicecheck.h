#pragma once

#include <QByteArray>
#include <QString>

// False for a path that exists and is not a terminal device (a file, a directory, a pipe, or a
// character device of another kind such as /dev/null or a watchdog, which must never even be
// opened: opening some of them has effects of its own), so that a mapped path is only ever
// opened as a serial device. Names that are not paths in the file system (Windows port names)
// and paths that do not exist pass: the opening reports those.
bool IsSerialDevicePath(const QString &path);

// Whether the kernel's list of terminal drivers (the text of /proc/tty/drivers: name, node,
// major number, minor number or range, type) holds the device number major:minor.
bool TtyDriversHold(const QByteArray &drivers, unsigned major, unsigned minor);
