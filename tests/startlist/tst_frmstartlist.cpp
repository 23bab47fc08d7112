#include "clocksession.h"
#include "frmmain.h"
#include "frmstartlist.h"
#include "journal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The start-times window opened from File: the journal's records with no port open, new ones
// following from this program and from another one, the day shown, sorting, the export; and
// a journal problem told once.
class TestFrmStartList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsAndFollowsRecords();
    void problemToldOnce();
    void followsAnotherWriterAndFiltersByDay();

private:
    QTemporaryDir m_dir;
};

namespace {
QStringList Column(QTableWidget *table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}
} // namespace

void TestFrmStartList::initTestCase() {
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
    // Reachable with no port open: it reads the journal, not the clock.
    QVERIFY(!w.isPortOpen());
    QVERIFY(item->isEnabled());
    item->trigger();
    auto *list = w.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QVERIFY(!list->isModal());
    auto *table = list->findChild<QTableWidget *>(QStringLiteral("tblStarts"));
    QCOMPARE(Column(table, 0), QStringList({"12", "3"}));

    // New records come in at the bottom, the difference joins its start.
    journal.addStart(now, {100, "10:02:01.30", "10:02:00.00", {}});
    journal.setLastStartDifference(QStringLiteral("+1.3"));
    QTRY_COMPARE(Column(table, 0), QStringList({"12", "3", "100"}));
    QTRY_COMPARE(table->item(2, 3)->text(), QStringLiteral("+1.3"));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("10:02:00.00"));
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("+1.3"));
    // Start numbers sort as numbers.
    table->sortItems(0, Qt::AscendingOrder);
    QCOMPARE(Column(table, 0), QStringList({"3", "12", "100"}));

    // Choosing the item again brings back the same window.
    item->trigger();
    QCOMPARE(w.findChildren<frmStartList *>().size(), 1);

    const QString csvPath = m_dir.filePath(QStringLiteral("export.csv"));
    QVERIFY(list->exportCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), StartRecordsCsv(journal.starts()));
    QCOMPARE(list->findChild<QLabel *>(QStringLiteral("lblCount"))->text(),
             QStringLiteral("3 starts"));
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
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    w.findChild<QAction *>(QStringLiteral("mnuStartTimesList"))->trigger();
    auto *list = w.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list->findChild<QLabel *>(QStringLiteral("lblJournal"))
                ->text()
                .contains(QStringLiteral("/nowhere/journal.sqlite")));
    QCOMPARE(list->findChild<QTableWidget *>(QStringLiteral("tblStarts"))->rowCount(), 0);
}

// Another program (startclock) stores starts in the same journal: they show within half a
// second, without reopening the window. Earlier days are one choice away; the export writes
// what is shown.
void TestFrmStartList::followsAnotherWriterAndFiltersByDay() {
    const QString path = m_dir.filePath(QStringLiteral("shared.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    journal.addStart(yesterday.toMSecsSinceEpoch(), {1, "09:00:00.00", {}, {}});
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {2, "10:00:00.00", {}, {}});
    frmStartList list(&journal, QString());
    list.show();
    auto *table = list.findChild<QTableWidget *>(QStringLiteral("tblStarts"));
    auto *day = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QCOMPARE(day->currentText(), QStringLiteral("Today"));
    QCOMPARE(Column(table, 0), QStringList({"2"}));
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("Received at (local time)"));

    {
        Journal other; // its own connection, as another program's
        QVERIFY(other.open(path));
        other.addStart(QDateTime::currentMSecsSinceEpoch(), {3, "10:00:30.00", {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"2", "3"}), 500);
        QCOMPARE(count->text(), QStringLiteral("2 starts"));
    }

    const QString yesterdayText = yesterday.date().toString(Qt::ISODate);
    QCOMPARE(day->itemText(1), yesterdayText);
    day->setCurrentIndex(1);
    QCOMPARE(Column(table, 0), QStringList({"1"}));
    QCOMPARE(count->text(), QStringLiteral("1 start"));
    const QString csvPath = m_dir.filePath(QStringLiteral("yesterday.csv"));
    QVERIFY(list.exportCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // the header, one record, the end
    QVERIFY(lines.at(1).contains(",1,09:00:00.00,"));
    // Received times in the CSV stay UTC.
    QVERIFY(lines.at(1).split(',').at(0).endsWith('Z'));

    day->setCurrentIndex(day->count() - 1);
    QCOMPARE(day->currentText(), QStringLiteral("All"));
    QCOMPARE(Column(table, 0), QStringList({"1", "2", "3"}));
}

QTEST_MAIN(TestFrmStartList)
#include "tst_frmstartlist.moc"
