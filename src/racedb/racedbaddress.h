#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QSqlDatabase;

// Where the race database is: a libpq connection URI,
// postgresql://[user@]host[:port]/dbname[?sslmode=...], taken apart into what Qt's PostgreSQL
// driver is given. A password is never part of it: libpq finds one itself (~/.pgpass or
// PGPASSFILE, PGPASSWORD, a service file), so none goes on a command line, into the settings or
// into a log.
struct RaceDbAddress {
    QString host; // a name, an address, or a folder holding the server's Unix socket
    int port = -1;
    QString user; // empty: libpq's default (PGUSER, else the system's user name)
    QString database;
    // The URI's parameters that libpq takes (sslmode, connect_timeout, service, ...), each as
    // key='value' for the driver's connection options.
    QStringList options;

    // The URI taken apart, or nothing with one line in `why` that never repeats the URI (it
    // may hold a password).
    static std::optional<RaceDbAddress> parse(const QString &uri, QString &why);
    // Whether parse() refuses the URI for the password in it.
    static bool holdsPassword(const QString &uri);

    // A connection of the PostgreSQL driver under `connectionName`, not opened yet; the caller
    // opens it and removes it by that name when done.
    QSqlDatabase connection(const QString &connectionName) const;
    // The same address with a connect_timeout of `seconds` where the URI gives none: a server
    // that does not answer holds up the connecting thread only so long.
    RaceDbAddress withConnectTimeout(int seconds) const;
};
