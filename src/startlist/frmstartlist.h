#pragma once

#include "startrecordscsv.h"

#include <QPointer>
#include <QWidget>

class Journal;

namespace Ui {
class frmStartList;
}

// The start records of the journal, newest at the bottom, following new ones as they are
// committed. Sortable by any column; "Export CSV ..." writes what the journal holds. Without a
// journal the table stays empty and the heading says why.
class frmStartList : public QWidget {
    Q_OBJECT

public:
    frmStartList(Journal *journal, const QString &journalProblem, QWidget *parent = nullptr);
    ~frmStartList() override;

    // Writes the CSV of every start record to the file; false when it cannot be written.
    bool exportCsv(const QString &fileName);

private:
    void load();
    void addRow(const JournalStart &start);
    void startAdded(const JournalStart &start);
    void startChanged(const JournalStart &start);
    void showProblem(const QString &problem);
    void cmdExportClicked();

    Ui::frmStartList *m_ui;
    QPointer<Journal> m_journal;
};
