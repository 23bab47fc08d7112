#pragma once

#include <QString>
#include <cstdint>

// The one parameter set of a run: what the dialogs edit and what "Send parameters to Clock"
// writes. Plain fields on purpose: every window reads and writes them directly, and nothing
// checks them again before they go to the clock (the editors keep them in range).
// Fields that are not among the start-up values start at zero or empty.
struct ClockParameters {
    std::int16_t TimeBetweenStartsMin = 0;
    std::int16_t TimeBetweenStartsSec = 0;
    std::int16_t DiskGreenSec = 0;
    std::int16_t DiskRedSec = 0;
    std::int16_t DiskYellowSec = 0;
    QString DiskColorToSet; // "RED", "GREEN" or "YELLOW": which time the disk dialog edits
    QString AcousticMode;   // "SINGLE" or "CONTINUOUS": which time the acoustic dialog edits
    std::int16_t CountDownLowDigit = 0;
    std::int16_t CountDownHighDigit = 0;
    std::int16_t SingleBeepSec = 0;
    std::int16_t ContinuousBeepSec = 0;
    std::int16_t PrecisionCode = 0;
    // Clock encoding: h for +h hours (0..12), 50 + h for -h hours (51..62).
    std::int16_t GmtOffsetHours = 0;
    bool ClockIsGps = false;
};

// The values the main window starts from; GmtOffsetHours, the GPS flag and the two choice
// strings are not among them.
void SetStartUpValues(ClockParameters &params);
