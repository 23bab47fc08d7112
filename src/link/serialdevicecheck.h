#pragma once

#include <QString>

// False for a path that exists and is not a character device (a file, a directory, a pipe), so
// that a mapped path is only ever opened as a serial device. Names that are not paths in the
// file system (Windows port names) pass.
bool IsSerialDevicePath(const QString &path);
