#include "clockparameters.h"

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
