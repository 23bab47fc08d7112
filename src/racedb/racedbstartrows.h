#pragma once

#include "startrecordscsv.h"

#include <QByteArray>
#include <QList>

class QSqlQuery;

// The starts as the race database's readers select them: the office's feed and the window.
namespace RaceDbStartRows {

// The columns of a start, its times read as text in UTC so that no driver's idea of time zones
// comes between; bound: the change after which, and the time received from which (text, or
// "-infinity"). Column 12 is the row's change number.
inline constexpr auto Select =
    "SELECT station, station_seq, start_number, clock_time, ideal_time, difference, source, "
    "simulated, "
    "to_char(received_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), printed, "
    "to_char(last_received_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
    "clock_offset_ms, changed FROM public.starts "
    "WHERE changed > ? AND received_utc >= ?::timestamptz";
inline constexpr int ChangedColumn = 12;

// The start of the query's current row, its id the station's sequence and its station set.
JournalStart startOf(const QSqlQuery &row);

// The journal's CSV with the station as the first column.
QByteArray csv(const QList<JournalStart> &starts);

} // namespace RaceDbStartRows
