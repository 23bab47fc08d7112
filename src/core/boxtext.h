#pragma once

#include <QString>

// The longest stretch of a line the receive box keeps in one paragraph: text that never ends
// its line (a wrong device or baud rate) is broken into paragraphs of this many characters,
// since the box lays out paragraph by paragraph and one endless paragraph costs it more with
// every character added. No line the clock prints comes near it.
inline constexpr int LongestBoxLine = 4096;

// Where the text given so far left off, from one call to the next.
struct BoxTextState {
    int linesInParagraph = 0;
    int charactersInLine = 0;
};

// Received text as the receive box stores it. Every line end (CR LF, or a lone CR or LF)
// becomes a line separator inside a paragraph, and every linesPerParagraph-th one a paragraph
// break instead: one paragraph per received line costs the text document several times the
// memory and layout time of the line itself. A line longer than LongestBoxLine gets a
// paragraph break after every LongestBoxLine characters. Both separators read back as "\n".
QString WithSoftLineBreaks(const QString &text, BoxTextState &state, int linesPerParagraph);
