/*
 * Keeps one listening PostgreSQL connection per worker and reads starts through it. retry()
 * connects, LISTENs, reads, and reports "connected". A QSocketNotifier on libpq's socket then
 * calls socketReadable, which takes in the server's input, drains its notifications, and reads the
 * rows whose change number is above m_lastChanged. Every failure goes to connectionLost, which
 * closes the connection, reports it, and schedules retry after a doubling pause. idOf gives each
 * (station, sequence) a lasting id derived from its receive time.
 */
#include "racedbstartsworker.h"

#include "racedbschema.h"
#include "racedbstartrows.h"
#include "racedbstarts.h"

#include <QSocketNotifier>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <algorithm>

#include <libpq-fe.h>

namespace {

// Ids a millisecond holds: starts of several stations received in the same millisecond.
constexpr qint64 IdsPerMs = 1024;

// A failure with no text, such as a lost connection, still gives the user a reason to show.
QString ServerWords(const QSqlError &error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("no answer from the server") : text;
}

} // namespace

// QSqlDatabase registers connections by name for the whole process, so each worker gets a name of
// its own.
RaceDbStartsWorker::RaceDbStartsWorker(const RaceDbAddress &address)
    : m_address(address)
    , m_connectionName(QStringLiteral("racedbstarts-") + QUuid::createUuid().toString()) {}

RaceDbStartsWorker::~RaceDbStartsWorker() {
    closeConnection();
    // closeConnection has already dropped m_db, so no handle still refers to the named connection
    // when it is removed.
    QSqlDatabase::removeDatabase(m_connectionName);
}

void RaceDbStartsWorker::begin() {
    // Made in begin(), after the move to the worker's thread, so the timer belongs to that thread.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &RaceDbStartsWorker::retry);
    retry();
}

void RaceDbStartsWorker::closeConnection() {
    // Before the socket closes with the connection.
    delete m_socket;
    m_socket = nullptr;
    // The PGconn belongs to the driver; it is only forgotten here, and closing m_db frees it.
    m_connection = nullptr;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
    }
}

bool RaceDbStartsWorker::connectToServer(QString &why) {
    closeConnection();
    // The name is registered again on every attempt, so the old registration goes first.
    QSqlDatabase::removeDatabase(m_connectionName);
    // A server that does not answer holds up only this thread, and not for ever.
    m_db = m_address.withConnectTimeout(10).connection(m_connectionName);
    // An invalid database here means the PostgreSQL driver could not be loaded.
    if (!m_db.isValid()) {
        why = QStringLiteral("no PostgreSQL driver for Qt SQL (libqt6sql6-psql)");
        return false;
    }
    if (!m_db.open()) {
        why = ServerWords(m_db.lastError());
        return false;
    }
    QSqlQuery listen(m_db);
    // The LISTEN runs on the same connection whose socket is watched, so notifications arrive on
    // that socket.
    if (!listen.exec(QStringLiteral("LISTEN ") + QLatin1String(RaceDbSchema::NotifyChannel))) {
        why = ServerWords(listen.lastError());
        return false;
    }
    // The socket tells of announcements and of a connection the server closed: Qt's driver
    // would tell of neither while nothing is asked.
    const QVariant handle = m_db.driver()->handle();
    // The driver's handle is a QVariant holding a PGconn pointer; its type name is checked before
    // the pointer is read out.
    m_connection =
        qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0
            ? *static_cast<PGconn *const *>(handle.constData())
            : nullptr;
    if (!m_connection || PQsocket(m_connection) < 0) {
        why = QStringLiteral("no connection to watch");
        return false;
    }
    // Parented to the worker, so it lives on the worker's thread.
    m_socket = new QSocketNotifier(PQsocket(m_connection), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, &RaceDbStartsWorker::socketReadable);
    return true;
}

void RaceDbStartsWorker::retry() {
    // Once the destructor has asked for an interruption, no new connection is attempted.
    if (QThread::currentThread()->isInterruptionRequested())
        return;
    QString why;
    if (!connectToServer(why)) {
        connectionLost(why);
        return;
    }
    // Announced between the LISTEN and now, or while the connection was down: read now.
    if (!readNew()) {
        // A read that fails right after connecting counts as a lost connection and goes into the
        // backoff.
        connectionLost(ServerWords(m_db.lastError()));
        return;
    }
    // A success resets the pause, so the next loss starts again at 250 ms.
    m_retryMs = 0;
    m_offlineSince = QDateTime();
    tellState(tr("connected"));
    if (!m_lastProblem.isEmpty()) {
        m_lastProblem.clear();
        emit problem(QString());
    }
}

void RaceDbStartsWorker::socketReadable() {
    // PQconsumeInput returns 0 on a read error, and CONNECTION_BAD means the server closed the
    // connection.
    if (PQconsumeInput(m_connection) == 0 || PQstatus(m_connection) == CONNECTION_BAD) {
        connectionLost(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
        return;
    }
    // Rows are read only when a notification came; input without one is just taken in.
    if (takeNotices() && !readNew())
        connectionLost(ServerWords(m_db.lastError()));
}

bool RaceDbStartsWorker::takeNotices() {
    bool announced = false;
    // Guarded because connectionLost may have cleared the connection.
    while (m_connection) {
        PGnotify *notice = PQnotifies(m_connection);
        if (!notice)
            break;
        announced = true;
        PQfreemem(notice);
    }
    return announced;
}

bool RaceDbStartsWorker::readNew() {
    // An announcement that came with a reading's answer leaves the socket quiet: read again
    // until none is left.
    do {
        // A read's own answer may carry notifications for further changes, which set off no new
        // socket event.
        if (!readOnce())
            return false;
    } while (takeNotices());
    return true;
}

bool RaceDbStartsWorker::readOnce() {
    // The first read after construction takes everything; later reads, after a reconnect as well,
    // take only changes above m_lastChanged.
    const bool whole = !m_toldAny;
    QString text = QLatin1String(RaceDbStartRows::Select);
    // A whole read is ordered by receipt so that idOf hands out ids in that order; a change read
    // is ordered by change number.
    text += whole ? QStringLiteral(" ORDER BY received_utc, station, station_seq")
                  : QStringLiteral(" ORDER BY changed");
    QList<JournalStart> starts;
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(text))
            return false;
        // Starts at 0, below every number the trigger takes from the sequence, so the first read
        // gets every row.
        query.addBindValue(m_lastChanged);
        // "-infinity" sets no lower limit on received_utc.
        query.addBindValue(QStringLiteral("-infinity"));
        if (!query.exec())
            return false;
        while (query.next()) {
            // std::max keeps the highest number even when rows come in receipt order.
            m_lastChanged =
                std::max(m_lastChanged, query.value(RaceDbStartRows::ChangedColumn).toLongLong());
            JournalStart start = RaceDbStartRows::startOf(query);
            start.id = idOf(start);
            starts << start;
        }
    }
    // An empty whole read is still sent so that the receiver drops what it held; an empty change
    // read is not sent.
    if (whole || !starts.isEmpty()) {
        m_toldAny = true;
        emit startsRead(starts, whole);
    }
    return true;
}

// Example: a start received at 1000 ms since the epoch gets 1000 × 1024 = 1,024,000, and a second
// start in the same millisecond gets 1,024,001. Ids therefore follow receive order while fewer
// than 1024 starts share a millisecond.
qint64 RaceDbStartsWorker::idOf(const JournalStart &start) {
    const QPair<QString, qint64> key(start.station, start.id);
    const auto known = m_ids.constFind(key);
    if (known != m_ids.cend())
        return *known;
    // A missing receive time counts as 0, and a time before the epoch is clamped to 0 on the next
    // line.
    const qint64 ms = start.receivedUtc.isValid() ? start.receivedUtc.toMSecsSinceEpoch() : 0;
    qint64 id = std::max<qint64>(ms, 0) * IdsPerMs;
    while (m_idsGiven.contains(id))
        ++id;
    m_idsGiven.insert(id);
    m_ids.insert(key, id);
    return id;
}

// Closes the connection, reports the reason and the offline state, then schedules retry.
void RaceDbStartsWorker::connectionLost(const QString &why) {
    closeConnection();
    // The time of the first loss is kept through every failed retry.
    if (!m_offlineSince.isValid())
        m_offlineSince = QDateTime::currentDateTime();
    // The same reason is not sent again on each retry.
    if (why != m_lastProblem) {
        m_lastProblem = why;
        emit problem(why);
    }
    tellState(tr("offline since %1").arg(m_offlineSince.toString(QStringLiteral("hh:mm:ss"))));
    if (QThread::currentThread()->isInterruptionRequested())
        return;
    // The pauses run 250, 500, 1000, 1000 ms and so on.
    m_retryMs = m_retryMs == 0 ? RaceDbStarts::FirstRetryMs
                               : std::min(2 * m_retryMs, RaceDbStarts::MaxRetryMs);
    m_retryTimer->start(m_retryMs);
}

void RaceDbStartsWorker::tellState(const QString &state) {
    // Repeated states, such as each failed retry's, are not emitted again.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
