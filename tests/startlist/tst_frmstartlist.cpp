#include "clocksession.h"
#include "frmmain.h"
#include "frmstartlist.h"
#include "journal.h"
#include "pdftext.h"
#include "smalldisk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <numeric>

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
    void rehearsalStartsLeftOut();
    void acrossMidnight();
    void printAndPdf();
    void clockOffsetShownAndWarned();
    void answersWhileAnotherProgramHoldsTheJournal();
    void recordsWhileTheDiskIsFull();
    void aSeasonOfRecords();
    void takeRecordsMerges_data();
    void takeRecordsMerges();
    void takeRecordsOfAnotherDay();
    void takeRecordsFollowsNewest_data();
    void clockOffsetOfMergedStarts_data();
    void clockOffsetOfMergedStarts();
    void takeRecordsFollowsNewest();

private:
    QTemporaryDir m_dir;
};

namespace {
QString Cell(QTableView *table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

QStringList Column(QTableView *table, int column) {
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << Cell(table, row, column);
    return texts;
}

QString Heading(QTableView *table, int column) {
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

JournalStart Start(qint64 id, int number, const QDateTime &received,
                   const QString &difference = {}) {
    JournalStart start;
    start.id = id;
    start.receivedUtc = received.toUTC();
    start.lastReceivedUtc = start.receivedUtc;
    start.startNumber = number;
    start.clockTime = received.time().toString(QStringLiteral("HH:mm:ss.zzz")).left(11);
    start.difference = difference;
    start.source = {QStringLiteral("/dev/ttyUSB0"), false};
    return start;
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
    journal.flush(); // the list shows what is committed
    item->trigger();
    auto *list = w.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QVERIFY(!list->isModal());
    auto *table = list->findChild<QTableView *>(QStringLiteral("tblStarts"));
    QCOMPARE(Column(table, 0), QStringList({"12", "3"}));

    // New records come in at the bottom, the difference joins its start.
    journal.addStart(now, {100, "10:02:01.30", "10:02:00.00", {}});
    journal.setLastStartDifference(QStringLiteral("+1.3"));
    QTRY_COMPARE(Column(table, 0), QStringList({"12", "3", "100"}));
    QTRY_COMPARE(Cell(table, 2, 3), QStringLiteral("+1.3"));
    QCOMPARE(Cell(table, 2, 2), QStringLiteral("10:02:00.00"));
    QCOMPARE(Cell(table, 2, 3), QStringLiteral("+1.3"));
    // Start numbers sort as numbers.
    table->sortByColumn(0, Qt::AscendingOrder);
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
    QCOMPARE(list->findChild<QTableView *>(QStringLiteral("tblStarts"))->model()->rowCount(), 0);
}

// Another program (startclock) stores starts in the same journal: they show within half a
// second, without reopening the window. The last 24 hours are shown at first; earlier days are
// one choice away; the export writes what is shown.
void TestFrmStartList::followsAnotherWriterAndFiltersByDay() {
    const QString path = m_dir.filePath(QStringLiteral("shared.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    const QDateTime yesterday = QDateTime::currentDateTime().addSecs(-25 * 3600);
    journal.addStart(yesterday.toMSecsSinceEpoch(), {1, "09:00:00.00", {}, {}});
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {2, "10:00:00.00", {}, {}});
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    list.show();
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *day = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QCOMPARE(day->currentText(), QStringLiteral("Last 24 hours"));
    QCOMPARE(Column(table, 0), QStringList({"2"}));
    QCOMPARE(Heading(table, 4), QStringLiteral("Received at (local time)"));

    {
        Journal other; // its own connection, as another program's
        QVERIFY(other.open(path));
        other.addStart(QDateTime::currentMSecsSinceEpoch(), {3, "10:00:30.00", {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"2", "3"}), 500);
        QCOMPARE(count->text(), QStringLiteral("2 starts"));
    }

    const QString yesterdayText = yesterday.date().toString(Qt::ISODate);
    QCOMPARE(day->itemText(2), yesterdayText);
    day->setCurrentIndex(2);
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

// A rehearsal's starts (a simulated clock's) stay out until asked for; every record says where
// it came from, one of an earlier journal that it is not known.
void TestFrmStartList::rehearsalStartsLeftOut() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("rehearsal.sqlite"))));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    journal.addStart(now, {1, "10:00:01.00", {}, {}}, {"/dev/ttyUSB0", false});
    journal.addStart(now, {2, "10:00:02.00", {}, {}}, {"/dev/pts/4", true});
    journal.addStart(now, {3, "10:00:03.00", {}, {}});
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *rehearsal = list.findChild<QCheckBox *>(QStringLiteral("chkRehearsal"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QVERIFY(rehearsal);
    QCOMPARE(rehearsal->text(), QStringLiteral("Show rehearsal starts"));
    QVERIFY(!rehearsal->isChecked());
    QCOMPARE(Heading(table, 5), QStringLiteral("Source"));
    QCOMPARE(Column(table, 0), QStringList({"1", "3"}));
    QCOMPARE(Column(table, 5), QStringList({"/dev/ttyUSB0", "unknown"}));
    QCOMPARE(count->text(), QStringLiteral("2 starts"));

    // New rehearsal starts stay out too.
    journal.addStart(now + 1, {4, "10:00:04.00", {}, {}}, {"/dev/pts/4", true});
    journal.addStart(now + 2, {5, "10:00:05.00", {}, {}}, {"/dev/ttyUSB0", false});
    QTRY_COMPARE(Column(table, 0), QStringList({"1", "3", "5"}));

    rehearsal->click();
    QCOMPARE(Column(table, 0), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(Cell(table, 1, 5), QStringLiteral("/dev/pts/4 (simulated)"));
    QCOMPARE(count->text(), QStringLiteral("5 starts"));
    const QString csvPath = m_dir.filePath(QStringLiteral("rehearsal.csv"));
    QVERIFY(list.exportCsv(csvPath));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), StartRecordsCsv(list.shown()));
    QCOMPARE(list.shown().size(), 5);
}

// Open through midnight on the last 24 hours (the list's clock set to run from a chosen
// moment): the entry chosen stays, the race stays whole and the count follows; each day is
// one choice away and stays chosen as records come; a record leaves the last 24 hours as it
// ages past them.
void TestFrmStartList::acrossMidnight() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("midnight.sqlite"))));
    const QDate day(2031, 3, 12);
    const auto at = [](const QDate &date, int h, int m, int s) {
        return QDateTime(date, QTime(h, m, s)).toMSecsSinceEpoch();
    };
    QDateTime base = QDateTime(day, QTime(23, 59, 0));
    QElapsedTimer since;
    since.start();
    const auto moveTo = [&](const QDateTime &when) {
        base = when;
        since.restart();
    };
    journal.addStart(at(day.addDays(-1), 10, 0, 0), {9, "10:00:00.00", {}, {}});
    journal.addStart(at(day, 23, 58, 0), {1, "23:58:00.00", {}, {}});
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    list.setClock([&] { return base.addMSecs(since.elapsed()); });
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *chooser = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QCOMPARE(chooser->currentText(), QStringLiteral("Last 24 hours"));
    QCOMPARE(Column(table, 0), QStringList({"1"}));

    moveTo(QDateTime(day.addDays(1), QTime(0, 0, 30)));
    journal.addStart(at(day.addDays(1), 0, 0, 20), {2, "00:00:20.00", {}, {}});
    QTRY_COMPARE(Column(table, 0), QStringList({"1", "2"}));
    QCOMPARE(chooser->currentText(), QStringLiteral("Last 24 hours"));
    QCOMPARE(count->text(), QStringLiteral("2 starts"));
    QStringList entries;
    for (int i = 0; i < chooser->count(); ++i)
        entries << chooser->itemText(i);
    QCOMPARE(entries, QStringList({"Last 24 hours", day.addDays(1).toString(Qt::ISODate),
                                   day.toString(Qt::ISODate),
                                   day.addDays(-1).toString(Qt::ISODate), "All"}));

    chooser->setCurrentIndex(chooser->findText(day.toString(Qt::ISODate)));
    QCOMPARE(Column(table, 0), QStringList({"1"}));
    journal.addStart(at(day.addDays(1), 0, 1, 0), {3, "00:01:00.00", {}, {}});
    QTRY_COMPARE(journal.starts().size(), 4);
    QTest::qWait(100); // what the list makes of it
    QCOMPARE(chooser->currentText(), day.toString(Qt::ISODate));
    QCOMPARE(Column(table, 0), QStringList({"1"}));
    chooser->setCurrentIndex(chooser->findText(day.addDays(1).toString(Qt::ISODate)));
    QCOMPARE(Column(table, 0), QStringList({"2", "3"}));

    // Half a second before the first start of the race is a day old.
    chooser->setCurrentIndex(0);
    QCOMPARE(Column(table, 0), QStringList({"1", "2", "3"}));
    moveTo(QDateTime(day.addDays(1), QTime(23, 57, 59, 500)));
    list.setClock([&] { return base.addMSecs(since.elapsed()); });
    QCOMPARE(Column(table, 0), QStringList({"1", "2", "3"}));
    QTRY_COMPARE_WITH_TIMEOUT(Column(table, 0), QStringList({"2", "3"}), 3000);
    QCOMPARE(count->text(), QStringLiteral("2 starts"));
    QCOMPARE(chooser->currentText(), QStringLiteral("Last 24 hours"));
}

namespace {
// Chooses `fileName` in the save dialog the click opens; what it offered at first.
QString SaveAs(QPushButton *button, const QString &fileName) {
    QString offered;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(fileName);
        // As the Save button does (the dialog's own slot).
        QMetaObject::invokeMethod(dialog, "accept");
    });
    button->click();
    return offered;
}
} // namespace

// On paper: "Print ..." opens the system's print dialog and prints nothing when it is
// cancelled; the print and "Export PDF ..." hold the rows as the list shows them (the day
// chosen, sorted by start number down, a column hidden, no rehearsal starts) over several pages
// with the headings on each, and the exports offer the day's name.
void TestFrmStartList::printAndPdf() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("paper.sqlite"))));
    const QDate day(2026, 12, 13);
    const QDateTime first(day, QTime(10, 0, 0));
    for (int i = 0; i < 120; ++i) {
        // Start numbers out of the order received; each clock time only on its row.
        const int number = (i * 37) % 127 + 1;
        const QString clockTime =
            QTime(11, 0, 0).addSecs(i * 7).toString(QStringLiteral("HH:mm:ss.25"));
        journal.addStart(first.addSecs(i * 7).toMSecsSinceEpoch(), {number, clockTime, {}, {}},
                         {"/dev/ttyUSB0", false});
    }
    journal.addStart(first.addSecs(5).toMSecsSinceEpoch(), {999, "11:59:59.99", {}, {}},
                     {"/dev/pts/4", true});
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {500, "12:00:00.00", {}, {}},
                     {"/dev/ttyUSB0", false});
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    list.show();
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *chooser = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    auto *label = list.findChild<QLabel *>(QStringLiteral("lblJournal"));
    auto *print = list.findChild<QPushButton *>(QStringLiteral("cmdPrint"));
    auto *exportPdf = list.findChild<QPushButton *>(QStringLiteral("cmdExportPdf"));
    auto *exportCsv = list.findChild<QPushButton *>(QStringLiteral("cmdExport"));
    QVERIFY(print && exportPdf && exportCsv);
    QCOMPARE(print->text(), QStringLiteral("Print ..."));
    QCOMPARE(exportPdf->text(), QStringLiteral("Export PDF ..."));

    QCOMPARE(SaveAs(exportCsv, m_dir.filePath(QStringLiteral("today.csv"))),
             QStringLiteral("starts-%1-last-24-hours.csv")
                 .arg(QDate::currentDate().toString(Qt::ISODate)));
    chooser->setCurrentIndex(chooser->findText(day.toString(Qt::ISODate)));
    QCOMPARE(table->model()->rowCount(), 120);
    table->sortByColumn(0, Qt::DescendingOrder);
    table->setColumnHidden(2, true); // the ideal time
    QStringList keys;                // each row's clock time, in the list's order
    for (int row = 0; row < table->model()->rowCount(); ++row)
        keys << Cell(table, row, 1);

    QCOMPARE(SaveAs(exportCsv, m_dir.filePath(QStringLiteral("day.csv"))),
             QStringLiteral("starts-2026-12-13.csv"));
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("day.csv"))));
    const QString pdfPath = m_dir.filePath(QStringLiteral("day.pdf"));
    QCOMPARE(SaveAs(exportPdf, pdfPath), QStringLiteral("starts-2026-12-13.pdf"));
    QVERIFY2(label->text().contains(QStringLiteral("120 starts")), qPrintable(label->text()));
    const QStringList pages = PdfPages(pdfPath);
    VerifyRowsOnPages(pages, keys, QStringLiteral("Start number"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(pages.first().contains(QStringLiteral("Start times: 2026-12-13")));
    QVERIFY(pages.last().contains(QStringLiteral("Clock: /dev/ttyUSB0")));
    QVERIFY(pages.first().contains(QSysInfo::machineHostName()));
    QVERIFY(!pages.join(QString()).contains(QStringLiteral("Ideal time")));
    QVERIFY(!pages.join(QString()).contains(QStringLiteral("11:59:59.99")));
    const QString pageSize = PdfPageSize(pdfPath);
    QVERIFY2(pageSize.contains(QLocale().measurementSystem() == QLocale::ImperialUSSystem
                                   ? QStringLiteral("letter")
                                   : QStringLiteral("A4")),
             qPrintable(pageSize));

    // The system's print dialog, cancelled: nothing printed, nothing said.
    const QString before = label->text();
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        dialogSeen = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    print->click();
    QVERIFY(dialogSeen);
    QCOMPARE(label->text(), before);

    // What an accepted dialog prints, on a printer that writes PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    QVERIFY(list.print(&printer));
    VerifyRowsOnPages(PdfPages(printed), keys, QStringLiteral("Start number"));
}

// "Clock − PC" from the starts shown: the clock 1.234 s ahead of the PC, then set a second
// forward, which the label warns of on the warning colour.
void TestFrmStartList::clockOffsetShownAndWarned() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("offset.sqlite"))));
    const qint64 first = QDateTime::currentMSecsSinceEpoch() - 120000;
    // Each line complete 30 ms after the clock began it, its time cut to hundredths.
    const auto start = [&](int number, qint64 pcMs, qint64 offsetMs) {
        const QString clockTime = QDateTime::fromMSecsSinceEpoch(pcMs + offsetMs)
                                      .toString(QStringLiteral("HH:mm:ss.zzz"))
                                      .left(11);
        journal.addStart(pcMs + 30, {number, clockTime, {}, {}}, {"/dev/ttyUSB0", false});
    };
    start(1, first + 20000, 1234);
    // Fetched from the clock's memory 8 s after it was made: no sample of the clock's time.
    const QString made = QDateTime::fromMSecsSinceEpoch(first + 1234)
                             .toString(QStringLiteral("HH:mm:ss.zzz"))
                             .left(11);
    journal.addStart(first + 8030, {9, made, {}, {}}, {"/dev/ttyUSB0", false}, true);
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    auto *label = list.findChild<QLabel *>(QStringLiteral("lblClockOffset"));
    QVERIFY(label);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^Clock \u2212 PC: \\+1\\.2\\d\\d s \\(from 1 start\\)$"))
                 .match(label->text())
                 .hasMatch(),
             qPrintable(label->text()));
    for (int n = 2; n <= 3; ++n)
        start(n, first + n * 20000, 1234);
    const QRegularExpression shown(
        QStringLiteral("^Clock \u2212 PC: \\+1\\.2(1\\d|2\\d|3[0-4]) s \\(from 3 starts\\)$"));
    QTRY_VERIFY2(shown.match(label->text()).hasMatch(), qPrintable(label->text()));
    QVERIFY(!label->autoFillBackground());

    start(4, first + 80000, 2234);
    QTRY_VERIFY2(label->text().contains(QStringLiteral("moved by +")), qPrintable(label->text()));
    QVERIFY(label->text().startsWith(QStringLiteral("Clock \u2212 PC: +2.2")));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->palette().color(QPalette::Window), QColor(255, 255, 0));
}

// Another program holds the journal's write lock for seconds while starts come: the window
// keeps answering (it reads what is committed, never waiting for the writer), and shows every
// start once the lock is let go.
void TestFrmStartList::answersWhileAnotherProgramHoldsTheJournal() {
    const QString path = m_dir.filePath(QStringLiteral("held.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    journal.addStart(now, {1, "12:00:00.00", {}, {}});
    frmStartList list(&journal, QString());
    list.show();
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QTRY_COMPARE(count->text(), QStringLiteral("1 start"));
    QString held;
    connect(&journal, &Journal::noticed, this, [&](const QString &notice) { held = notice; });
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The event loop's worst lateness, seen by a timer that should fire every 10 ms.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 worstLateMs = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this,
                [&] { worstLateMs = std::max(worstLateMs, sinceTick.restart() - 10); });
        probe.start(10);
        // Past the writer's first wait, so that it tells the hold (and the list reads again).
        for (int n = 2; n <= 25; ++n) {
            now += 500;
            journal.addStart(
                now, {n, QStringLiteral("12:00:%1.00").arg(n, 2, 10, QLatin1Char('0')), {}, {}});
            QTest::qWait(500);
        }
        probe.stop();
        QVERIFY2(held.contains(QLatin1String("held by another program")), qPrintable(held));
        QVERIFY2(worstLateMs < 1000, qPrintable(QStringLiteral("%1 ms late").arg(worstLateMs)));
        QCOMPARE(count->text(), QStringLiteral("1 start"));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("25 starts"), 5000);
}

namespace {
// The start numbers in the journal at `path`, read without writing anything.
QList<int> StoredNumbers(const QString &path) {
    QList<int> numbers;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "stored");
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT start_number FROM starts ORDER BY start_number"));
            while (q.next())
                numbers << q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("stored");
    return numbers;
}

QString Notices(const QWidget &window) {
    QStringList texts;
    for (const QMessageBox *box :
         window.findChildren<QMessageBox *>(QStringLiteral("msgJournalNotice")))
        texts << box->text();
    return texts.join(QLatin1Char('\n'));
}
} // namespace

// The journal's own small disk fills while starts come for 6 s, then is freed: the window says
// so (a notice box, and the list's journal line) and that room is back; the list shows no start
// before it is in the file, and every start once in the end.
void TestFrmStartList::recordsWhileTheDiskIsFull() {
    const QString folder = m_dir.filePath(QStringLiteral("small-disk"));
    SmallDisk disk(folder, 16 << 20);
    if (!disk.whyNot().isEmpty())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = QDir(folder).filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    ClockSession session;
    frmMain window(session);
    window.setJournal(&journal, QString());
    window.findChild<QAction *>(QStringLiteral("mnuStartTimesList"))->trigger();
    auto *list = window.findChild<frmStartList *>(QStringLiteral("frmStartList"));
    QVERIFY(list);
    auto *count = list->findChild<QLabel *>(QStringLiteral("lblCount"));
    auto *said = list->findChild<QLabel *>(QStringLiteral("lblJournal"));
    QList<int> toldBeforeStored;
    connect(&journal, &Journal::startAdded, this, [&](const JournalStart &start) {
        if (!StoredNumbers(path).contains(start.startNumber))
            toldBeforeStored << start.startNumber;
    });
    const qint64 first = QDateTime::currentMSecsSinceEpoch();
    int made = 0;
    const auto clockPrints = [&] {
        ++made;
        journal.addStart(first + made * 100, {made,
                                              QStringLiteral("12:%1:%2.00")
                                                  .arg(made / 60, 2, 10, QLatin1Char('0'))
                                                  .arg(made % 60, 2, 10, QLatin1Char('0')),
                                              {},
                                              {}});
    };
    while (made < 10)
        clockPrints();
    QTRY_COMPARE(count->text(), QStringLiteral("10 starts"));

    QVERIFY(disk.fill());
    for (int n = 0; n < 60; ++n) {
        clockPrints();
        QTest::qWait(100);
        QVERIFY(count->text().split(QLatin1Char(' ')).first().toInt() <=
                StoredNumbers(path).size());
    }
    QVERIFY2(Notices(window).contains(QLatin1String("journal full")), qPrintable(Notices(window)));
    QVERIFY2(said->text().contains(QLatin1String("journal full")), qPrintable(said->text()));
    QVERIFY(StoredNumbers(path).size() < made);

    QVERIFY(disk.free());
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("%1 starts").arg(made), 10000);
    QTRY_VERIFY2(Notices(window).contains(QLatin1String("has room again")),
                 qPrintable(Notices(window)));
    QVERIFY2(said->text().contains(QLatin1String("has room again")), qPrintable(said->text()));
    QVERIFY2(toldBeforeStored.isEmpty(), qPrintable(QString::number(toldBeforeStored.size())));
    QList<int> all(made);
    std::iota(all.begin(), all.end(), 1);
    QCOMPARE(StoredNumbers(path), all);
}

// Records added or changed since the last read, merged by id under any sort: a changed record
// keeps its one row, in place (a row held by the operator goes with it where the new value
// sorts it elsewhere); a new one comes as one row more, where the sort puts it.
void TestFrmStartList::takeRecordsMerges_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("numbers");

    // Base: #12 and #3 without a difference, #7 at +1.0; then #3's difference comes (+2.5)
    // and a new #5 at -0.3.
    QTest::newRow("received") << 4 << Qt::AscendingOrder << QStringList({"12", "3", "7", "5"});
    QTest::newRow("number-down") << 0 << Qt::DescendingOrder << QStringList({"12", "7", "5", "3"});
    QTest::newRow("difference") << 3 << Qt::AscendingOrder << QStringList({"12", "5", "7", "3"});
    QTest::newRow("difference-down")
        << 3 << Qt::DescendingOrder << QStringList({"3", "7", "5", "12"});
}

void TestFrmStartList::takeRecordsMerges() {
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, numbers);
    const QDateTime now = QDateTime::currentDateTime();
    frmStartList list(nullptr, QString());
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    list.takeRecords({Start(1, 12, now.addSecs(-30)), Start(2, 3, now.addSecs(-20)),
                      Start(3, 7, now.addSecs(-10), QStringLiteral("+1.0"))},
                     true);
    table->sortByColumn(column, order);
    const int row = Column(table, 0).indexOf(QStringLiteral("3"));
    const QPersistentModelIndex held(table->model()->index(row, 0));
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(table->model(), &QAbstractItemModel::modelReset);

    JournalStart changed = Start(2, 3, now.addSecs(-20), QStringLiteral("+2.5"));
    changed.printed = 2;
    changed.lastReceivedUtc = now.toUTC();
    list.takeRecords({changed, Start(4, 5, now, QStringLiteral("-0.3"))}, false);
    QCOMPARE(Column(table, 0), numbers);
    QCOMPARE(Cell(table, numbers.indexOf(QStringLiteral("3")), 3), QStringLiteral("+2.5"));
    QCOMPARE(Cell(table, numbers.indexOf(QStringLiteral("5")), 3), QStringLiteral("-0.3"));
    QCOMPARE(held.data().toString(), QStringLiteral("3"));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(count->text(), QStringLiteral("4 starts"));
    QCOMPARE(list.shown().size(), 4);
    QCOMPARE(list.shown().at(1).printed, 2);
    QCOMPARE(list.shown().at(3).id, 4); // in the order received, whatever the sort
}

// A day chosen: a new record of another day is not shown, and its day is offered; one of the
// day chosen is.
void TestFrmStartList::takeRecordsOfAnotherDay() {
    const QDate day(2031, 5, 20);
    const QDateTime noon(day, QTime(12, 0));
    frmStartList list(nullptr, QString());
    list.setClock([&] { return noon.addDays(1).toUTC(); });
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    auto *chooser = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    list.takeRecords({Start(1, 1, noon.addDays(-1)), Start(2, 2, noon)}, true);
    chooser->setCurrentIndex(chooser->findText(day.toString(Qt::ISODate)));
    QCOMPARE(Column(table, 0), QStringList({"2"}));

    list.takeRecords({Start(3, 3, noon.addDays(-3)), Start(4, 4, noon.addSecs(60))}, false);
    QCOMPARE(Column(table, 0), QStringList({"2", "4"}));
    QCOMPARE(count->text(), QStringLiteral("2 starts"));
    QCOMPARE(chooser->currentText(), day.toString(Qt::ISODate));
    QStringList entries;
    for (int i = 0; i < chooser->count(); ++i)
        entries << chooser->itemText(i);
    QCOMPARE(entries, QStringList({"Last 24 hours", day.toString(Qt::ISODate),
                                   day.addDays(-1).toString(Qt::ISODate),
                                   day.addDays(-3).toString(Qt::ISODate), "All"}));
    chooser->setCurrentIndex(chooser->findText(day.addDays(-3).toString(Qt::ISODate)));
    QCOMPARE(Column(table, 0), QStringList({"3"}));
}

// A new start brings the newest row into sight while the list was at its bottom; where the
// operator has scrolled up to read older ones, the list stays put.
void TestFrmStartList::takeRecordsFollowsNewest_data() {
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("at-bottom") << false;
    QTest::newRow("scrolled-up") << true;
}

void TestFrmStartList::takeRecordsFollowsNewest() {
    QFETCH(bool, scrolledUp);
    const QDateTime now = QDateTime::currentDateTime();
    frmStartList list(nullptr, QString());
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *table = list.findChild<QTableView *>(QStringLiteral("tblStarts"));
    QList<JournalStart> records;
    for (int i = 1; i <= 200; ++i)
        records << Start(i, i, now.addSecs(i - 1000));
    list.takeRecords(records, true);
    QScrollBar *bar = table->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    if (scrolledUp)
        bar->setValue(bar->maximum() / 2);
    else
        table->scrollToBottom();
    const int before = bar->value();

    list.takeRecords({Start(201, 201, now)}, false);
    QCOMPARE(Column(table, 0).count(QStringLiteral("201")), 1);
    const QRect newest = table->visualRect(table->model()->index(200, 0));
    if (scrolledUp) {
        QCOMPARE(bar->value(), before);
        QVERIFY(!table->viewport()->rect().intersects(newest));
    } else {
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->value() > before);
        QVERIFY(table->viewport()->rect().contains(newest));
    }
}

// "Clock − PC" after a start merged says what it says after every start read whole: for the
// next start (the clock set a second forward), and for one received before the others (read
// first, the clock was set a second back after it).
void TestFrmStartList::clockOffsetOfMergedStarts_data() {
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<QString>("says");
    QTest::newRow("next") << qint64(80000) << qint64(2234) << QStringLiteral("moved by +1.0");
    QTest::newRow("late") << qint64(-600000) << qint64(2234)
                          << QStringLiteral("moved by \u22121.0");
}

void TestFrmStartList::clockOffsetOfMergedStarts() {
    QFETCH(qint64, atMs);
    QFETCH(qint64, offsetMs);
    QFETCH(QString, says);
    const qint64 first = QDateTime::currentMSecsSinceEpoch() - 120000;
    // Each line complete 30 ms after the clock began it, its time cut to hundredths.
    const auto start = [&](qint64 id, qint64 pcMs, qint64 offset) {
        JournalStart s = Start(id, int(id), QDateTime::fromMSecsSinceEpoch(pcMs + 30));
        s.clockTime = QDateTime::fromMSecsSinceEpoch(pcMs + offset)
                          .toString(QStringLiteral("HH:mm:ss.zzz"))
                          .left(11);
        return s;
    };
    QList<JournalStart> records;
    for (int n = 1; n <= 3; ++n)
        records << start(n, first + n * 20000, 1234);
    const JournalStart added = start(4, first + atMs, offsetMs);
    frmStartList merged(nullptr, QString());
    merged.takeRecords(records, true);
    merged.takeRecords({added}, false);
    frmStartList whole(nullptr, QString());
    whole.takeRecords(records + QList<JournalStart>({added}), true);
    auto *label = merged.findChild<QLabel *>(QStringLiteral("lblClockOffset"));
    QCOMPARE(label->text(), whole.findChild<QLabel *>(QStringLiteral("lblClockOffset"))->text());
    QVERIFY2(label->text().contains(says), qPrintable(label->text()));
    QVERIFY(label->autoFillBackground());
}

// A journal of many days: the last 24 hours are there at once, the days before come after it,
// and "All" shows every record once.
void TestFrmStartList::aSeasonOfRecords() {
    const QString path = m_dir.filePath(QStringLiteral("season.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int n = 1; n <= 300; ++n) // one an hour
        journal.addStart(now - (300 - n) * 3600 * 1000LL,
                         {n, QStringLiteral("%1").arg(n), {}, {}});
    journal.flush(); // the list shows what is committed
    frmStartList list(&journal, QString());
    auto *count = list.findChild<QLabel *>(QStringLiteral("lblCount"));
    QCOMPARE(count->text(), QStringLiteral("24 starts"));
    auto *day = list.findChild<QComboBox *>(QStringLiteral("cboDay"));
    QTRY_COMPARE(
        day->count(),
        2 +
            int(QDateTime::fromMSecsSinceEpoch(now).date().toJulianDay() -
                QDateTime::fromMSecsSinceEpoch(now - 299 * 3600 * 1000LL).date().toJulianDay()) +
            1);
    day->setCurrentIndex(day->count() - 1);
    QCOMPARE(count->text(), QStringLiteral("300 starts"));
    QCOMPARE(list.shown().first().startNumber, 1);
    QCOMPARE(list.shown().last().startNumber, 300);
}

QTEST_MAIN(TestFrmStartList)
#include "tst_frmstartlist.moc"
