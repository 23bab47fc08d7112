#include "serialdevicecheck.h"

#include <QList>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QFile>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

bool TtyDriversHold(const QByteArray &drivers, unsigned major, unsigned minor) {
    for (const QByteArray &line : drivers.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        if (fields.at(2).toUInt(&ok) != major || !ok)
            continue;
        const QList<QByteArray> range = fields.at(3).split('-');
        bool firstOk = false;
        bool lastOk = false;
        const unsigned first = range.at(0).toUInt(&firstOk);
        const unsigned last = range.size() > 1 ? range.at(1).toUInt(&lastOk) : first;
        if (firstOk && (range.size() == 1 || lastOk) && minor >= first && minor <= last)
            return true;
    }
    return false;
}

bool IsSerialDevicePath(const QString &path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    // stat() follows links such as /dev/serial/by-id/...; a missing path is left to the open,
    // which reports it as no such port.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (!S_ISCHR(st.st_mode))
        return false;
#ifdef Q_OS_LINUX
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (drivers.open(QIODevice::ReadOnly))
        return TtyDriversHold(drivers.readAll(), major(st.st_rdev), minor(st.st_rdev));
#endif
    return true; // no list of terminal drivers here: any character device
#else
    Q_UNUSED(path)
    return true;
#endif
}
