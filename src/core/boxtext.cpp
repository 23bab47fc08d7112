/*
 * Turns received text into separated lines and paragraphs, chunk by chunk, keeping its place in
 * the caller's state between calls.
 */
#include "boxtext.h"

QString WithSoftLineBreaks(const QString &text, BoxTextState &state, int linesPerParagraph) {
    QString out;
    out.reserve(text.size() + text.size() / LongestBoxLine);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            // The break comes only before the 4097th character, so a line of exactly
            // LongestBoxLine characters followed by its line end gets no extra break.
            if (state.charactersInLine == LongestBoxLine) {
                out.append(QChar::ParagraphSeparator);
                state.charactersInLine = 0;
                state.linesInParagraph = 0;
            }
            out.append(c);
            ++state.charactersInLine;
            continue;
        }
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i; // CR LF is one line end
        state.charactersInLine = 0;
        // With linesPerParagraph 3, the third, sixth and ninth line ends become paragraph breaks.
        // A value of 1 or less makes every line end a paragraph break.
        if (++state.linesInParagraph >= linesPerParagraph) {
            state.linesInParagraph = 0;
            out.append(QChar::ParagraphSeparator);
        } else {
            out.append(QChar::LineSeparator);
        }
    }
    return out;
}
