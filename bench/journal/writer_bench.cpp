// The journal's writer under a busy race: a clock on a pseudo-terminal prints a START line every
// 100 ms (or 20 ms), the session fetches the clock's memory every second and the clock prints
// every start in it again; from each START line's last byte written on the clock's side to the
// journal's word that its record is committed and synced (median, 99th, 99.9th, max). With one
// journal, or three journals (three writers, each with its own connection and thread) on one
// file storing the same starts, as three programs on one station would. `--slow-sync-ms N`
// makes every sync N ms slower (tests/common/syncwatch.h). Run by hand (see bench/README.md).
#include "busyclock.h"
#include "clocksession.h"
#include "journal.h"
#include "journalrecorder.h"
#include "serialerror.h"
#include "syncwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct Run {
    int everyMs = 100;
    int fetchEveryMs = 1000;
    int writers = 1;
    int seconds = 100;
};

void Measure(const Run &run) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("journal.sqlite"));
    BusyClock clock(run.everyMs);
    ClockSession session;
    std::vector<std::unique_ptr<Journal>> journals;
    std::vector<std::unique_ptr<JournalRecorder>> recorders;
    // For each journal, when each start number was first told committed.
    std::vector<std::map<int, BusyClock::Clock::time_point>> committed(size_t(run.writers));
    for (int w = 0; w < run.writers; ++w) {
        journals.push_back(std::make_unique<Journal>());
        if (!journals.back()->open(path)) {
            std::fprintf(stderr, "no journal: %s\n", qPrintable(journals.back()->problem()));
            std::exit(1);
        }
        recorders.push_back(std::make_unique<JournalRecorder>(*journals.back()));
        RecordSession(session, *recorders.back());
        auto &seen = committed[size_t(w)];
        const auto note = [&seen](const JournalStart &start) {
            seen.emplace(start.startNumber, BusyClock::Clock::now());
        };
        // Another writer may have stored the start first: this one merges its print into that
        // record and tells it as changed.
        QObject::connect(journals.back().get(), &Journal::startAdded, note);
        QObject::connect(journals.back().get(), &Journal::startChanged, note);
    }
    session.setComPortPath(1, clock.devicePath());
    if (session.connectCom(1) != SerialError::None) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(clock.devicePath()));
        std::exit(1);
    }
    const int syncsBefore = SyncWatch::g_walSyncs;
    clock.start();
    QTimer fetch;
    QObject::connect(&fetch, &QTimer::timeout, &session, &ClockSession::getStartTimes);
    fetch.start(run.fetchEveryMs);
    QEventLoop loop;
    QTimer::singleShot(run.seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    fetch.stop();
    // The last starts' commits.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    clock.stop();
    for (auto &journal : journals)
        journal->flush();
    // Their word on the last commits.
    QCoreApplication::processEvents();

    const int syncs = SyncWatch::g_walSyncs - syncsBefore;
    std::vector<double> ms;
    int missing = 0;
    for (const BusyClock::Start &start : clock.starts()) {
        for (const auto &seen : committed) {
            const auto at = seen.find(start.number);
            if (at == seen.end()) {
                ++missing;
                continue;
            }
            ms.push_back(
                std::chrono::duration<double, std::milli>(at->second - start.endedAt).count());
        }
    }
    std::printf("%2d starts/s  %d writer%s  syncs +%3d ms  %5zu told  START line end -> "
                "committed and synced  median %6.1f ms  99th %6.1f ms  99.9th %6.1f ms  "
                "max %6.1f ms  missing %d  (%d fetches, %.2f log syncs a start)\n",
                1000 / run.everyMs, run.writers, run.writers == 1 ? " " : "s",
                SyncWatch::g_syncDelayMs.load(), ms.size(), Percentile(ms, 0.5),
                Percentile(ms, 0.99), Percentile(ms, 0.999),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), missing,
                clock.fetches(), double(syncs) / double(clock.starts().size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    // Before any connection: the journal's syncs go through a layer that can slow them.
    SyncWatch::Install();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&args](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    // Enough starts at each rate for a 99.9th percentile: 1,000 and more.
    const int seconds10 = value("--seconds", 100);
    const int seconds50 = value("--seconds-50", 20);
    const int writers = value("--writers", 0); // 0: one and three
    SyncWatch::g_syncDelayMs = value("--slow-sync-ms", 0);
    for (const int w : writers > 0 ? std::vector<int>{writers} : std::vector<int>{1, 3}) {
        Measure({100, 1000, w, seconds10});
        Measure({20, 1000, w, seconds50});
    }
    return 0;
}
