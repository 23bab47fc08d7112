#pragma once

#include <cstdint>
#include <optional>

class QString;

// The seconds typed into the disk and acoustic dialogs. The range is checked on the number as
// read, and the whole number it is made into must lie in the stored range too; an empty result
// means the value is refused (the dialog beeps and stays open).

// Disk times: 0 up to, but not including, 31, stored as 0 to 30 (30.6 would make 31).
std::optional<std::int16_t> DiskSecondsFromText(const QString &text);
// Beep times: more than 0 and less than 31, stored as 1 to 30 (".4" would make 0, which the
// clock refuses).
std::optional<std::int16_t> BeepSecondsFromText(const QString &text);
