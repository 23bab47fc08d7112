#pragma once

#include <QString>

// Who holds a serial device, as the system tells it: the lock file that programs leave for the
// device they have open (its process id, and the program's name where the file gives it), e.g.
// "startclock-controller (pid 4242)". Empty when nothing tells, or the holder has gone.
QString DeviceHolder(const QString &portName);
