#pragma once

#include <QString>

class QSqlDatabase;

// The race database's tables, rights and notices: the interface that the stations write and
// the office and timing programs read.
//
// starts: one row per start of a station, UNIQUE (station, station_seq); station is the
// writing role's name. stations: one row per station. startclock_schema: the schema's version.
// Rights live in the server: a station's role (a member of startclock_station) inserts and
// updates only the rows whose station is its own name; a member of startclock_office reads
// everything and writes nothing. Every change of a start is announced on the channel
// startclock_starts (its payload the station's name) and numbered in the column `changed`,
// in the order of the commits.
//
// A station's station_seq for a start is its journal's own number * 2^32 + the record's id in
// that journal; journal_change is the journal's change number of the record last applied, so
// that a change sent again changes nothing.
namespace RaceDbSchema {

inline constexpr int Version = 2;
inline constexpr auto NotifyChannel = "startclock_starts";
inline constexpr auto StationGroup = "startclock_station";
inline constexpr auto OfficeGroup = "startclock_office";

// Creates or upgrades the tables, the policies and the two group roles, in one transaction;
// run by the database's owner (with the right to create roles). Running it again changes
// nothing. False with the server's words in `why`.
bool init(QSqlDatabase &db, QString &why);

// A station's role: creates the login role `name` in startclock_station, or adds an existing
// role to it, and gives it a row in stations. The name is a lower-case SQL identifier (letters,
// digits, _; at most 63); others are refused before anything is sent. `sql`: the statements
// it ran, as the README shows them.
bool addStation(QSqlDatabase &db, const QString &name, QString &why, QString *sql = nullptr);

// Whether `name` may name a station: a lower-case identifier that is not one of the groups.
bool isStationName(const QString &name);

} // namespace RaceDbSchema
