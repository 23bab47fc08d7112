#pragma once

#include <QString>
#include <QStringList>

// Who holds a serial device, as the system tells it: the lock file that programs leave for the
// device they have open (its process id, and the program's name where the file gives it), e.g.
// "startclock-controller (pid 4242)". Empty when nothing tells, or the holder has gone.
QString DeviceHolder(const QString &portName);

// On POSIX systems: the folders serial lock files are kept in, the system's own first, and the
// name of a device's lock file in them ("/LCK..ttyUSB0" for /dev/ttyUSB0, "/LCK..pts_3" for
// /dev/pts/3).
QStringList SerialLockFolders();
QString SerialLockName(const QString &device);
