#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// The text of a PDF file page by page, as pdftotext reads it keeping the layout (a row of a
// table stays on one line); empty when pdftotext cannot read it.
inline QStringList PdfPages(const QString &path) {
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'));
    // A form feed ends each page, the last one too.
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page size pdfinfo tells, e.g. "612 x 792 pts (letter)".
inline QString PdfPageSize(const QString &path) {
    QProcess reader;
    reader.start(QStringLiteral("pdfinfo"), {path});
    if (!reader.waitForFinished(30000))
        return {};
    for (const QString &line :
         QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Page size:")))
            return line.mid(10).trimmed();
    }
    return {};
}

// Every row (each told by a text found only on its line) once, in the order given, the pages
// filled in turn: each page but the last holds as many rows as the first, and each page repeats
// `heading` (a text of the column headings' line) above its rows and says its number.
inline void VerifyRowsOnPages(const QStringList &pages, const QStringList &rowKeys,
                              const QString &heading) {
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    QList<int> rowsOnPage;
    int next = 0;
    for (int page = 0; page < pages.size(); ++page) {
        const QStringList lines = pages.at(page).split(QLatin1Char('\n'));
        int onPage = 0;
        int headingLine = -1;
        bool numbered = false;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (headingLine < 0 && line.contains(heading))
                headingLine = i;
            if (line.contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())))
                numbered = true;
            for (int key = 0; key < rowKeys.size(); ++key) {
                if (!line.contains(rowKeys.at(key)))
                    continue;
                QVERIFY2(key == next, qPrintable(QStringLiteral("page %1: %2 where %3 belongs")
                                                     .arg(page + 1)
                                                     .arg(rowKeys.at(key))
                                                     .arg(rowKeys.value(next))));
                QVERIFY2(headingLine >= 0 && headingLine < i, qPrintable(line));
                ++next;
                ++onPage;
            }
        }
        QVERIFY2(headingLine >= 0,
                 qPrintable(QStringLiteral("no heading on page %1").arg(page + 1)));
        QVERIFY2(numbered, qPrintable(QStringLiteral("no number on page %1").arg(page + 1)));
        rowsOnPage << onPage;
    }
    QCOMPARE(next, rowKeys.size());
    for (int page = 1; page + 1 < rowsOnPage.size(); ++page)
        QCOMPARE(rowsOnPage.at(page), rowsOnPage.first());
    QVERIFY(rowsOnPage.constLast() >= 1 && rowsOnPage.constLast() <= rowsOnPage.first());
}
