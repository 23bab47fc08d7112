/*
 * Lays out a table of start records on a paged device and writes it to a PDF file. A document
 * holds the view text, the clock-source text, the column headings and the rows as plain strings.
 * ofStarts fills these from journal records through the shared StartListCells and
 * StartListHeaders. paint measures the fonts on the device, sizes the columns and cuts the rows
 * into pages of a fixed count, repeating the title, head lines and headings on every page; it
 * records each page's first row. writePdf runs paint through a QSaveFile, so the file is replaced
 * only when painting and committing both succeed.
 */
#include "startlistdocument.h"

#include "startlisttexts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace {

// Translates in the "StartListDocument" context, the same context the QT_TRANSLATE_NOOP marks use,
// so the strings extracted from those marks are found at run time.
QString Tr(const char *text) {
    return QCoreApplication::translate("StartListDocument", text);
}

} // namespace

StartListDocument::StartListDocument(const QString &view, const QString &clockSources,
                                     const QStringList &headers, const QList<QStringList> &rows)
    : m_view(view)
    , m_clockSources(clockSources)
    , m_headers(headers)
    , m_rows(rows) {}

StartListDocument StartListDocument::ofStarts(const QList<JournalStart> &starts,
                                              const QString &view) {
    QList<QStringList> rows;
    rows.reserve(starts.size());
    for (const JournalStart &start : starts)
        rows << StartListCells(start);
    // The alignment list has one entry, for column 0; paint falls back to left alignment for every
    // other column.
    StartListDocument document(RaceDayOrView(starts, view), ClockSourcesText(starts),
                               StartListHeaders(), rows);
    // The start number stands right, as in the window.
    document.setAlignments({Qt::AlignRight | Qt::AlignVCenter});
    return document;
}

QPageSize StartListDocument::pageSizeFor(const QLocale &locale) {
    // Only ImperialUSSystem gets Letter; ImperialUKSystem and metric locales get A4.
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                             : QPageSize::A4);
}

QString StartListDocument::title() const {
    return Tr(QT_TRANSLATE_NOOP("StartListDocument", "Start times: %1")).arg(m_view);
}

// Three lines always; the count uses the singular text only for exactly one row, so an empty list
// reads "0 starts".
QStringList StartListDocument::headLines() const {
    // This PC's journal names no station: the computer's name stands for it.
    return {Tr(QT_TRANSLATE_NOOP("StartListDocument", "Station: %1"))
                .arg(m_station.isEmpty() ? QSysInfo::machineHostName() : m_station),
            Tr(QT_TRANSLATE_NOOP("StartListDocument", "Clock: %1")).arg(m_clockSources),
            m_rows.size() == 1
                ? Tr(QT_TRANSLATE_NOOP("StartListDocument", "1 start"))
                : Tr(QT_TRANSLATE_NOOP("StartListDocument", "%1 starts")).arg(m_rows.size())};
}

bool StartListDocument::paint(QPagedPaintDevice *device) {
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // The page rectangle is in device units, and the font metrics below are built for the device,
    // so text widths match its resolution.
    const QRectF page(0, 0, device->width(), device->height());
    QFont textFont = painter.font();
    textFont.setPointSizeF(9.5);
    QFont boldFont = textFont;
    boldFont.setBold(true);
    QFont titleFont = boldFont;
    titleFont.setPointSizeF(14);
    const QFontMetricsF text(textFont, device);
    const QFontMetricsF bold(boldFont, device);
    const QFontMetricsF big(titleFont, device);

    // The padding is added to each column's width and taken off again from its cell, which leaves
    // it as the gap between neighbouring columns.
    const qreal rowHeight = text.lineSpacing() * 1.35;
    const qreal padding = text.averageCharWidth() * 1.5;
    const QStringList lines = headLines();
    // This must match the steps y takes in the page loop (title 1.5 big lines, each head line,
    // half a row, the heading row), or rows would run into the footer.
    const qreal headHeight =
        big.lineSpacing() * 1.5 + lines.size() * text.lineSpacing() + rowHeight * 0.5 + rowHeight;
    const qreal footHeight = text.lineSpacing() * 2;
    // At least one row per page, even when head and foot fill the page. Example: page 1000, head
    // 200, foot 40, rows 20 high gives floor(760 / 20) = 38 rows.
    const int rowsPerPage =
        std::max(1, int(std::floor((page.height() - headHeight - footHeight) / rowHeight)));

    // Each column as wide as its widest text, all narrowed alike where the page is narrower.
    const int columns = int(m_headers.size());
    QList<qreal> widths;
    for (int column = 0; column < columns; ++column) {
        qreal width = bold.horizontalAdvance(m_headers.at(column));
        for (const QStringList &row : std::as_const(m_rows))
            width = std::max(width, text.horizontalAdvance(row.value(column)));
        widths << width + padding;
    }
    qreal total = 0;
    for (const qreal width : std::as_const(widths))
        total += width;
    // Every column shrinks by the same factor: widths 300 and 500 on a 600-wide page become 225
    // and 375.
    if (total > page.width()) {
        for (qreal &width : widths)
            width *= page.width() / total;
    }

    // Cells missing from a short row draw as empty text, and each text is elided to fit its cell.
    const auto drawRow = [&](qreal y, const QStringList &cells, const QFontMetricsF &metrics) {
        qreal x = 0;
        for (int column = 0; column < columns; ++column) {
            const QRectF cell(x, y, widths.at(column) - padding, rowHeight);
            const Qt::Alignment alignment =
                m_alignments.value(column, Qt::AlignLeft | Qt::AlignVCenter);
            painter.drawText(
                cell, int(alignment),
                metrics.elidedText(cells.value(column), Qt::ElideRight, cell.width()));
            x += widths.at(column);
        }
    };

    // Ceiling division with at least one page, so an empty list still prints its head. Example: 77
    // rows at 38 per page gives 3 pages starting at rows 0, 38 and 76.
    const int pages = std::max(1, int((m_rows.size() + rowsPerPage - 1) / rowsPerPage));
    // Cleared so that pageFirstRows describes only the latest paint.
    m_pageFirstRows.clear();
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        // The device already stands on the first page after begin, so newPage is called only
        // between pages.
        if (pageIndex > 0 && !device->newPage())
            return false;
        const int first = pageIndex * rowsPerPage;
        m_pageFirstRows << first;
        qreal y = 0;
        painter.setFont(titleFont);
        painter.drawText(QRectF(0, y, page.width(), big.lineSpacing()), Qt::AlignLeft,
                         big.elidedText(title(), Qt::ElideRight, page.width()));
        y += big.lineSpacing() * 1.5;
        painter.setFont(textFont);
        for (const QString &line : lines) {
            painter.drawText(QRectF(0, y, page.width(), text.lineSpacing()), Qt::AlignLeft,
                             text.elidedText(line, Qt::ElideRight, page.width()));
            y += text.lineSpacing();
        }
        y += rowHeight * 0.5;
        painter.setFont(boldFont);
        drawRow(y, m_headers, bold);
        y += rowHeight;
        painter.drawLine(QPointF(0, y), QPointF(page.width(), y));
        painter.setFont(textFont);
        // The notice takes the first row's place; the loop below then draws no rows.
        if (m_rows.isEmpty()) {
            painter.drawText(
                QRectF(0, y, page.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                Tr(QT_TRANSLATE_NOOP("StartListDocument", "No starts in this view.")));
        }
        const int end = std::min(int(m_rows.size()), first + rowsPerPage);
        for (int row = first; row < end; ++row) {
            drawRow(y, m_rows.at(row), text);
            y += rowHeight;
        }
        painter.drawText(
            QRectF(0, page.height() - text.lineSpacing(), page.width(), text.lineSpacing()),
            Qt::AlignHCenter,
            Tr(QT_TRANSLATE_NOOP("StartListDocument", "Page %1 of %2"))
                .arg(pageIndex + 1)
                .arg(pages));
    }
    // The result of end counts too, so an error while finishing the output makes paint fail.
    return painter.end();
}

bool StartListDocument::writePdf(const QString &fileName, QString *why) {
    // QSaveFile writes to a temporary file and puts it in fileName's place only at commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    {
        // The writer lives in its own block so that it is gone, with its output written, before
        // the file is committed.
        QPdfWriter writer(&file);
        writer.setTitle(title());
        writer.setCreator(QCoreApplication::applicationName());
        writer.setPageSize(pageSizeFor(QLocale()));
        // With 15 mm margins on every side, the device's width and height are the area inside
        // them, so paint draws within the margins.
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!paint(&writer)) {
            *why = Tr(QT_TRANSLATE_NOOP("StartListDocument", "cannot paint the pages"));
            // Discards the temporary file, leaving any earlier file at fileName as it was.
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}
