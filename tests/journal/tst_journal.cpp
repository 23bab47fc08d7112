#include "clocksession.h"
#include "commandframe.h"
#include "journal.h"
#include "journalrecorder.h"
#include "sqlrows.h"
#include "testclock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The journal on real SQLite files: what a session leaves in it (over a pseudo-terminal where
// the build has them, and over the scripted port), records kept across openings, reprints,
// older and newer forms, locks and links.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionTraffic_data() { TestClock::addKindRows(); }
    void sessionTraffic();
    void startsSince();
    void reprints_data();
    void reprints();
    void reprintsFromTwoWritersAtOnce();
    void upgradeFromFirstForm();
    void upgradeFromPreviousForm();
    void clockOffsetKept();
    void newerVersionReadOnly();
    void lockWaitedOut_data();
    void lockWaitedOut();
    void linkFollowedNeverMoved();
    void openedInBackground_data();
    void openedInBackground();

private:
    QTemporaryDir m_dir;
};

void TestJournal::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Everything a session reports reaches the file through the recorder: the frame with its
// answer, every byte the clock sent (the ACK too) in chunks, the opening and the loss, and the
// start record.
void TestJournal::sessionTraffic() {
    QFETCH(TestClock::Kind, port);
    const QString path =
        m_dir.filePath(QStringLiteral("traffic-%1.sqlite").arg(QTest::currentDataTag()));
    TestClock clock(port);
    QVERIFY(clock.isValid());
    Journal journal;
    QVERIFY(journal.open(path));
    QVERIFY(journal.problem().isEmpty());
    JournalRecorder recorder(journal);
    ClockSession session(clock.facility());
    RecordSession(session, recorder);
    QSignalSpy added(&journal, &Journal::startAdded);
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);

    session.getStartTimes();
    QCOMPARE(clock.read(BuildCommandFrame(QStringLiteral("US")).size()),
             BuildCommandFrame(QStringLiteral("US")));
    const QByteArray first("\x06IDEAL TIME  11:00:30.00\r\nSTART  27   11:0");
    const QByteArray second("1:01.32\r\nDIFF             + 1.32\r\n");
    QVERIFY(clock.write(first));
    QTest::qWait(30); // two chunks, most likely
    QVERIFY(clock.write(second));
    QTRY_COMPARE(added.size(), 1);
    QSignalSpy lost(&session, &ClockSession::portLost);
    const QString device = clock.devicePath();
    clock.unplug();
    QTRY_COMPARE(lost.size(), 1);
    journal.flush();

    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT command, hex(frame), answer, answer_after_ms >= 0 FROM frames"),
             QStringList({"US|" + BuildCommandFrame("US").toHex().toUpper() + "|ACK|1"}));
    QCOMPARE(reader.allChunks(), first + second);
    QCOMPARE(reader.rows("SELECT event, com, device FROM port_events ORDER BY id"),
             QStringList({"opened|1|" + device, "lost|1|"}));
    QCOMPARE(reader.rows("SELECT start_number, clock_time, ideal_time, difference FROM starts"),
             QStringList({"27|11:01:01.32|11:00:30.00|+1.32"}));
}

// Records survive reopening, and --since keeps the later ones.
void TestJournal::startsSince() {
    const QString path = m_dir.filePath(QStringLiteral("since.sqlite"));
    QDateTime between;
    {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:00.1", {}, {}});
        QTest::qWait(20);
        between = QDateTime::currentDateTimeUtc();
        QTest::qWait(20);
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {2, "10:01:00.1", {}, {}});
    }
    Journal journal;
    QVERIFY(journal.open(path));
    QCOMPARE(journal.starts().size(), 2);
    const QList<JournalStart> later = journal.starts(between);
    QCOMPARE(later.size(), 1);
    QCOMPARE(later.at(0).startNumber, 2);
    QVERIFY(later.at(0).receivedUtc > between);
}

void TestJournal::reprints_data() {
    // Each print: "number|clock time|ideal time|difference|hours after the first print".
    QTest::addColumn<QStringList>("prints");
    // Each record: "number|clock time|ideal time|difference|printed".
    QTest::addColumn<QStringList>("records");
    QTest::newRow("fetch_printed_twice")
        << QStringList{"1|10:00:00.00|||0", "2|10:00:30.00|||0", "1|10:00:00.00|||0.1",
                       "2|10:00:30.00|||0.1"}
        << QStringList{"1|10:00:00.00|||2", "2|10:00:30.00|||2"};
    QTest::newRow("reprint_with_changed_difference")
        << QStringList{"1|10:00:00.00||+0.10|0", "1|10:00:00.00||+0.20|0.1"}
        << QStringList{"1|10:00:00.00||+0.20|2"};
    QTest::newRow("reprint_with_changed_ideal_time")
        << QStringList{"1|10:00:00.00|09:59:59.00||0", "1|10:00:00.00|10:00:00.00||0.1"}
        << QStringList{"1|10:00:00.00|10:00:00.00||2"};
    QTest::newRow("reprint_without_lines_around_keeps_them")
        << QStringList{"1|10:00:00.00|09:59:59.00|+1.0|0", "1|10:00:00.00|||0.1"}
        << QStringList{"1|10:00:00.00|09:59:59.00|+1.0|2"};
    QTest::newRow("same_number_other_clock_time")
        << QStringList{"1|10:00:00.00|||0", "1|10:05:00.00|||0.1"}
        << QStringList{"1|10:00:00.00|||1", "1|10:05:00.00|||1"};
    QTest::newRow("reprint_after_more_than_a_day")
        << QStringList{"1|10:00:00.00|||0", "1|10:00:00.00|||25"}
        << QStringList{"1|10:00:00.00|||1", "1|10:00:00.00|||1"};
    QTest::newRow("printed_three_times")
        << QStringList{"7|11:00:00.000|||0", "7|11:00:00.000|||1", "7|11:00:00.000|||23"}
        << QStringList{"7|11:00:00.000|||3"};
}

// The clock prints every start in its memory at each "US": a start printed again is the same
// record, printed once more; what the clock printed around it is never dropped silently.
void TestJournal::reprints() {
    QFETCH(QStringList, prints);
    QFETCH(QStringList, records);
    const QString path =
        m_dir.filePath(QStringLiteral("reprints-%1.sqlite").arg(QTest::currentDataTag()));
    const qint64 first = QDateTime::currentMSecsSinceEpoch() - 30LL * 3600 * 1000;
    {
        Journal journal;
        QVERIFY(journal.open(path));
        QSignalSpy addedSpy(&journal, &Journal::startAdded);
        for (const QString &print : prints) {
            const QStringList f = print.split(QLatin1Char('|'));
            const qint64 ms = first + qint64(f.at(4).toDouble() * 3600 * 1000);
            journal.addStart(ms, {f.at(0).toInt(), f.at(1), f.at(2), {}});
            if (!f.at(3).isEmpty())
                journal.setLastStartDifference(f.at(3));
        }
        QTRY_COMPARE(addedSpy.size(), records.size());
        QStringList listed;
        for (const JournalStart &start : journal.starts()) {
            listed << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(start.startNumber)
                          .arg(start.clockTime, start.idealTime, start.difference)
                          .arg(start.printed);
        }
        QCOMPARE(listed, records);
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT start_number, clock_time, coalesce(ideal_time, ''), "
                         "coalesce(difference, ''), printed FROM starts ORDER BY id"),
             records);
    // The first reception is kept; the last printing is recorded beside it.
    QCOMPARE(reader.rows("SELECT count(*) FROM starts WHERE received_ms < last_received_ms "
                         "AND printed > 1 OR received_ms = last_received_ms AND printed = 1"),
             QStringList({QString::number(records.size())}));
}

// Two programs (the controller and startclock) store the same print at the same moment: one
// record, printed twice.
void TestJournal::reprintsFromTwoWritersAtOnce() {
    const QString path = m_dir.filePath(QStringLiteral("two-writers.sqlite"));
    {
        Journal made;
        QVERIFY(made.open(path));
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    constexpr int Starts = 40;
    auto store = [&] {
        Journal journal;
        if (!journal.open(path))
            return;
        for (int n = 1; n <= Starts; ++n)
            journal.addStart(ms + n,
                             {n, QStringLiteral("10:00:%1.00").arg(n, 2, 10, QChar('0')), {}, {}});
    };
    std::unique_ptr<QThread> one(QThread::create(store));
    std::unique_ptr<QThread> two(QThread::create(store));
    one->start();
    two->start();
    QVERIFY(one->wait(20000) && two->wait(20000));
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT count(*), min(printed), max(printed) FROM starts"),
             QStringList({QStringLiteral("%1|2|2").arg(Starts)}));
}

// A journal of the first form (no version, reprints stored as new records) is brought up to
// this one in place: every row of the traffic kept, reprints merged, the version marked.
void TestJournal::upgradeFromFirstForm() {
    const QString path = m_dir.filePath(QStringLiteral("first-form.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "first");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char *statement : {
                 "PRAGMA journal_mode=WAL",
                 "CREATE TABLE frames(id INTEGER PRIMARY KEY, written_ms INTEGER NOT NULL, "
                 "command TEXT NOT NULL, frame BLOB NOT NULL, answer TEXT NOT NULL DEFAULT "
                 "'none', answer_after_ms INTEGER)",
                 "CREATE TABLE chunks(id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL, "
                 "bytes BLOB NOT NULL)",
                 "CREATE TABLE port_events(id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, "
                 "event TEXT NOT NULL, com INTEGER, device TEXT, error INTEGER)",
                 "CREATE TABLE starts(id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL, "
                 "start_number INTEGER NOT NULL, clock_time TEXT NOT NULL, ideal_time TEXT, "
                 "difference TEXT)",
                 "INSERT INTO frames VALUES(1, 1000, 'US', x'025553A803', 'ACK', 4)",
                 "INSERT INTO frames VALUES(2, 9000, 'US', x'025553A803', 'ACK', 5)",
                 "INSERT INTO chunks VALUES(1, 1010, x'0653544152')",
                 "INSERT INTO port_events VALUES(1, 900, 'opened', 1, '/dev/ttyUSB0', NULL)",
                 "INSERT INTO starts VALUES(1, 1100, 1, '10:00:00.00', NULL, '+0.1')",
                 "INSERT INTO starts VALUES(2, 1200, 2, '10:00:30.00', NULL, NULL)",
                 "INSERT INTO starts VALUES(3, 9100, 1, '10:00:00.00', NULL, '+0.2')",
                 "INSERT INTO starts VALUES(4, 9200, 2, '10:00:30.00', NULL, NULL)",
                 "INSERT INTO starts VALUES(5, 9300, 3, '10:01:00.00', NULL, NULL)",
                 // A restart of athlete 1 more than a day later: a start of its own.
                 "INSERT INTO starts VALUES(6, 90000000, 1, '10:00:00.00', NULL, NULL)",
             })
            QVERIFY2(q.exec(QLatin1String(statement)), statement);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("first");
    {
        Journal journal;
        QVERIFY(journal.open(path));
        QVERIFY2(journal.problem().isEmpty(), qPrintable(journal.problem()));
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("PRAGMA user_version"), QStringList({"5"}));
    QCOMPARE(reader.rows("PRAGMA application_id"), QStringList({QString::number(0x53434C4A)}));
    QCOMPARE(reader.rows("SELECT count(*) FROM frames"), QStringList({"2"}));
    QCOMPARE(reader.rows("SELECT count(*) FROM chunks"), QStringList({"1"}));
    QCOMPARE(reader.rows("SELECT count(*) FROM port_events"), QStringList({"1"}));
    QCOMPARE(reader.rows("SELECT id, received_ms, start_number, difference, printed, "
                         "last_received_ms FROM starts ORDER BY id"),
             QStringList({"1|1100|1|+0.2|2|9100", "2|1200|2||2|9200", "5|9300|3||1|9300",
                          "6|90000000|1||1|90000000"}));
}

// A journal of the previous form (starts without their source) is read as it is by a reader,
// and brought up to this one in place by a writer: its records kept with an unknown source, a
// reprint from any clock still that start, and the source of new starts told apart, so that a
// rehearsal and a race never make one record.
void TestJournal::upgradeFromPreviousForm() {
    const QString path = m_dir.filePath(QStringLiteral("previous-form.sqlite"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "previous");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &statement : {
                 QStringLiteral("PRAGMA journal_mode=WAL"),
                 QStringLiteral("CREATE TABLE frames(id INTEGER PRIMARY KEY, written_ms INTEGER "
                                "NOT NULL, command TEXT NOT NULL, frame BLOB NOT NULL, answer "
                                "TEXT NOT NULL DEFAULT 'none', answer_after_ms INTEGER)"),
                 QStringLiteral("CREATE TABLE chunks(id INTEGER PRIMARY KEY, received_ms INTEGER "
                                "NOT NULL, bytes BLOB NOT NULL)"),
                 QStringLiteral("CREATE TABLE port_events(id INTEGER PRIMARY KEY, at_ms INTEGER "
                                "NOT NULL, event TEXT NOT NULL, com INTEGER, device TEXT, error "
                                "INTEGER)"),
                 QStringLiteral("CREATE TABLE starts(id INTEGER PRIMARY KEY, received_ms INTEGER "
                                "NOT NULL, start_number INTEGER NOT NULL, clock_time TEXT NOT "
                                "NULL, ideal_time TEXT, difference TEXT, printed INTEGER NOT NULL "
                                "DEFAULT 1, last_received_ms INTEGER)"),
                 QStringLiteral("CREATE INDEX starts_by_start ON starts(start_number, "
                                "clock_time, received_ms)"),
                 QStringLiteral("INSERT INTO starts VALUES(1, %1, 5, '10:00:05.00', NULL, "
                                "'+0.5', 1, %1)")
                     .arg(now - 1000),
                 QStringLiteral("PRAGMA application_id=%1").arg(0x53434C4A),
                 QStringLiteral("PRAGMA user_version=1"),
             })
            QVERIFY2(q.exec(statement), qPrintable(statement));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("previous");

    // startclock starts: read as it is, never changed.
    QString why;
    const std::optional<QList<JournalStart>> read = Journal::readStarts(path, {}, why);
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(read->size(), 1);
    QCOMPARE(read->at(0).difference, QStringLiteral("+0.5"));
    QVERIFY(!read->at(0).source.simulated.has_value());
    QVERIFY(read->at(0).source.device.isEmpty());
    QCOMPARE(Reader(path).rows("PRAGMA user_version"), QStringList({"1"}));

    {
        Journal journal;
        QVERIFY(journal.open(path));
        QVERIFY2(journal.problem().isEmpty(), qPrintable(journal.problem()));
        journal.addStart(now, {5, "10:00:05.00", {}, {}}, {"/dev/ttyUSB0", false});
        journal.addStart(now, {6, "10:00:06.00", {}, {}}, {"/dev/pts/9", true});
        journal.addStart(now + 1, {6, "10:00:06.00", {}, {}}, {"/dev/ttyUSB0", false});
        const QList<JournalStart> starts = journal.starts();
        QCOMPARE(starts.size(), 3);
        QCOMPARE(starts.at(0).printed, 2);
        QVERIFY(!starts.at(0).source.simulated.has_value());
        QCOMPARE(starts.at(1).source.device, QStringLiteral("/dev/pts/9"));
        QVERIFY(starts.at(1).source.isSimulated());
        QCOMPARE(starts.at(2).source.simulated, std::optional<bool>(false));
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("PRAGMA user_version"), QStringList({"5"}));
    QCOMPARE(reader.rows("SELECT id, start_number, printed, coalesce(device, '-'), "
                         "coalesce(simulated, '-') FROM starts ORDER BY id"),
             QStringList({"1|5|2|-|-", "2|6|1|/dev/pts/9|1", "3|6|1|/dev/ttyUSB0|0"}));
}

// A journal of the form before the clock's offset was kept gains the columns in place, its records
// with the offset unknown; each live start line seen for the first time is a sample of the clock's
// offset and its record keeps the estimate then, a reprint changes neither the record's nor the
// estimate, a start fetched from the clock's memory keeps the estimate in force without being a
// sample, and a start of another clock starts its own.
void TestJournal::clockOffsetKept() {
    const QString path = m_dir.filePath(QStringLiteral("offset.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "second");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &statement : {
                 QStringLiteral("PRAGMA journal_mode=WAL"),
                 QStringLiteral("CREATE TABLE starts(id INTEGER PRIMARY KEY, received_ms INTEGER "
                                "NOT NULL, start_number INTEGER NOT NULL, clock_time TEXT NOT "
                                "NULL, ideal_time TEXT, difference TEXT, printed INTEGER NOT NULL "
                                "DEFAULT 1, last_received_ms INTEGER, device TEXT, simulated "
                                "INTEGER)"),
                 QStringLiteral("INSERT INTO starts VALUES(1, 1000, 9, '10:00:09.00', NULL, "
                                "NULL, 1, 1000, '/dev/ttyUSB0', 0)"),
                 QStringLiteral("PRAGMA application_id=%1").arg(0x53434C4A),
                 QStringLiteral("PRAGMA user_version=2"),
             })
            QVERIFY2(q.exec(statement), qPrintable(statement));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("second");
    QString why;
    const std::optional<QList<JournalStart>> read = Journal::readStarts(path, {}, why);
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(read->size(), 1);
    QVERIFY(!read->at(0).clockOffsetMs.has_value());

    // The clock 1.234 s ahead; each line complete 30 ms after its first byte left the clock
    // (its 24 bytes take 25 ms at 9600 baud), and its time cut to hundredths: the estimate is
    // within a few ms of the truth.
    const qint64 first = QDateTime::currentMSecsSinceEpoch() - 60000;
    const auto clockTime = [](qint64 pcMs) {
        return QDateTime::fromMSecsSinceEpoch(pcMs + 1234)
            .toString(QStringLiteral("HH:mm:ss.zzz"))
            .left(11);
    };
    const StartSource usb{QStringLiteral("/dev/ttyUSB0"), false};
    const StartSource other{QStringLiteral("/dev/ttyUSB1"), false};
    {
        Journal journal;
        QVERIFY(journal.open(path));
        QVERIFY2(journal.problem().isEmpty(), qPrintable(journal.problem()));
        // Fetched before any live line: made 8 s before it came, it tells no offset.
        journal.addStart(first + 8030, {5, clockTime(first), {}, {}}, usb, true);
        for (int n = 1; n <= 3; ++n) {
            const qint64 pc = first + n * 10000;
            journal.addStart(pc + 30, {n, clockTime(pc), {}, {}}, usb);
        }
        // The clock's memory printed again much later: neither sample nor change.
        journal.addStart(first + 50000, {1, clockTime(first + 10000), {}, {}}, usb);
        journal.addStart(first + 50000, {2, clockTime(first + 20000), {}, {}}, usb);
        journal.addStart(first + 40030, {4, clockTime(first + 40000), {}, {}}, usb);
        // Fetched once the estimate stands: the estimate in force, still no sample.
        journal.addStart(first + 46030, {6, clockTime(first + 41000), {}, {}}, usb, true);
        // Another clock, 2 s behind the first.
        journal.addStart(first + 45030, {1, clockTime(first + 43000), {}, {}}, other);
        const QList<JournalStart> starts = journal.starts();
        QCOMPARE(starts.size(), 8);
        QVERIFY(!starts.at(0).clockOffsetMs.has_value());
        QVERIFY(starts.at(1).fetched);
        QVERIFY2(!starts.at(1).clockOffsetMs.has_value(),
                 qPrintable(QString::number(starts.at(1).clockOffsetMs.value_or(0))));
        for (int i = 2; i <= 6; ++i) {
            QCOMPARE(starts.at(i).fetched, i == 6);
            QVERIFY(starts.at(i).clockOffsetMs.has_value());
            QVERIFY2(qAbs(*starts.at(i).clockOffsetMs - 1234) <= 20,
                     qPrintable(QString::number(*starts.at(i).clockOffsetMs)));
        }
        QCOMPARE(starts.at(2).printed, 2);
        QVERIFY2(qAbs(*starts.at(7).clockOffsetMs + 766) <= 20,
                 qPrintable(QString::number(*starts.at(7).clockOffsetMs)));
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("PRAGMA user_version"), QStringList({"5"}));
    QCOMPARE(reader.rows("SELECT count(*) FROM starts WHERE clock_offset_ms IS NULL"),
             QStringList({"2"}));
    QCOMPARE(reader.rows("SELECT id FROM starts WHERE fetched = 1"), QStringList({"2", "7"}));
}

// A journal of a newer version of the program is read, never written.
void TestJournal::newerVersionReadOnly() {
    const QString path = m_dir.filePath(QStringLiteral("newer.sqlite"));
    {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {4, "10:00:04.00", {}, {}});
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "newer");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA user_version=9"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Journal journal;
    QVERIFY(!journal.open(path));
    QVERIFY(!journal.isOpen());
    QVERIFY(journal.isReadable());
    QVERIFY2(journal.problem().contains(QStringLiteral("newer version")),
             qPrintable(journal.problem()));
    QCOMPARE(journal.starts().size(), 1);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {5, "10:00:05.00", {}, {}});
    journal.flush();
    QCOMPARE(journal.starts().size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("newer.sqlite*")}, QDir::Files),
             QStringList({QStringLiteral("newer.sqlite")}));
}

void TestJournal::lockWaitedOut_data() {
    QTest::addColumn<int>("heldMs");
    QTest::newRow("held_300ms") << 300;
    QTest::newRow("held_2s") << 2000;
}

// Another program holds the journal's write lock: the records that come meanwhile wait with
// the writer and are all stored once it lets go; the journal stays on.
void TestJournal::lockWaitedOut() {
    QFETCH(int, heldMs);
    const QString path =
        m_dir.filePath(QStringLiteral("locked-%1.sqlite").arg(QTest::currentDataTag()));
    Journal journal;
    QVERIFY(journal.open(path));
    QSignalSpy failedSpy(&journal, &Journal::failed);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery hold(db);
        QVERIFY(hold.exec("BEGIN EXCLUSIVE"));
        for (int n = 1; n <= 5; ++n)
            journal.addStart(QDateTime::currentMSecsSinceEpoch(), {n, "10:00:00.00", {}, {}});
        QThread::msleep(static_cast<unsigned long>(heldMs));
        QVERIFY(hold.exec("ROLLBACK"));
        hold.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("holder");
    journal.flush();
    QCoreApplication::processEvents();
    QVERIFY(journal.isOpen());
    QCOMPARE(failedSpy.size(), 0);
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT count(*) FROM starts"), QStringList({"5"}));
}

void TestJournal::openedInBackground_data() {
    QTest::addColumn<QByteArray>("before"); // the file's bytes before; none: no file
    QTest::addColumn<bool>("recording");
    QTest::newRow("new_journal") << QByteArray() << true;
    QTest::newRow("text_file") << QByteArray("not a journal\n") << false;
}

// Opened while the window draws itself: a start added before the opening is done is kept and
// written once it is; a file that is no journal is left as it is, the problem told.
void TestJournal::openedInBackground() {
    QFETCH(QByteArray, before);
    QFETCH(bool, recording);
    const QString path =
        m_dir.filePath(QStringLiteral("background-%1.sqlite").arg(QTest::currentDataTag()));
    if (!before.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    Journal journal;
    QSignalSpy opened(&journal, &Journal::opened);
    journal.openInBackground(path);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {3, "10:00:00.00", {}, {}});
    QVERIFY(opened.wait(5000));
    QCOMPARE(journal.isOpen(), recording);
    QCOMPARE(journal.problem().isEmpty(), recording);
    journal.flush();
    if (!recording) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        return;
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT start_number FROM starts"), QStringList({"3"}));
}

// A journal given as a link: the records go into the file it leads to, and the link stays.
void TestJournal::linkFollowedNeverMoved() {
    const QString target = m_dir.filePath(QStringLiteral("real.sqlite"));
    const QString link = m_dir.filePath(QStringLiteral("link.sqlite"));
    {
        Journal made;
        QVERIFY(made.open(target));
    }
    QVERIFY(QFile::link(target, link));
    {
        Journal journal;
        QVERIFY(journal.open(link));
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:00.00", {}, {}});
    }
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    const Reader reader(target);
    QCOMPARE(reader.rows("SELECT count(*) FROM starts"), QStringList({"1"}));
    Journal nowhere;
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone.sqlite")),
                        m_dir.filePath(QStringLiteral("dangling.sqlite"))));
    QVERIFY(!nowhere.open(m_dir.filePath(QStringLiteral("dangling.sqlite"))));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("gone.sqlite"))));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
