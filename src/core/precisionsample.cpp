/*
 * Maps the clock's precision code to a printer sample and a caption, and works out the code after
 * a mode switch or a precision step. Real Time codes 0..2 and Net Time codes 4..6 share one
 * layout, so two codes four apart have the same precision in the two modes.
 */
#include "precisionsample.h"

#include <array>

namespace {
// The three printed lines of one sample.
struct SampleLines {
    const char *ideal;
    const char *start;
    const char *diff;
};

// Indexed by code; in Net Time the difference has one decimal fewer than the times.
constexpr std::array<SampleLines, 7> Samples{{
    {"IDEAL TIME  11:00:30.0", "START  27   11:01:01.3", "DIFF             + 1.3"},
    {"IDEAL TIME  11:00:30.00", "START  27   11:01:01.32", "DIFF             + 1.32"},
    {"IDEAL TIME  11:00:30.000", "START  27   11:01:01.324", "DIFF             + 1.324"},
    {nullptr, nullptr, nullptr},
    {"IDEAL TIME  11:00:30.0", "START  27   11:01:01.3", "DIFF             + 1"},
    {"IDEAL TIME  11:00:30.00", "START  27   11:01:01.32", "DIFF             + 1.3"},
    {"IDEAL TIME  11:00:30.000", "START  27   11:01:01.324", "DIFF             + 1.32"},
}};
} // namespace

bool IsPrecisionCode(int code) {
    // Code 3 lies between the two groups and is refused, along with anything outside 0..6.
    return code >= 0 && code <= 6 && code != 3;
}

bool IsNetTimeCode(int code) {
    // Only the mode is read here: any code above 3 counts as Net Time.
    return code > 3;
}

QString PrecisionSampleText(int code) {
    if (!IsPrecisionCode(code))
        return {};
    const QString crlf = QStringLiteral("\r\n");
    // The check above keeps the index inside the table and off its empty row 3.
    const SampleLines &lines = Samples[static_cast<std::size_t>(code)];
    return crlf + QLatin1String(lines.ideal) + crlf + crlf + QLatin1String(lines.start) + crlf +
           crlf + QLatin1String(lines.diff);
}

QString PrecisionCaption(int code) {
    if (!IsPrecisionCode(code))
        return {};
    // Codes four apart share a precision, so code % 4 gives 0, 1 or 2 in both modes: 5 % 4 = 1 is
    // "1/100 sec.".
    switch (code % 4) {
    case 0:
        return QStringLiteral("1/10 sec.");
    case 1:
        return QStringLiteral("1/100 sec.");
    default:
        return QStringLiteral("1/1000 sec.");
    }
}

int PrecisionAfterModeSwitch(int code, bool netTime) {
    // Code 1 switched to Net Time becomes 5; a code already in the wanted mode comes back
    // unchanged.
    if (netTime && code < 3)
        return code + 4;
    if (!netTime && code > 3)
        return code - 4;
    return code;
}

int PrecisionAfterStep(int code, bool netTimeSelected, bool finer) {
    // With Net Time selected, code 6 stays 6 on a finer step, and code 5 goes to 4 on a coarser
    // step.
    const int lowest = netTimeSelected ? 4 : 0;
    const int highest = netTimeSelected ? 6 : 2;
    if (finer)
        return code < highest ? code + 1 : code;
    return code > lowest ? code - 1 : code;
}
