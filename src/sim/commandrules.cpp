/*
 * Judges and applies the simulated clock's command texts: the first two bytes are the code and the
 * rest its digits. Field gives -1 for anything other than exactly the expected count of decimal
 * digits, so a single range check rejects both a bad form and a bad value. ApplyParameterCommand
 * parses without checking and relies on that judgement.
 */
#include "commandrules.h"

#include "clockparameters.h"

namespace {

bool AllDigits(const QByteArray &digits) {
    // An empty array passes here; the size check in Field keeps it from counting as a value.
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The value of exactly `count` decimal digits, or -1 when the field is anything else.
int Field(const QByteArray &digits, int count) {
    if (digits.size() != count || !AllDigits(digits))
        return -1;
    // Reached only for plain digits, so "07" gives 7.
    return digits.toInt();
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

CommandVerdict JudgeCommandText(const QByteArray &text) {
    const QByteArray code = text.left(2);
    const QByteArray digits = text.mid(2);
    // A known code with bad digits becomes BadValue, never UnknownCode.
    const auto valueIf = [](bool ok) {
        return ok ? CommandVerdict::Accepted : CommandVerdict::BadValue;
    };

    if (code == "US" || code == "SE" || code == "SD" || code == "PS")
        return valueIf(text.size() == 2);
    if (code == "DR" || code == "DY" || code == "DG")
        return valueIf(InRange(Field(digits, 2), 0, 30));
    if (code == "TC")
        return valueIf(InRange(Field(digits, 2), 0, 59));
    if (code == "BS" || code == "BC")
        return valueIf(InRange(Field(digits, 2), 1, 30));
    if (code == "TG") {
        const int value = Field(digits, 2);
        // "TG07" and "TG55" are accepted; "TG13" and "TG50" are BadValue.
        return valueIf(InRange(value, 0, 12) || InRange(value, 51, 62));
    }
    if (code == "TP") {
        const int value = Field(digits, 2);
        // "TP03" is BadValue, since 3 lies outside both ranges.
        return valueIf(InRange(value, 0, 2) || InRange(value, 4, 6));
    }
    if (code == "TD") {
        const int minutes = Field(digits.left(2), 2);
        // "TD0130" gives 1 minute and 30 seconds; a bad half makes Field return -1, which fails
        // its range.
        const int seconds = Field(digits.mid(2), 2);
        return valueIf(digits.size() == 4 && InRange(minutes, 0, 30) && InRange(seconds, 0, 59));
    }
    return CommandVerdict::UnknownCode;
}

void ApplyParameterCommand(const QByteArray &text, ClockParameters &params) {
    const QByteArray code = text.left(2);
    // Every digit after the code is read as one number; TD reads its halves separately below.
    const auto value = static_cast<std::int16_t>(text.mid(2).toInt());

    if (code == "DR") {
        params.DiskRedSec = value;
    } else if (code == "DY") {
        params.DiskYellowSec = value;
    } else if (code == "DG") {
        params.DiskGreenSec = value;
    } else if (code == "TC") {
        // "TC45" stores 4 and 5.
        params.CountDownHighDigit = static_cast<std::int16_t>(value / 10);
        params.CountDownLowDigit = static_cast<std::int16_t>(value % 10);
    } else if (code == "BS") {
        params.SingleBeepSec = value;
    } else if (code == "BC") {
        params.ContinuousBeepSec = value;
    } else if (code == "TG") {
        params.GmtOffsetHours = value;
    } else if (code == "TP") {
        params.PrecisionCode = value;
    } else if (code == "TD") {
        params.TimeBetweenStartsMin = static_cast<std::int16_t>(text.mid(2, 2).toInt());
        params.TimeBetweenStartsSec = static_cast<std::int16_t>(text.mid(4, 2).toInt());
    }
}
