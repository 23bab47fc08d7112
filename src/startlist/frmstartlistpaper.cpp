// The start-times window's records on paper and in files: CSV, PDF and the printer, as the
// list shows them.
#include "frmstartlist.h"
#include "ui_frmstartlist.h"

#include "journal.h"
#include "racedbstartrows.h"
#include "startlistmodel.h"
#include "startlisttexts.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

// False without a journal only while the list reads the journal; from the race database it writes
// whatever rows are held. QSaveFile writes to a temporary file, so a failed export leaves any
// earlier file at the name as it was.
bool frmStartList::exportCsv(const QString &fileName) {
    if (!m_journal && m_source == Source::Journal)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // From the race database with the station first, as `startclock starts --race-db` writes.
    file.write(m_source == Source::RaceDb ? RaceDbStartRows::csv(shown())
                                          : StartRecordsCsv(shown()));
    // Only here does the file take the name, and only if every write succeeded; otherwise the
    // result is false and nothing is replaced.
    return file.commit();
}

void frmStartList::cmdExportClicked() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Export CSV"), QDir::home().filePath(defaultFileName(QStringLiteral(".csv"))),
        tr("CSV files (*.csv)"));
    // An empty name is the dialog cancelled: nothing is written and the heading keeps its text.
    if (fileName.isEmpty())
        return;
    const QString where = QDir::toNativeSeparators(fileName);
    if (!exportCsv(fileName)) {
        m_ui->lblJournal->setText(tr("Cannot write %1").arg(where));
        return;
    }
    // The count label's text is reused, so the message names the same number of starts the window
    // shows.
    m_ui->lblJournal->setText(
        tr("Exported %1 to %2 (times in UTC)").arg(m_ui->lblCount->text(), where));
}

// Columns follow the header's visual order and skip hidden sections, so columns moved or hidden in
// the table are moved or left out on paper too.
StartListDocument frmStartList::document() const {
    const QHeaderView *header = m_ui->tblStarts->horizontalHeader();
    // The columns shown, in the order shown.
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    const int rowCount = m_model->rowCount();
    QStringList headings;
    QList<Qt::Alignment> alignments;
    for (const int column : std::as_const(columns)) {
        headings << m_model->headerData(column, Qt::Horizontal).toString();
        // Each column takes the alignment of its first row, e.g. a right-aligned number column
        // stays right-aligned on paper; with no rows every column falls back to left and
        // vertically centred.
        alignments << (rowCount > 0
                           ? Qt::Alignment(
                                 m_model->index(0, column).data(Qt::TextAlignmentRole).toInt())
                           : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // The rows in the order the list shows them.
    QList<QStringList> rows;
    rows.reserve(rowCount);
    // Rows are read from the model in its own row order, the one the table shows after sorting.
    for (int row = 0; row < rowCount; ++row) {
        QStringList cells;
        for (const int column : std::as_const(columns))
            cells << m_model->text(row, column);
        rows << cells;
    }
    const QList<JournalStart> starts = shown();
    StartListDocument paper(RaceDayOrView(starts, m_ui->cboDay->currentText()),
                            ClockSourcesText(starts), headings, rows);
    paper.setAlignments(alignments);
    // The stations are distinct and kept in the order first met, e.g. records from A, B, A give
    // "A, B".
    if (m_source == Source::RaceDb) {
        QStringList stations;
        for (const JournalStart &start : starts) {
            if (!stations.contains(start.station))
                stations << start.station;
        }
        paper.setStation(stations.join(QStringLiteral(", ")));
    }
    return paper;
}

bool frmStartList::exportPdf(const QString &fileName, QString *why) {
    return document().writePdf(fileName, why);
}

bool frmStartList::print(QPrinter *printer) {
    StartListDocument paper = document();
    // The printer's document name is the title, so a print queue shows the same title the pages
    // carry.
    printer->setDocName(paper.title());
    return paper.paint(printer);
}

void frmStartList::cmdPrintClicked() {
    QPrinter printer(QPrinter::HighResolution);
    // The page size suited to the locale is set before the dialog, so it is what the operator sees
    // first and may change.
    printer.setPageSize(StartListDocument::pageSizeFor(QLocale()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!print(&printer)) {
        m_ui->lblJournal->setText(tr("Cannot print on %1").arg(printer.printerName()));
        return;
    }
    m_ui->lblJournal->setText(tr("Printed %1").arg(m_ui->lblCount->text()));
}

void frmStartList::cmdExportPdfClicked() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Export PDF"), QDir::home().filePath(defaultFileName(QStringLiteral(".pdf"))),
        tr("PDF files (*.pdf)"));
    if (fileName.isEmpty())
        return;
    const QString where = QDir::toNativeSeparators(fileName);
    QString why;
    if (!exportPdf(fileName, &why)) {
        m_ui->lblJournal->setText(tr("Cannot write %1: %2").arg(where, why));
        return;
    }
    m_ui->lblJournal->setText(tr("Exported %1 to %2").arg(m_ui->lblCount->text(), where));
}
