#pragma once

#include <QString>

// Received text as the receive box stores it. Every line end (CR LF, or a lone CR or LF)
// becomes a line separator inside a paragraph, and every linesPerParagraph-th one a paragraph
// break instead: one paragraph per received line costs the text document several times the
// memory and layout time of the line itself. Both read back as "\n".
// `linesInParagraph` carries the count of the paragraph being filled from one call to the next.
QString WithSoftLineBreaks(const QString &text, int &linesInParagraph, int linesPerParagraph);
