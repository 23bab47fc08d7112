#include "journal.h"
#include "sqlrows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// The journal when the system refuses to let its file grow (a file size limit of the process,
// a POSIX resource limit).
class TestJournalFull : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileThatCannotGrow();

private:
    QTemporaryDir m_dir;
};

void TestJournalFull::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// As on a full disk: the system refuses to let the file grow while the journal runs. The
// journal stops, says so once, keeps what it had committed and leaves the file where it is.
void TestJournalFull::fileThatCannotGrow() {
    const QString path = m_dir.filePath(QStringLiteral("full.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    QSignalSpy failedSpy(&journal, &Journal::failed);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {5, "10:00:05.1", {}, {}});
    journal.flush(); // on the disk before the limit is taken from the log's size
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

    QTRY_COMPARE(failedSpy.size(), 1);
    QVERIFY(!journal.isOpen());
    // Nothing more is tried, or said.
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {6, "10:00:06.1", {}, {}});
    QCOMPARE(failedSpy.size(), 1);
    QVERIFY(QFileInfo::exists(path));
    const Reader reader(path);
    QCOMPARE(reader.rows(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    QCOMPARE(reader.rows(QStringLiteral("SELECT start_number FROM starts")), QStringList({"5"}));
}

QTEST_GUILESS_MAIN(TestJournalFull)
#include "tst_journalfull.moc"
