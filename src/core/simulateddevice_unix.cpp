#include "simulateddevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the marks: in the runtime folder, which is the user's own (mode 0700), so no
// other user can mark a device for this user's programs. Without one, a folder of the user's
// own in the temporary folder (Qt's own fallback would warn on every start).
QString MarkFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/startclock-%1").arg(::geteuid());
    return base + QStringLiteral("/startclock-simulated");
}

// Only a folder of this user's, closed to others, holds marks: one made by someone else in a
// shared folder could be used to confuse the check.
bool MakeMarkFolder() {
    const QString folder = MarkFolder();
    QStringList own{folder};
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        own.prepend(QFileInfo(folder).path());
    for (const QString &path : std::as_const(own)) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0)
            return false;
    }
    return true;
}

// Named after the device's number, not its name: the link a clock is reached by and the
// device itself find the same mark.
QString MarkPath(const QString &device) {
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {};
    return MarkFolder() + QStringLiteral("/device-%1").arg(quint64(info.st_rdev), 0, 16);
}

} // namespace

namespace SimulatedDevice {

bool Mark::set(const QString &device) {
    clear();
    const QString path = MarkPath(device);
    if (path.isEmpty() || !MakeMarkFolder())
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock is the mark: it ends with this process, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray text = QStringLiteral("%1 %2\n").arg(::getpid()).arg(device).toLocal8Bit();
    // Only for a person looking: the lock is what counts.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
        Q_UNUSED(written);
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void Mark::clear() {
    if (m_fd < 0)
        return;
    // Removed only while the name is still this mark's file.
    struct stat held {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::fstat(m_fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool IsMarked(const QString &device) {
    const QString path = MarkPath(device);
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool marked = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        // Locked by a clock that holds the device; a mark that can be locked is left over.
        marked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ::close(fd);
    return marked;
}

} // namespace SimulatedDevice
