/*
 * Parses a libpq connection URI into the fields that Qt's PostgreSQL driver takes. It refuses,
 * with a one-line reason, a password, a bad port, anything but one database name, and any query
 * parameter that is not listed or whose value fails its pattern. holdsPassword runs parse again
 * and recognises the refusal by its text.
 */
#include "racedbaddress.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QUrl>

#include <algorithm>

namespace {

// What a value of the URI's query may be, by libpq's keyword. Nothing else is passed on: a
// keyword of libpq not listed here is refused rather than guessed at.
struct Parameter {
    const char *key;
    const char *pattern;
};
constexpr Parameter Parameters[] = {
    {"sslmode", "disable|allow|prefer|require|verify-ca|verify-full"},
    {"connect_timeout", "\\d{1,5}"},
    {"application_name", "[A-Za-z0-9_.:-]{1,63}"},
    {"service", "[A-Za-z0-9_.-]{1,63}"},
    {"sslrootcert", "[^;'\\\\\\s]{1,1024}"},
    {"sslcert", "[^;'\\\\\\s]{1,1024}"},
    {"sslkey", "[^;'\\\\\\s]{1,1024}"},
    {"target_session_attrs", "any|read-write|read-only|primary|standby|prefer-standby"},
};

// Exact, case-sensitive lookup by key; nullptr for a key not in the table.
const Parameter *FindParameter(const QString &key) {
    for (const Parameter &parameter : Parameters) {
        if (key == QLatin1String(parameter.key))
            return &parameter;
    }
    return nullptr;
}

// One constant for the message, so that holdsPassword can tell this refusal from any other by
// comparing the text.
constexpr auto PasswordRefusal =
    "--race-db: a password does not go into the URI; give it through ~/.pgpass, PGPASSFILE, "
    "PGPASSWORD or a service file";

} // namespace

std::optional<RaceDbAddress> RaceDbAddress::parse(const QString &uri, QString &why) {
    // Taken apart by libpq's own grammar rather than QUrl's: libpq writes a socket folder as a
    // percent-encoded host (%2Fvar%2Frun%2Fpostgresql), which QUrl does not take as a host.
    static const QRegularExpression form(QStringLiteral(
        "^postgres(?:ql)?://(?:([^@/?#]*)@)?(\\[[^\\]/?#]*\\]|[^:/?#]*)(?::([^/?#]*))?"
        "(?:/([^?#]*))?(?:\\?([^#]*))?$"));
    const QRegularExpressionMatch match = form.match(uri);
    if (!match.hasMatch()) {
        why = QStringLiteral("--race-db: not a connection URI; give "
                             "postgresql://[user@]host[:port]/dbname[?sslmode=...]");
        return std::nullopt;
    }
    const auto decoded = [](const QString &text) {
        return QUrl::fromPercentEncoding(text.toUtf8());
    };
    const QStringList items = match.captured(5).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    const bool passwordInQuery = std::any_of(items.cbegin(), items.cend(), [](const QString &i) {
        return i.section(QLatin1Char('='), 0, 0) == QLatin1String("password");
    });
    // Checked on the raw captures before the port or database, so a password is the refusal given
    // even when something else is wrong too; a colon in the user part means user:password.
    if (match.captured(1).contains(QLatin1Char(':')) || passwordInQuery) {
        why = QLatin1String(PasswordRefusal);
        return std::nullopt;
    }
    RaceDbAddress address;
    address.user = decoded(match.captured(1));
    address.host = decoded(match.captured(2));
    // An IPv6 literal loses its brackets: [::1] becomes ::1.
    if (address.host.startsWith(QLatin1Char('[')))
        address.host = address.host.mid(1, address.host.size() - 2);
    // With no port the field stays -1 and connection() sets none; 0, 70000 and 5a are refused.
    if (match.capturedLength(3) > 0) {
        bool ok = false;
        address.port = match.captured(3).toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535) {
            why = QStringLiteral("--race-db: the port is a number from 1 to 65535");
            return std::nullopt;
        }
    }
    address.database = decoded(match.captured(4));
    // /race gives race; a bare /, or no path at all, gives an empty name, and /a/b gives a/b, and
    // both are refused.
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/'))) {
        why = QStringLiteral("--race-db: the URI names one database: .../dbname");
        return std::nullopt;
    }
    for (const QString &item : items) {
        const QString key = decoded(item.section(QLatin1Char('='), 0, 0));
        const QString value = decoded(item.section(QLatin1Char('='), 1));
        if (key == QLatin1String("host") || key == QLatin1String("port") ||
            key == QLatin1String("user") || key == QLatin1String("dbname")) {
            why = QStringLiteral("--race-db: give the %1 in the URI itself, not as ?%1=").arg(key);
            return std::nullopt;
        }
        const Parameter *parameter = FindParameter(key);
        if (!parameter) {
            why = QStringLiteral("--race-db: the parameter \"%1\" is not taken here").arg(key);
            return std::nullopt;
        }
        // Anchored and grouped, so each alternative must match the whole value: require passes,
        // requirex does not.
        const QRegularExpression allowed(
            QStringLiteral("^(?:%1)$").arg(QLatin1String(parameter->pattern)));
        if (!allowed.match(value).hasMatch()) {
            why = QStringLiteral("--race-db: \"%1\" is not a value of %2").arg(value, key);
            return std::nullopt;
        }
        // The checked values hold no quote, backslash, blank or semicolon: quoted as they stand.
        address.options << QStringLiteral("%1='%2'").arg(key, value);
    }
    return address;
}

bool RaceDbAddress::holdsPassword(const QString &uri) {
    QString why;
    // False for any URI that parse accepts, and for any URI refused for another reason.
    return !parse(uri, why) && why == QLatin1String(PasswordRefusal);
}

RaceDbAddress RaceDbAddress::withConnectTimeout(int seconds) const {
    RaceDbAddress address = *this;
    // Options are stored as key='value', so a timeout from the URI starts with connect_timeout=.
    // With none present and 10 seconds, connect_timeout='10' is added; an existing
    // connect_timeout='3' stays as it is.
    if (std::none_of(options.cbegin(), options.cend(), [](const QString &o) {
            return o.startsWith(QLatin1String("connect_timeout="));
        }))
        address.options << QStringLiteral("connect_timeout='%1'").arg(seconds);
    return address;
}

QSqlDatabase RaceDbAddress::connection(const QString &connectionName) const {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(host);
    // -1 means no port was given, so the driver's default applies.
    if (port >= 0)
        db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(database);
    // The server's notices (NOTICE, WARNING) are not this program's to print: libpq would
    // write them to standard error unasked.
    db.setConnectOptions(
        (QStringList{QStringLiteral("options='-c client_min_messages=error'")} + options)
            .join(QLatin1Char(';')));
    return db;
}
