/*
 * Gives a parameter set its start-up values and compares two sets field by field.
 */
#include "clockparameters.h"

#include <tuple>

// GmtOffsetHours and ClockIsGps keep whatever they held before.
void SetStartUpValues(ClockParameters &params) {
    params.TimeBetweenStartsMin = 0;
    params.TimeBetweenStartsSec = 30;
    params.DiskGreenSec = 0;
    params.DiskRedSec = 20;
    params.DiskYellowSec = 5;
    params.PrecisionCode = 5;
    params.CountDownLowDigit = 0;
    params.CountDownHighDigit = 3;
    params.SingleBeepSec = 10;
    params.ContinuousBeepSec = 5;
}

namespace {
// Ties all twelve fields as references in one tuple, compared in order. A field added to the
// struct but not here is ignored by == and !=.
auto Fields(const ClockParameters &p) {
    return std::tie(p.TimeBetweenStartsMin, p.TimeBetweenStartsSec, p.DiskGreenSec, p.DiskRedSec,
                    p.DiskYellowSec, p.CountDownLowDigit, p.CountDownHighDigit, p.SingleBeepSec,
                    p.ContinuousBeepSec, p.PrecisionCode, p.GmtOffsetHours, p.ClockIsGps);
}
} // namespace

bool operator==(const ClockParameters &a, const ClockParameters &b) {
    return Fields(a) == Fields(b);
}

bool operator!=(const ClockParameters &a, const ClockParameters &b) {
    return !(a == b);
}
