#include "frmstartlist.h"
#include "ui_frmstartlist.h"

#include "journal.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QScrollBar>

namespace {

enum Column { StartNumber, ClockTime, IdealTime, Difference, ReceivedAt };

// Sorted by the value under SortRole where a column has one (numbers, times received), by its
// text otherwise.
constexpr int SortRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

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

} // namespace

frmStartList::frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::frmStartList)
    , m_journal(journal) {
    m_ui->setupUi(this);
    m_ui->tblStarts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_ui->cmdExport, &QPushButton::clicked, this, &frmStartList::cmdExportClicked);
    if (m_journal) {
        connect(m_journal, &Journal::startAdded, this, &frmStartList::startAdded);
        connect(m_journal, &Journal::startChanged, this, &frmStartList::startChanged);
        connect(m_journal, &Journal::failed, this, &frmStartList::showProblem);
    }
    showProblem(journalProblem);
    load();
}

frmStartList::~frmStartList() {
    delete m_ui;
}

void frmStartList::showProblem(const QString &problem) {
    if (!problem.isEmpty()) {
        m_ui->lblJournal->setText(QStringLiteral("Journal off or repaired: ") + problem);
    } else if (m_journal && m_journal->isOpen()) {
        m_ui->lblJournal->setText(QStringLiteral("Journal: ") +
                                  QDir::toNativeSeparators(m_journal->path()));
    } else {
        m_ui->lblJournal->setText(QStringLiteral("The journal is off."));
    }
}

void frmStartList::load() {
    if (!m_journal)
        return;
    QTableWidget *table = m_ui->tblStarts;
    table->setSortingEnabled(false);
    for (const JournalStart &start : m_journal->starts())
        addRow(start);
    // Oldest first: received order is id order.
    table->setSortingEnabled(true);
    table->sortItems(ReceivedAt, Qt::AscendingOrder);
    table->scrollToBottom();
}

void frmStartList::addRow(const JournalStart &start) {
    QTableWidget *table = m_ui->tblStarts;
    const int row = table->rowCount();
    table->insertRow(row);
    SortItem *number = Item(QString::number(start.startNumber), start.startNumber);
    number->setData(IdRole, start.id);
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

void frmStartList::startAdded(const JournalStart &start) {
    QTableWidget *table = m_ui->tblStarts;
    QScrollBar *bar = table->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    table->setSortingEnabled(false);
    addRow(start);
    table->setSortingEnabled(true);
    // Following new records unless the operator has scrolled away to read older ones.
    if (atBottom)
        table->scrollToBottom();
}

void frmStartList::startChanged(const JournalStart &start) {
    QTableWidget *table = m_ui->tblStarts;
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        if (table->item(row, StartNumber)->data(IdRole).toLongLong() != start.id)
            continue;
        QTableWidgetItem *difference = table->item(row, Difference);
        difference->setText(start.difference);
        difference->setData(SortRole, DifferenceValue(start.difference));
        return;
    }
}

bool frmStartList::exportCsv(const QString &fileName) {
    if (!m_journal)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(StartRecordsCsv(m_journal->starts()));
    return file.commit();
}

void frmStartList::cmdExportClicked() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export CSV"), QDir::home().filePath(QStringLiteral("starts.csv")),
        QStringLiteral("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    if (!exportCsv(fileName))
        m_ui->lblJournal->setText(QStringLiteral("Cannot write %1").arg(fileName));
}
