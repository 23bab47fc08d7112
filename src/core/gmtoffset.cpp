/*
 * Converts the clock's GMT offset between whole hours, the dialog's text and the clock's encoded
 * value, reading typed text with the shared number reader.
 */
#include "gmtoffset.h"

#include "numbertext.h"

#include <algorithm>
#include <cmath>

QString GmtOffsetText(int hours) {
    return hours < 0 ? QString::number(hours) : QLatin1Char('+') + QString::number(hours);
}

QString FormatGmtOffset(std::int16_t stored) {
    // Stored 53 gives 50 - 53 = -3, shown as "-3"; stored 7 is shown as "+7".
    return GmtOffsetText(stored > 50 ? 50 - stored : stored);
}

int GmtOffsetHoursOfText(const QString &text) {
    // Kept in range while still a double: a value beyond int (1e10) has no int to become.
    const double hours = std::clamp(RoundHalfToEven(ReadLeadingNumber(text)),
                                    double(-MaxGmtOffsetHours), double(MaxGmtOffsetHours));
    return static_cast<int>(hours);
}

std::int16_t EncodeGmtOffset(const QString &text) {
    const int hours = GmtOffsetHoursOfText(text);
    // An offset of -3 hours becomes 50 + 3 = 53; because the hours are clamped first, the result
    // stays within 0..62.
    return static_cast<std::int16_t>(hours < 0 ? 50 - hours : hours);
}

int StepGmtOffset(int hours, bool up) {
    return std::clamp(hours + (up ? 1 : -1), -MaxGmtOffsetHours, MaxGmtOffsetHours);
}

int DefaultGmtOffsetHours(int offsetFromUtcSeconds) {
    // Dividing by 3600.0 keeps the fraction for lround: +5:30 (19800 s) is 5.5 hours and rounds to
    // 6.
    const long hours = std::lround(offsetFromUtcSeconds / 3600.0);
    return static_cast<int>(std::clamp<long>(hours, -MaxGmtOffsetHours, MaxGmtOffsetHours));
}
