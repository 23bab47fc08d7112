#pragma once

#include <QString>
#include <cstdint>

// The GPS clock's correction from GMT, in whole hours from -12 to +12. The clock encodes it
// as h for +h hours and 50 + h for -h hours (-3 hours is 53).

inline constexpr int MaxGmtOffsetHours = 12;

// The offset as the dialog shows it: "+" and the hours from zero up (+0, +12), "-" and the
// hours below zero (-1, -12).
QString GmtOffsetText(int hours);
// The text of a stored (encoded) value: above 50 the offset is 50 - n, otherwise n.
QString FormatGmtOffset(std::int16_t stored);
// The encoded value of an offset text: x from zero up stays x, a negative x becomes |x| + 50
// (x as GmtOffsetHoursOfText reads it, so always a value the clock takes).
std::int16_t EncodeGmtOffset(const QString &text);
// The hours an offset text shows, read as the value boxes are read and kept within -12..+12.
int GmtOffsetHoursOfText(const QString &text);
// One "+" (up) or "-" step, kept within -12..+12.
int StepGmtOffset(int hours, bool up);

// The starting point offered for a clock not yet marked GPS-controlled: the computer's own
// offset from UTC (in seconds, east positive), rounded to the nearest whole hour (half hours
// away from zero) and kept within -12..+12.
int DefaultGmtOffsetHours(int offsetFromUtcSeconds);
