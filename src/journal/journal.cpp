#include "journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

// What the clock sent is committed within 50 ms of reaching the port: the link may leave a
// trickle in the port for up to 16 ms before reading it, and the commit itself takes a little
// time too. The receive box shows text as late after reading it, so one wake-up serves both.
constexpr int BatchMs = 30;
// Traffic read this long after its batch began closes the batch at once: the link reads a
// trickle about every 16 ms, so a batch takes two readings and its commit needs no wake-up
// of its own.
constexpr int BatchClosingMs = 12;
// Another writer (the controller beside startclock) holds the file only for a short commit.
constexpr int BusyTimeoutMs = 250;

// SQLite's primary result codes that decide what a failure means.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS frames("
    " id INTEGER PRIMARY KEY, written_ms INTEGER NOT NULL, command TEXT NOT NULL,"
    " frame BLOB NOT NULL, answer TEXT NOT NULL DEFAULT 'none', answer_after_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS chunks("
    " id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL, bytes BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS port_events("
    " id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, event TEXT NOT NULL, com INTEGER,"
    " device TEXT, error INTEGER)",
    "CREATE TABLE IF NOT EXISTS starts("
    " id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL, start_number INTEGER NOT NULL,"
    " clock_time TEXT NOT NULL, ideal_time TEXT, difference TEXT)",
};

int SqliteCode(const QSqlError &error) {
    // Extended codes carry the primary one in their low byte.
    return error.nativeErrorCode().toInt() & 0xFF;
}

QString Reason(const QSqlError &error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QVariant Text(const QString &text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A free name beside the file, with the time it was put aside.
QString AsideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    return name;
}

} // namespace

struct Journal::Pending {
    enum class Kind { Chunk, Frame, Answer, Port, Start, Difference };
    Kind kind = Kind::Chunk;
    qint64 ms = 0;
    QByteArray bytes;
    QString text;   // command, port event, clock time, difference
    QString note;   // answer, port device, ideal time
    int number = 0; // Com number, start number, answer time
    QVariant error; // port loss error number
    qint64 row = 0; // the frame an answer belongs to
};

struct Journal::Statements {
    explicit Statements(const QSqlDatabase &db)
        : begin(db)
        , commit(db)
        , chunk(db)
        , frame(db)
        , answer(db)
        , port(db)
        , start(db)
        , difference(db)
        , list(db) {}
    bool prepare() {
        return begin.prepare(QStringLiteral("BEGIN")) &&
               commit.prepare(QStringLiteral("COMMIT")) &&
               chunk.prepare(
                   QStringLiteral("INSERT INTO chunks(received_ms, bytes) VALUES(?, ?)")) &&
               frame.prepare(QStringLiteral(
                   "INSERT INTO frames(written_ms, command, frame, answer, answer_after_ms) "
                   "VALUES(?, ?, ?, ?, ?)")) &&
               answer.prepare(QStringLiteral(
                   "UPDATE frames SET answer = ?, answer_after_ms = ? WHERE id = ?")) &&
               port.prepare(
                   QStringLiteral("INSERT INTO port_events(at_ms, event, com, device, error) "
                                  "VALUES(?, ?, ?, ?, ?)")) &&
               start.prepare(QStringLiteral(
                   "INSERT INTO starts(received_ms, start_number, clock_time, ideal_time) "
                   "VALUES(?, ?, ?, ?)")) &&
               difference.prepare(
                   QStringLiteral("UPDATE starts SET difference = ? WHERE id = ?")) &&
               list.prepare(QStringLiteral(
                   "SELECT id, received_ms, start_number, clock_time, ideal_time, difference "
                   "FROM starts WHERE received_ms >= ? ORDER BY id"));
    }
    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery chunk;
    QSqlQuery frame;
    QSqlQuery answer;
    QSqlQuery port;
    QSqlQuery start;
    QSqlQuery difference;
    QSqlQuery list;
};

QString Journal::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/startclock-controller/journal.sqlite");
}

Journal::Journal(QObject *parent)
    : QObject(parent) {
    static int connections = 0;
    m_connection = QStringLiteral("journal-%1").arg(++connections);
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(BatchMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &Journal::flush);
}

Journal::~Journal() {
    flush();
    closeDatabase();
}

bool Journal::isOpen() const {
    return m_statements != nullptr;
}

void Journal::closeDatabase() {
    m_statements.reset();
    m_batchTimer.stop();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Journal::open(const QString &path) {
    closeDatabase();
    m_path = path;
    m_problem.clear();
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        m_problem = QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
        return false;
    }
    QString why;
    switch (tryOpen(path, why)) {
    case Opened::Ok:
        return true;
    case Opened::Locked:
        m_problem = QStringLiteral("%1 is held by another program (%2)").arg(path, why);
        return false;
    case Opened::Failed:
        m_problem = QStringLiteral("cannot write %1 (%2)").arg(path, why);
        return false;
    case Opened::Damaged:
        break;
    }
    // Nothing in a damaged file is given up: it goes aside whole, with its write-ahead log.
    const QString aside = AsideName(path);
    if (!QFile::rename(path, aside)) {
        m_problem = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why);
        return false;
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    QString againWhy;
    if (tryOpen(path, againWhy) != Opened::Ok) {
        m_problem = QStringLiteral("%1 was damaged (%2) and is now %3; no new journal: %4")
                        .arg(path, why, aside, againWhy);
        return false;
    }
    m_problem = QStringLiteral("%1 was damaged (%2) and is now %3; a new journal was started")
                    .arg(path, why, aside);
    return true;
}

Journal::Opened Journal::tryOpen(const QString &path, QString &why) {
    Opened outcome = Opened::Ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        auto failedWith = [&](const QSqlError &error) {
            why = Reason(error);
            const int code = SqliteCode(error);
            outcome = code == SqliteBusy || code == SqliteLocked            ? Opened::Locked
                      : code == SqliteCorrupt || code == SqliteNotADatabase ? Opened::Damaged
                                                                            : Opened::Failed;
        };
        if (!db.open()) {
            failedWith(db.lastError());
        } else {
            QSqlQuery q(db);
            // WAL: a commit is one append; readers (startclock starts) never block the writer.
            // The log is folded into the file every megabyte, and kept no bigger than that.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
                failedWith(q.lastError());
            } else if (!q.next() || q.value(0).toString() != QLatin1String("wal")) {
                why = QStringLiteral("no write-ahead log");
                outcome = Opened::Failed;
            } else if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
                       !q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=256")) ||
                       !q.exec(QStringLiteral("PRAGMA journal_size_limit=1048576")) ||
                       !q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                // BEGIN IMMEDIATE finds another writer now rather than at the first batch.
                failedWith(q.lastError());
            } else {
                for (const char *statement : Schema) {
                    if (!q.exec(QLatin1String(statement))) {
                        failedWith(q.lastError());
                        break;
                    }
                }
                if (outcome == Opened::Ok && !q.exec(QStringLiteral("COMMIT")))
                    failedWith(q.lastError());
                if (outcome != Opened::Ok)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
        }
        if (outcome == Opened::Ok) {
            m_statements = std::make_unique<Statements>(db);
            if (!m_statements->prepare()) {
                why = QStringLiteral("statements refused");
                outcome = Opened::Failed;
            }
        }
        if (outcome == Opened::Ok)
            return outcome;
        m_statements.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    return outcome;
}

void Journal::queue(Pending &&pending, bool now) {
    if (!isOpen())
        return;
    m_pending.push_back(std::move(pending));
    if (now || (m_batchTimer.isActive() && m_batchAge.elapsed() >= BatchClosingMs)) {
        flush();
    } else if (!m_batchTimer.isActive()) {
        m_batchTimer.start();
        m_batchAge.start();
    }
}

void Journal::addChunk(qint64 ms, const QByteArray &bytes) {
    Pending chunk;
    chunk.kind = Pending::Kind::Chunk;
    chunk.ms = ms;
    chunk.bytes = bytes;
    queue(std::move(chunk), false);
}

void Journal::addFrame(quint64 key, qint64 ms, const QString &command, const QByteArray &frame) {
    if (!isOpen())
        return;
    Pending row;
    row.kind = Pending::Kind::Frame;
    row.ms = ms;
    row.text = command;
    row.bytes = frame;
    row.number = -1; // no answer yet
    m_frameKey = key;
    m_framePending = static_cast<qsizetype>(m_pending.size());
    m_frameRowId = -1;
    queue(std::move(row), false);
}

void Journal::setFrameAnswer(quint64 key, const QString &answer, int answerAfterMs) {
    if (!isOpen() || key != m_frameKey)
        return;
    if (m_framePending >= 0) {
        Pending &frame = m_pending[static_cast<std::size_t>(m_framePending)];
        frame.note = answer;
        frame.number = answerAfterMs;
        return;
    }
    if (m_frameRowId < 0)
        return;
    Pending update;
    update.kind = Pending::Kind::Answer;
    update.text = answer;
    update.number = answerAfterMs;
    update.row = m_frameRowId;
    queue(std::move(update), false);
}

void Journal::addPortEvent(qint64 ms, const QString &event, int comNumber, const QString &device,
                           const QVariant &errorNumber) {
    Pending pending;
    pending.kind = Pending::Kind::Port;
    pending.ms = ms;
    pending.text = event;
    pending.number = comNumber;
    pending.note = device;
    pending.error = errorNumber;
    queue(std::move(pending), false);
}

// A start is committed as soon as its line is complete, with the traffic before it.
void Journal::addStart(qint64 ms, const StartLines &start) {
    Pending line;
    line.kind = Pending::Kind::Start;
    line.ms = ms;
    line.number = start.startNumber;
    line.text = start.clockTime;
    line.note = start.idealTime;
    queue(std::move(line), true);
}

void Journal::setLastStartDifference(const QString &difference) {
    Pending line;
    line.kind = Pending::Kind::Difference;
    line.text = difference;
    queue(std::move(line), true);
}

void Journal::flush() {
    m_batchTimer.stop();
    if (!isOpen() || m_pending.empty())
        return;
    Statements &s = *m_statements;
    QList<JournalStart> added;
    QList<JournalStart> changed;
    auto run = [this](QSqlQuery &query) {
        if (query.exec())
            return true;
        fail(Reason(query.lastError()), SqliteCode(query.lastError()));
        return false;
    };
    if (!run(s.begin))
        return;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const Pending &p = m_pending[i];
        QSqlQuery *query = nullptr;
        switch (p.kind) {
        case Pending::Kind::Chunk:
            s.chunk.bindValue(0, p.ms);
            s.chunk.bindValue(1, p.bytes);
            query = &s.chunk;
            break;
        case Pending::Kind::Frame:
            s.frame.bindValue(0, p.ms);
            s.frame.bindValue(1, p.text);
            s.frame.bindValue(2, p.bytes);
            s.frame.bindValue(3, p.note.isEmpty() ? QStringLiteral("none") : p.note);
            s.frame.bindValue(4, p.number < 0 ? QVariant(QMetaType::fromType<int>())
                                              : QVariant(p.number));
            query = &s.frame;
            break;
        case Pending::Kind::Answer:
            s.answer.bindValue(0, p.text);
            s.answer.bindValue(1, p.number);
            s.answer.bindValue(2, p.row);
            query = &s.answer;
            break;
        case Pending::Kind::Port:
            s.port.bindValue(0, p.ms);
            s.port.bindValue(1, p.text);
            s.port.bindValue(2, p.number > 0 ? QVariant(p.number)
                                             : QVariant(QMetaType::fromType<int>()));
            s.port.bindValue(3, Text(p.note));
            s.port.bindValue(4,
                             p.error.isValid() ? p.error : QVariant(QMetaType::fromType<int>()));
            query = &s.port;
            break;
        case Pending::Kind::Start:
            s.start.bindValue(0, p.ms);
            s.start.bindValue(1, p.number);
            s.start.bindValue(2, p.text);
            s.start.bindValue(3, Text(p.note));
            query = &s.start;
            break;
        case Pending::Kind::Difference:
            if (m_lastStartRowId < 0)
                continue;
            s.difference.bindValue(0, p.text);
            s.difference.bindValue(1, m_lastStartRowId);
            query = &s.difference;
            break;
        }
        if (!run(*query))
            return;
        if (p.kind == Pending::Kind::Frame && static_cast<qsizetype>(i) == m_framePending) {
            m_frameRowId = query->lastInsertId().toLongLong();
            m_framePending = -1;
        } else if (p.kind == Pending::Kind::Start) {
            m_lastStartRowId = query->lastInsertId().toLongLong();
            m_lastStart =
                JournalStart{m_lastStartRowId, QDateTime::fromMSecsSinceEpoch(p.ms, Qt::UTC),
                             p.number,         p.text,
                             p.note,           {}};
            added.append(m_lastStart);
        } else if (p.kind == Pending::Kind::Difference) {
            m_lastStart.difference = p.text;
            changed.append(m_lastStart);
        }
    }
    if (!run(s.commit))
        return;
    m_pending.clear();
    m_framePending = -1;
    for (const JournalStart &start : std::as_const(added))
        emit startAdded(start);
    for (const JournalStart &start : std::as_const(changed))
        emit startChanged(start);
}

void Journal::fail(const QString &what, int sqliteCode) {
    m_pending.clear();
    m_framePending = -1;
    m_frameRowId = -1;
    closeDatabase();
    m_problem = QStringLiteral("journal %1 stopped: %2").arg(m_path, what);
    if (sqliteCode == SqliteCorrupt || sqliteCode == SqliteNotADatabase) {
        const QString aside = AsideName(m_path);
        if (QFile::rename(m_path, aside)) {
            for (const char *suffix : {"-wal", "-shm"}) {
                if (QFileInfo::exists(m_path + QLatin1String(suffix)))
                    QFile::rename(m_path + QLatin1String(suffix), aside + QLatin1String(suffix));
            }
            m_problem += QStringLiteral("; the damaged file is now %1").arg(aside);
        }
    }
    emit failed(m_problem);
}

QList<JournalStart> Journal::starts(const QDateTime &sinceUtc) {
    QList<JournalStart> list;
    if (!isOpen())
        return list;
    flush();
    QSqlQuery &q = m_statements->list;
    q.bindValue(0, sinceUtc.isValid() ? sinceUtc.toMSecsSinceEpoch() : Q_INT64_C(0));
    if (!q.exec())
        return list;
    while (q.next()) {
        list.append(JournalStart{q.value(0).toLongLong(),
                                 QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong(), Qt::UTC),
                                 q.value(2).toInt(), q.value(3).toString(), q.value(4).toString(),
                                 q.value(5).toString()});
    }
    q.finish();
    return list;
}
