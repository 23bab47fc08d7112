#pragma once

#include <QByteArray>

struct ClockParameters;

// What the clock makes of one command text that arrived in a sound frame.
enum class CommandVerdict {
    Accepted,    // a command of the catalogue with a value in the clock's range
    UnknownCode, // not a code the clock knows
    BadValue,    // a known code with missing, extra, non-decimal or out-of-range digits
};

// Judges a command text by the clock's rules: US, SE, SD and PS alone; DR, DY, DG 00-30;
// TC 00-59; BS, BC 01-30; TG 00-12 or 51-62 (50 + hours west of Greenwich); TP0 followed by
// 0, 1, 2, 4, 5 or 6; TD minutes 00-30 and seconds 00-59.
CommandVerdict JudgeCommandText(const QByteArray &text);

// Stores the value an accepted parameter command carries (DR, DY, DG, TC, BS, BC, TG, TP, TD);
// other texts leave the parameters alone. Only call it for accepted texts.
void ApplyParameterCommand(const QByteArray &text, ClockParameters &params);
