/*
 * Each function checks the leading number read from the text, then WholeWithin rounds it and
 * checks the whole number; failing either step gives an empty optional.
 */
#include "secondsentry.h"

#include "numbertext.h"

#include <QString>

namespace {

// The whole number a value is stored as, when that lies within [lowest, highest].
std::optional<std::int16_t> WholeWithin(double value, int lowest, int highest) {
    const double whole = RoundHalfToEven(value);
    if (whole < lowest || whole > highest)
        return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

} // namespace

std::optional<std::int16_t> DiskSecondsFromText(const QString &text) {
    const double value = ReadLeadingNumber(text);
    // 30.7 passes here but rounds to 31, which WholeWithin refuses.
    if (value < 0.0 || value >= 31.0)
        return std::nullopt;
    return WholeWithin(value, 0, 30);
}

std::optional<std::int16_t> BeepSecondsFromText(const QString &text) {
    const double value = ReadLeadingNumber(text);
    if (value <= 0.0 || value >= 31.0)
        return std::nullopt;
    return WholeWithin(value, 1, 30);
}
