#include "busyclock.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

// A busy race, the program killed with SIGKILL again and again: a clock prints a START line
// every 100 ms and every start in its memory again at each fetch; the program (the built
// startclock running start-times, or the controller's window) is killed at a random moment,
// and every start whose line ended more than the bound before the kill is in the journal, once.
// A slow suite (about a minute for each program).
class TestJournalKillLoop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtRandom_data();
    void killedAtRandom();
};

namespace {

using Clock = BusyClock::Clock;

// A start's line is committed and synced this long after its end at the latest: the journal
// promises 50 ms plus one sync. The sanitizer build runs everything several times slower, the
// clock's thread and the checking included, and a sync on a disk shared with other builds
// takes up to a few hundred milliseconds: there the bound is looser, and says so.
#if defined(__SANITIZE_ADDRESS__)
constexpr int BoundMs = 500;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int BoundMs = 500;
#else
constexpr int BoundMs = 200;
#endif
#else
constexpr int BoundMs = 200;
#endif

constexpr int KillsPerProgram = 16;

// Start number -> records, read without writing anything.
std::map<int, int> RecordsByNumber(const QString &path) {
    std::map<int, int> records;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("SELECT start_number, count(*) FROM starts GROUP BY start_number");
            while (q.next())
                records[q.value(0).toInt()] = q.value(1).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return records;
}

} // namespace

void TestJournalKillLoop::initTestCase() {
    // Both programs are built beside the suite.
    QVERIFY(QFileInfo::exists(QStringLiteral(STARTCLOCK_PATH)));
    QVERIFY(QFileInfo::exists(QStringLiteral(KILLED_WINDOW_PATH)));
}

namespace {

// A program killed leaves its lock file on the line. The next program of the same user takes
// a dead holder's file over, but root's (this suite as root) would stay in the way of every
// other user's program on a line of that name, the unprivileged pass of the suites included.
void RemoveLockFileOf(qint64 pid, QString device) {
    device.remove(0, int(qstrlen("/dev/")));
    for (const char *folder : {"/var/lock", "/run/lock"}) {
        QFile lock(QLatin1String(folder) + QStringLiteral("/LCK..") +
                   device.replace(QLatin1Char('/'), QLatin1Char('_')));
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid) {
            lock.close();
            lock.remove();
        }
    }
}

} // namespace

void TestJournalKillLoop::killedAtRandom_data() {
    QTest::addColumn<bool>("window");
    QTest::newRow("startclock_start_times") << false;
    QTest::newRow("window") << true;
}

void TestJournalKillLoop::killedAtRandom() {
    QFETCH(bool, window);
    // On the disk the build is on, not in a memory file system: the syncs are real. In the
    // suite's own data folder, which an unprivileged run may write.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME", QDir::currentPath());
    QDir().mkpath(data);
    QTemporaryDir dir(QDir(data).filePath(QStringLiteral("killloop-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    BusyClock clock(100);
    QVERIFY(clock.isValid());
    clock.start();
    QRandomGenerator *random = QRandomGenerator::global();
    int checked = 0;
    double oldestMissingMs = 0; // of the starts not yet in the journal at a kill
    for (int kill = 0; kill < KillsPerProgram; ++kill) {
        QProcess program;
        clock.freeLine();
        if (window)
            program.start(QStringLiteral(KILLED_WINDOW_PATH), {clock.devicePath(), path});
        else
            program.start(
                QStringLiteral(STARTCLOCK_PATH),
                {"--port", clock.devicePath(), "--journal", path, "start-times", "--wait", "600"});
        QVERIFY(program.waitForStarted());
        // Port open: from now on every start line reaches the program.
        const QByteArray ready = window ? "ready\n" : "US ACK\n";
        QByteArray output;
        while (!output.contains(ready) && program.waitForReadyRead(20000))
            output += program.readAllStandardOutput();
        QVERIFY2(output.contains(ready), program.readAllStandardError().constData());
        const Clock::time_point readyAt = Clock::now();
        QTest::qWait(200 + int(random->bounded(2300)));
        // A program that ended by itself has no process to kill; the id 0 would be this
        // suite's whole process group.
        const qint64 pid = program.processId();
        QVERIFY2(program.state() == QProcess::Running && pid > 0,
                 program.readAllStandardError().constData());
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        const Clock::time_point killedAt = Clock::now();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        RemoveLockFileOf(pid, clock.devicePath());
        output += program.readAllStandardOutput();

        const std::map<int, int> records = RecordsByNumber(path);
        for (const auto &[number, count] : records)
            QVERIFY2(
                count == 1,
                qPrintable(QStringLiteral("start %1 recorded %2 times").arg(number).arg(count)));
        for (const BusyClock::Start &start : clock.starts()) {
            if (start.endedAt < readyAt || start.endedAt > killedAt)
                continue;
            const double beforeKillMs =
                std::chrono::duration<double, std::milli>(killedAt - start.endedAt).count();
            if (records.count(start.number) == 0)
                oldestMissingMs = std::max(oldestMissingMs, beforeKillMs);
            if (beforeKillMs < BoundMs)
                continue;
            QVERIFY2(records.count(start.number) == 1,
                     qPrintable(QStringLiteral("kill %1: start %2, ended %3 ms before the kill, "
                                               "is not in the journal")
                                    .arg(kill)
                                    .arg(start.number)
                                    .arg(beforeKillMs, 0, 'f', 1)));
            ++checked;
        }
        // What startclock printed was committed first.
        if (!window) {
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith("START"))
                    QVERIFY2(records.count(line.mid(6, 4).trimmed().toInt()) == 1,
                             line.constData());
            }
        }
    }
    clock.stop();
    qInfo("the oldest start not yet in the journal at a kill had ended %.1f ms before it (bound "
          "%d ms)",
          oldestMissingMs, BoundMs);
    // Each run fetched the clock's memory at least once, and most of the starts were checked.
    QVERIFY2(clock.fetches() >= KillsPerProgram, qPrintable(QString::number(clock.fetches())));
    QVERIFY2(checked > int(clock.starts().size()) / 3, qPrintable(QString::number(checked)));
}

QTEST_GUILESS_MAIN(TestJournalKillLoop)
#include "tst_journalkillloop.moc"
