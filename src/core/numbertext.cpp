#include "numbertext.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

double ReadLeadingNumber(const QString &text) {
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t')))
        ++pos;
    bool negative = false;
    if (pos < size && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    // Only ASCII digits count: a typed Arabic-Indic digit is not part of a clock value.
    QString digits;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; pos < size; ++pos) {
        const QChar c = text[pos];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seenDigit = true;
            digits += c;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            digits += c;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    double value = QLocale::c().toDouble(digits, &ok);
    if (!ok) {
        // Beyond a double's range. A number with a non-zero digit before the point can only be
        // too large; any other can only be too small, and reads as the 0 it is closest to.
        const qsizetype point = digits.indexOf(QLatin1Char('.'));
        const QStringView whole = QStringView(digits).left(point < 0 ? digits.size() : point);
        const bool tooLarge =
            std::any_of(whole.begin(), whole.end(), [](QChar c) { return c != QLatin1Char('0'); });
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

double RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

QString TwoDigitDisplay(const QString &text) {
    return text.size() < 2 ? QLatin1Char('0') + text : text;
}
