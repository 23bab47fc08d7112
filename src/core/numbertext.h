#pragma once

#include <QString>

// How the editors read and show the numbers typed into their value boxes.

// Reads the number at the start of the text: leading blanks skipped, an optional sign, digits
// and one full stop (whatever the regional settings), up to the first character that cannot
// continue the number. A text that does not begin with a number reads as 0; a number too large
// for a double reads as an infinity of its sign, one too small for it (0.000...01) as 0.
double ReadLeadingNumber(const QString &text);

// The nearest whole number, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfToEven(double value);

// Value boxes show at least two characters: one "0" goes in front of a shorter text. The text
// is never shortened.
QString TwoDigitDisplay(const QString &text);
