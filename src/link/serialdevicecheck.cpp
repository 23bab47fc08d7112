#include "serialdevicecheck.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QFile>
#include <sys/stat.h>
#endif

bool IsSerialDevicePath(const QString &path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    // stat() follows links such as /dev/serial/by-id/...; a missing path is left to the open,
    // which reports it as no such port.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return S_ISCHR(st.st_mode);
#else
    Q_UNUSED(path)
    return true;
#endif
}
