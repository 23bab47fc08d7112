#pragma once

// The clock's side of a pseudo-terminal, opened by a test: the program under test opens the
// slave device by its path, the test reads and writes the master side with a raw descriptor.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class PtyClock {
public:
    PtyClock() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        // A program the test starts must not inherit the clock's side: the line would then
        // never hang up when the test closes it.
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        const char *name = ::ptsname(m_master);
        if (name)
            m_slavePath = QString::fromLocal8Bit(name);
    }
    ~PtyClock() { close(); }
    PtyClock(const PtyClock &) = delete;
    PtyClock &operator=(const PtyClock &) = delete;

    bool isValid() const { return m_master >= 0 && !m_slavePath.isEmpty(); }
    QString slavePath() const { return m_slavePath; }
    int fd() const { return m_master; }

    // Everything or nothing: a short write would make a test's expectations wrong.
    bool write(const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // What the program wrote, collected until `count` bytes arrived or the time ran out.
    QByteArray read(qsizetype count, int timeoutMs = 2000) {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < timeoutMs) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        return got;
    }

    // The clock goes away: the program's side sees the line hang up.
    void close() {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slavePath;
};
