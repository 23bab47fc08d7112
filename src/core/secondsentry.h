#pragma once

#include <cstdint>
#include <optional>

class QString;

// The seconds typed into the disk and acoustic dialogs. The range is checked on the number as
// read, before it is made whole; an empty result means the value is refused (the dialog
// beeps and stays open).

// Disk times: 0 up to, but not including, 31.
std::optional<std::int16_t> DiskSecondsFromText(const QString &text);
// Beep times: more than 0 and less than 31, so ".4" passes the check and is stored as 0.
std::optional<std::int16_t> BeepSecondsFromText(const QString &text);
