#include "deviceholder.h"

#include "serialdevicecheck.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>

namespace {

// Where serial port lock files are kept ("LCK..ttyUSB0": the device's name below /dev, a slash
// written as "_"), the system's own folders first.
const char *const LockFolders[] = {
    "/var/lock",       "/run/lock",         "/etc/locks", "/var/spool/locks",
    "/var/spool/uucp", "/var/lock/lockdev", "/tmp",       "/var/tmp"};

bool Alive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString DeviceHolder(const QString &portName) {
    int systemError = 0;
    const QString device = ResolveDevicePath(portName, &systemError);
    if (device.isEmpty())
        return {};
    const QString lockName = SerialLockName(device);
    for (const char *folder : LockFolders) {
        QFile lock(QLatin1String(folder) + lockName);
        // The process id on the first line, in text; the program's name on the second in the
        // files Qt's programs leave.
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = lock.read(4096).split('\n');
        bool isNumber = false;
        const qint64 pid = lines.value(0).trimmed().toLongLong(&isNumber);
        if (!isNumber || !Alive(pid))
            continue;
        QString program = QString::fromLocal8Bit(lines.value(1).trimmed());
        if (program.isEmpty()) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
            if (name.open(QIODevice::ReadOnly))
                program = QString::fromLocal8Bit(name.readAll().trimmed());
        }
        return program.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                                 : QStringLiteral("%1 (pid %2)").arg(program).arg(pid);
    }
    return {};
}

QStringList SerialLockFolders() {
    QStringList folders;
    for (const char *folder : LockFolders)
        folders.append(QLatin1String(folder));
    return folders;
}

QString SerialLockName(const QString &device) {
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    return QStringLiteral("/LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}
