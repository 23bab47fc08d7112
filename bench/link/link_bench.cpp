// link_bench: the clock link measured through a pseudo-terminal, the program's event-driven
// receive monitor beside a monitor that polls every millisecond, in the same run.
//
//   QT_QPA_PLATFORM=offscreen link_bench [--rounds N] [--idle-seconds S] [--flood-mib M ...]
//                                        [--trickle-seconds S] [--reconnects N]
//
// Figures: ACK byte written on the clock's side -> status label showing " >> ACK <<" (median,
// 90th percentile); wake-ups (context switches) and CPU time of the connected, idle program;
// a flood of text lines into the receive box (time, every byte present, resident memory
// growth per byte received), with the race journal off and on; a trickle of one byte a
// millisecond (CPU, wake-ups) with the journal off and on; a START line's end to its record
// committed, also for a start list arriving at 9600 baud, with its delay into the receive box;
// a lost clock coming back under its bound link -> clock menus on again, and the
// wake-ups while connected with reconnect armed and while waiting for it.

#include "clocklink.h"
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "frmmain.h"
#include "journal.h"
#include "journalrecorder.h"
#include "pollingmonitor.h"
#include "ptyclock.h"
#include "serialfacility.h"
#include "sessionprobe.h"
#include "syncwatch.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One connected main window on a fresh pseudo-terminal, read by the program's monitor or by
// the polling one.
struct Connected {
    QTemporaryDir journalDir;
    Journal journal;
    JournalRecorder recorder{journal};
    PtyClock clock;
    ClockSession session;
    frmMain window{session};
    ClockLink *link = nullptr;
    QLabel *status = nullptr;
    QPlainTextEdit *box = nullptr;
    std::unique_ptr<PollingMonitor> poller;

    explicit Connected(bool polling, bool withJournal = false) {
        if (withJournal) {
            if (!journal.open(journalPath())) {
                std::fprintf(stderr, "no journal: %s\n", qPrintable(journal.problem()));
                std::exit(1);
            }
            RecordSession(session, recorder);
            window.setJournal(&journal, QString());
        }
        window.setComPortPath(1, clock.slavePath());
        window.show();
        link = &ClockSessionProbe::link(session);
        status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        box = window.findChild<QPlainTextEdit *>(QStringLiteral("txtRecBuf"));
        if (session.connectCom(1) != SerialError::None) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(clock.slavePath()));
            std::exit(1);
        }
        if (polling) {
            session.disconnectPort(); // the program's monitor off
            poller = std::make_unique<PollingMonitor>(link->facility(), *status, *box);
            poller->start();
        }
        QCoreApplication::processEvents();
    }
    QString journalPath() const { return journalDir.filePath(QStringLiteral("journal.sqlite")); }
    // The file and its write-ahead log as they stand.
    qint64 journalBytes() const {
        return QFileInfo(journalPath()).size() +
               QFileInfo(journalPath() + QStringLiteral("-wal")).size();
    }
};

const char *JournalName(bool withJournal) {
    return withJournal ? "journal on " : "journal off";
}

const char *Name(bool polling) {
    return polling ? "polling 1 ms" : "event-driven";
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void Latency(bool polling, int rounds) {
    Connected c(polling);
    // The clock writes from a thread of its own at random moments, so that the ACK does not
    // keep step with the polling timer (or with anything else in the program's event loop).
    std::mutex mutex;
    std::condition_variable turn;
    bool armed = false;
    bool done = false;
    std::chrono::steady_clock::time_point written;
    std::thread clockSide([&] {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            turn.wait(lock, [&] { return armed || done; });
            if (done)
                return;
            armed = false;
            lock.unlock();
            std::this_thread::sleep_for(
                std::chrono::microseconds(2000 + QRandomGenerator::global()->bounded(3000)));
            lock.lock();
            written = std::chrono::steady_clock::now();
            c.clock.write("\x06");
        }
    });

    std::vector<double> micros;
    QEventLoop loop;
    const auto shown = [&] {
        if (c.status->text() != QLatin1String(" >> ACK <<"))
            return;
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        micros.push_back(std::chrono::duration<double, std::micro>(now - written).count());
        loop.quit();
    };
    if (polling)
        QObject::connect(c.poller.get(), &PollingMonitor::ackShown, &loop, shown);
    else // after the window's own handler: the label is set by then
        QObject::connect(c.link, &ClockLink::ackReceived, &loop, shown);
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        c.window.ResetCommandStatus();
        {
            std::lock_guard<std::mutex> lock(mutex);
            armed = true;
        }
        turn.notify_one();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            ++lost;
            loop.quit();
        });
        guard.start(2000);
        loop.exec();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    turn.notify_one();
    clockSide.join();
    double sum = 0;
    for (double v : micros)
        sum += v;
    std::printf("ack latency   %-13s rounds %d  mean %7.1f us  median %7.1f us  p90 %7.1f us"
                "  lost %d\n",
                Name(polling), rounds, sum / static_cast<double>(micros.size()),
                Percentile(micros, 0.5), Percentile(micros, 0.9), lost);
}

double CpuSeconds(const rusage &u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Idle(bool polling, int seconds) {
    Connected c(polling);
    QEventLoop loop;
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    getrusage(RUSAGE_SELF, &after);
    const long switches =
        (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw);
    std::printf("idle          %-13s %d s  wake-ups %8.1f /s  CPU %7.3f s (%.2f %%)\n",
                Name(polling), seconds, static_cast<double>(switches) / seconds,
                CpuSeconds(after) - CpuSeconds(before),
                100.0 * (CpuSeconds(after) - CpuSeconds(before)) / seconds);
}

// Wake-ups (context switches) per second of the program left to its event loop.
double WakeUpsPerSecond(int seconds) {
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    getrusage(RUSAGE_SELF, &after);
    const long switches =
        (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw);
    return static_cast<double>(switches) / seconds;
}

// Com1 bound to a link in a folder of its own that leads to a pseudo-terminal, connected
// through the port dialog's path (reconnect armed). Each round the clock hangs up, its link
// goes, and a new pseudo-terminal comes under the same link: the time from the link's
// creation to the clock menus being on again.
void Reconnect(int rounds, int idleSeconds) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    auto clock = std::make_unique<PtyClock>();
    QFile::link(clock->slavePath(), link);
    ClockSession session;
    frmMain window(session);
    window.setComPortPath(1, link);
    window.show();
    if (session.connectCom(1) != SerialError::None || !session.confirmConnection()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(link));
        std::exit(1);
    }
    window.setClockMenusEnabled(true);
    QAction *menusOn = window.findChild<QAction *>(QStringLiteral("mnuSaveParams"));
    QCoreApplication::processEvents();
    std::printf("idle          connected, reconnect armed  %d s  wake-ups %8.1f /s\n", idleSeconds,
                WakeUpsPerSecond(idleSeconds));

    std::vector<double> millis;
    QEventLoop loop;
    QElapsedTimer sinceBack;
    // After the window's own handler: the menus are on by then.
    QObject::connect(&session, &ClockSession::portReconnected, &loop, [&] {
        if (menusOn->isEnabled())
            millis.push_back(static_cast<double>(sinceBack.nsecsElapsed()) / 1e6);
        loop.quit();
    });
    QObject::connect(&session, &ClockSession::portLost, &loop, &QEventLoop::quit);
    for (int round = 0; round < rounds; ++round) {
        clock.reset();
        loop.exec(); // lost
        QFile::remove(link);
        if (round == 0) {
            std::printf("idle          waiting for the lost clock  %d s  wake-ups %8.1f /s\n",
                        idleSeconds, WakeUpsPerSecond(idleSeconds));
        } else {
            QEventLoop settle;
            QTimer::singleShot(100, &settle, &QEventLoop::quit);
            settle.exec();
        }
        clock = std::make_unique<PtyClock>();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(5000);
        sinceBack.start();
        QFile::link(clock->slavePath(), link);
        loop.exec(); // reconnected, or the guard
    }
    if (millis.empty()) {
        std::printf("reconnect     none of %d rounds came back\n", rounds);
        return;
    }
    std::printf("reconnect     link back -> menus on  rounds %d  median %6.1f ms  p90 %6.1f ms"
                "  max %6.1f ms  missed %d\n",
                rounds, Percentile(millis, 0.5), Percentile(millis, 0.9),
                *std::max_element(millis.begin(), millis.end()),
                rounds - static_cast<int>(millis.size()));
}

long ResidentBytes() {
    long size = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void Flood(bool polling, int mebibytes, bool withJournal) {
    const qsizetype bytes = qsizetype(mebibytes) * 1024 * 1024;
    QByteArray text;
    text.reserve(bytes + 64);
    for (int line = 0; text.size() < bytes; ++line)
        text += "start " + QByteArray::number(line).rightJustified(7, '0') +
                "  12:34:56.789  lane 1  net\n";
    text.truncate(bytes - 1);
    text += '\n';

    malloc_trim(0);
    Connected c(polling, withJournal);
    const qint64 journalBefore = c.journalBytes();
    QTextDocument *document = c.box->document();
    QEventLoop loop;
    QObject::connect(document, &QTextDocument::contentsChanged, &loop, [&] {
        if (document->characterCount() >= bytes + 1)
            loop.quit();
    });
    malloc_trim(0);
    const long rssBefore = ResidentBytes();
    QElapsedTimer elapsed;
    elapsed.start();
    bool written = false;
    std::thread writer([&] { written = c.clock.write(text); });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    const long rssAfter = ResidentBytes();
    writer.join();
    const bool whole = written && c.box->toPlainText() == QString::fromLatin1(text);
    c.journal.flush();
    const qint64 journalAfter = c.journalBytes();
    std::printf("flood %3d MiB %-13s %s %7.3f s  %7.1f MiB/s  every byte present: %s"
                "  RSS growth %5.2f bytes per byte  journal %5.2f bytes per byte\n",
                mebibytes, Name(polling), JournalName(withJournal), seconds, mebibytes / seconds,
                whole ? "yes" : "NO",
                static_cast<double>(rssAfter - rssBefore) / static_cast<double>(bytes),
                static_cast<double>(journalAfter - journalBefore) / static_cast<double>(bytes));
}

// One byte every 1.04 ms (9600 baud) for `seconds`, as a long start-time list arrives:
// CPU and wake-ups (voluntary context switches) of the program's main thread, where all of its
// work happens; the clock's writing thread is left out.
void Trickle(bool withJournal, int seconds) {
    Connected c(false, withJournal);
    const QByteArray line("START  27   11:01:01.32\r");
    std::atomic<bool> done{false};
    qsizetype sent = 0;
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_THREAD, &before);
    std::thread writer([&] {
        auto next = std::chrono::steady_clock::now();
        const auto end = next + std::chrono::seconds(seconds);
        while (next < end) {
            c.clock.write(QByteArray(1, line.at(sent % line.size())));
            ++sent;
            next += std::chrono::nanoseconds(LineByteTimeNs);
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(200);
    loop.exec();
    getrusage(RUSAGE_THREAD, &after);
    writer.join();
    const long switches = after.ru_nvcsw - before.ru_nvcsw;
    const double cpu = CpuSeconds(after) - CpuSeconds(before);
    std::printf("trickle 9600 baud %s %d s  %lld bytes  CPU %6.3f s (%.2f %%)  wake-ups %7.1f /s"
                " (main thread)\n",
                JournalName(withJournal), seconds, static_cast<long long>(sent), cpu,
                100.0 * cpu / seconds, static_cast<double>(switches) / seconds);
}

// A start list as the clock prints it, at 9600 baud (a byte every 1.04 ms), with the journal
// on: from each byte written on the clock's side to the receive box showing it, and from each
// START line's last byte to its record committed. The link reads such a list in gulps; these
// are the delays that costs.
void WireRateList(int starts) {
    Connected c(false, true);
    QByteArray list;
    for (int n = 1; n <= starts; ++n) {
        const QByteArray time = QByteArray::number(10 + n / 60) + ':' +
                                QByteArray::number(n % 60).rightJustified(2, '0') + ":30";
        list += "IDEAL TIME  " + time + ".00\n";
        list += "START " + QByteArray::number(n).rightJustified(4, ' ') + "   " + time + ".41\n";
        list += "DIFF             + 0.4\n";
    }
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> writtenAt(static_cast<size_t>(list.size()));
    std::atomic<qsizetype> written{0};
    std::vector<qsizetype> startEnds;
    for (qsizetype i = list.indexOf("START"); i >= 0; i = list.indexOf("START", i + 1))
        startEnds.push_back(list.indexOf('\n', i));
    const Clock::time_point begin = Clock::now();
    std::thread writer([&] {
        for (qsizetype i = 0; i < list.size(); ++i) {
            std::this_thread::sleep_until(begin + std::chrono::nanoseconds(i * LineByteTimeNs));
            writtenAt[static_cast<size_t>(i)] = Clock::now();
            written.store(i + 1, std::memory_order_release);
            c.clock.write(list.mid(i, 1));
        }
    });
    const auto since = [&](qsizetype byte) {
        return std::chrono::duration<double, std::milli>(Clock::now() -
                                                         writtenAt[static_cast<size_t>(byte)])
            .count();
    };
    // Each line end is one character in the box: characters shown are bytes shown.
    std::vector<double> shownMs;
    qsizetype shown = 0;
    QTextDocument *document = c.box->document();
    QObject::connect(document, &QTextDocument::contentsChanged, [&] {
        const qsizetype now = document->characterCount() - 1;
        for (; shown < now && shown < written.load(std::memory_order_acquire); ++shown)
            shownMs.push_back(since(shown));
    });
    std::vector<double> committedMs;
    QObject::connect(&c.journal, &Journal::startAdded, [&] {
        if (committedMs.size() < startEnds.size())
            committedMs.push_back(since(startEnds[committedMs.size()]));
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (shown >= list.size() && committedMs.size() >= startEnds.size())
            loop.quit();
    });
    poll.start(100);
    QTimer::singleShot(static_cast<int>(list.size() * 2 + 5000), &loop, &QEventLoop::quit);
    loop.exec();
    writer.join();
    if (shownMs.empty() || committedMs.empty()) {
        std::printf("wire-rate list  nothing arrived\n");
        return;
    }
    std::printf("wire-rate list  %lld bytes  byte written -> shown in the box  median %5.1f ms"
                "  99th %5.1f ms  max %5.1f ms  missing %lld\n",
                static_cast<long long>(list.size()), Percentile(shownMs, 0.5),
                Percentile(shownMs, 0.99), *std::max_element(shownMs.begin(), shownMs.end()),
                static_cast<long long>(list.size() - static_cast<qsizetype>(shownMs.size())));
    std::printf("wire-rate list  %zu starts  START line end -> record committed  median %6.3f ms"
                "  90th %6.3f ms  max %6.3f ms  missing %zu\n",
                startEnds.size(), Percentile(committedMs, 0.5), Percentile(committedMs, 0.9),
                *std::max_element(committedMs.begin(), committedMs.end()),
                startEnds.size() - committedMs.size());
}

// From a START line's last byte written on the clock's side to its record committed.
void StartCommit(int rounds) {
    Connected c(false, true);
    std::vector<double> micros;
    QElapsedTimer sinceWrite;
    QEventLoop loop;
    QObject::connect(&c.journal, &Journal::startAdded, &loop, [&] {
        micros.push_back(static_cast<double>(sinceWrite.nsecsElapsed()) / 1000.0);
        loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int n = 1; n <= rounds; ++n) {
        c.clock.write(QStringLiteral("START %1   11:01:01.3").arg(n, 3).toLatin1());
        giveUp.start(3);
        loop.exec();
        sinceWrite.start();
        c.clock.write("\r");
        giveUp.start(2000);
        loop.exec();
    }
    double sum = 0;
    for (double m : micros)
        sum += m;
    std::printf("START line end -> record synced  %d rounds  mean %.3f ms  median %.3f ms"
                "  90th %.3f ms  99th %.3f ms  missing %d\n",
                rounds, sum / static_cast<double>(micros.size()) / 1000.0,
                Percentile(micros, 0.5) / 1000.0, Percentile(micros, 0.9) / 1000.0,
                Percentile(micros, 0.99) / 1000.0, rounds - static_cast<int>(micros.size()));
}

// Text that never ends its line (a wrong device or baud rate), then one START line: the
// program's CPU time per MiB and memory growth per byte, and whether the start was recorded.
void UnendedFlood(int mebibytes) {
    const qsizetype bytes = qsizetype(mebibytes) * 1024 * 1024;
    const QByteArray start("\rSTART  1   10:00:00.00\r");
    QByteArray text(bytes - start.size(), 'x');
    text += start;

    malloc_trim(0);
    Connected c(false, true);
    QEventLoop loop;
    bool recorded = false;
    QObject::connect(&c.journal, &Journal::startAdded, &loop, [&] {
        recorded = true;
        loop.quit();
    });
    malloc_trim(0);
    const long rssBefore = ResidentBytes();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer elapsed;
    elapsed.start();
    bool written = false;
    std::thread writer([&] { written = c.clock.write(text); });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long rssAfter = ResidentBytes();
    writer.join();
    // The clock's writing thread is in the CPU time too; it is the same for every size.
    const double cpu = CpuSeconds(after) - CpuSeconds(before);
    std::printf("unended %3d MiB  %7.3f s  CPU %7.3f s (%5.3f s per MiB)  RSS growth %5.2f "
                "bytes per byte  START after it recorded: %s\n",
                mebibytes, seconds, cpu, cpu / mebibytes,
                static_cast<double>(rssAfter - rssBefore) / static_cast<double>(bytes),
                recorded && written ? "yes" : "NO");
}

// Context switches of another process so far (voluntary and not), from /proc.
long ContextSwitches(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    long switches = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.contains("ctxt_switches:"))
            switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return switches;
}

// `startclock starts --follow` on a journal this process writes: from a start's commit (on the
// disk) to its line on the feed's standard output, and the feed's wake-ups while nothing comes.
void Follow(int rounds, int idleSeconds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    if (!journal.open(path)) {
        std::fprintf(stderr, "no journal: %s\n", qPrintable(journal.problem()));
        std::exit(1);
    }
    QProcess feed;
    feed.start(QStringLiteral(STARTCLOCK_PATH), {"--journal", path, "starts", "--follow"});
    if (!feed.waitForReadyRead(10000)) {
        std::fprintf(stderr, "no feed\n");
        std::exit(1);
    }
    feed.readAllStandardOutput(); // the header
    QThread::msleep(200);
    const long before = ContextSwitches(feed.processId());
    QThread::sleep(static_cast<unsigned long>(idleSeconds));
    const long after = ContextSwitches(feed.processId());
    std::vector<double> millis;
    for (int n = 1; n <= rounds; ++n) {
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {n, "10:00:00.00", {}, {}});
        journal.flush();
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        QByteArray line;
        while (!line.contains('\n') && feed.waitForReadyRead(2000))
            line += feed.readAllStandardOutput();
        if (line.contains('\n'))
            millis.push_back(static_cast<double>(sinceCommit.nsecsElapsed()) / 1e6);
        QThread::msleep(20);
    }
    feed.terminate();
    feed.waitForFinished(5000);
    std::printf("follow        commit -> line on stdout  rounds %d  median %6.1f ms  max %6.1f ms"
                "  missing %d\n",
                rounds, Percentile(millis, 0.5),
                millis.empty() ? 0.0 : *std::max_element(millis.begin(), millis.end()),
                rounds - static_cast<int>(millis.size()));
    std::printf("follow        idle %d s  wake-ups %6.2f /s\n", idleSeconds,
                static_cast<double>(after - before) / idleSeconds);
}

} // namespace

int main(int argc, char *argv[]) {
    // Before any connection: the journal's syncs go through a counting layer that can make
    // each one slow, as on a slow disk (--slow-sync-ms).
    SyncWatch::Install();
    QApplication app(argc, argv);
    int rounds = 1000;
    int idleSeconds = 10;
    int trickleSeconds = 10;
    int reconnects = 50;
    int slowSyncMs = 0;
    std::vector<int> unended;
    std::vector<int> floods;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--idle-seconds"))
            idleSeconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--trickle-seconds"))
            trickleSeconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--flood-mib"))
            floods.push_back(args[i + 1].toInt());
        else if (args[i] == QLatin1String("--reconnects"))
            reconnects = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--unended-mib"))
            unended.push_back(args[i + 1].toInt());
        else if (args[i] == QLatin1String("--slow-sync-ms"))
            slowSyncMs = args[i + 1].toInt();
    }
    if (floods.empty())
        floods = {1, 10};
    if (!unended.empty()) {
        for (int mib : floods)
            Flood(false, mib, true);
        for (int mib : unended)
            UnendedFlood(mib);
        return 0;
    }
    if (slowSyncMs > 0) {
        // Only what the journal's speed could hold up: the line read, the box, the commits.
        SyncWatch::g_syncDelayMs = slowSyncMs;
        std::printf("every sync %d ms slower\n", slowSyncMs);
        Latency(false, std::min(rounds, 200));
        for (int mib : floods)
            Flood(false, mib, true);
        StartCommit(std::min(rounds, 50));
        WireRateList(std::max(10, std::min(rounds, 200)));
        return 0;
    }

    for (bool polling : {false, true})
        Latency(polling, rounds);
    for (bool polling : {false, true})
        Idle(polling, idleSeconds);
    if (reconnects > 0)
        Reconnect(reconnects, idleSeconds);
    for (int mib : floods) {
        for (bool withJournal : {false, true})
            Flood(false, mib, withJournal);
        Flood(true, mib, false);
    }
    for (bool withJournal : {false, true})
        Trickle(withJournal, trickleSeconds);
    StartCommit(std::min(rounds, 200));
    WireRateList(std::max(10, std::min(rounds, 200)));
    Follow(20, idleSeconds);
    return 0;
}
