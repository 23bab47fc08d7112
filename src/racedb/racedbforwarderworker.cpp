/*
 * Does the forwarder's work on its thread. begin() makes the reader, the watch and the retry
 * timer, then calls retry(), which connects, watches the socket and syncs. sync() asks the server
 * for the highest change it holds of this journal, reads the journal after that change and sends
 * the rest. readNew() sends later commits, or syncs again when the journal was replaced. take()
 * keeps each start's latest unacknowledged change in m_unsent, and sendBatch() sends the oldest of
 * them in one transaction. Any failure goes to connectionLost(), which reports it once and
 * schedules a retry.
 */
#include "racedbforwarderworker.h"

#include "journalreader.h"
#include "journalwatch.h"
#include "racedbforwarder.h"
#include "startclockversion.h"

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

// A repeat of a change the row already holds changes nothing: only a later change of the
// station's journal replaces what the row holds.
constexpr auto Upsert =
    "INSERT INTO public.starts (station, station_seq, start_number, clock_time, ideal_time, "
    "difference, source, simulated, received_utc, printed, last_received_utc, clock_offset_ms, "
    "journal_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?::timestamptz, ?, ?::timestamptz, ?, ?) "
    "ON CONFLICT (station, station_seq) DO UPDATE SET start_number = excluded.start_number, "
    "clock_time = excluded.clock_time, ideal_time = excluded.ideal_time, "
    "difference = excluded.difference, source = excluded.source, "
    "simulated = excluded.simulated, received_utc = excluded.received_utc, "
    "printed = excluded.printed, last_received_utc = excluded.last_received_utc, "
    "clock_offset_ms = excluded.clock_offset_ms, journal_change = excluded.journal_change "
    "WHERE public.starts.journal_change < excluded.journal_change";

// starts_waiting is bound to what remains unsent after the batch in the same transaction.
constexpr auto MarkStation =
    "INSERT INTO public.stations (name, last_seen_utc, starts_waiting, program_version) "
    "VALUES (?, now(), ?, ?) ON CONFLICT (name) DO UPDATE SET "
    "last_seen_utc = excluded.last_seen_utc, starts_waiting = excluded.starts_waiting, "
    "program_version = excluded.program_version";

// The highest change of one journal the server holds: its starts' sequences lie between
// number * 2^32 and number * 2^32 + 2^32 - 1.
constexpr auto HighestChange =
    "SELECT coalesce(max(journal_change), 0) FROM public.starts WHERE station = ? AND "
    "station_seq BETWEEN ? AND ?";

// A start's station_seq is the journal's number times this plus the start's id: journal 3, start 7
// gives 12884901888 + 7 = 12884901895.
constexpr qint64 JournalSpan = Q_INT64_C(1) << 32;

// A null of string type, so an empty field is stored as SQL NULL rather than as empty text.
QVariant TextOrNull(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QString UtcText(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An empty error text still yields a reason to report and to compare in tellProblem().
QString ServerWords(const QSqlError &error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("no answer from the server") : text;
}

} // namespace

RaceDbForwarderWorker::RaceDbForwarderWorker(const RaceDbAddress &address,
                                             const QString &journalPath, const QString &station,
                                             QAtomicInt *pokeQueued)
    : m_address(address)
    , m_journalPath(journalPath)
    , m_connectionName(QStringLiteral("racedbforwarder-") + QUuid::createUuid().toString())
    , m_station(station)
    , m_stationGiven(!station.isEmpty())
    , m_pokeQueued(pokeQueued) {}

RaceDbForwarderWorker::~RaceDbForwarderWorker() {
    closeConnection();
    // Removed only after closeConnection() has released m_db's handle on the name.
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Runs by a queued call on the worker's thread, so the reader, the watch and the timer are made
// there; the watch and the timer are children of this worker.
void RaceDbForwarderWorker::begin() {
    m_reader = std::make_unique<JournalReader>(m_journalPath);
    m_watch = new JournalWatch(this);
    connect(m_watch, &JournalWatch::changed, this, &RaceDbForwarderWorker::readNew);
    m_watch->start(m_journalPath);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &RaceDbForwarderWorker::retry);
    // The first attempt is made at once; the timer is used only after a failure.
    retry();
}

bool RaceDbForwarderWorker::stopping() const {
    // The interruption is requested by the forwarder's destructor.
    return QThread::currentThread()->isInterruptionRequested();
}

void RaceDbForwarderWorker::closeConnection() {
    // Before the socket closes with the connection.
    delete m_socket;
    m_socket = nullptr;
    m_connection = nullptr;
    m_connected = false;
    if (m_db.isValid()) {
        m_db.close();
        // Dropping this handle leaves the name unused for removeDatabase().
        m_db = QSqlDatabase();
    }
}

bool RaceDbForwarderWorker::connectToServer(QString &why) {
    closeConnection();
    // Clears the registration of the last attempt before the name is registered again.
    QSqlDatabase::removeDatabase(m_connectionName);
    // A server that does not answer holds up only this thread, and not for ever.
    m_db = m_address.withConnectTimeout(10).connection(m_connectionName);
    if (!m_db.isValid()) {
        why = QStringLiteral("no PostgreSQL driver for Qt SQL (libqt6sql6-psql)");
        return false;
    }
    if (!m_db.open()) {
        why = ServerWords(m_db.lastError());
        return false;
    }
    // Without a given station, the role is asked again on each connection.
    if (!m_stationGiven) {
        QSqlQuery role(m_db);
        if (!role.exec(QStringLiteral("SELECT current_user")) || !role.next()) {
            why = ServerWords(role.lastError());
            return false;
        }
        m_station = role.value(0).toString();
    }
    // m_synced stays as it is until sync() has sent or found the journal unavailable.
    m_connected = true;
    return true;
}

void RaceDbForwarderWorker::retry() {
    QString why;
    if (!connectToServer(why)) {
        connectionLost(why);
        return;
    }
    watchSocket();
    sync();
}

void RaceDbForwarderWorker::watchSocket() {
    // Nothing is sent while the journal is quiet: the socket tells of a connection the server
    // closed, so that the state said is true and the next start goes at once to a new one.
    const QVariant handle = m_db.driver()->handle();
    // Only a libpq handle is taken; with any other, no socket is watched, and a connection the
    // server closed is found only at the next statement.
    m_connection =
        qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0
            ? *static_cast<PGconn *const *>(handle.constData())
            : nullptr;
    if (!m_connection || PQsocket(m_connection) < 0)
        return;
    m_socket = new QSocketNotifier(PQsocket(m_connection), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, &RaceDbForwarderWorker::socketReadable);
}

void RaceDbForwarderWorker::socketReadable() {
    // Reads what the server sent while idle; a closed connection makes PQconsumeInput return 0 or
    // leaves the status bad.
    if (PQconsumeInput(m_connection) == 0 || PQstatus(m_connection) == CONNECTION_BAD)
        connectionLost(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
}

void RaceDbForwarderWorker::sync() {
    QString why;
    // The journal at the path may be replaced between asking its number and reading it: then
    // the server is asked again, for the new one.
    for (int attempt = 0; attempt < 3 && m_connected; ++attempt) {
        const std::optional<qint64> id = m_reader->readJournalId(why);
        // A number of 0 counts as no number yet.
        if (!id || *id == 0) {
            // Nothing to send until a journal of this form is there; the watch tells.
            journalUnavailable(
                id ? QStringLiteral("journal: %1 has no number yet").arg(m_journalPath)
                   : QStringLiteral("journal: ") + why);
            return;
        }
        // -1 marks a failed query, since coalesce makes every answer 0 or more.
        qint64 acknowledged = -1;
        QString lost;
        {
            // Gone before the connection closes: its statement is freed on the server.
            QSqlQuery highest(m_db);
            highest.prepare(QLatin1String(HighestChange));
            highest.addBindValue(m_station);
            // For journal 3 the range is 12884901888 to 17179869183.
            highest.addBindValue(*id * JournalSpan);
            highest.addBindValue(*id * JournalSpan + JournalSpan - 1);
            if (highest.exec() && highest.next())
                acknowledged = highest.value(0).toLongLong();
            else
                lost = ServerWords(highest.lastError());
        }
        if (acknowledged < 0) {
            connectionLost(lost);
            return;
        }
        const std::optional<JournalReader::Read> read = m_reader->readAfter(acknowledged, why);
        if (!read) {
            journalUnavailable(QStringLiteral("journal: ") + why);
            return;
        }
        // The journal was replaced after its number was read, so `acknowledged` belongs to another
        // one; the server is asked again.
        if (read->journalId != *id)
            continue;
        m_journalId = *id;
        m_acknowledged = acknowledged;
        // Emptied first, so only what this reading found waits.
        m_unsent.clear();
        m_changeOfStart.clear();
        take(read->starts);
        // At a connection the station's row is marked even when nothing is read.
        if (send(true))
            answerDrain();
        return;
    }
}

void RaceDbForwarderWorker::journalUnavailable(const QString &why) {
    m_journalId = 0;
    m_acknowledged = -1;
    m_unsent.clear();
    m_changeOfStart.clear();
    tellProblem(why);
    // The connection itself is good, so the state reads "connected" with waiting -1, and the next
    // failure starts its pause at 250 ms again.
    m_synced = true;
    m_retryMs = 0;
    tellStatus();
}

void RaceDbForwarderWorker::readNew() {
    // Cleared before reading, so a poke made during this reading queues another one.
    m_pokeQueued->storeRelaxed(0);
    // Nothing to read before begin() has made the reader.
    if (!m_reader)
        return;
    if (m_journalId == 0 || m_acknowledged < 0) {
        // What the server holds of this journal is not known yet: asked at the connection.
        if (m_connected)
            sync();
        return;
    }
    QString why;
    const std::optional<JournalReader::Read> read = m_reader->read(why);
    if (!read) {
        tellProblem(QStringLiteral("journal: ") + why);
        return;
    }
    // A journal read from the start, or with another number, makes the held changes meaningless.
    if (read->whole || read->journalId != m_journalId) {
        // Another journal at the path: the server is asked what it holds of that one.
        m_journalId = 0;
        m_acknowledged = -1;
        m_unsent.clear();
        m_changeOfStart.clear();
        if (m_connected)
            sync();
        else
            tellStatus();
        return;
    }
    take(read->starts);
    // Offline, the starts are kept only for the waiting count: sync() rereads them after the
    // server's answer on the next connection.
    if (!m_connected) {
        tellStatus();
        return;
    }
    if (send(false))
        answerDrain();
}

void RaceDbForwarderWorker::drain() {
    m_drainAsked = true;
    readNew();
    // Answers now when nothing waits; otherwise a later send() that empties m_unsent answers.
    answerDrain();
}

void RaceDbForwarderWorker::answerDrain() {
    if (m_drainAsked && m_connected && m_synced && m_unsent.empty()) {
        m_drainAsked = false;
        emit drained();
    }
}

void RaceDbForwarderWorker::take(const QList<JournalStart> &starts) {
    for (const JournalStart &start : starts) {
        // Changes the server already holds are dropped.
        if (start.change <= m_acknowledged)
            continue;
        // Only a start's latest change is sent: it holds the earlier ones.
        const auto earlier = m_changeOfStart.constFind(start.id);
        if (earlier != m_changeOfStart.cend())
            m_unsent.erase(*earlier);
        m_unsent[start.change] = start;
        m_changeOfStart.insert(start.id, start.change);
    }
}

bool RaceDbForwarderWorker::send(bool markStation) {
    // At a connection the station's row is marked even when nothing waits.
    while (!m_unsent.empty() || markStation) {
        // Checked only between batches: a batch under way ends with its transaction.
        if (stopping())
            return false;
        markStation = false;
        QString why;
        // With 450 changes waiting, batches of 200, 200 and 50 are sent.
        const int rows = int(std::min<std::size_t>(m_unsent.size(), RaceDbForwarder::BatchRows));
        if (!sendBatch(rows, why)) {
            connectionLost(why);
            return false;
        }
        // Any successful batch, even one that only marks the station, ends the problem and the
        // backoff.
        m_synced = true;
        m_lastProblem.clear();
        m_retryMs = 0;
        tellStatus();
    }
    return true;
}

bool RaceDbForwarderWorker::sendBatch(int rows, QString &why) {
    // Rolls back, so nothing of the batch is kept when any statement fails.
    const auto failed = [&](const QSqlError &error) {
        why = ServerWords(error);
        m_db.rollback();
        return false;
    };
    if (!m_db.transaction())
        return failed(m_db.lastError());
    QSqlQuery upsert(m_db);
    // With 0 rows only the station's row is written.
    if (rows > 0 && !upsert.prepare(QLatin1String(Upsert)))
        return failed(upsert.lastError());
    // The map is ordered by change number, so the oldest changes go first.
    auto start = m_unsent.cbegin();
    for (int row = 0; row < rows; ++row, ++start) {
        const JournalStart &s = start->second;
        upsert.addBindValue(m_station);
        upsert.addBindValue(m_journalId * JournalSpan + s.id);
        upsert.addBindValue(s.startNumber);
        upsert.addBindValue(s.clockTime);
        upsert.addBindValue(TextOrNull(s.idealTime));
        upsert.addBindValue(TextOrNull(s.difference));
        upsert.addBindValue(TextOrNull(s.source.device));
        upsert.addBindValue(s.source.simulated ? QVariant(*s.source.simulated)
                                               : QVariant(QMetaType::fromType<bool>()));
        upsert.addBindValue(UtcText(s.receivedUtc));
        upsert.addBindValue(s.printed);
        upsert.addBindValue(UtcText(s.lastReceivedUtc));
        upsert.addBindValue(s.clockOffsetMs ? QVariant(*s.clockOffsetMs)
                                            : QVariant(QMetaType::fromType<qint64>()));
        upsert.addBindValue(s.change);
        if (!upsert.exec())
            return failed(upsert.lastError());
    }
    QSqlQuery station(m_db);
    if (!station.prepare(QLatin1String(MarkStation)))
        return failed(station.lastError());
    station.addBindValue(m_station);
    // With 450 waiting and 200 in this batch, 250 are recorded.
    station.addBindValue(int(m_unsent.size()) - rows);
    station.addBindValue(QStringLiteral(STARTCLOCK_VERSION_TEXT));
    if (!station.exec())
        return failed(station.lastError());
    if (!m_db.commit())
        return failed(m_db.lastError());
    // Removed only after the commit; on failure they stay and go again later.
    for (int row = 0; row < rows; ++row) {
        const auto first = m_unsent.begin();
        m_acknowledged = std::max(m_acknowledged, first->first);
        m_changeOfStart.remove(first->second.id);
        m_unsent.erase(first);
    }
    return true;
}

void RaceDbForwarderWorker::connectionLost(const QString &why) {
    closeConnection();
    // The first failure after being synced sets the time; later failed retries keep it.
    if (m_synced || !m_offlineSince.isValid())
        m_offlineSince = QDateTime::currentDateTime();
    m_synced = false;
    tellProblem(why);
    tellStatus();
    // No retry is scheduled once the thread is asked to stop.
    if (stopping())
        return;
    // The pause runs 250, 500, 1000, 1000 ms; a successful batch or an unavailable journal resets
    // it to 0.
    m_retryMs = m_retryMs == 0 ? RaceDbForwarder::FirstRetryMs
                               : std::min(2 * m_retryMs, RaceDbForwarder::MaxRetryMs);
    m_retryTimer->start(m_retryMs);
}

void RaceDbForwarderWorker::tellStatus() {
    // -1 while the server's highest change of the journal is unknown.
    const int waiting = m_acknowledged < 0 ? -1 : int(m_unsent.size());
    QString state;
    if (m_connected && m_synced) {
        state = waiting <= 0   ? tr("connected")
                : waiting == 1 ? tr("1 start waiting")
                               : tr("%1 starts waiting").arg(waiting);
    } else if (m_offlineSince.isValid()) {
        state = tr("offline since %1").arg(m_offlineSince.toString(QStringLiteral("hh:mm:ss")));
    }
    emit status(state, waiting);
}

void RaceDbForwarderWorker::tellProblem(const QString &why) {
    // A reason repeated by each failed retry is emitted once; a successful batch clears it.
    if (why == m_lastProblem)
        return;
    m_lastProblem = why;
    emit problem(why);
}
