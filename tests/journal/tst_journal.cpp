#include "clocksession.h"
#include "commandframe.h"
#include "journal.h"
#include "journalreader.h"
#include "journalrecorder.h"
#include "ptyclock.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// The journal on real SQLite files: what a session over a pseudo-terminal leaves in it, records
// kept across openings, and a file that cannot grow.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionTraffic();
    void startsSince();
    void fileThatCannotGrow();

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
    const QString path = m_dir.filePath(QStringLiteral("traffic.sqlite"));
    PtyClock clock;
    QVERIFY(clock.isValid());
    Journal journal;
    QVERIFY(journal.open(path));
    QVERIFY(journal.problem().isEmpty());
    JournalRecorder recorder(journal);
    ClockSession session;
    RecordSession(session, recorder);
    QSignalSpy added(&journal, &Journal::startAdded);
    session.setComPortPath(1, clock.slavePath());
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

// As on a full disk: the system refuses to let the file grow while the journal runs. The
// journal stops, says so once, keeps what it had committed and leaves the file where it is.
void TestJournal::fileThatCannotGrow() {
    const QString path = m_dir.filePath(QStringLiteral("full.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    QSignalSpy failedSpy(&journal, &Journal::failed);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {5, "10:00:05.1", {}, {}});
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
        journal.addChunk(QDateTime::currentMSecsSinceEpoch(), QByteArray(4096, 'x'));
        journal.flush();
    }
    restoreOnFailure.dismiss();
    restore();

    QCOMPARE(failedSpy.size(), 1);
    QVERIFY(!journal.isOpen());
    // Nothing more is tried, or said.
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {6, "10:00:06.1", {}, {}});
    QCOMPARE(failedSpy.size(), 1);
    QVERIFY(QFileInfo::exists(path));
    const Reader reader(path);
    QCOMPARE(reader.rows(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    QCOMPARE(reader.rows(QStringLiteral("SELECT start_number FROM starts")), QStringList({"5"}));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
