#include "boxtext.h"

QString WithSoftLineBreaks(const QString &text, int &linesInParagraph, int linesPerParagraph) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            out.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i; // CR LF is one line end
        if (++linesInParagraph >= linesPerParagraph) {
            linesInParagraph = 0;
            out.append(QChar::ParagraphSeparator);
        } else {
            out.append(QChar::LineSeparator);
        }
    }
    return out;
}
