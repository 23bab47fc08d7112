// The journal at the scale of a season: journals of 2,000, 20,000 and 200,000 starts spread over
// 200 days, made through the program's own writer, and what the start-times window and
// `startclock starts` cost on each; then the window while another program holds the journal.
// Run by hand with the offscreen platform (see bench/README.md).
#include "frmstartlist.h"
#include "journal.h"
#include "journalreader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 DayMs = 24 * 3600 * 1000;

// Resident memory of this process, in MiB.
double ResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `count` starts over the 200 days before now, the last few within the last 24 hours, with the
// traffic of a race around each: the start line's chunk, a frame now and then, every tenth
// start printed again by a fetch.
void MakeJournal(const QString &path, int count) {
    Journal journal;
    if (!journal.open(path))
        qFatal("cannot open %s", qPrintable(path));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 first = now - 200 * DayMs;
    const qint64 step = 200 * DayMs / count;
    const StartSource clock{QStringLiteral("/dev/ttyUSB0"), false};
    for (int n = 0; n < count; ++n) {
        const qint64 ms = first + n * step;
        const QString clockTime =
            QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz")).left(11);
        const StartLines lines{n % 999 + 1, clockTime, {}, {}};
        journal.addChunk(
            ms, QStringLiteral("%1 %2\r\n").arg(lines.startNumber).arg(clockTime).toLatin1());
        journal.addStart(ms, lines, clock);
        journal.setLastStartDifference(
            QStringLiteral("+0.%1").arg(n % 100, 2, 10, QLatin1Char('0')));
        if (n % 10 == 9)
            journal.addStart(ms + 1000, lines, clock, true);
        if (n % 50 == 0)
            journal.addFrame(quint64(n), ms, QStringLiteral("US"), QByteArray("\x02US\x03", 4));
    }
    journal.flush();
}

QString CountText(const frmStartList &list) {
    return list.findChild<QLabel *>(QStringLiteral("lblCount"))->text();
}

// Milliseconds until the list's count says something else than `before`.
double UntilCountChanges(const frmStartList &list, const QString &before, QElapsedTimer &since) {
    while (CountText(list) == before && since.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return since.nsecsElapsed() / 1e6;
}

int CountOf(const frmStartList &list) {
    return CountText(list).section(QLatin1Char(' '), 0, 0).toInt();
}

struct SizeFigures {
    int starts = 0;
    double makeS = 0;
    double readWholeMs = 0;
    double openLast24Ms = 0;
    double openAllMs = 0;
    double newStartMs = 0;
    double allMemoryMiB = 0;
    double sinceOneDayMs = 0;
};

SizeFigures MeasureSize(const QString &folder, int count, const QString &startclock) {
    SizeFigures f;
    f.starts = count;
    const QString path = QDir(folder).filePath(QStringLiteral("season-%1.sqlite").arg(count));
    QElapsedTimer timer;
    timer.start();
    if (!QFile::exists(path))
        MakeJournal(path, count);
    f.makeS = timer.elapsed() / 1000.0;

    {
        JournalReader reader(path);
        QString why;
        timer.restart();
        reader.read(why);
        f.readWholeMs = timer.nsecsElapsed() / 1e6;
    }
    Journal journal;
    journal.open(path);
    const double before = ResidentMiB();
    timer.restart();
    auto list = std::make_unique<frmStartList>(&journal, QString());
    list->show();
    QCoreApplication::processEvents();
    f.openLast24Ms = timer.nsecsElapsed() / 1e6;
    // "All" chosen at once: shown whole once the days before the last 24 hours are read (from
    // the opening on).
    auto *day = list->findChild<QComboBox *>(QStringLiteral("cboDay"));
    day->setCurrentIndex(day->count() - 1);
    while (CountOf(*list) < count && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    f.openAllMs = timer.nsecsElapsed() / 1e6;
    f.allMemoryMiB = ResidentMiB() - before;
    // New starts while "All" is shown: from the hand-over to the writer to the count showing it.
    std::vector<double> newStart;
    for (int n = 0; n < 20; ++n) {
        const QString shown = CountText(*list);
        QElapsedTimer since;
        since.start();
        // A start of its own whatever ran before on the same journal: the clock time is now's.
        const QDateTime now = QDateTime::currentDateTime();
        journal.addStart(
            now.toMSecsSinceEpoch(),
            {1000 + n, now.toString(QStringLiteral("HH:mm:ss.zzz")).left(11), {}, {}});
        newStart.push_back(UntilCountChanges(*list, shown, since));
        QTest::qWait(50);
    }
    f.newStartMs = Median(newStart);
    list.reset();

    // startclock starts --since one day, the process whole.
    QProcess tool;
    timer.restart();
    tool.start(startclock,
               {QStringLiteral("--journal"), path, QStringLiteral("starts"),
                QStringLiteral("--since"),
                QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODateWithMs)});
    tool.waitForFinished(60000);
    f.sinceOneDayMs = timer.nsecsElapsed() / 1e6;
    if (tool.exitCode() != 0)
        std::fprintf(stderr, "startclock starts: %s\n", tool.readAllStandardError().constData());
    return f;
}

struct HeldFigures {
    double worstLateMs = 0;
    double catchUpMs = 0;
};

// The list open, starts at 2 per second, another program holding the write lock for 10 s: the
// event loop's worst lateness (a 10 ms probe timer), and the time from the lock's release until
// the list shows every start.
HeldFigures MeasureHeld(const QString &folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("held.sqlite"));
    if (!QFile::exists(path))
        MakeJournal(path, 2000);
    Journal journal;
    journal.open(path);
    frmStartList list(&journal, QString());
    list.show();
    QCoreApplication::processEvents();
    const int shownAtFirst = CountOf(list);
    HeldFigures f;
    int made = 0;
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(path);
        other.open();
        QSqlQuery hold(other);
        hold.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            f.worstLateMs = std::max(f.worstLateMs, sinceTick.nsecsElapsed() / 1e6 - 10);
            sinceTick.restart();
        });
        probe.start(10);
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 10000) {
            const QDateTime now = QDateTime::currentDateTime();
            journal.addStart(
                now.toMSecsSinceEpoch(),
                {2000 + made, now.toString(QStringLiteral("HH:mm:ss.zzz")).left(11), {}, {}});
            ++made;
            QTest::qWait(500);
        }
        probe.stop();
        QElapsedTimer released;
        released.start();
        hold.exec(QStringLiteral("ROLLBACK"));
        other.close();
        while (CountOf(list) < shownAtFirst + made && released.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        f.catchUpMs = released.nsecsElapsed() / 1e6;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return f;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    std::vector<int> sizes{2000, 20000, 200000};
    if (const qsizetype at = args.indexOf(QStringLiteral("--sizes"));
        at > 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString &size : args.at(at + 1).split(QLatin1Char(',')))
            sizes.push_back(size.toInt());
    }
    // --folder DIR keeps the journals there and uses those made by an earlier run.
    QTemporaryDir temporary;
    QString folder = temporary.path();
    if (const qsizetype at = args.indexOf(QStringLiteral("--folder"));
        at > 0 && at + 1 < args.size())
        folder = args.at(at + 1);
    std::printf(
        "| starts | made in | read whole | list, last 24 hours | list, All | new start shown | "
        "memory with All | starts --since 1 day |\n|---|---|---|---|---|---|---|---|\n");
    for (const int size : sizes) {
        const SizeFigures f = MeasureSize(folder, size, QStringLiteral(STARTCLOCK_PATH));
        std::printf(
            "| %d | %.1f s | %.0f ms | %.0f ms | %.0f ms | %.1f ms | %.1f MiB | %.0f ms |\n",
            f.starts, f.makeS, f.readWholeMs, f.openLast24Ms, f.openAllMs, f.newStartMs,
            f.allMemoryMiB, f.sinceOneDayMs);
        std::fflush(stdout);
    }
    const HeldFigures held = MeasureHeld(folder);
    std::printf(
        "\nheld for 10 s, starts at 2/s: worst event-loop lateness %.1f ms, list caught up "
        "%.0f ms after the release\n",
        held.worstLateMs, held.catchUpMs);
    return 0;
}
