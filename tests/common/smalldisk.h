#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// A small file system of its own (tmpfs) mounted on a folder, for a disk that fills and frees
// again: only root may mount it, and a container may refuse even root, so whyNot() tells the
// test to skip.
class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 bytes)
        : m_folder(folder)
        , m_filler(QDir(folder).filePath(QStringLiteral("filler"))) {
#ifndef Q_OS_LINUX
        Q_UNUSED(bytes);
        m_whyNot = QStringLiteral("a small file system is mounted only on Linux");
#else
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("only root mounts a small file system");
            return;
        }
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_whyNot = QStringLiteral("mount refused: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#endif
    }
    ~SmallDisk() {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when mounted.
    QString whyNot() const {
        return m_whyNot;
    }

    // A file that takes every byte left; false when it could not be made.
    bool fill() {
#ifndef Q_OS_LINUX
        return false;
#else
        const int fd = ::open(QFile::encodeName(m_filler).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'f');
        qint64 written = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), block.size());
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        // The last bytes a whole block would not take.
        while (::write(fd, block.constData(), 1) == 1)
            ++written;
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full && written > 0;
#endif
    }
    bool free() {
        return QFile::remove(m_filler);
    }

private:
    QString m_folder;
    QString m_filler;
    QString m_whyNot;
    bool m_mounted = false;
};
