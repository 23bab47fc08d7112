#include "frmstartlist.h"
#include "ui_frmstartlist.h"

#include "journal.h"
#include "journalwatch.h"

#include <QDir>

#include <QFileDialog>
#include <QSaveFile>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace {

enum Column { StartNumber, ClockTime, IdealTime, Difference, ReceivedAt };

// Sorted by the value under SortRole where a column has one (numbers, times received), by its
// text otherwise.
constexpr int SortRole = Qt::UserRole;

// The day chosen: a date, or no date for every record.
const QString AllDays = QStringLiteral("All");

class SortItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override {
        const QVariant mine = data(SortRole);
        const QVariant theirs = other.data(SortRole);
        if (mine.isValid() && theirs.isValid())
            return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        if (mine.isValid() != theirs.isValid())
            return !mine.isValid(); // absent values first
        return QTableWidgetItem::operator<(other);
    }
};

SortItem *Item(const QString &text, const QVariant &sortValue = {}) {
    auto *item = new SortItem(text);
    if (sortValue.isValid())
        item->setData(SortRole, sortValue);
    return item;
}

QVariant DifferenceValue(const QString &difference) {
    bool ok = false;
    const double value = difference.toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

QDate LocalDay(const JournalStart &start) {
    return start.receivedUtc.toLocalTime().date();
}

} // namespace

frmStartList::frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::frmStartList)
    , m_journal(journal)
    , m_watch(new JournalWatch(this)) {
    m_ui->setupUi(this);
    m_ui->tblStarts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_ui->cmdExport, &QPushButton::clicked, this, &frmStartList::cmdExportClicked);
    connect(m_ui->cboDay, &QComboBox::currentIndexChanged, this, [this] { showStarts(m_all); });
    connect(m_watch, &JournalWatch::changed, this, &frmStartList::reload);
    if (m_journal) {
        // This program's own records come at once; other programs' through the files.
        connect(m_journal, &Journal::startAdded, this, &frmStartList::reload);
        connect(m_journal, &Journal::startChanged, this, &frmStartList::reload);
        connect(m_journal, &Journal::failed, this, &frmStartList::showProblem);
        // Free again after another program's hold, or a new journal at the path.
        connect(m_journal, &Journal::noticed, this, [this](const QString &notice) {
            m_ui->lblJournal->setText(QStringLiteral("Journal: ") + notice);
            if (m_journal->isReadable() && !m_watch->isActive())
                m_watch->start(m_journal->path());
            reload();
        });
        // Opened in the background after this window.
        connect(m_journal, &Journal::opened, this, [this] {
            showProblem(m_journal->problem());
            if (m_journal->isReadable() && !m_watch->isActive())
                m_watch->start(m_journal->path());
            reload();
        });
    }
    showProblem(journalProblem);
    m_ui->cboDay->addItem(QStringLiteral("Today"), QDate::currentDate());
    m_ui->cboDay->addItem(AllDays);
    if (m_journal && m_journal->isReadable())
        m_watch->start(m_journal->path());
    reload();
    m_ui->tblStarts->sortItems(ReceivedAt, Qt::AscendingOrder);
}

frmStartList::~frmStartList() {
    delete m_ui;
}

void frmStartList::showProblem(const QString &problem) {
    if (!problem.isEmpty()) {
        m_ui->lblJournal->setText(QStringLiteral("Journal off or repaired: ") + problem);
    } else if (m_journal && m_journal->isReadable()) {
        m_ui->lblJournal->setText(QStringLiteral("Journal: ") +
                                  QDir::toNativeSeparators(m_journal->path()));
    } else {
        m_ui->lblJournal->setText(QStringLiteral("The journal is off."));
    }
}

void frmStartList::reload() {
    if (!m_journal || !m_journal->isReadable())
        return;
    QString why;
    const std::optional<QList<JournalStart>> all = m_journal->readList({}, why);
    if (!all) {
        m_ui->lblJournal->setText(QStringLiteral("Cannot read the journal: ") + why);
        return;
    }
    m_all = *all;
    fillDays();
    showStarts(m_all);
}

// "Today" first, then every earlier day that has records, newest first, then "All"; the day
// chosen stays chosen.
void frmStartList::fillDays() {
    QList<QDate> days;
    const QDate today = QDate::currentDate();
    for (auto it = m_all.crbegin(); it != m_all.crend(); ++it) {
        const QDate day = LocalDay(*it);
        if (day != today && !days.contains(day))
            days.append(day);
    }
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    if (days == m_days && m_ui->cboDay->itemData(0).toDate() == today)
        return;
    m_days = days;
    QComboBox *box = m_ui->cboDay;
    const QVariant chosen = box->currentData();
    const bool allChosen = box->currentText() == AllDays;
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(QStringLiteral("Today"), today);
    for (const QDate &day : std::as_const(m_days))
        box->addItem(day.toString(Qt::ISODate), day);
    box->addItem(AllDays);
    const int index = allChosen ? box->count() - 1 : box->findData(chosen);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

void frmStartList::showStarts(const QList<JournalStart> &starts) {
    const QDate day = m_ui->cboDay->currentData().toDate();
    m_shown.clear();
    for (const JournalStart &start : starts) {
        if (!day.isValid() || LocalDay(start) == day)
            m_shown.append(start);
    }
    QTableWidget *table = m_ui->tblStarts;
    QScrollBar *bar = table->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    const int scrolled = bar->value();
    const int sortColumn = table->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = table->horizontalHeader()->sortIndicatorOrder();
    table->setSortingEnabled(false);
    table->setRowCount(0);
    for (const JournalStart &start : std::as_const(m_shown))
        addRow(start);
    table->setSortingEnabled(true);
    table->sortItems(sortColumn, sortOrder);
    // Following new records unless the operator has scrolled away to read older ones.
    if (atBottom)
        table->scrollToBottom();
    else
        bar->setValue(scrolled);
    m_ui->lblCount->setText(m_shown.size() == 1 ? QStringLiteral("1 start")
                                                : QStringLiteral("%1 starts").arg(m_shown.size()));
}

void frmStartList::addRow(const JournalStart &start) {
    QTableWidget *table = m_ui->tblStarts;
    const int row = table->rowCount();
    table->insertRow(row);
    SortItem *number = Item(QString::number(start.startNumber), start.startNumber);
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, StartNumber, number);
    table->setItem(row, ClockTime, Item(start.clockTime));
    table->setItem(row, IdealTime, Item(start.idealTime));
    table->setItem(row, Difference, Item(start.difference, DifferenceValue(start.difference)));
    table->setItem(
        row, ReceivedAt,
        Item(start.receivedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             start.id));
}

bool frmStartList::exportCsv(const QString &fileName) {
    if (!m_journal)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(StartRecordsCsv(m_shown));
    return file.commit();
}

void frmStartList::cmdExportClicked() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export CSV"), QDir::home().filePath(QStringLiteral("starts.csv")),
        QStringLiteral("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    const QString where = QDir::toNativeSeparators(fileName);
    if (!exportCsv(fileName)) {
        m_ui->lblJournal->setText(QStringLiteral("Cannot write %1").arg(where));
        return;
    }
    m_ui->lblJournal->setText(
        QStringLiteral("Exported %1 to %2 (times in UTC)").arg(m_ui->lblCount->text(), where));
}
