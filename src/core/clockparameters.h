#pragma once

#include <cstdint>

// Which of the three disk times the disk dialog edits.
enum class DiskColour { None, Red, Yellow, Green };
// Which of the two beep times the acoustic dialog edits.
enum class BeepKind { None, Single, Continuous };

// Ranges the dialogs keep their values in.
inline constexpr int MaxTimeBetweenStartsMinutes = 30;
inline constexpr int MaxTimeBetweenStartsSeconds = 59;
inline constexpr int MaxCountDownHighDigit = 5;
inline constexpr int MaxCountDownLowDigit = 9;

// The one parameter set of a run: what the dialogs edit and what "Send parameters to Clock"
// writes. Plain fields on purpose; nothing checks them again before they go to the clock (the
// editors and the command line keep them in range).
// Fields that are not among the start-up values start at zero or empty.
struct ClockParameters {
    std::int16_t TimeBetweenStartsMin = 0;
    std::int16_t TimeBetweenStartsSec = 0;
    std::int16_t DiskGreenSec = 0;
    std::int16_t DiskRedSec = 0;
    std::int16_t DiskYellowSec = 0;
    std::int16_t CountDownLowDigit = 0;
    std::int16_t CountDownHighDigit = 0;
    std::int16_t SingleBeepSec = 0;
    std::int16_t ContinuousBeepSec = 0;
    std::int16_t PrecisionCode = 0;
    // Clock encoding: h for +h hours (0..12), 50 + h for -h hours (51..62).
    std::int16_t GmtOffsetHours = 0;
    bool ClockIsGps = false;
};

bool operator==(const ClockParameters &a, const ClockParameters &b);
bool operator!=(const ClockParameters &a, const ClockParameters &b);

// The values a session starts from; GmtOffsetHours and the GPS flag are not among them.
void SetStartUpValues(ClockParameters &params);
