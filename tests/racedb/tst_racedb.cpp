#include "pgcluster.h"
#include "racedbaddress.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The race database on a real server: `startclock race-db` sets it up, the server's rights keep
// each station to its own starts and the office to reading, and the office's feed follows the
// starts of two stations, once each, across the server's crash.
class TestRaceDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void initTwice();
    void rights_data();
    void rights();
    void passwordFromPassFile();
    void followTwoStationsAcrossCrash();

private:
    // A connection as `role` over the trusted socket; the test removes none of them until the end.
    QSqlDatabase as(const QString &role);
    int startclock(const QStringList &arguments, QString *out = nullptr, QString *err = nullptr);
    // One start of `station` written by `role`.
    bool insertStart(const QString &role, const QString &station, qint64 seq, int number,
                     QString *why = nullptr);

    PgCluster m_cluster;
};

namespace {
constexpr auto Secret = "tr4ck-s3cret-9471";
} // namespace

QSqlDatabase TestRaceDb::as(const QString &role) {
    const QString name = QStringLiteral("as-") + role;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // After the server's restart the old connection is gone: opened afresh.
        QSqlQuery probe(db);
        if (db.isOpen() && probe.exec(QStringLiteral("SELECT 1")))
            return db;
        db.close();
        db.open();
        return db;
    }
    QString why;
    const std::optional<RaceDbAddress> address =
        RaceDbAddress::parse(m_cluster.socketUri(role), why);
    QSqlDatabase db = address->connection(name);
    if (!db.open())
        qWarning("%s: %s", qPrintable(role), qPrintable(db.lastError().text()));
    return db;
}

int TestRaceDb::startclock(const QStringList &arguments, QString *out, QString *err) {
    QProcess tool;
    tool.start(QStringLiteral(STARTCLOCK_PATH), arguments);
    if (!tool.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(tool.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(tool.readAllStandardError());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

bool TestRaceDb::insertStart(const QString &role, const QString &station, qint64 seq, int number,
                             QString *why) {
    QSqlQuery query(as(role));
    query.prepare(QStringLiteral(
        "INSERT INTO starts (station, station_seq, start_number, clock_time, source, simulated, "
        "received_utc, last_received_utc) VALUES (?, ?, ?, ?, '/dev/ttyUSB0', false, now(), "
        "now())"));
    query.addBindValue(station);
    query.addBindValue(seq);
    query.addBindValue(number);
    query.addBindValue(QStringLiteral("10:%1:00.00").arg(number % 60, 2, 10, QLatin1Char('0')));
    const bool ok = query.exec();
    if (why)
        *why = query.lastError().text();
    return ok;
}

void TestRaceDb::initTestCase() {
    QVERIFY2(m_cluster.create(), qPrintable(m_cluster.why()));
    const QString owner = m_cluster.socketUri(PgCluster::owner());
    QString err;
    QVERIFY2(startclock({QStringLiteral("race-db"), QStringLiteral("init"),
                         QStringLiteral("--race-db"), owner},
                        nullptr, &err) == 0,
             qPrintable(err));
    for (const QString &station : {QStringLiteral("line1"), QStringLiteral("line2")}) {
        QVERIFY2(startclock({QStringLiteral("race-db"), QStringLiteral("add-station"), station,
                             QStringLiteral("--race-db"), owner},
                            nullptr, &err) == 0,
                 qPrintable(err));
    }
    QVERIFY2(m_cluster.sql(QStringLiteral("CREATE ROLE office LOGIN IN ROLE startclock_office")),
             qPrintable(m_cluster.why()));
    // Each station's first start, which the other must not touch.
    QVERIFY(insertStart(QStringLiteral("line1"), QStringLiteral("line1"), 1, 1));
    QVERIFY(insertStart(QStringLiteral("line2"), QStringLiteral("line2"), 1, 101));
}

void TestRaceDb::initTwice() {
    const QString owner = m_cluster.socketUri(PgCluster::owner());
    QString before;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT count(*) FROM starts"), &before));
    QString err;
    QVERIFY2(startclock({QStringLiteral("race-db"), QStringLiteral("init"),
                         QStringLiteral("--race-db"), owner},
                        nullptr, &err) == 0,
             qPrintable(err));
    QString after;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT count(*) FROM starts"), &after));
    QCOMPARE(after, before);
    QString policies;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT count(*) FROM pg_policies"), &policies));
    QCOMPARE(policies, QStringLiteral("8"));
    // A station's role added twice is one role.
    QVERIFY(startclock({QStringLiteral("race-db"), QStringLiteral("add-station"),
                        QStringLiteral("line1"), QStringLiteral("--race-db"), owner}) == 0);
    // A name that is not an identifier never reaches the server.
    QCOMPARE(startclock({QStringLiteral("race-db"), QStringLiteral("add-station"),
                         QStringLiteral("x\"; DROP TABLE starts; --"), QStringLiteral("--race-db"),
                         owner}),
             64);
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT count(*) FROM starts"), &after));
    QCOMPARE(after, before);
}

void TestRaceDb::rights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("station_inserts_own")
        << "line1"
        << "INSERT INTO starts (station, station_seq, start_number, clock_time, received_utc, "
           "last_received_utc) VALUES ('line1', 50, 7, '10:07:00.00', now(), now())"
        << true;
    QTest::newRow("station_updates_own")
        << "line1"
        << "UPDATE starts SET printed = 2 WHERE station = 'line1' AND station_seq = 50" << true;
    QTest::newRow("station_inserts_other")
        << "line1"
        << "INSERT INTO starts (station, station_seq, start_number, clock_time, received_utc, "
           "last_received_utc) VALUES ('line2', 51, 7, '10:07:00.00', now(), now())"
        << false;
    QTest::newRow("station_upserts_other")
        << "line1"
        << "INSERT INTO starts (station, station_seq, start_number, clock_time, received_utc, "
           "last_received_utc) VALUES ('line2', 1, 666, '10:07:00.00', now(), now()) "
           "ON CONFLICT (station, station_seq) DO UPDATE SET start_number = 666"
        << false;
    QTest::newRow("station_updates_other")
        << "line1"
        << "UPDATE starts SET start_number = 666 WHERE station = 'line2'" << false;
    QTest::newRow("station_moves_own_to_other")
        << "line1"
        << "UPDATE starts SET station = 'line2' WHERE station = 'line1'" << false;
    QTest::newRow("station_deletes_other")
        << "line1"
        << "DELETE FROM starts WHERE station = 'line2'" << false;
    QTest::newRow("office_inserts")
        << "office"
        << "INSERT INTO starts (station, station_seq, start_number, clock_time, received_utc, "
           "last_received_utc) VALUES ('line2', 52, 7, '10:07:00.00', now(), now())"
        << false;
    QTest::newRow("office_updates")
        << "office"
        << "UPDATE starts SET start_number = 666 WHERE station = 'line2'" << false;
    QTest::newRow("office_marks_station") << "office"
                                          << "UPDATE stations SET starts_waiting = 666" << false;
}

// What the server lets a role do; "refused" covers both an error and a statement the row-level
// security narrows to no row: line2's first start stays as it was either way.
void TestRaceDb::rights() {
    QFETCH(QString, role);
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    QSqlQuery query(as(role));
    const bool ran = query.exec(statement);
    const bool changedSomething = ran && (query.isSelect() || query.numRowsAffected() > 0);
    QVERIFY2(changedSomething == allowed, qPrintable(query.lastError().text()));
    QString line2;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT string_agg(station_seq || ':' || start_number, "
                                         "',' ORDER BY station_seq) FROM starts WHERE station "
                                         "= 'line2'"),
                          &line2));
    QCOMPARE(line2, QStringLiteral("1:101"));
    QString stations;
    QVERIFY(m_cluster.sql(QStringLiteral("SELECT sum(starts_waiting) FROM stations"), &stations));
    QCOMPARE(stations, QStringLiteral("0"));
}

// The office's password comes from the file PGPASSFILE names, over TCP where the server asks
// for one; it is in no argument, no output, no setting and not in the server's log.
void TestRaceDb::passwordFromPassFile() {
    QSqlQuery alter(as(PgCluster::owner()));
    QVERIFY(alter.exec(QStringLiteral("ALTER ROLE office PASSWORD '%1'").arg(Secret)));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString passFile = home.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("127.0.0.1:%1:race:office:%2\n")
                       .arg(m_cluster.port())
                       .arg(Secret)
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const auto run = [&](bool withPassFile, QByteArray *cmdline, QString *out, QString *err) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("PGPASSWORD"));
        if (withPassFile)
            env.insert(QStringLiteral("PGPASSFILE"), passFile);
        else
            env.insert(QStringLiteral("PGPASSFILE"), home.filePath(QStringLiteral("none")));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(STARTCLOCK_PATH),
                   {QStringLiteral("starts"), QStringLiteral("--race-db"),
                    m_cluster.tcpUri(QStringLiteral("office")), QStringLiteral("--follow")});
        if (!tool.waitForStarted())
            return -1;
        // The arguments show once the new program is set up, a moment after it counts as
        // started.
        for (int look = 0; look < 100 && cmdline->isEmpty(); ++look) {
            QFile proc(QStringLiteral("/proc/%1/cmdline").arg(tool.processId()));
            if (proc.open(QIODevice::ReadOnly))
                *cmdline = proc.readAll();
            if (cmdline->isEmpty())
                QTest::qWait(20);
        }
        // Following: it runs until told to stop, once connected; refused, it ends itself.
        if (withPassFile) {
            QTest::qWait(1500);
            tool.terminate();
        }
        tool.waitForFinished(10000);
        *out = QString::fromUtf8(tool.readAllStandardOutput());
        *err = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    QByteArray cmdline;
    QString out;
    QString err;
    QCOMPARE(run(true, &cmdline, &out, &err), 0);
    QVERIFY2(out.startsWith(QLatin1String("station,received_utc")), qPrintable(out + err));
    QVERIFY(out.contains(QLatin1String("line2,")));
    QVERIFY(!cmdline.isEmpty());
    QVERIFY(!cmdline.contains(Secret));
    QVERIFY(!out.contains(QLatin1String(Secret)) && !err.contains(QLatin1String(Secret)));
    QVERIFY(!m_cluster.log().contains(QLatin1String(Secret)));
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(path == passFile || !file.readAll().contains(Secret), qPrintable(path));
    }
    // Without the file the server refuses it: the password came from there.
    QCOMPARE(run(false, &cmdline, &out, &err), 3);
    QVERIFY2(err.contains(QLatin1String("password")), qPrintable(err));
}

// Two stations' starts, followed by the office: each printed once, with its station, also
// those written while the office was cut off by the server's crash.
void TestRaceDb::followTwoStationsAcrossCrash() {
    QProcess office;
    office.start(QStringLiteral(STARTCLOCK_PATH),
                 {QStringLiteral("starts"), QStringLiteral("--race-db"),
                  m_cluster.socketUri(QStringLiteral("office")), QStringLiteral("--follow")});
    QVERIFY(office.waitForStarted());
    const auto cleanup = qScopeGuard([&office] {
        office.terminate();
        office.waitForFinished(10000);
    });
    QByteArray printed;
    const auto lines = [&office, &printed] {
        printed += office.readAllStandardOutput();
        return printed;
    };
    // The stored starts, then the LISTEN: the header and line2's first start.
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains("\r\nline2,"), 10000);
    QVERIFY(insertStart(QStringLiteral("line1"), QStringLiteral("line1"), 100, 11));
    QVERIFY(insertStart(QStringLiteral("line2"), QStringLiteral("line2"), 100, 111));
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains("10:11:00.00") && lines().contains("10:51:00.00"),
                             10000);

    QVERIFY2(m_cluster.stopImmediately(), qPrintable(m_cluster.why()));
    QVERIFY2(m_cluster.start(), qPrintable(m_cluster.why()));
    // Written at once, before the office can be back: printed when it is.
    QVERIFY(insertStart(QStringLiteral("line1"), QStringLiteral("line1"), 101, 12));
    QVERIFY(insertStart(QStringLiteral("line2"), QStringLiteral("line2"), 101, 112));
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains("10:12:00.00") && lines().contains("10:52:00.00"),
                             15000);
    // And the feed goes on listening on its new connection.
    QVERIFY(insertStart(QStringLiteral("line2"), QStringLiteral("line2"), 102, 113));
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains("10:53:00.00"), 10000);
    QTest::qWait(300);
    lines();
    for (const char *clockTime :
         {"10:11:00.00", "10:51:00.00", "10:12:00.00", "10:52:00.00", "10:53:00.00"})
        QVERIFY2(printed.count(clockTime) == 1, printed.constData());
    QVERIFY2(printed.contains("line1,") && printed.contains("line2,"), printed.constData());
    const QByteArray err = office.readAllStandardError();
    QVERIFY2(err.contains("connected again"), err.constData());
}

QTEST_GUILESS_MAIN(TestRaceDb)
#include "tst_racedb.moc"
