/*
 * Streams start rows from the race database to a stdio stream as CSV or JSON lines. printStored
 * connects and prints what is stored. follow, which relies on printStored having connected, sends
 * LISTEN and watches libpq's socket, rereading the rows changed since the last change seen on each
 * notification. A lost connection is closed and retried with a doubling wait. A failed write, or a
 * reader that has gone, closes the output for good and emits outputClosed.
 */
#include "racedbfeed.h"

#include "racedbschema.h"
#include "racedbstartrows.h"
#include "startrecordscsv.h"
#include "terminationsignals.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <algorithm>

#include <libpq-fe.h>

namespace {

// The wait before the first retry after a connection is lost.
constexpr int FirstRetryMs = 250;

// Quotes a field that holds a quote, comma or line break, doubling its quotes: a,b becomes "a,b"
// and say "x" becomes "say ""x""".
QByteArray CsvField(const QString &text) {
    QByteArray field = text.toUtf8();
    if (field.contains('"') || field.contains(',') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

} // namespace

// The name carries a fresh UUID, so this feed's connection does not clash with any other
// connection name in the process.
RaceDbFeed::RaceDbFeed(const RaceDbAddress &address, std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_out(out)
    , m_connectionName(QStringLiteral("racedbfeed-") + QUuid::createUuid().toString())
    , m_retryTimer(new QTimer(this)) {
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &RaceDbFeed::retry);
}

RaceDbFeed::~RaceDbFeed() {
    closeConnection();
    // closeConnection has already dropped m_db's copy, so removing the name finds no handle still
    // in use; connectToServer relies on the same order.
    QSqlDatabase::removeDatabase(m_connectionName);
}

void RaceDbFeed::closeConnection() {
    // Before the socket closes with the connection.
    delete m_socket;
    m_socket = nullptr;
    m_connection = nullptr;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
    }
}

bool RaceDbFeed::connectToServer(QString &why) {
    closeConnection();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_db = m_address.connection(m_connectionName);
    if (!m_db.isValid()) {
        why = QStringLiteral("no PostgreSQL driver for Qt SQL (libqt6sql6-psql)");
        return false;
    }
    if (!m_db.open()) {
        why = m_db.lastError().text().trimmed();
        return false;
    }
    return true;
}

int RaceDbFeed::printStored() {
    QString why;
    if (!connectToServer(why)) {
        tell(QStringLiteral("race database: ") + why);
        // 3 means the connection or the reading failed; 0 is also returned when a failed write
        // closed the output.
        return 3;
    }
    m_online = true;
    QByteArray header = "station," + StartRecordsCsvHeader();
    // The update column goes two bytes before the header's end, the same place readOnce puts each
    // row's value.
    if (m_following)
        header.insert(header.size() - 2, ",update");
    if (!m_jsonLines && !write(header))
        return 0;
    if (!readNew()) {
        tell(QStringLiteral("race database: ") + m_db.lastError().text().trimmed());
        return 3;
    }
    return 0;
}

void RaceDbFeed::follow() {
    if (m_closed) {
        emit outputClosed();
        return;
    }
    // Ends the feed as soon as a pipe's reader goes away, even while nothing is being written.
    WhenReaderGoes(fileno(m_out), this, [this] {
        m_closed = true;
        emit outputClosed();
    });
    QString why;
    // When printStored did not connect, this starts the retries instead of listening.
    if (!m_online || !listen(why)) {
        connectionLost(why);
        return;
    }
    // Anything committed between the first reading and the LISTEN.
    if (!readNew())
        connectionLost(m_db.lastError().text().trimmed());
}

bool RaceDbFeed::listen(QString &why) {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("LISTEN ") + QLatin1String(RaceDbSchema::NotifyChannel))) {
        why = query.lastError().text().trimmed();
        return false;
    }
    // The feed watches the connection's socket itself: Qt's driver tells of notices but not of
    // a connection the server closed, and nothing else would while nothing is sent.
    // The driver hands its connection as a pointer to libpq's struct, named either way.
    const QVariant handle = m_db.driver()->handle();
    m_connection =
        qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0
            ? *static_cast<PGconn *const *>(handle.constData())
            : nullptr;
    if (!m_connection || PQsocket(m_connection) < 0) {
        why = QStringLiteral("no connection to watch");
        return false;
    }
    m_socket = new QSocketNotifier(PQsocket(m_connection), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, &RaceDbFeed::socketReadable);
    return true;
}

void RaceDbFeed::socketReadable() {
    // PQconsumeInput returns 0 when reading the socket fails, as when the server has closed the
    // connection.
    if (PQconsumeInput(m_connection) == 0) {
        connectionLost(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
        return;
    }
    if (takeNotices() && !readNew())
        connectionLost(m_db.lastError().text().trimmed());
}

bool RaceDbFeed::takeNotices() {
    bool announced = false;
    while (m_connection) {
        // Each pending notification is freed; only whether any came matters, because one reading
        // covers them all.
        PGnotify *notice = PQnotifies(m_connection);
        if (!notice)
            break;
        announced = true;
        PQfreemem(notice);
    }
    return announced;
}

bool RaceDbFeed::readNew() {
    // A notice that came while a reading ran was taken in by libpq with its answer and leaves
    // the socket quiet: read again until none is left.
    do {
        if (!readOnce())
            return false;
    } while (takeNotices());
    return true;
}

bool RaceDbFeed::readOnce() {
    // Both cases return false; with the output closed, connectionLost then returns at once and no
    // retry starts.
    if (m_closed || !m_db.isOpen())
        return !m_closed && m_db.isOpen();
    QString text = QLatin1String(RaceDbStartRows::Select);
    if (!m_station.isEmpty())
        text += QStringLiteral(" AND station = ?");
    if (!m_includeSimulated)
        text += QStringLiteral(" AND simulated IS NOT TRUE");
    // The first reading in the order of the race; later ones in the order of the changes.
    text += m_lastChanged == 0 && m_printed.isEmpty()
                ? QStringLiteral(" ORDER BY received_utc, station, station_seq")
                : QStringLiteral(" ORDER BY changed");
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(text))
        return false;
    // Bound in placeholder order: the last change seen, then the start time as ISO UTC (or
    // -infinity when none is set), then the station when one is filtered.
    query.addBindValue(m_lastChanged);
    query.addBindValue(m_sinceUtc.isValid() ? m_sinceUtc.toUTC().toString(Qt::ISODateWithMs)
                                            : QStringLiteral("-infinity"));
    if (!m_station.isEmpty())
        query.addBindValue(m_station);
    if (!query.exec())
        return false;
    while (query.next()) {
        // m_lastChanged keeps the largest value of column 12 read so far, which the next reading
        // binds first.
        m_lastChanged = std::max(m_lastChanged, query.value(12).toLongLong());
        const QString station = query.value(0).toString();
        const JournalStart start = RaceDbStartRows::startOf(query);
        QByteArray line;
        if (m_jsonLines) {
            QJsonObject record = QJsonDocument::fromJson(StartRecordJsonLine(start)).object();
            record.insert(QStringLiteral("station"), station);
            record.insert(QStringLiteral("station_seq"), start.id);
            line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
        } else {
            line = CsvField(station) + ',' + StartRecordCsvLine(start);
        }
        const QPair<QString, qint64> key(station, start.id);
        const auto printed = m_printed.constFind(key);
        const bool update = printed != m_printed.cend();
        // The stored line holds no update flag, so a row read again with the same content is
        // skipped.
        if (update && *printed == line)
            continue;
        m_printed.insert(key, line);
        if (m_following) {
            if (m_jsonLines) {
                QJsonObject record = QJsonDocument::fromJson(line).object();
                record.insert(QStringLiteral("update"), update);
                line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
            } else {
                // An update gets ,1 and a first print gets an empty column, inserted two bytes
                // before the line's end, under the header's update column.
                line.insert(line.size() - 2, update ? ",1" : ",");
            }
        }
        if (!write(line))
            return true;
    }
    return true;
}

void RaceDbFeed::connectionLost(const QString &why) {
    if (m_closed)
        return;
    // Said only on the first failure, so retries that keep failing print nothing more.
    if (m_online)
        tell(QStringLiteral("race database: connection lost (%1); connecting again").arg(why));
    m_online = false;
    closeConnection();
    // Example: 0 becomes 250, then 500 and 1000, doubling each time but never above MaxRetryMs.
    m_retryMs = m_retryMs == 0 ? FirstRetryMs : std::min(2 * m_retryMs, MaxRetryMs);
    m_retryTimer->start(m_retryMs);
}

void RaceDbFeed::retry() {
    QString why;
    if (!connectToServer(why) || !listen(why)) {
        connectionLost(why);
        return;
    }
    m_online = true;
    m_retryMs = 0;
    tell(QStringLiteral("race database: connected again"));
    // What changed while the connection was down, once.
    if (!readNew())
        connectionLost(m_db.lastError().text().trimmed());
}

bool RaceDbFeed::write(const QByteArray &bytes) {
    if (m_closed)
        return false;
    // Flushed after each line so a reader sees rows as they come; a short write or a failed flush
    // ends the output.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out) != size_t(bytes.size()) ||
        std::fflush(m_out) != 0) {
        m_closed = true;
        closeConnection();
        emit outputClosed();
        return false;
    }
    return true;
}

void RaceDbFeed::tell(const QString &message) {
    std::fprintf(stderr, "startclock: %s\n", qPrintable(message));
}
