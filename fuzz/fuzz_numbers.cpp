// The number reading rule and what is built on it, on any text typed or pasted into a value box.
//
// Input: the text, as UTF-8.

#include "commandframe.h"
#include "commandrules.h"
#include "fuzzinput.h"
#include "gmtoffset.h"
#include "numbertext.h"
#include "secondsentry.h"

#include <QString>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <optional>
#include <stdlib.h>

namespace {

// The rule read with the C library: the leading number (blanks and tabs skipped, a sign, ASCII
// digits with at most one full stop) converted by strtod in the C locale, which rounds to the
// nearest double, ties to even, and gives 0 below the smallest one.
double ReferenceRead(const QString &text) {
    qsizetype pos = 0;
    while (pos < text.size() && (text.at(pos) == u' ' || text.at(pos) == u'\t'))
        ++pos;
    QByteArray number;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-'))
        number.append(static_cast<char>(text.at(pos++).unicode()));
    bool point = false;
    bool digit = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        number.append(static_cast<char>(c.unicode()));
    }
    if (!digit)
        return 0.0;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.constData(), nullptr, c);
}

// Ties to even is the floating-point default rounding mode.
double ReferenceRound(double value) {
    return std::nearbyint(value);
}

void CheckSeconds(const std::optional<std::int16_t> &got, bool checkPasses, double whole,
                  int lowest, int highest, const char *code) {
    const bool inRange = whole >= lowest && whole <= highest;
    FUZZ_CHECK(got.has_value() == (checkPasses && inRange));
    if (!got)
        return;
    FUZZ_CHECK(*got == whole);
    // What is stored is a value the clock takes.
    const QString text = QLatin1String(code) + TwoDigitField(*got);
    FUZZ_CHECK(JudgeCommandText(text.toLatin1()) == CommandVerdict::Accepted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const double value = ReadLeadingNumber(text);
    const double expected = ReferenceRead(text);
    FUZZ_CHECK(value == expected);
    const double whole = RoundHalfToEven(value);
    FUZZ_CHECK(whole == ReferenceRound(value));

    // The two-digit display never changes the number the box holds.
    const QString shown = TwoDigitDisplay(text);
    FUZZ_CHECK(shown.endsWith(text));
    FUZZ_CHECK(shown.size() == std::max<qsizetype>(text.size(), 2) ||
               (text.size() == 0 && shown == QLatin1String("0")));
    FUZZ_CHECK(ReadLeadingNumber(shown) == value);

    // Disk times: 0 to under 31 as read, 0 to 30 once whole; beep times: above 0 to under 31,
    // 1 to 30 once whole. Anything else is refused.
    CheckSeconds(DiskSecondsFromText(text), value >= 0.0 && value < 31.0, whole, 0, 30, "DR");
    CheckSeconds(BeepSecondsFromText(text), value > 0.0 && value < 31.0, whole, 1, 30, "BS");

    // GMT offset: any text gives hours within -12..+12, and those hours survive the trip through
    // the dialog's text and the clock's encoding.
    const int hours = GmtOffsetHoursOfText(text);
    FUZZ_CHECK(hours == std::clamp(whole, -12.0, 12.0));
    const QString offsetText = GmtOffsetText(hours);
    FUZZ_CHECK(GmtOffsetHoursOfText(offsetText) == hours);
    const std::int16_t stored = EncodeGmtOffset(offsetText);
    FUZZ_CHECK(stored == EncodeGmtOffset(text));
    FUZZ_CHECK(FormatGmtOffset(stored) == offsetText);
    FUZZ_CHECK(JudgeCommandText(("TG" + TwoDigitField(stored)).toLatin1()) ==
               CommandVerdict::Accepted);
    return 0;
}
