#include "frmstartlist.h"
#include "ui_frmstartlist.h"

#include "clockoffsetlabel.h"
#include "journal.h"
#include "journalreader.h"
#include "journalwatch.h"
#include "racedbstarts.h"
#include "startlistmodel.h"
#include "startlisttexts.h"

#include <QDir>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

namespace {

// What the day chooser's entries hold: a date for a day, else one of these.
const QString Last24Hours = QStringLiteral("last-24-hours");
const QString AllDays = QStringLiteral("all");
// What the source chooser's entries hold.
const QString FromJournal = QStringLiteral("journal");
const QString FromRaceDb = QStringLiteral("race-db");
constexpr qint64 RollingMs = 24 * 3600 * 1000;

} // namespace

frmStartList::frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::frmStartList)
    , m_journal(journal)
    , m_watch(new JournalWatch(this))
    , m_model(new StartListModel(this))
    , m_now(&QDateTime::currentDateTimeUtc) {
    m_ui->setupUi(this);
    m_clockOffset = new ClockOffsetLabel(this);
    m_ui->filter->insertWidget(m_ui->filter->indexOf(m_ui->lblCount), m_clockOffset);
    m_rollingEdge.setSingleShot(true);
    connect(&m_rollingEdge, &QTimer::timeout, this, &frmStartList::rollingEdgeTimeout);
    m_model->setFilter([this](const JournalStart &start) { return isShown(start); });
    m_ui->tblStarts->setModel(m_model);
    // Sized to the contents when the rows are chosen again and widened for a new row: sizing
    // to every row at every change would cost a pass over a season's records.
    m_ui->tblStarts->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_olderPart.setSingleShot(true);
    m_olderPart.setInterval(0);
    connect(&m_olderPart, &QTimer::timeout, this, &frmStartList::readOlderPart);
    connect(m_ui->cmdExport, &QPushButton::clicked, this, &frmStartList::cmdExportClicked);
    connect(m_ui->cmdPrint, &QPushButton::clicked, this, &frmStartList::cmdPrintClicked);
    connect(m_ui->cmdExportPdf, &QPushButton::clicked, this, &frmStartList::cmdExportPdfClicked);
    connect(m_ui->cboDay, &QComboBox::currentIndexChanged, this, &frmStartList::showStarts);
    connect(m_ui->chkRehearsal, &QCheckBox::toggled, this, &frmStartList::showStarts);
    connect(m_ui->cboSource, &QComboBox::currentIndexChanged, this,
            &frmStartList::cboSourceChanged);
    connect(m_watch, &JournalWatch::changed, this, [this] {
        // The files changed: a journal moved away is noticed by the writer as before a commit.
        if (m_journal)
            m_journal->lookAtFile();
        reload();
    });
    if (m_journal) {
        // This program's own records come at once; other programs' through the files.
        connect(m_journal, &Journal::startAdded, this, &frmStartList::reload);
        connect(m_journal, &Journal::startChanged, this, &frmStartList::reload);
        connect(m_journal, &Journal::failed, this, &frmStartList::showProblem);
        // Free again after another program's hold, or a new journal at the path.
        connect(m_journal, &Journal::noticed, this, [this](const QString &notice) {
            if (m_source == Source::Journal)
                m_ui->lblJournal->setText(tr("Journal: %1").arg(notice));
            if (m_journal->isReadable() && m_watch->path() != m_journal->path())
                m_watch->start(m_journal->path());
            reload();
        });
        // Opened in the background after this window.
        connect(m_journal, &Journal::opened, this, [this] {
            showProblem(m_journal->problem());
            if (m_journal->isReadable() && m_watch->path() != m_journal->path())
                m_watch->start(m_journal->path());
            reload();
        });
    }
    showProblem(journalProblem);
    m_ui->cboDay->addItem(tr("Last 24 hours"), Last24Hours);
    m_ui->cboDay->addItem(tr("All"), AllDays);
    if (m_journal && m_journal->isReadable())
        m_watch->start(m_journal->path());
    reload();
    m_ui->tblStarts->sortByColumn(StartListModel::ReceivedAt, Qt::AscendingOrder);
}

frmStartList::~frmStartList() {
    // Its thread ends before the labels it tells of go.
    m_raceDb.reset();
    delete m_ui;
}

void frmStartList::setRaceDatabase(const QString &uri) {
    if (uri == m_raceDbUri)
        return;
    m_raceDbUri = uri;
    QComboBox *box = m_ui->cboSource;
    {
        const QSignalBlocker quiet(box);
        box->clear();
        if (!uri.isEmpty()) {
            box->addItem(tr("This PC's journal"), FromJournal);
            box->addItem(tr("Race database"), FromRaceDb);
        }
    }
    m_ui->lblSource->setVisible(!uri.isEmpty());
    box->setVisible(!uri.isEmpty());
    // Another database, or none: the journal until the operator chooses.
    if (m_source == Source::RaceDb)
        readJournal();
}

void frmStartList::cboSourceChanged() {
    if (m_ui->cboSource->currentData() == FromRaceDb)
        readRaceDb();
    else if (m_source == Source::RaceDb)
        readJournal();
}

void frmStartList::readJournal() {
    m_raceDb.reset();
    m_source = Source::Journal;
    m_model->setStationShown(false);
    takeRecords({}, true);
    m_ui->tblStarts->sortByColumn(StartListModel::ReceivedAt, Qt::AscendingOrder);
    showProblem(m_journalProblem);
    // Read whole again.
    m_reader.reset();
    reload();
}

void frmStartList::readRaceDb() {
    m_olderPart.stop();
    m_reader.reset();
    m_raceDb.reset();
    m_source = Source::RaceDb;
    m_model->setStationShown(true);
    takeRecords({}, true);
    m_ui->tblStarts->sortByColumn(m_model->columnOf(StartListModel::ReceivedAt),
                                  Qt::AscendingOrder);
    m_raceDbState.clear();
    m_raceDbProblem.clear();
    QString why;
    const std::optional<RaceDbAddress> address = RaceDbAddress::parse(m_raceDbUri, why);
    if (!address) {
        m_raceDbProblem = why;
        showRaceDbState();
        return;
    }
    m_raceDb = std::make_unique<RaceDbStarts>(*address);
    connect(m_raceDb.get(), &RaceDbStarts::startsRead, this, &frmStartList::takeRecords);
    connect(m_raceDb.get(), &RaceDbStarts::stateChanged, this, [this](const QString &state) {
        m_raceDbState = state;
        showRaceDbState();
    });
    connect(m_raceDb.get(), &RaceDbStarts::problem, this, [this](const QString &why) {
        m_raceDbProblem = why;
        showRaceDbState();
    });
    showRaceDbState();
    m_raceDb->start();
}

// The database's state, and while it cannot be read, why.
void frmStartList::showRaceDbState() {
    QString text;
    if (m_raceDbState.isEmpty() && m_raceDbProblem.isEmpty())
        text = tr("Race database: connecting ...");
    else if (m_raceDbProblem.isEmpty())
        text = tr("Race database: %1").arg(m_raceDbState);
    else if (m_raceDbState.isEmpty())
        text = tr("Race database: %1").arg(m_raceDbProblem);
    else
        text = tr("Race database: %1 (%2)").arg(m_raceDbState, m_raceDbProblem);
    m_ui->lblJournal->setText(text);
}

void frmStartList::showProblem(const QString &problem) {
    m_journalProblem = problem;
    if (m_source != Source::Journal)
        return;
    if (!problem.isEmpty()) {
        m_ui->lblJournal->setText(tr("Journal off or repaired: %1").arg(problem));
    } else if (m_journal && m_journal->isReadable()) {
        m_ui->lblJournal->setText(
            tr("Journal: %1").arg(QDir::toNativeSeparators(m_journal->path())));
    } else {
        m_ui->lblJournal->setText(tr("The journal is off."));
    }
}

void frmStartList::reload() {
    if (m_source != Source::Journal || !m_journal || !m_journal->isReadable())
        return;
    if (!m_reader || m_reader->path() != m_journal->path()) {
        m_reader = std::make_unique<JournalReader>(m_journal->path());
        // The last 24 hours at once (with a margin for the clock's day); the season before
        // them a part at a time, each part in a turn of the event loop of its own.
        m_reader->setWholeReadFrom(QDateTime::currentDateTimeUtc().addDays(-2));
    }
    QString why;
    std::optional<JournalReader::Read> read = m_reader->read(why);
    if (!read) {
        m_ui->lblJournal->setText(tr("Cannot read the journal: %1").arg(why));
        return;
    }
    takeRecords(read->starts, read->whole);
    if (read->partial) {
        m_olderBefore = std::numeric_limits<qint64>::max();
        m_olderPart.start();
    }
}

// A part of the records received before those read whole, older ones first.
void frmStartList::readOlderPart() {
    if (!m_reader || m_source != Source::Journal)
        return;
    constexpr int PartSize = 20000;
    QString why;
    const std::optional<QList<JournalStart>> older =
        m_reader->readOlder(m_olderBefore, PartSize, why);
    if (!older) {
        m_ui->lblJournal->setText(tr("Cannot read the journal: %1").arg(why));
        return;
    }
    if (older->isEmpty())
        return;
    m_olderBefore = older->first().id;
    takeOlderRecords(*older);
    if (older->size() == PartSize)
        m_olderPart.start();
}

// Records older than those held: the days they bring offered, the rows they add shown, and no
// more told again than they change.
void frmStartList::takeOlderRecords(const QList<JournalStart> &older) {
    StartListModel::Merged merged;
    QScrollBar *bar = m_ui->tblStarts->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    const int fromBottom = bar->maximum() - bar->value();
    if (!m_model->addOlder(older, merged)) {
        takeRecords(older, false);
        return;
    }
    if (merged.newDay)
        fillDays();
    if (merged.shownReworked) {
        m_clockOffset->showFrom(m_model->shownRecords());
        showCount();
    }
    // The rows read stay in view: older ones come above them.
    if (atBottom)
        m_ui->tblStarts->scrollToBottom();
    else
        bar->setValue(bar->maximum() - fromBottom);
}

void frmStartList::takeRecords(const QList<JournalStart> &records, bool whole) {
    QTableView *table = m_ui->tblStarts;
    QScrollBar *bar = table->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    const int scrolled = bar->value();
    if (whole) {
        m_sinceUtc = m_now().addMSecs(-RollingMs);
        m_model->setRecords(records);
        fillDays();
        shownReplaced();
    } else {
        const StartListModel::Merged merged = m_model->merge(records);
        if (merged.newDay)
            fillDays();
        if (merged.whole || merged.shownReworked) {
            shownReplaced();
        } else {
            bool estimated = true;
            for (const JournalStart *start : merged.shownAdded) {
                // Received before those told of (another writer's, late): told again whole.
                if (estimated && !m_clockOffset->add(*start)) {
                    m_clockOffset->showFrom(m_model->shownRecords());
                    estimated = false;
                }
                widenColumns(*start);
                if (m_view == View::Last24Hours &&
                    (!m_oldestShownUtc.isValid() || start->receivedUtc < m_oldestShownUtc))
                    startRollingEdge(start->receivedUtc);
            }
            showCount();
        }
        if (merged.shownAdded.isEmpty() && !merged.whole)
            return;
    }
    // Following new records unless the operator has scrolled away to read older ones.
    if (atBottom)
        table->scrollToBottom();
    else
        bar->setValue(scrolled);
}

QList<JournalStart> frmStartList::shown() const {
    QList<JournalStart> starts;
    const QList<const JournalStart *> shown = m_model->shownRecords();
    starts.reserve(shown.size());
    for (const JournalStart *start : shown)
        starts << *start;
    return starts;
}

void frmStartList::setClock(const std::function<QDateTime()> &now) {
    m_now = now;
    showStarts();
}

// "Last 24 hours" first, then every day that has records, newest first, then "All". The entry
// chosen stays chosen whatever the time and whatever comes: a day chosen stays offered even
// when its records are gone (another journal at the path).
void frmStartList::fillDays() {
    QComboBox *box = m_ui->cboDay;
    const QVariant chosen = box->currentData();
    QList<QDate> days = m_model->days();
    if (chosen.typeId() == QMetaType::QDate) {
        const QDate day = chosen.toDate();
        const auto at = std::lower_bound(days.begin(), days.end(), day, std::greater<QDate>());
        if (at == days.end() || *at != day)
            days.insert(at, day);
    }
    if (days == m_days)
        return;
    m_days = days;
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(tr("Last 24 hours"), Last24Hours);
    for (const QDate &day : std::as_const(m_days))
        box->addItem(day.toString(Qt::ISODate), day);
    box->addItem(tr("All"), AllDays);
    const int index = box->findData(chosen);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

bool frmStartList::isShown(const JournalStart &start) const {
    if (start.source.isSimulated() && !m_ui->chkRehearsal->isChecked())
        return false;
    switch (m_view) {
    case View::Day:
        return m_model->localDay(start) == m_day;
    case View::Last24Hours:
        return start.receivedUtc > m_sinceUtc;
    case View::All:
        break;
    }
    return true;
}

void frmStartList::showStarts() {
    const QVariant choice = m_ui->cboDay->currentData();
    if (choice.typeId() == QMetaType::QDate) {
        m_view = View::Day;
        m_day = choice.toDate();
    } else {
        m_view = choice == Last24Hours ? View::Last24Hours : View::All;
    }
    m_sinceUtc = m_now().addMSecs(-RollingMs);
    QTableView *table = m_ui->tblStarts;
    QScrollBar *bar = table->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    const int scrolled = bar->value();
    m_model->refilter();
    shownReplaced();
    if (atBottom)
        table->scrollToBottom();
    else
        bar->setValue(scrolled);
}

void frmStartList::shownReplaced() {
    const QList<const JournalStart *> shown = m_model->shownRecords();
    m_clockOffset->showFrom(shown);
    // The oldest record of the last 24 hours goes as it ages past them.
    m_rollingEdge.stop();
    m_oldestShownUtc = QDateTime();
    if (m_view == View::Last24Hours && !shown.isEmpty()) {
        const auto oldest = std::min_element(shown.cbegin(), shown.cend(),
                                             [](const JournalStart *a, const JournalStart *b) {
                                                 return a->receivedUtc < b->receivedUtc;
                                             });
        startRollingEdge((*oldest)->receivedUtc);
    }
    fitColumns();
    showCount();
}

void frmStartList::startRollingEdge(const QDateTime &oldestUtc) {
    m_oldestShownUtc = oldestUtc;
    m_rollingEdge.start(std::chrono::milliseconds(
        std::max<qint64>(1, m_now().msecsTo(oldestUtc) + RollingMs + 1)));
}

// Records leave the last 24 hours only by ageing; none comes back.
void frmStartList::rollingEdgeTimeout() {
    m_sinceUtc = m_now().addMSecs(-RollingMs);
    QScrollBar *bar = m_ui->tblStarts->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    m_model->refilterShown();
    shownReplaced();
    if (atBottom)
        m_ui->tblStarts->scrollToBottom();
}

// Each column as wide as its heading and the widest of a sample of its rows (the header's
// resize precision), as the rows are chosen again.
void frmStartList::fitColumns() {
    m_ui->tblStarts->resizeColumnsToContents();
}

// A new row wider than its column widens it.
void frmStartList::widenColumns(const JournalStart &start) {
    QTableView *table = m_ui->tblStarts;
    const int row = m_model->rowOfId(start.id);
    if (row < 0)
        return;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int width = table->sizeHintForIndex(m_model->index(row, column)).width() +
                          (table->showGrid() ? 1 : 0);
        if (width > table->columnWidth(column))
            table->setColumnWidth(column, width);
    }
}

void frmStartList::showCount() {
    const int count = m_model->rowCount();
    m_ui->lblCount->setText(count == 1 ? tr("1 start") : tr("%1 starts").arg(count));
}

QString frmStartList::defaultFileName(const QString &suffix) const {
    const QVariant choice = m_ui->cboDay->currentData();
    if (choice.typeId() == QMetaType::QDate)
        return QStringLiteral("starts-%1%2").arg(choice.toDate().toString(Qt::ISODate), suffix);
    // File names stay the same in every language.
    return QStringLiteral("starts-%1-%2%3")
        .arg(m_now().toLocalTime().date().toString(Qt::ISODate),
             choice == Last24Hours ? QStringLiteral("last-24-hours") : QStringLiteral("all"),
             suffix);
}
