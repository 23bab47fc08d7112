#pragma once

#include "startrecordscsv.h"

#include <QList>
#include <QLocale>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The start-times list on paper (a printer or a PDF file): on every page a title with the race
// day or the view, the station and the clock's source, and the column headings; then as many
// rows as fit, in the order given; the page number at the foot. Built by the window from the
// rows as its list shows them and by `startclock starts --format pdf` from the journal's
// records, so that both print the same. Needs a QGuiApplication (fonts).
class StartListDocument {
public:
    // `view`: the race day or the view the rows are of; `clockSources`: the devices of the rows.
    StartListDocument(const QString &view, const QString &clockSources, const QStringList &headers,
                      const QList<QStringList> &rows);
    // Every column of the list for the records, in the order given.
    static StartListDocument ofStarts(const QList<JournalStart> &starts, const QString &view);
    // A4, or Letter where the locale measures in US units.
    static QPageSize pageSizeFor(const QLocale &locale);

    // How each column's texts sit in their cells (left where not given).
    void setAlignments(const QList<Qt::Alignment> &alignments) { m_alignments = alignments; }
    // What the head calls the station (the computer's name unless set): the stations of the
    // rows, for a list read from the race database.
    void setStation(const QString &station) { m_station = station; }

    QString title() const;
    // The lines under the title: the station, the clock's source, the number of starts.
    QStringList headLines() const;

    // Paints every page onto the device; false when it cannot be painted on.
    bool paint(QPagedPaintDevice *device);
    // A PDF file of the page size of the system's locale, replaced whole or not at all; false,
    // with the reason, when it cannot be written.
    bool writePdf(const QString &fileName, QString *why);
    // After painting: the index of the first row of each page.
    const QList<int> &pageFirstRows() const { return m_pageFirstRows; }

private:
    QString m_view;
    QString m_clockSources;
    QString m_station;
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<Qt::Alignment> m_alignments;
    QList<int> m_pageFirstRows;
};
