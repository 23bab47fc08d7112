#include "secondsentry.h"

#include "numbertext.h"

#include <QString>

namespace {
std::int16_t Whole(double value) {
    return static_cast<std::int16_t>(RoundHalfToEven(value));
}
} // namespace

std::optional<std::int16_t> DiskSecondsFromText(const QString &text) {
    const double value = ReadLeadingNumber(text);
    if (value < 0.0 || value >= 31.0)
        return std::nullopt;
    return Whole(value);
}

std::optional<std::int16_t> BeepSecondsFromText(const QString &text) {
    const double value = ReadLeadingNumber(text);
    if (value <= 0.0 || value >= 31.0)
        return std::nullopt;
    return Whole(value);
}
