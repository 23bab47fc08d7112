#pragma once

#include "startlistdocument.h"
#include "startrecordscsv.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class ClockOffsetLabel;
class Journal;
class JournalReader;
class JournalWatch;
class QPrinter;
class RaceDbStarts;
class StartListModel;

namespace Ui {
class frmStartList;
}

// The start records of the journal for the last 24 hours (at first), for one day that has
// records, or all, in the order received, newest at the bottom, with their number and source.
// Rehearsal starts (a simulated clock's) are left out unless asked for. It follows the
// journal as any program writes to it (see JournalWatch), so waiting costs nothing; the choice
// of days never changes by itself (a race across midnight stays whole under the last 24
// hours), and a record leaves the last 24 hours as it ages past them. Sortable by any column;
// "Export CSV ..." writes what the list shows; "Print ..." and "Export PDF ..." put the rows on
// paper as the list shows them (view, sort, columns). Without a journal the table stays empty and
// the heading says why.
//
// With a race database set, the list reads either this PC's journal (at first) or the race
// database: every start the database lets this PC read, with its station in a column of its own,
// followed as the server announces changes. The database is read on a thread of its own; the
// window never waits for it.
class frmStartList : public QWidget {
    Q_OBJECT

public:
    frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent = nullptr);
    ~frmStartList() override;

    // Writes the CSV of the records shown to the file; false when it cannot be written.
    bool exportCsv(const QString &fileName);
    // The rows as the list shows them, with their title, as pages.
    StartListDocument document() const;
    // Writes the document as PDF; false, with the reason, when it cannot be written.
    bool exportPdf(const QString &fileName, QString *why);
    // Prints the document on the printer as it is set up; false when it cannot print.
    bool print(QPrinter *printer);
    // The file name an export offers at first: the date and the view, e.g. starts-2026-12-13.
    QString defaultFileName(const QString &suffix) const;
    // The records shown, in the order received.
    QList<JournalStart> shown() const;
    // The race database offered as the list's source beside this PC's journal (a libpq URI);
    // empty: none, and the list reads the journal.
    void setRaceDatabase(const QString &uri);
    // What "now" is for the last 24 hours and the days (the system's clock unless set).
    void setClock(const std::function<QDateTime()> &now);
    // Records from the journal: with `whole`, every record (those held before are dropped);
    // else those added or changed since the last call (a known id's record replaced in its
    // row, a new one added). Costs what the records given cost, not what the list holds.
    void takeRecords(const QList<JournalStart> &records, bool whole);

private:
    enum class Source { Journal, RaceDb };
    void cboSourceChanged();
    void readJournal();
    void readRaceDb();
    void showRaceDbState();
    void reload();
    void readOlderPart();
    void takeOlderRecords(const QList<JournalStart> &older);
    void fillDays();
    // The rows chosen again from every record, for the day, rehearsal starts and time chosen.
    void showStarts();
    bool isShown(const JournalStart &start) const;
    // After the records shown changed whole: what is told of them told again.
    void shownReplaced();
    void rollingEdgeTimeout();
    void startRollingEdge(const QDateTime &oldestUtc);
    void fitColumns();
    void widenColumns(const JournalStart &start);
    void showCount();
    void showProblem(const QString &problem);
    void cmdExportClicked();
    void cmdPrintClicked();
    void cmdExportPdfClicked();

    Ui::frmStartList *m_ui;
    QPointer<Journal> m_journal;
    JournalWatch *m_watch;
    // Reads what the journal committed, here, without waiting for its writer.
    std::unique_ptr<JournalReader> m_reader;
    // Reads the records older than those read whole, a part per turn of the event loop.
    QTimer m_olderPart;
    qint64 m_olderBefore = 0;
    // The clock's time against the PC's, from the records shown.
    ClockOffsetLabel *m_clockOffset;
    // Every record taken, and the rows shown of them.
    StartListModel *m_model;
    QList<QDate> m_days; // the days offered, newest first
    std::function<QDateTime()> m_now;
    // What the rows are chosen by: the entry of the day chooser, and for the last 24 hours the
    // time they begin at.
    enum class View { Last24Hours, Day, All };
    View m_view = View::Last24Hours;
    QDate m_day;
    QDateTime m_sinceUtc;
    // Fires when the oldest record of the last 24 hours ages past them.
    QTimer m_rollingEdge;
    QDateTime m_oldestShownUtc; // under the last 24 hours
    // What the list reads, and the race database offered.
    Source m_source = Source::Journal;
    QString m_journalProblem;
    QString m_raceDbUri;
    std::unique_ptr<RaceDbStarts> m_raceDb; // while the list reads the race database
    QString m_raceDbState;
    QString m_raceDbProblem;
};
