#pragma once

// A clock in a busy race, on its own thread at the far end of a pseudo-terminal: a START line
// every so often, each written whole, and at every fetch ("US", answered ACK) every start in
// its memory printed again; also, when asked, such a reprint on its own every so often, as the
// operator's fetches would bring it. It notes when each line's last byte went out, so that a
// test or a benchmark can tell how old a start was at a moment of its own.

#include "framereassembler.h"
#include "ptyclock.h"

#include <QByteArray>
#include <QDateTime>
#include <QTime>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BusyClock {
public:
    using Clock = std::chrono::steady_clock;

    struct Start {
        int number = 0;
        QByteArray line; // without its CR
        Clock::time_point endedAt;
        qint64 endedUtcMs = 0;
    };

    // `everyMs` between starts; `reprintEveryMs` > 0: the whole memory printed again this often
    // without a fetch.
    explicit BusyClock(int everyMs, int reprintEveryMs = 0)
        : m_everyMs(everyMs)
        , m_reprintEveryMs(reprintEveryMs) {
        // The master side goes to no child: the line would stay up after the clock. Never
        // blocked: while no program reads the line, what does not fit is not printed.
        ::fcntl(m_pty.fd(), F_SETFD, FD_CLOEXEC);
        ::fcntl(m_pty.fd(), F_SETFL, ::fcntl(m_pty.fd(), F_GETFL) | O_NONBLOCK);
        // Held open here, so that the line stays up between the programs that open it.
        m_holder =
            ::open(m_pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~BusyClock() { stop(); }
    BusyClock(const BusyClock &) = delete;
    BusyClock &operator=(const BusyClock &) = delete;

    bool isValid() const { return m_pty.isValid() && m_holder >= 0; }
    // A program holds the line for itself (exclusive mode); killed, it cannot give it back, and
    // since the clock keeps the line open the mode would outlive it and refuse the next program
    // (root is never refused). A serial port's last close ends it; here the clock does.
    void freeLine() { ::ioctl(m_holder, TIOCNXCL); }
    QString devicePath() const { return m_pty.slavePath(); }

    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_holder >= 0)
            ::close(m_holder);
        m_holder = -1;
    }

    // The starts printed so far, oldest first.
    std::vector<Start> starts() const {
        const std::lock_guard<std::mutex> locked(m_lock);
        return m_starts;
    }
    int fetches() const { return m_fetches; }
    int reprints() const { return m_reprints; }

private:
    void run() {
        FrameReassembler frames;
        const Clock::time_point begin = Clock::now();
        Clock::time_point nextStart = begin + std::chrono::milliseconds(m_everyMs);
        Clock::time_point nextReprint = begin + std::chrono::milliseconds(m_reprintEveryMs);
        while (!m_done) {
            const Clock::time_point now = Clock::now();
            if (now >= nextStart) {
                printStart();
                nextStart += std::chrono::milliseconds(m_everyMs);
            }
            if (m_reprintEveryMs > 0 && now >= nextReprint) {
                reprint();
                ++m_reprints;
                nextReprint += std::chrono::milliseconds(m_reprintEveryMs);
            }
            // Whatever the program wrote, read for at most a millisecond: the starts keep time.
            for (const FrameReassembler::Piece &piece : frames.feed(m_pty.read(4096, 1))) {
                if (piece.kind != FrameReassembler::Kind::Frame)
                    continue;
                print("\x06");
                if (piece.text == "US") {
                    ++m_fetches;
                    reprint();
                }
            }
        }
    }

    void printStart() {
        Start start;
        start.number = ++m_last;
        // Hundredths of the time of day: unique at up to 100 starts a second.
        const QTime time = QTime::currentTime();
        start.line = QByteArray("START ") + QByteArray::number(start.number).rightJustified(4) +
                     "   " + time.toString(QStringLiteral("HH:mm:ss.zzz")).left(11).toLatin1();
        if (!print(start.line + '\r'))
            return; // no room on the line: this start never was
        start.endedAt = Clock::now();
        start.endedUtcMs = QDateTime::currentMSecsSinceEpoch();
        const std::lock_guard<std::mutex> locked(m_lock);
        m_starts.push_back(std::move(start));
    }

    void reprint() {
        QByteArray memory;
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            for (const Start &start : m_starts)
                memory += start.line + '\r';
        }
        print(memory);
    }

    // Whole or, once the line has had no room for 50 ms, cut short (false).
    bool print(const QByteArray &bytes) {
        qsizetype done = 0;
        const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(50);
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_pty.fd(), bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (Clock::now() >= giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    const int m_everyMs;
    const int m_reprintEveryMs;
    PtyClock m_pty;
    int m_holder = -1;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_fetches{0};
    std::atomic<int> m_reprints{0};
    int m_last = 0;
    mutable std::mutex m_lock;
    std::vector<Start> m_starts;
};
