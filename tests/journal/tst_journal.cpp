#include "clocksession.h"
#include "commandframe.h"
#include "journal.h"
#include "ptyclock.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// The journal on real SQLite files: what a session over a pseudo-terminal leaves in it, the
// answers attached to their frames, and start records committed the moment their line ends.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionTraffic();
    void startCommittedAtOnce();
    void answers_data();
    void answers();
    void reconnectedAfterLoss();
    void startsSince();
    void fileThatCannotGrow();

private:
    QTemporaryDir m_dir;
};

namespace {

// A second connection, as another program reading the file would have: it sees only what is
// committed.
class Reader {
public:
    explicit Reader(const QString &path)
        : m_name(QStringLiteral("reader-%1").arg(++s_count)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Reader() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Each row's columns joined by "|".
    QStringList rows(const QString &select) const {
        QSqlQuery q(QSqlDatabase::database(m_name));
        QStringList rows;
        if (!q.exec(select))
            return {QStringLiteral("error")};
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.value(i).toString();
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }
    QByteArray allChunks() const {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.exec(QStringLiteral("SELECT bytes FROM chunks ORDER BY id"));
        QByteArray bytes;
        while (q.next())
            bytes += q.value(0).toByteArray();
        return bytes;
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

void TestJournal::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Everything a session reports reaches the file: the frame with its answer, every byte the
// clock sent (the ACK too) in chunks, the opening and the loss, and the start record.
void TestJournal::sessionTraffic() {
    const QString path = m_dir.filePath(QStringLiteral("traffic.sqlite"));
    PtyClock clock;
    QVERIFY(clock.isValid());
    Journal journal;
    QVERIFY(journal.open(path));
    QVERIFY(journal.problem().isEmpty());
    ClockSession session;
    journal.attach(session);
    QSignalSpy added(&journal, &Journal::startAdded);
    session.setComPortPath(1, clock.slavePath());
    QCOMPARE(session.openPort(1), 0);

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
    clock.close();
    QTRY_COMPARE(lost.size(), 1);
    journal.flush();

    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT command, hex(frame), answer, answer_after_ms >= 0 FROM frames"),
             QStringList({"US|" + BuildCommandFrame("US").toHex().toUpper() + "|ACK|1"}));
    QCOMPARE(reader.allChunks(), first + second);
    QCOMPARE(reader.rows("SELECT event, com, device FROM port_events ORDER BY id"),
             QStringList({"opened|1|" + clock.slavePath(), "lost|1|"}));
    QCOMPARE(reader.rows("SELECT start_number, clock_time, ideal_time, difference FROM starts"),
             QStringList({"27|11:01:01.32|11:00:30.00|+1.32"}));
}

// No event loop turns between the line's end and the look from outside.
void TestJournal::startCommittedAtOnce() {
    const QString path = m_dir.filePath(QStringLiteral("atonce.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    const Reader reader(path);
    journal.recordChunk("START  3   10:00:0");
    QCOMPARE(reader.rows("SELECT count(*) FROM starts"), QStringList({"0"}));
    journal.recordChunk("0.1\r");
    QCOMPARE(reader.rows("SELECT start_number, clock_time FROM starts"),
             QStringList({"3|10:00:00.1"}));
    // The traffic before it went with it; the difference follows on its own line end.
    QCOMPARE(reader.allChunks(), QByteArray("START  3   10:00:00.1\r"));
    journal.recordChunk("DIFF   - 0.4\r");
    QCOMPARE(reader.rows("SELECT difference FROM starts"), QStringList({"-0.4"}));
    // Other traffic is committed by the batch, without any further call.
    journal.recordChunk("NOISE");
    QTRY_COMPARE(reader.allChunks(), QByteArray("START  3   10:00:00.1\rDIFF   - 0.4\rNOISE"));
    // A batch that has waited a while is closed by the next traffic, with no wake-up of its own.
    journal.recordChunk("A");
    QTest::qSleep(20);
    journal.recordChunk("B");
    QVERIFY(reader.allChunks().endsWith("NOISEAB"));
}

void TestJournal::answers_data() {
    QTest::addColumn<QList<int>>("steps"); // a CommandStatus, or -1: a frame "DR20" is written,
                                           // -2: what is waiting is committed
    QTest::addColumn<QStringList>("frames");
    const int frame = -1;
    const int commit = -2;
    const auto ack = int(CommandStatus::Ack);
    const auto nack = int(CommandStatus::Nack);
    const auto timeout = int(CommandStatus::Timeout);
    const auto sent = int(CommandStatus::Sent);
    const auto neutral = int(CommandStatus::Neutral);

    QTest::newRow("ack_in_same_batch") << QList<int>{frame, sent, ack} << QStringList{"ACK"};
    QTest::newRow("ack_after_commit")
        << QList<int>{frame, sent, commit, ack} << QStringList{"ACK"};
    QTest::newRow("nack") << QList<int>{frame, nack} << QStringList{"NACK"};
    QTest::newRow("timeout_after_commit")
        << QList<int>{frame, commit, timeout} << QStringList{"timeout"};
    QTest::newRow("unanswered_then_next")
        << QList<int>{frame, sent, commit, neutral, frame, ack} << QStringList{"none", "ACK"};
    QTest::newRow("first_answer_counts")
        << QList<int>{frame, ack, commit, timeout, nack} << QStringList{"ACK"};
    QTest::newRow("answer_without_frame") << QList<int>{ack, frame} << QStringList{"none"};
}

void TestJournal::answers() {
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, frames);
    const QString path =
        m_dir.filePath(QStringLiteral("answers-%1.sqlite").arg(QTest::currentDataTag()));
    {
        Journal journal;
        QVERIFY(journal.open(path));
        for (const int step : steps) {
            if (step == -1)
                journal.recordFrameWritten(QStringLiteral("DR20"));
            else if (step == -2)
                journal.flush();
            else
                journal.recordStatus(static_cast<CommandStatus>(step));
        }
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT answer FROM frames ORDER BY id"), frames);
    // A time is kept exactly for the answered ones.
    QCOMPARE(reader.rows("SELECT count(*) FROM frames WHERE (answer = 'none') = "
                         "(answer_after_ms IS NULL)"),
             QStringList({QString::number(frames.size())}));
}

// A port opened again after it was lost is a reconnection; a line cut by the loss is no start.
void TestJournal::reconnectedAfterLoss() {
    const QString path = m_dir.filePath(QStringLiteral("reconnect.sqlite"));
    {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.recordPortOpened(2, QStringLiteral("/dev/ttyUSB0"));
        journal.recordChunk("START  9   10:00:0");
        journal.recordPortLost(8022);
        journal.recordPortOpened(2, QStringLiteral("/dev/ttyUSB0"));
        journal.recordChunk("0.1\r");
        journal.recordPortClosed(2);
        journal.recordPortOpened(3, QString());
    }
    const Reader reader(path);
    QCOMPARE(reader.rows("SELECT event, com, device, error FROM port_events ORDER BY id"),
             QStringList({"opened|2|/dev/ttyUSB0|", "lost|2||8022", "reconnected|2|/dev/ttyUSB0|",
                          "closed|2||", "opened|3||"}));
    QCOMPARE(reader.rows("SELECT count(*) FROM starts"), QStringList({"0"}));
}

// Records survive reopening, and --since keeps the later ones.
void TestJournal::startsSince() {
    const QString path = m_dir.filePath(QStringLiteral("since.sqlite"));
    QDateTime between;
    {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.recordChunk("START  1   10:00:00.1\r");
        QTest::qWait(20);
        between = QDateTime::currentDateTimeUtc();
        QTest::qWait(20);
        journal.recordChunk("START  2   10:01:00.1\r");
    }
    Journal journal;
    QVERIFY(journal.open(path));
    QCOMPARE(journal.starts().size(), 2);
    const QList<JournalStart> later = journal.starts(between);
    QCOMPARE(later.size(), 1);
    QCOMPARE(later.at(0).startNumber, 2);
    QVERIFY(later.at(0).receivedUtc > between);
}

// As on a full disk: the system refuses to let the file grow while the journal runs. The
// journal stops, says so once, keeps what it had committed and leaves the file where it is.
void TestJournal::fileThatCannotGrow() {
    const QString path = m_dir.filePath(QStringLiteral("full.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    QSignalSpy failedSpy(&journal, &Journal::failed);
    journal.recordChunk("START  5   10:00:05.1\r");
    QVERIFY(failedSpy.isEmpty());

    // No file of this process may grow past the journal's present size; a write beyond it
    // fails (EFBIG) instead of the process being stopped by SIGXFSZ.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const qint64 size = QFileInfo(path + QStringLiteral("-wal")).size();
    rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(size);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &full) == 0);
    const auto restore = [&] {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    };
    auto restoreOnFailure = qScopeGuard(restore);
    for (int n = 0; n < 200 && failedSpy.isEmpty(); ++n) {
        journal.recordChunk(QByteArray(4096, 'x'));
        journal.flush();
    }
    restoreOnFailure.dismiss();
    restore();

    QCOMPARE(failedSpy.size(), 1);
    QVERIFY(!journal.isOpen());
    journal.recordChunk("START  6   10:00:06.1\r"); // nothing more is tried, or said
    QCOMPARE(failedSpy.size(), 1);
    QVERIFY(QFileInfo::exists(path));
    const Reader reader(path);
    QCOMPARE(reader.rows(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    QCOMPARE(reader.rows(QStringLiteral("SELECT start_number FROM starts")), QStringList({"5"}));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
