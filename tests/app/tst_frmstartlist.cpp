/*
 * Checks the start-times window that frmMain opens from its "mnuStartTimesList" action against a
 * real Journal kept in a temporary directory. Records written before the window opens fill the
 * table in journal order, and later records follow at the bottom, with the last start's difference
 * in that row. The action reuses one window, and its CSV export matches StartRecordsCsv over the
 * journal's records. With no journal, a message box and the window's label both carry the error
 * text, and the table stays empty.
 */
#include "clocksession.h"
#include "frmmain.h"
#include "frmstartlist.h"
#include "journal.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The start-times window opened from "Get Starts": the journal's records, new ones following,
// sorting, the export; and a journal problem told once.
class TestFrmStartList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsAndFollowsRecords();
    void problemToldOnce();

private:
    QTemporaryDir m_dir;
};

namespace {
// Reads one column top to bottom in the table's current row order; every row must have an item in
// that column.
QStringList Column(QTableWidget *table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}
} // namespace

void TestFrmStartList::initTestCase() {
    // Test mode points standard locations at test-only directories, so the program's own files
    // stay untouched.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestFrmStartList::showsAndFollowsRecords() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("window.sqlite"))));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    journal.addStart(now, {12, "10:00:00.10", {}, {}});
    journal.addStart(now, {3, "10:01:00.20", {}, {}});
    ClockSession session;
    frmMain w(session);
    w.setJournal(&journal, QString());
    auto *item = w.findChild<QAction *>(QStringLiteral("mnuStartTimesList"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Start times list ..."));
    item->trigger();
    auto *list = w.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QVERIFY(!list->isModal());
    auto *table = list->findChild<QTableWidget *>(QStringLiteral("tblStarts"));
    // Rows keep the order the journal took them (12 before 3), not start-number order.
    QCOMPARE(Column(table, 0), QStringList({"12", "3"}));

    // New records come in at the bottom, the difference joins its start.
    journal.addStart(now, {100, "10:02:01.30", "10:02:00.00", {}});
    // The difference arrives after its start and lands in column 3 of that last row, beside its
    // split time in column 2.
    journal.setLastStartDifference(QStringLiteral("+1.3"));
    QCOMPARE(Column(table, 0), QStringList({"12", "3", "100"}));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("10:02:00.00"));
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("+1.3"));
    // Start numbers sort as numbers.
    table->sortItems(0, Qt::AscendingOrder);
    // Compared as text, "100" would come before "12" and "3"; numeric sorting gives 3, 12, 100.
    QCOMPARE(Column(table, 0), QStringList({"3", "12", "100"}));

    // Choosing the item again brings back the same window.
    item->trigger();
    // One frmStartList among all children shows that the second trigger created no new window.
    QCOMPARE(w.findChildren<frmStartList *>().size(), 1);

    const QString csvPath = m_dir.filePath(QStringLiteral("export.csv"));
    QVERIFY(list->exportCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The export must equal, byte for byte, the CSV built from the same three journal records.
    QCOMPARE(csv.readAll(), StartRecordsCsv(journal.starts()));
}

// Told once, without blocking the window; the start-times window says it too.
void TestFrmStartList::problemToldOnce() {
    ClockSession session;
    frmMain w(session);
    w.show();
    w.setJournal(nullptr, QStringLiteral("cannot write /nowhere/journal.sqlite"));
    const QList<QMessageBox *> boxes = w.findChildren<QMessageBox *>(QStringLiteral("msgJournal"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isVisible());
    QVERIFY(boxes.first()->text().contains(QStringLiteral("/nowhere/journal.sqlite")));
    // No active modal widget shows that the message box does not block the main window.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    w.findChild<QAction *>(QStringLiteral("mnuStartTimesList"))->trigger();
    auto *list = w.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list->findChild<QLabel *>(QStringLiteral("lblJournal"))
                ->text()
                .contains(QStringLiteral("/nowhere/journal.sqlite")));
    // With no journal there is nothing to list, so the table has zero rows.
    QCOMPARE(list->findChild<QTableWidget *>(QStringLiteral("tblStarts"))->rowCount(), 0);
}

QTEST_MAIN(TestFrmStartList)
#include "tst_frmstartlist.moc"
