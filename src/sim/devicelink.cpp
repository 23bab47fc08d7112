/*
 * Makes and removes the link with POSIX calls. create first removes any link this object made,
 * then calls symlink(), and on failure builds its message from errno and from what sits at the
 * path. remove unlinks only while readlink shows the link still names the device.
 */
#include "devicelink.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool DeviceLink::create(const QString &path, const QString &device) {
    remove();
    // symlink() never replaces: whatever is at the path, even a link to nowhere, is refused,
    // with no gap between looking and making in which another clock could slip in.
    if (::symlink(QFile::encodeName(device).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int error = errno;
        const QFileInfo existing(path);
        if (error != EEXIST)
            m_errorString = QStringLiteral("cannot create the link %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        else if (existing.isSymLink())
            m_errorString = QStringLiteral("%1 exists already (a link to %2); remove it first if "
                                           "no clock uses it")
                                .arg(path, existing.symLinkTarget());
        else
            m_errorString = QStringLiteral("%1 exists and is not a link").arg(path);
        return false;
    }
    // The path is kept only on success, so remove() never touches a path this object did not make.
    m_path = path;
    m_device = device;
    return true;
}

void DeviceLink::remove() {
    if (m_path.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray device = QFile::encodeName(m_device);
    // One byte longer than the device: a longer target fills the buffer and n then differs from
    // the device's size, so a target that only begins with the device name is not taken as a
    // match.
    QByteArray target(device.size() + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (n == device.size() && target.left(n) == device)
        ::unlink(path.constData());
    // Cleared even when the link was left in place, so a later remove() or the destructor does not
    // try again.
    m_path.clear();
}
