#include "journal.h"
#include "journalreader.h"
#include "loopbackproxy.h"
#include "pgcluster.h"
#include "racedbaddress.h"
#include "racedbforwarder.h"
#include "racedbschema.h"
#ifdef STARTCLOCK_HAVE_SIMULATOR
#include "simulatedclock.h"
#endif

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

// A station's forwarder on a real server: a journal written as a race writes it (new starts,
// reprints, late differences, rehearsal starts) ends up in the race database, each start once
// and as the journal holds it, across the server's crash, the forwarder's restart and the
// journal's replacement; and the server's rights keep it to its own station.
class TestRaceDbForward : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void upgradesVersion1();
    void forwards_data();
    void forwards();
    void stationCannotWriteAnother();
#ifdef STARTCLOCK_HAVE_SIMULATOR
    void twoStartLinesAndTheOffice();
    void killedBetweenCommitAndAnswer();
    void passwordOnlyInThePasswordFile();
#endif

private:
    // Over the Unix socket, or over TCP to `tcpPort` (a proxy's) with the password file's
    // password.
    RaceDbAddress address(const QString &role, quint16 tcpPort = 0) const;
    bool addStation(const QString &name, bool withPassword = false);
    QString tcpUri(const QString &role, quint16 port) const;
    std::unique_ptr<RaceDbForwarder> forwarder(const QString &role, const QString &station,
                                               const QString &path, Journal &journal,
                                               quint16 tcpPort = 0);
    // The station's rows, one text each, in the order of their sequence.
    QString stored(const QString &station);

    PgCluster m_cluster;
    // The password of every station role that logs in over TCP, known only to libpq's
    // password file.
    QTemporaryDir m_passwords;
    QString m_passFile;
};

namespace {

enum Fault {
    NoFault,
    ServerCrash,
    ForwarderRestart,
    JournalReplaced,
    TwoForwarders,
    StalledThenCut
};

constexpr auto Password = "w1ndy-ridge-42";

QString ClockTime(int n) {
    return QStringLiteral("10:%1:%2.25")
        .arg(n / 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'));
}

StartSource SourceOf(int n) {
    // Every fifth a rehearsal's start, from a simulated clock.
    return n % 5 == 0 ? StartSource{QStringLiteral("/dev/pts/7"), true}
                      : StartSource{QStringLiteral("/dev/ttyUSB0"), false};
}

// Starts `from` to `to`, as a clock prints them during a race: an ideal time before every
// other one, a difference after every third, and every fourth a reprint of the start two
// before it.
void Race(Journal &journal, int from, int to) {
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    for (int n = from; n <= to; ++n) {
        const qint64 ms = base + (n - from) * 7;
        journal.addStart(ms,
                         {n, ClockTime(n), n % 2 ? ClockTime(n).left(8) : QString(), QString()},
                         SourceOf(n));
        if (n % 3 == 0)
            journal.setLastStartDifference(QStringLiteral("+0.%1").arg(n));
        if (n % 4 == 0)
            journal.addStart(ms + 1, {n - 2, ClockTime(n - 2), {}, {}}, SourceOf(n - 2));
        // The forwarder is told of each commit as the program's window would tell it.
        QTest::qWait(5);
    }
    journal.flush();
}

// One start as the race database should hold it.
QString Described(qint64 journalId, const JournalStart &s) {
    return QStringList{QString::number((journalId << 32) + s.id),
                       QString::number(s.startNumber),
                       s.clockTime,
                       s.idealTime,
                       s.difference,
                       QString::number(s.printed),
                       s.source.simulated ? (*s.source.simulated ? QStringLiteral("true")
                                                                 : QStringLiteral("false"))
                                          : QString(),
                       s.source.device,
                       QString::number(s.receivedUtc.toMSecsSinceEpoch()),
                       QString::number(s.lastReceivedUtc.toMSecsSinceEpoch()),
                       QString::number(s.change)}
        .join(QLatin1Char('|'));
}

// What the journal at `path` holds, as the race database should hold it.
QStringList Expected(const QString &path) {
    JournalReader reader(path);
    QString why;
    const std::optional<JournalReader::Read> read = reader.read(why);
    if (!read || read->journalId == 0) {
        qWarning("%s: %s", qPrintable(path), qPrintable(why));
        return {};
    }
    QStringList rows;
    for (const JournalStart &start : read->starts)
        rows << Described(read->journalId, start);
    return rows;
}

QString Sorted(QStringList rows) {
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('|'), 0, 0).toLongLong() <
               b.section(QLatin1Char('|'), 0, 0).toLongLong();
    });
    return rows.join(QLatin1Char('\n'));
}

} // namespace

QString TestRaceDbForward::tcpUri(const QString &role, quint16 port) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(role)
        .arg(port)
        .arg(PgCluster::database());
}

RaceDbAddress TestRaceDbForward::address(const QString &role, quint16 tcpPort) const {
    QString why;
    return *RaceDbAddress::parse(tcpPort ? tcpUri(role, tcpPort) : m_cluster.socketUri(role), why);
}

bool TestRaceDbForward::addStation(const QString &name, bool withPassword) {
    bool ok = false;
    {
        QSqlDatabase db = address(PgCluster::owner()).connection(QStringLiteral("owner"));
        QString why;
        ok = db.open() && RaceDbSchema::addStation(db, name, why);
        if (!ok)
            qWarning("%s: %s %s", qPrintable(name), qPrintable(why),
                     qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    return ok &&
           (!withPassword ||
            m_cluster.sql(
                QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(name, QLatin1String(Password))));
}

std::unique_ptr<RaceDbForwarder> TestRaceDbForward::forwarder(const QString &role,
                                                              const QString &station,
                                                              const QString &path,
                                                              Journal &journal, quint16 tcpPort) {
    auto made = std::make_unique<RaceDbForwarder>(address(role, tcpPort), path, station);
    connect(&journal, &Journal::startAdded, made.get(), &RaceDbForwarder::poke);
    connect(&journal, &Journal::startChanged, made.get(), &RaceDbForwarder::poke);
    made->start();
    return made;
}

QString TestRaceDbForward::stored(const QString &station) {
    QString rows;
    m_cluster.sql(
        QStringLiteral("SELECT string_agg(concat_ws('|', station_seq, start_number, clock_time, "
                       "coalesce(ideal_time, ''), coalesce(difference, ''), printed, "
                       "coalesce(simulated::text, ''), coalesce(source, ''), "
                       "(extract(epoch FROM received_utc) * 1000)::bigint, "
                       "(extract(epoch FROM last_received_utc) * 1000)::bigint, journal_change), "
                       "E'\\n' ORDER BY station_seq) FROM starts WHERE station = '%1'")
            .arg(station),
        &rows);
    return rows;
}

void TestRaceDbForward::initTestCase() {
    QVERIFY2(m_cluster.create(), qPrintable(m_cluster.why()));
    // libpq reads a password file only when nobody but its owner may read it.
    m_passFile = m_passwords.filePath(QStringLiteral("pgpass"));
    QFile passwords(m_passFile);
    QVERIFY(passwords.open(QIODevice::WriteOnly));
    passwords.write(QByteArray("127.0.0.1:*:race:*:") + Password + '\n');
    passwords.close();
    QVERIFY(passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    qputenv("PGPASSFILE", m_passFile.toLocal8Bit());
    {
        QSqlDatabase db = address(PgCluster::owner()).connection(QStringLiteral("owner"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QString why;
        QVERIFY2(RaceDbSchema::init(db, why), qPrintable(why));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owner"));
}

// A database of the first version gains the change column in place, its rows kept.
void TestRaceDbForward::upgradesVersion1() {
    QVERIFY(m_cluster.sql(QStringLiteral(
        "ALTER TABLE starts DROP COLUMN journal_change; UPDATE startclock_schema SET version = 1; "
        "INSERT INTO starts (station, station_seq, start_number, clock_time, received_utc, "
        "last_received_utc) VALUES ('old', 1, 1, '10:00:00.00', now(), now())")));
    for (int run = 0; run < 2; ++run) {
        {
            QSqlDatabase db = address(PgCluster::owner()).connection(QStringLiteral("owner"));
            QVERIFY(db.open());
            QString why;
            QVERIFY2(RaceDbSchema::init(db, why), qPrintable(why));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    }
    QString found;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT (SELECT version FROM startclock_schema) || ':' "
                                         "|| journal_change FROM starts WHERE station = 'old'; "
                                         "DELETE FROM starts WHERE station = 'old'"),
                          &found));
    QCOMPARE(found, QStringLiteral("2:0"));
}

void TestRaceDbForward::forwards_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("plain") << int(NoFault);
    QTest::newRow("server_crash") << int(ServerCrash);
    QTest::newRow("forwarder_restart") << int(ForwarderRestart);
    QTest::newRow("journal_replaced") << int(JournalReplaced);
    // The window and a startclock run on one journal: a change sent late by one never
    // replaces a later one the other sent.
    QTest::newRow("two_forwarders") << int(TwoForwarders);
    // A link that stops carrying anything mid-race, then breaks.
    QTest::newRow("stalled_then_cut") << int(StalledThenCut);
}

void TestRaceDbForward::forwards() {
    QFETCH(int, fault);
    const QString station = QStringLiteral("st_") + QLatin1String(QTest::currentDataTag());
    QVERIFY(addStation(station, fault == StalledThenCut));
    LoopbackProxy proxy(m_cluster.port());
    const quint16 through = fault == StalledThenCut ? proxy.port() : 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY2(journal.open(path), qPrintable(journal.problem()));
    std::unique_ptr<RaceDbForwarder> sender = forwarder(station, {}, path, journal, through);
    QSignalSpy states(sender.get(), &RaceDbForwarder::stateChanged);
    std::unique_ptr<RaceDbForwarder> second;
    if (fault == TwoForwarders)
        second = forwarder(station, {}, path, journal);

    Race(journal, 1, 12);
    // Sent as the race goes.
    QTRY_COMPARE_WITH_TIMEOUT(stored(station), Sorted(Expected(path)), 15000);
    QStringList before; // the records of a journal moved aside
    switch (fault) {
    case ServerCrash:
        QVERIFY2(m_cluster.stopImmediately(), qPrintable(m_cluster.why()));
        QTRY_VERIFY_WITH_TIMEOUT(sender->state().startsWith(QLatin1String("offline since ")),
                                 10000);
        Race(journal, 13, 24);
        // Counted from the journal while the server is away: starts 13 to 24.
        QTRY_COMPARE_WITH_TIMEOUT(sender->waiting(), 12, 10000);
        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.why()));
        break;
    case ForwarderRestart:
        sender.reset();
        Race(journal, 13, 24);
        sender = forwarder(station, {}, path, journal);
        break;
    case StalledThenCut:
        proxy.setMode(LoopbackProxy::Stall);
        Race(journal, 13, 18);
        QTest::qWait(1000);
        proxy.cut();
        proxy.setMode(LoopbackProxy::Forward);
        Race(journal, 19, 24);
        break;
    case JournalReplaced:
        before = Expected(path);
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("aside.sqlite"))));
        Race(journal, 13, 24);
        break;
    default:
        Race(journal, 13, 24);
        break;
    }
    const QString expected = Sorted(before + Expected(path));
    QCOMPARE(expected.count(QLatin1Char('\n')) + 1, 24);
    QTRY_COMPARE_WITH_TIMEOUT(stored(station), expected, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(sender->state(), QStringLiteral("connected"), 10000);
    QCOMPARE(sender->waiting(), 0);
    QString waiting;
    QVERIFY(m_cluster.sql(
        QStringLiteral("SELECT starts_waiting || ':' || (last_seen_utc IS NOT NULL) FROM stations "
                       "WHERE name = '%1'")
            .arg(station),
        &waiting));
    QCOMPARE(waiting, QStringLiteral("0:true"));
    if (fault == ServerCrash) {
        QStringList told;
        for (const QList<QVariant> &state : std::as_const(states))
            told << state.value(0).toString().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(told.join(QLatin1Char(',')).contains(QLatin1String("offline,connected")),
                 qPrintable(told.join(QLatin1Char(','))));
    }
}

// Station a's forwarder that claims to be station b: the server refuses every row, the
// forwarder says so, and nothing is stored for either.
void TestRaceDbForward::stationCannotWriteAnother() {
    QVERIFY(addStation(QStringLiteral("st_a")));
    QVERIFY(addStation(QStringLiteral("st_b")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    Race(journal, 1, 3);
    std::unique_ptr<RaceDbForwarder> sender =
        forwarder(QStringLiteral("st_a"), QStringLiteral("st_b"), path, journal);
    QSignalSpy problems(sender.get(), &RaceDbForwarder::problem);
    QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 10000);
    QVERIFY2(problems.constFirst().value(0).toString().contains(QLatin1String("row-level")),
             qPrintable(problems.constFirst().value(0).toString()));
    QVERIFY(sender->state().startsWith(QLatin1String("offline since ")));
    QCOMPARE(stored(QStringLiteral("st_b")), QString());
    QCOMPARE(stored(QStringLiteral("st_a")), QString());
    QString all;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT count(*) FROM stations WHERE name IN ('st_a', "
                                         "'st_b') AND last_seen_utc IS NOT NULL"),
                          &all));
    QCOMPARE(all, QStringLiteral("0"));
}

#ifdef STARTCLOCK_HAVE_SIMULATOR
// Two start lines, each a `startclock start-times --race-db` run against a clock of its own,
// and the office following both: each start printed there once, with its station.
void TestRaceDbForward::twoStartLinesAndTheOffice() {
    const QStringList stations{QStringLiteral("line_a"), QStringLiteral("line_b")};
    for (const QString &station : stations)
        QVERIFY(addStation(station));
    QVERIFY2(m_cluster.sql(QStringLiteral("CREATE ROLE office LOGIN IN ROLE startclock_office")),
             qPrintable(m_cluster.why()));
    QProcess office;
    office.start(QStringLiteral(STARTCLOCK_PATH),
                 {QStringLiteral("starts"), QStringLiteral("--race-db"),
                  m_cluster.socketUri(QStringLiteral("office")), QStringLiteral("--follow"),
                  QStringLiteral("--include-simulated")});
    QVERIFY(office.waitForStarted());
    const auto stopOffice = qScopeGuard([&office] {
        office.terminate();
        office.waitForFinished(10000);
    });
    QByteArray printed;
    const auto lines = [&office, &printed] {
        printed += office.readAllStandardOutput();
        return printed;
    };
    QTRY_VERIFY_WITH_TIMEOUT(lines().startsWith("station,received_utc"), 10000);

    QTemporaryDir dir;
    SimulatedClock clocks[2];
    QProcess runs[2];
    for (int line = 0; line < 2; ++line) {
        QVERIFY2(clocks[line].open(), qPrintable(clocks[line].errorString()));
        for (int start = 0; start < 3 + line; ++start)
            clocks[line].recordStart();
        runs[line].start(
            QStringLiteral(STARTCLOCK_PATH),
            {QStringLiteral("--port"), clocks[line].devicePath(), QStringLiteral("--journal"),
             dir.filePath(stations.at(line) + QStringLiteral(".sqlite")),
             QStringLiteral("start-times"), QStringLiteral("--wait"), QStringLiteral("1"),
             QStringLiteral("--race-db"), m_cluster.socketUri(stations.at(line))});
        QVERIFY(runs[line].waitForStarted());
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        runs[0].state() == QProcess::NotRunning && runs[1].state() == QProcess::NotRunning, 30000);
    for (int line = 0; line < 2; ++line) {
        const QByteArray err = runs[line].readAllStandardError();
        QVERIFY2(runs[line].exitCode() == 0, err.constData());
        QVERIFY2(err.contains("startclock: race database: connected\n"), err.constData());
        QVERIFY2(!err.contains("waiting"), err.constData());
        const QStringList journal =
            Expected(dir.filePath(stations.at(line) + QStringLiteral(".sqlite")));
        QCOMPARE(journal.size(), 3 + line);
        QCOMPARE(stored(stations.at(line)), Sorted(journal));
    }
    QTRY_VERIFY_WITH_TIMEOUT(lines().count("\nline_a,") == 3 && lines().count("\nline_b,") == 4,
                             10000);
    QTest::qWait(300);
    QCOMPARE(lines().count("\nline_a,"), 3);
    QCOMPARE(lines().count("\nline_b,"), 4);
}

// The station killed after the server committed its starts and before it heard so: started
// again, it sends nothing twice and the database holds its journal as it is.
void TestRaceDbForward::killedBetweenCommitAndAnswer() {
    const QString station = QStringLiteral("st_killed");
    QVERIFY(addStation(station, true));
    LoopbackProxy proxy(m_cluster.port());
    proxy.setMode(LoopbackProxy::HoldAnswersAfterCommit);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    SimulatedClock clock;
    QVERIFY2(clock.open(), qPrintable(clock.errorString()));
    for (int start = 0; start < 6; ++start)
        clock.recordStart();
    QProcess run;
    run.start(QStringLiteral(STARTCLOCK_PATH),
              {QStringLiteral("--port"), clock.devicePath(), QStringLiteral("--journal"), path,
               QStringLiteral("start-times"), QStringLiteral("--wait"), QStringLiteral("1"),
               QStringLiteral("--race-db"), tcpUri(station, proxy.port())});
    QVERIFY(run.waitForStarted());
    // The server holds all six while the station still waits for the answer to its commit.
    QTRY_VERIFY_WITH_TIMEOUT(stored(station).count(QLatin1Char('\n')) == 5, 20000);
    QVERIFY2(run.state() == QProcess::Running, run.readAllStandardError().constData());
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(10000));
    const QString committed = stored(station);
    proxy.cut();

    Journal journal;
    QVERIFY2(journal.open(path), qPrintable(journal.problem()));
    const QStringList kept = Expected(path);
    QCOMPARE(kept.size(), 6);
    QCOMPARE(committed, Sorted(kept));
    std::unique_ptr<RaceDbForwarder> sender = forwarder(station, {}, path, journal);
    QTRY_COMPARE_WITH_TIMEOUT(sender->state(), QStringLiteral("connected"), 10000);
    QCOMPARE(sender->waiting(), 0);
    QCOMPARE(stored(station), Sorted(kept));
    QString rows;
    QVERIFY(m_cluster.sql(
        QStringLiteral("SELECT count(*) || ':' || count(DISTINCT (start_number, clock_time)) "
                       "FROM starts WHERE station = '%1'")
            .arg(station),
        &rows));
    QCOMPARE(rows, QStringLiteral("6:6"));
}

// A station's password given only through libpq's password file: the run logs in over TCP,
// and the password is in none of its arguments, its settings, its journal or what it said.
// Without the file it cannot log in.
void TestRaceDbForward::passwordOnlyInThePasswordFile() {
    const QString station = QStringLiteral("st_password");
    QVERIFY(addStation(station, true));
    SimulatedClock clock;
    QVERIFY2(clock.open(), qPrintable(clock.errorString()));
    clock.recordStart();
    clock.recordStart();
    for (const bool withFile : {true, false}) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("PGPASSWORD"));
        env.insert(QStringLiteral("PGPASSFILE"),
                   withFile ? m_passFile : home.filePath(QStringLiteral("no-such-file")));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(STARTCLOCK_PATH),
                  {QStringLiteral("--port"), clock.devicePath(), QStringLiteral("start-times"),
                   QStringLiteral("--wait"), QStringLiteral("1"), QStringLiteral("--race-db"),
                   tcpUri(station, m_cluster.port())});
        QVERIFY(run.waitForStarted());
        QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(run.processId()));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QVERIFY(!arguments.readAll().contains(Password));
        // The clock answers from this thread's event loop.
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning, 30000);
        const QByteArray said = run.readAllStandardOutput() + run.readAllStandardError();
        QVERIFY2(!said.contains(Password), said.constData());
        QCOMPARE(said.contains("race database: connected\n"), withFile);
        if (withFile)
            QVERIFY2(stored(station).count(QLatin1Char('\n')) == 1,
                     qPrintable(stored(station) + QLatin1Char('\n') + QString::fromUtf8(said)));
        else
            QVERIFY2(said.contains("password"), said.constData());
        int files = 0;
        QDirIterator everything(home.path(), QDir::Files | QDir::Hidden,
                                QDirIterator::Subdirectories);
        while (everything.hasNext()) {
            QFile file(everything.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(Password), qPrintable(file.fileName()));
            ++files;
        }
        // The journal and the program's settings were written there, and read back above.
        QVERIFY(files > 0);
    }
}
#endif

QTEST_GUILESS_MAIN(TestRaceDbForward)
#include "tst_racedbforward.moc"
