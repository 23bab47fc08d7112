#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The instant a `--since` text names, exactly in these forms: a date "YYYY-MM-DD" (local
// midnight), or a date, "T" or a space, and a time "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff" (any
// number of fraction digits, milliseconds kept) with two-digit fields, followed by nothing
// (local time), "Z" (UTC) or "+HH:MM"/"-HH:MM" (at most 14 hours off UTC). Anything else,
// including a day, hour, minute or second out of its range, is nothing.
std::optional<QDateTime> ReadIsoInstant(const QString &text);
