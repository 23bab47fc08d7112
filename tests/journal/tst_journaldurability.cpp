#include "journal.h"
#include "syncwatch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A start record is on the disk before anyone sees it: with SQLite's syncs of the write-ahead
// log counted, the record shows to a second connection, and is announced (startAdded), only
// after a sync that came after it was added.
class TestJournalDurability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void syncedBeforeSeen();
    void trafficSyncedWithinASecond_data();
    void trafficSyncedWithinASecond();
    void reprintOfARecordOnTheDisk();

private:
    QTemporaryDir m_dir;
};

namespace {

// The number of start records another connection sees now.
int VisibleStarts(sqlite3 *db) {
    sqlite3_stmt *statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM starts", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

} // namespace

void TestJournalDurability::initTestCase() {
    SyncWatch::Install();
    QVERIFY(m_dir.isValid());
}

void TestJournalDurability::syncedBeforeSeen() {
    const QString path = m_dir.filePath(QStringLiteral("durable.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    int before = 0;
    QList<bool> announcedAfterSync;
    connect(&journal, &Journal::startAdded, this,
            [&] { announcedAfterSync << (SyncWatch::g_walSyncs > before); });
    constexpr int Starts = 20;
    for (int n = 1; n <= Starts; ++n) {
        // Other traffic waits for its batch; it may ride with the start, never before it.
        journal.addChunk(QDateTime::currentMSecsSinceEpoch(), "START");
        before = SyncWatch::g_walSyncs;
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {n, "10:00:00.00", {}, {}});
        QElapsedTimer waited;
        waited.start();
        int seen = 0;
        while ((seen = VisibleStarts(other)) < n && waited.elapsed() < 2000)
            QThread::usleep(50);
        QCOMPARE(seen, n);
        QVERIFY2(SyncWatch::g_walSyncs > before, qPrintable(QString::number(n)));
        QTRY_COMPARE(announcedAfterSync.size(), n);
    }
    QCOMPARE(announcedAfterSync, QList<bool>(Starts, true));
    sqlite3_close(other);
}

// A line trickling text is committed in a batch every few tens of milliseconds; its batches are
// not each synced, yet none stays unsynced for much more than a second, even when the line
// falls quiet after it. A start among them is synced at once. The same once the log has been
// a megabyte long and was folded into the file: a log that starts again from its beginning is
// not folded (and synced) again before it holds another megabyte.
void TestJournalDurability::trafficSyncedWithinASecond_data() {
    QTest::addColumn<bool>("foldedBefore");
    QTest::newRow("new_log") << false;
    QTest::newRow("log_folded_before") << true;
}

void TestJournalDurability::trafficSyncedWithinASecond() {
    QFETCH(bool, foldedBefore);
    const QString path =
        m_dir.filePath(QStringLiteral("traffic-%1.sqlite").arg(QTest::currentDataTag()));
    Journal journal;
    QVERIFY(journal.open(path));
    if (foldedBefore) {
        const QByteArray flood(64 * 1024, 'x');
        for (int n = 0; n < 20; ++n) {
            journal.addChunk(QDateTime::currentMSecsSinceEpoch(), flood);
            journal.flush();
        }
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 1024 * 1024);
        // Folded beside the commits (the log starts again with the next one), and synced once
        // the line is quiet.
        QTRY_VERIFY(QFileInfo(path).size() > 1024 * 1024);
        QTest::qWait(1200);
    }
    journal.addChunk(QDateTime::currentMSecsSinceEpoch(), "first");
    QTest::qWait(100); // its commit, synced: nothing synced before it
    const int atStart = SyncWatch::g_walSyncs;
    // Half a second of trickle, a batch closed every 20 ms.
    for (int n = 0; n < 25; ++n) {
        journal.addChunk(QDateTime::currentMSecsSinceEpoch(), "text that trickles in\r\n");
        QTest::qWait(20);
    }
    QTest::qWait(100);
    const int trickleSyncs = SyncWatch::g_walSyncs - atStart;
    QVERIFY2(trickleSyncs <= 2, qPrintable(QString::number(trickleSyncs)));
    // Quiet now: what was committed unsynced is synced all the same.
    QTRY_VERIFY_WITH_TIMEOUT(SyncWatch::g_walSyncs > atStart + trickleSyncs, 3000);
    // A start right after unsynced traffic is synced with it.
    journal.addChunk(QDateTime::currentMSecsSinceEpoch(), "more text\r\n");
    QTest::qWait(60);
    const int beforeStart = SyncWatch::g_walSyncs;
    QSignalSpy added(&journal, &Journal::startAdded);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {7, "10:00:00.00", {}, {}});
    QTRY_COMPARE(added.size(), 1);
    QVERIFY(SyncWatch::g_walSyncs > beforeStart);
}

// The clock's whole memory printed again at a fetch: a print of a start already on the disk
// only counts one more printing, and its commit waits for no sync, so a live start behind it
// is not held up by one. A print taken for such a one that turns out to be another clock's
// start (a record of its own) is synced before it is announced all the same.
void TestJournalDurability::reprintOfARecordOnTheDisk() {
    const QString path = m_dir.filePath(QStringLiteral("reprint.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    QSignalSpy added(&journal, &Journal::startAdded);
    QSignalSpy changed(&journal, &Journal::startChanged);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const StartSource clock{QStringLiteral("/dev/ttyUSB0"), false};
    journal.addStart(now, {7, "10:00:00.00", {}, {}}, clock);
    QTRY_COMPARE(added.size(), 1);

    int before = SyncWatch::g_walSyncs;
    journal.addStart(now + 1000, {7, "10:00:00.00", {}, {}}, clock, true);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<JournalStart>().printed, 2);
    QCOMPARE(SyncWatch::g_walSyncs.load(), before);

    // The same number and time from another clock: not a print again.
    int syncsWhenAnnounced = -1;
    connect(&journal, &Journal::startAdded, this,
            [&] { syncsWhenAnnounced = SyncWatch::g_walSyncs; });
    before = SyncWatch::g_walSyncs;
    journal.addStart(now + 2000, {7, "10:00:00.00", {}, {}},
                     {QStringLiteral("/dev/ttyUSB1"), false}, true);
    QTRY_COMPARE(added.size(), 2);
    QVERIFY2(syncsWhenAnnounced > before, qPrintable(QString::number(syncsWhenAnnounced)));
    QCOMPARE(added.at(1).at(0).value<JournalStart>().source.device,
             QStringLiteral("/dev/ttyUSB1"));
}

QTEST_GUILESS_MAIN(TestJournalDurability)
#include "tst_journaldurability.moc"
