#pragma once

#include <QString>

// The precision code holds the time-measure mode and the printing precision together:
// 0, 1, 2 are Real Time at 1/10, 1/100, 1/1000 s; 4, 5, 6 the same in Net Time. 3 is never
// produced.

bool IsPrecisionCode(int code);
bool IsNetTimeCode(int code);

// The sample of the clock's printer paper for a code: a leading empty line, then the ideal
// time, the start and the difference with one empty line between them, CR LF throughout and
// no line break after the last line. A null string for a code that is not one of the six.
QString PrecisionSampleText(int code);
// "1/10 sec.", "1/100 sec." or "1/1000 sec."; a null string for any other code.
QString PrecisionCaption(int code);

// Switching to Net Time (netTime true) or Real Time keeps the precision.
int PrecisionAfterModeSwitch(int code, bool netTime);
// One step finer ("+") or coarser ("-") within the group the selected mode names; the limits
// follow the selected mode, not the code. No wrap-around.
int PrecisionAfterStep(int code, bool netTimeSelected, bool finer);
