/*
 * Sets up the race database and registers stations in it, each change inside one transaction. init
 * checks the stored schema version, then runs InitStatements in order and commits only if every
 * one succeeded. addStation checks the name with isStationName, then in its own transaction
 * creates the role or adds it to the station group, and gives it a row in stations. Every failure
 * after a transaction has begun goes through Failed, which puts the server's words in `why` and
 * rolls back, so an early return never leaves a transaction open.
 */
#include "racedbschema.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Every statement is fixed text: nothing from outside is pasted into any of them.
const char *const InitStatements[] = {
    // Two owners setting up at once take turns.
    "SELECT pg_advisory_xact_lock(727100)",
    "DO $$ BEGIN\n"
    "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'startclock_station') THEN\n"
    "    CREATE ROLE startclock_station NOLOGIN;\n"
    "  END IF;\n"
    "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'startclock_office') THEN\n"
    "    CREATE ROLE startclock_office NOLOGIN;\n"
    "  END IF;\n"
    "END $$",
    "CREATE TABLE IF NOT EXISTS public.stations (\n"
    "  name text PRIMARY KEY DEFAULT current_user,\n"
    "  last_seen_utc timestamptz,\n"
    "  starts_waiting integer NOT NULL DEFAULT 0,\n"
    "  program_version text)",
    "CREATE SEQUENCE IF NOT EXISTS public.starts_changed",
    "CREATE TABLE IF NOT EXISTS public.starts (\n"
    "  station text NOT NULL DEFAULT current_user,\n"
    "  station_seq bigint NOT NULL CHECK (station_seq > 0),\n"
    "  start_number integer NOT NULL,\n"
    "  clock_time text NOT NULL,\n"
    "  ideal_time text,\n"
    "  difference text,\n"
    "  source text,\n"
    "  simulated boolean,\n"
    "  received_utc timestamptz NOT NULL,\n"
    "  printed integer NOT NULL DEFAULT 1,\n"
    "  last_received_utc timestamptz NOT NULL,\n"
    "  clock_offset_ms bigint,\n"
    "  changed bigint NOT NULL DEFAULT 0,\n"
    "  journal_change bigint NOT NULL DEFAULT 0,\n"
    "  UNIQUE (station, station_seq))",
    // Version 2: the station's change number last applied to the row.
    "ALTER TABLE public.starts ADD COLUMN IF NOT EXISTS journal_change bigint NOT NULL "
    "DEFAULT 0",
    "CREATE INDEX IF NOT EXISTS starts_by_change ON public.starts (changed)",
    // Writers take their numbers one after another, each holding the lock to its commit, so
    // the numbers follow the order in which changes become visible: a reader that asks for
    // the numbers above the last it saw misses nothing.
    "CREATE OR REPLACE FUNCTION public.startclock_start_changed() RETURNS trigger\n"
    "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$\n"
    "BEGIN\n"
    "  IF TG_OP = 'UPDATE' AND NEW IS NOT DISTINCT FROM OLD THEN\n"
    "    RETURN NEW;\n"
    "  END IF;\n"
    "  PERFORM pg_advisory_xact_lock(727101);\n"
    "  NEW.changed := nextval('public.starts_changed');\n"
    "  PERFORM pg_notify('startclock_starts', NEW.station);\n"
    "  RETURN NEW;\n"
    "END $$",
    "REVOKE ALL ON FUNCTION public.startclock_start_changed() FROM PUBLIC",
    "DROP TRIGGER IF EXISTS starts_changed ON public.starts",
    "CREATE TRIGGER starts_changed BEFORE INSERT OR UPDATE ON public.starts\n"
    "  FOR EACH ROW EXECUTE FUNCTION public.startclock_start_changed()",
    "ALTER TABLE public.starts ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE public.stations ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS station_reads_own ON public.starts",
    "DROP POLICY IF EXISTS station_inserts_own ON public.starts",
    "DROP POLICY IF EXISTS station_updates_own ON public.starts",
    "DROP POLICY IF EXISTS office_reads_all ON public.starts",
    "DROP POLICY IF EXISTS station_reads_own ON public.stations",
    "DROP POLICY IF EXISTS station_inserts_own ON public.stations",
    "DROP POLICY IF EXISTS station_updates_own ON public.stations",
    "DROP POLICY IF EXISTS office_reads_all ON public.stations",
    "CREATE POLICY station_reads_own ON public.starts FOR SELECT TO startclock_station\n"
    "  USING (station = current_user)",
    "CREATE POLICY station_inserts_own ON public.starts FOR INSERT TO startclock_station\n"
    "  WITH CHECK (station = current_user)",
    "CREATE POLICY station_updates_own ON public.starts FOR UPDATE TO startclock_station\n"
    "  USING (station = current_user) WITH CHECK (station = current_user)",
    "CREATE POLICY office_reads_all ON public.starts FOR SELECT TO startclock_office USING (true)",
    "CREATE POLICY station_reads_own ON public.stations FOR SELECT TO startclock_station\n"
    "  USING (name = current_user)",
    "CREATE POLICY station_inserts_own ON public.stations FOR INSERT TO startclock_station\n"
    "  WITH CHECK (name = current_user)",
    "CREATE POLICY station_updates_own ON public.stations FOR UPDATE TO startclock_station\n"
    "  USING (name = current_user) WITH CHECK (name = current_user)",
    "CREATE POLICY office_reads_all ON public.stations FOR SELECT TO startclock_office\n"
    "  USING (true)",
    "CREATE TABLE IF NOT EXISTS public.startclock_schema (version integer NOT NULL)",
    "REVOKE ALL ON public.starts, public.stations, public.startclock_schema FROM PUBLIC",
    "GRANT SELECT ON public.startclock_schema TO startclock_station, startclock_office",
    "GRANT SELECT, INSERT, UPDATE ON public.starts, public.stations TO startclock_station",
    "GRANT SELECT ON public.starts, public.stations TO startclock_office",
    "DELETE FROM public.startclock_schema",
    "INSERT INTO public.startclock_schema (version) VALUES (2)",
};

// Lets a caller write `return Failed(db, query, why)`: it takes the failed query's error text
// first, then ends the transaction, and always returns false.
bool Failed(QSqlDatabase &db, const QSqlQuery &query, QString &why) {
    why = query.lastError().text().trimmed();
    db.rollback();
    return false;
}

} // namespace

namespace RaceDbSchema {

bool init(QSqlDatabase &db, QString &why) {
    // Every statement below runs in this transaction, so a failure part way leaves the database as
    // it was.
    if (!db.transaction()) {
        why = db.lastError().text().trimmed();
        return false;
    }
    // One query object serves the version check and every statement after it.
    QSqlQuery query(db);
    // A database set up by a newer program is left as it is.
    if (!query.exec(QStringLiteral("SELECT max(version) FROM public.startclock_schema"))) {
        // No such table yet: a new database. The failed statement ends the transaction.
        db.rollback();
        // In PostgreSQL a failed statement aborts the whole transaction, so a new one must begin
        // before the setup can run.
        if (!db.transaction()) {
            why = db.lastError().text().trimmed();
            return false;
        }
    } else if (query.next() && query.value(0).toInt() > Version) {
        // With stored version 3 and Version 2 the message reads "version 3, newer than this
        // program's 2" and nothing is changed; an empty table gives NULL, which toInt reads as 0,
        // so setup goes on.
        why = QStringLiteral("the race database's schema is version %1, newer than this "
                             "program's %2; it is left as it is")
                  .arg(query.value(0).toInt())
                  .arg(Version);
        db.rollback();
        return false;
    }
    // The order matters: the advisory lock comes first so that a second owner waits, the group
    // roles exist before the policies and grants name them, and the ADD COLUMN gives a version-1
    // starts table its journal_change. Dropping each trigger and policy before creating it lets a
    // rerun replace them, and the version row is written last.
    for (const char *statement : InitStatements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return Failed(db, query, why);
    }
    // If the commit fails nothing is applied, and the advisory lock is released with the
    // transaction.
    if (!db.commit()) {
        why = db.lastError().text().trimmed();
        return false;
    }
    return true;
}

bool isStationName(const QString &name) {
    // One leading character plus up to 62 more gives at most 63, PostgreSQL's limit on identifier
    // length. For example "north_2" matches, while "2north", "North" and "pg_north" are refused,
    // and so are the two group names.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return identifier.match(name).hasMatch() && !name.startsWith(QLatin1String("pg_")) &&
           name != QLatin1String(StationGroup) && name != QLatin1String(OfficeGroup);
}

// Checks the name before any transaction begins, so a refused name sends nothing to the server.
bool addStation(QSqlDatabase &db, const QString &name, QString &why, QString *sql) {
    if (!isStationName(name)) {
        why = QStringLiteral("\"%1\" is not a station's name: lower-case letters, digits and _, "
                             "at most 63, not beginning with a digit or pg_")
                  .arg(name);
        return false;
    }
    if (!db.transaction()) {
        why = db.lastError().text().trimmed();
        return false;
    }
    QSqlQuery query(db);
    // The name goes in as a bound value here; a role statement cannot take one, hence the format()
    // step that follows.
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT FROM pg_roles WHERE rolname = ?)"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return Failed(db, query, why);
    // An existing role, such as one made by hand, only gains membership in the group; a new one is
    // created with LOGIN already in it.
    const bool exists = query.value(0).toBool();
    // The role's name is quoted by the server (%I), on top of the check above.
    query.prepare(exists
                      ? QStringLiteral("SELECT format('GRANT startclock_station TO %I', ?::text)")
                      : QStringLiteral("SELECT format('CREATE ROLE %I LOGIN IN ROLE "
                                       "startclock_station', ?::text)"));
    // The server's format() builds the statement text, quoting the name where an identifier needs
    // it.
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return Failed(db, query, why);
    // For a new role "north" this is "CREATE ROLE north LOGIN IN ROLE startclock_station".
    const QString roleStatement = query.value(0).toString();
    if (!query.exec(roleStatement))
        return Failed(db, query, why);
    // The name is bound rather than left to the column's default of current_user, because the
    // owner runs this, not the station. ON CONFLICT keeps an existing row as it is when a station
    // is added again.
    query.prepare(QStringLiteral(
        "INSERT INTO public.stations (name) VALUES (?) ON CONFLICT (name) DO NOTHING"));
    query.addBindValue(name);
    if (!query.exec())
        return Failed(db, query, why);
    // `sql` is filled only after a successful commit.
    if (!db.commit()) {
        why = db.lastError().text().trimmed();
        return false;
    }
    // The name is pasted into a literal only for the shown text; isStationName admits no quote
    // characters. For "north" the second line reads "INSERT INTO stations (name) VALUES ('north')
    // ON CONFLICT (name) DO NOTHING;".
    if (sql) {
        *sql = roleStatement + QStringLiteral(";\nINSERT INTO stations (name) VALUES ('%1') ON "
                                              "CONFLICT (name) DO NOTHING;")
                                   .arg(name);
    }
    return true;
}

} // namespace RaceDbSchema
