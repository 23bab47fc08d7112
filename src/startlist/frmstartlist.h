#pragma once

#include "startrecordscsv.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class Journal;
class JournalWatch;

namespace Ui {
class frmStartList;
}

// The start records of the journal for one day (today at first, any earlier day, or all), in
// the order received, newest at the bottom, with their number. It follows the journal as any
// program writes to it (see JournalWatch), so waiting costs nothing. Sortable by
// any column; "Export CSV ..." writes what the list shows. Without a journal the table stays
// empty and the heading says why.
class frmStartList : public QWidget {
    Q_OBJECT

public:
    frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent = nullptr);
    ~frmStartList() override;

    // Writes the CSV of the records shown to the file; false when it cannot be written.
    bool exportCsv(const QString &fileName);
    // The records shown, in the order received.
    const QList<JournalStart> &shown() const { return m_shown; }

private:
    void reload();
    void fillDays();
    void showStarts(const QList<JournalStart> &starts);
    void addRow(const JournalStart &start);
    void showProblem(const QString &problem);
    void cmdExportClicked();

    Ui::frmStartList *m_ui;
    QPointer<Journal> m_journal;
    JournalWatch *m_watch;
    QList<JournalStart> m_all;
    QList<JournalStart> m_shown;
    QList<QDate> m_days; // the local days that have records, newest first
};
