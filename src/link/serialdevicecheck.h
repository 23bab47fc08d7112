#pragma once

#include <QByteArray>
#include <QString>

// The file a port name opens, the way QSerialPort finds it: on POSIX systems a bare name such as
// "ttyUSB0" lives in /dev, anything starting with "/", "./" or "../" is a path. Windows port
// names stay as they are.
QString PortSystemLocation(const QString &portName);

// The device a port name opens, links resolved, so that one device under two names (a link in
// /dev/serial/by-id and its target) is one port: QSerialPort's lock file goes by the name it
// was given. Empty when the path leads nowhere; `systemError` then holds the system's reason
// (ENOENT, ENAMETOOLONG, EACCES for a folder on the way that may not be searched, ...). Windows
// port names come back unchanged.
QString ResolveDevicePath(const QString &portName, int *systemError);

// False for a path that exists and is not a serial device (a file, a directory, a pipe, or a
// character device of another kind: /dev/null, a watchdog, the operator's own terminal
// /dev/tty, /dev/ptmx, /dev/console), so that a port is only ever opened on a serial line.
// Opening some of the others has effects of its own. Pseudo-terminal slaves count as serial
// lines: the simulated clock and the tests are at the far end of one. Names that are not paths
// in the file system (Windows port names) and paths that do not exist pass: the opening
// reports those.
bool IsSerialDevicePath(const QString &path);

// The type of the terminal driver that owns the device number major:minor ("serial",
// "pty:slave", "system:/dev/tty", "console", ...), read from the kernel's list of terminal
// drivers (the text of /proc/tty/drivers: name, node, major number, minor number or range,
// type); empty when no driver owns it.
QByteArray TtyDriverType(const QByteArray &drivers, unsigned major, unsigned minor);

// Whether a device of that driver type is a serial line the clock can hang on.
bool IsSerialDriverType(const QByteArray &type);

// The checks a port's opening makes before it tries the device, for a port name or any path:
// SerialError::None, NoSuchPort (missing, leading nowhere, not a serial device) or
// AccessRefused (a folder on the way, or the device, closed to this user). `device` receives
// the device itself, links resolved.
int CheckSerialDevice(const QString &portName, QString *device = nullptr);

// Whether the system refuses this user reading and writing the device (on Linux: not in the
// device's group), as opposed to the device being held by another program.
bool DeviceAccessRefused(const QString &devicePath);
