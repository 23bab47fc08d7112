#include "logoutput.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

// The writing thread may outlive the LogOutput (blocked on a reader that never reads again), so
// what it uses lives as long as either of them.
struct LogOutput::Shared {
    int fd;
    qsizetype maxHeld;
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray held;     // lines waiting for the reader
    qint64 dropped = 0;  // lines dropped since the last line that was kept
    bool closed = false; // the reader has gone: nothing more is written
    bool finishing = false;
    bool finished = false; // the thread has written all it will write

    void noteDropped() {
        if (dropped == 0)
            return;
        held += "clock-sim: " + QByteArray::number(dropped) +
                " log lines dropped here: the log's reader fell behind\n";
        dropped = 0;
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !held.isEmpty() || finishing; });
            if (held.isEmpty() || closed)
                break; // finishing with nothing (more) to write
            const QByteArray bytes = std::exchange(held, QByteArray());
            lock.unlock();
            const bool written = writeAll(bytes);
            lock.lock();
            if (!written) {
                closed = true;
                held.clear();
            }
        }
        finished = true;
        changed.notify_all();
    }

    bool writeAll(const QByteArray &bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // EPIPE: the reader has gone (SIGPIPE is ignored)
            done += n;
        }
        return true;
    }
};

LogOutput::LogOutput(int fd, qsizetype maxHeldBytes)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->fd = fd;
    m_shared->maxHeld = maxHeldBytes;
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

LogOutput::~LogOutput() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->noteDropped();
    m_shared->finishing = true;
    m_shared->changed.notify_all();
    m_shared->changed.wait_for(lock, std::chrono::milliseconds(FinishMs),
                               [this] { return m_shared->finished; });
}

void LogOutput::writeLine(const QByteArray &line) {
    std::lock_guard lock(m_shared->mutex);
    Shared &s = *m_shared;
    if (s.closed)
        return;
    if (s.held.size() + line.size() + 1 > s.maxHeld) {
        ++s.dropped;
        return;
    }
    s.noteDropped();
    s.held += line;
    s.held += '\n';
    s.changed.notify_all();
}
