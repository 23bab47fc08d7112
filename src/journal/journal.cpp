#include "journal.h"

#include "journalfile.h"
#include "timingbudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {

// What the clock sent is committed within 50 ms of reaching the port (see TimingBudget); the
// receive box shows text as late after reading it, so one wake-up serves both.
constexpr int BatchMs = TimingBudget::JournalBatchMs;
constexpr int BatchClosingMs = TimingBudget::JournalBatchClosingMs;
// A flood fills a batch long before its time is up: handed on at this size, it is not held
// in memory twice over (the box's text and the batch) for long.
constexpr qsizetype BatchMostBytes = 128 * 1024;
// The write-ahead log is folded into the file once it is longer than this, and cut back to
// this length when it starts again from its beginning: a log of exactly this length holds no
// more than one megabyte of commits since the last folding.
constexpr qint64 FoldLogBytes = 1024 * 1024;
// Another writer (the controller beside startclock) holds the file only for a short commit.
constexpr int BusyTimeoutMs = 250;
// A commit waits this long for another writer's lock (on the writer's thread: nothing else
// waits with it), and then again a second later, for as long as it takes; records are kept.
constexpr int CommitBusyTimeoutMs = 10000;
constexpr int CommitRetryMs = 1000;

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
    " clock_time TEXT NOT NULL, ideal_time TEXT, difference TEXT,"
    " printed INTEGER NOT NULL DEFAULT 1, last_received_ms INTEGER)",
    "CREATE INDEX IF NOT EXISTS starts_by_start ON starts(start_number, clock_time, received_ms)",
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

// A start printed again within this time of its first reception is the same start.
constexpr qint64 ReprintWindowMs = 24 * 3600 * 1000;

// A free name beside the file, with the time it was put aside.
QString AsideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    return name;
}

// Puts a journal aside whole, with its write-ahead log, so that nothing in it is given up; the
// new name, or empty when it cannot be moved.
QString MoveAside(const QString &path) {
    const QString aside = AsideName(path);
    if (!QFile::rename(path, aside))
        return {};
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    return aside;
}

} // namespace

struct Journal::Pending {
    enum class Kind { Chunk, Frame, Answer, Port, Start, Difference };
    Kind kind = Kind::Chunk;
    qint64 ms = 0;
    QByteArray bytes;
    QString text;    // command, port event, clock time, difference
    QString note;    // answer, port device, ideal time
    int number = 0;  // Com number, start number, answer time
    QVariant error;  // port loss error number
    quint64 key = 0; // the caller's key of a frame, and of the frame an answer belongs to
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
        , findStart(db)
        , reprint(db)
        , difference(db)
        , list(db) {}
    bool prepare(bool readOnly) {
        const bool listed = list.prepare(
            QStringLiteral("SELECT id, received_ms, start_number, clock_time, ideal_time, "
                           "difference, printed, last_received_ms "
                           "FROM starts WHERE received_ms >= ? ORDER BY id"));
        if (readOnly || !listed)
            return listed;
        // IMMEDIATE: the write lock is taken before anything is read, so that two programs
        // storing the same print one after the other see each other's record.
        return begin.prepare(QStringLiteral("BEGIN IMMEDIATE")) &&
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
                   "INSERT INTO starts(received_ms, start_number, clock_time, ideal_time, "
                   "printed, last_received_ms) VALUES(?, ?, ?, ?, 1, ?)")) &&
               findStart.prepare(QStringLiteral(
                   "SELECT id, received_ms, ideal_time, difference, printed FROM starts "
                   "WHERE start_number = ? AND clock_time = ? AND received_ms >= ? "
                   "AND received_ms <= ? ORDER BY id DESC LIMIT 1")) &&
               reprint.prepare(
                   QStringLiteral("UPDATE starts SET printed = printed + 1, last_received_ms = ?, "
                                  "ideal_time = coalesce(?, ideal_time) WHERE id = ?")) &&
               difference.prepare(QStringLiteral("UPDATE starts SET difference = ? WHERE id = ?"));
    }
    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery chunk;
    QSqlQuery frame;
    QSqlQuery answer;
    QSqlQuery port;
    QSqlQuery start;
    QSqlQuery findStart;
    QSqlQuery reprint;
    QSqlQuery difference;
    QSqlQuery list;
};

namespace {

JournalStart MakeStart(qint64 id, qint64 receivedMs, int startNumber, const QString &clockTime,
                       const QString &idealTime, const QString &difference, int printed,
                       qint64 lastReceivedMs) {
    JournalStart start;
    start.id = id;
    start.receivedUtc = QDateTime::fromMSecsSinceEpoch(receivedMs, Qt::UTC);
    start.startNumber = startNumber;
    start.clockTime = clockTime;
    start.idealTime = idealTime;
    start.difference = difference;
    start.printed = printed;
    start.lastReceivedUtc = QDateTime::fromMSecsSinceEpoch(lastReceivedMs, Qt::UTC);
    return start;
}

JournalStart StartFrom(const QSqlQuery &q) {
    const qint64 receivedMs = q.value(1).toLongLong();
    return MakeStart(q.value(0).toLongLong(), receivedMs, q.value(2).toInt(),
                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                     q.value(6).toInt(),
                     q.value(7).isNull() ? receivedMs : q.value(7).toLongLong());
}

// Every start of a journal of the first form, merged: a start printed again within a day of
// its first reception becomes one record, printed as often as it came, with the newest ideal
// time and difference the clock gave.
bool MergeReprints(QSqlDatabase &db, QString &why) {
    QSqlQuery q(db);
    const auto failed = [&](const QSqlQuery &query) {
        why = Reason(query.lastError());
        return false;
    };
    if (!q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN printed INTEGER NOT NULL "
                               "DEFAULT 1")) ||
        !q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN last_received_ms INTEGER")) ||
        !q.exec(QStringLiteral("UPDATE starts SET last_received_ms = received_ms")) ||
        !q.exec(QStringLiteral("SELECT id, received_ms, start_number, clock_time, ideal_time, "
                               "difference FROM starts ORDER BY id")))
        return failed(q);
    struct Kept {
        qint64 id;
        qint64 receivedMs;
        qint64 lastMs;
        int printed;
        QVariant idealTime;
        QVariant difference;
        bool changed;
    };
    std::vector<Kept> kept;
    QHash<QPair<int, QString>, std::size_t> lastOfStart;
    QList<qint64> merged;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const qint64 ms = q.value(1).toLongLong();
        const QPair<int, QString> key(q.value(2).toInt(), q.value(3).toString());
        const auto found = lastOfStart.constFind(key);
        if (found != lastOfStart.constEnd() && ms >= kept[*found].receivedMs &&
            ms - kept[*found].receivedMs <= ReprintWindowMs) {
            Kept &k = kept[*found];
            ++k.printed;
            k.lastMs = ms;
            if (!q.value(4).isNull())
                k.idealTime = q.value(4);
            if (!q.value(5).isNull())
                k.difference = q.value(5);
            k.changed = true;
            merged.append(id);
            continue;
        }
        lastOfStart.insert(key, kept.size());
        kept.push_back({id, ms, ms, 1, q.value(4), q.value(5), false});
    }
    q.finish();
    QSqlQuery update(db);
    QSqlQuery remove(db);
    if (!update.prepare(QStringLiteral("UPDATE starts SET printed = ?, last_received_ms = ?, "
                                       "ideal_time = ?, difference = ? WHERE id = ?")) ||
        !remove.prepare(QStringLiteral("DELETE FROM starts WHERE id = ?")))
        return failed(update);
    for (const Kept &k : kept) {
        if (!k.changed)
            continue;
        update.addBindValue(k.printed);
        update.addBindValue(k.lastMs);
        update.addBindValue(k.idealTime);
        update.addBindValue(k.difference);
        update.addBindValue(k.id);
        if (!update.exec())
            return failed(update);
    }
    for (const qint64 id : std::as_const(merged)) {
        remove.addBindValue(id);
        if (!remove.exec())
            return failed(remove);
    }
    return true;
}

} // namespace

QString Journal::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/startclock-controller/journal.sqlite");
}

Journal::Journal(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_writer(new QObject)
    , m_folderThread(new QThread)
    , m_folder(new QObject) {
    static std::atomic<int> connections{0};
    m_connection = QStringLiteral("journal-%1").arg(++connections);
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(BatchMs);
    m_batchTimer.setTimerType(Qt::PreciseTimer); // see ReceiveBox: the reading closes a batch
    connect(&m_batchTimer, &QTimer::timeout, this, [this] { commitBatch(false); });
    m_thread->setObjectName(QStringLiteral("JournalWriter"));
    m_writer->moveToThread(m_thread.get());
    m_thread->start();
    m_folderThread->setObjectName(QStringLiteral("JournalFolder"));
    m_folder->moveToThread(m_folderThread.get());
    m_folderThread->start();
}

Journal::~Journal() {
    flush();
    inWriter([this] {
        // Still held by another program: one last wait as long as a commit's, then what was kept
        // is written or, at worst, said to be lost.
        if (!m_waitingFor.isEmpty()) {
            tryWaitedFile(CommitBusyTimeoutMs);
            std::size_t lost = 0;
            {
                const QMutexLocker locked(&m_queueLock);
                lost = m_queued.size();
            }
            if (!m_waitingFor.isEmpty() && lost > 0)
                qWarning("journal: %zu records not written: %s is held by another program", lost,
                         qPrintable(m_waitingFor));
        }
        // The writer's connection is the last to close: it folds what is left of the log in.
        leaveFile();
        delete m_openRetry;
        delete m_syncDue;
    });
    m_folderThread->quit();
    m_folderThread->wait();
    delete m_folder;
    m_thread->quit();
    m_thread->wait();
    delete m_writer;
}

// On the writer's thread, after a commit: a log of a megabyte or more is folded into the file
// on the folder's thread, beside the commits that go on meanwhile (a passive checkpoint: it
// copies what no reader still needs and waits for nothing), so a start never waits for the
// file's syncs. The next commit after a complete folding starts the log from its beginning.
void Journal::foldLogIfLong(bool evenIfShort) {
    const qint64 logBytes = QFileInfo(m_path + QStringLiteral("-wal")).size();
    if ((!evenIfShort && logBytes <= FoldLogBytes) || m_foldPosted.exchange(true))
        return;
    const QString path = m_path;
    const FileIdentity identity = m_fileIdentity;
    const QString connection = m_connection + QStringLiteral("-fold");
    QMetaObject::invokeMethod(
        m_folder,
        [this, path, identity, connection] {
            // Opened by name: never once the name leads to another file.
            if (IdentityOf(path) != identity) {
                m_foldPosted = false;
                return;
            }
            {
                QSqlDatabase db = QSqlDatabase::database(connection, false);
                if (!db.isValid()) {
                    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                    db.setConnectOptions(
                        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
                }
                if (db.databaseName() != path) {
                    db.close();
                    db.setDatabaseName(path);
                }
                if (db.isOpen() || db.open()) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                    q.finish();
                }
                // Closed after each folding: it holds nothing open between them.
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
            m_foldPosted = false;
        },
        Qt::QueuedConnection);
}

void Journal::inWriter(const std::function<void()> &work, bool wait) {
    QMetaObject::invokeMethod(m_writer, work,
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

bool Journal::isOpen() const {
    return m_recording;
}

bool Journal::isReadable() const {
    return m_readable;
}

void Journal::closeDatabase() {
    m_statements.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// On the writer's thread: the opening itself, from a look at what the file is.
Journal::Opening Journal::openOnWriter(const QString &path) {
    Opening result;
    const JournalFile::Inspection found = JournalFile::Inspect(path);
    if (const QString refusal = JournalFile::Refusal(found); !refusal.isEmpty()) {
        result.problem = QStringLiteral("%1 %2").arg(path, refusal);
        return result;
    }
    if (found.kind == JournalFile::Kind::Journal &&
        found.schemaVersion > JournalFile::SchemaVersion) {
        QString why;
        if (!openReadOnly(path, why)) {
            result.problem = QStringLiteral("cannot read %1 (%2)").arg(path, why);
            return result;
        }
        result.readable = true;
        result.problem = QStringLiteral("%1 is of a newer version of the program (schema %2); its "
                                        "start records are shown, nothing is recorded")
                             .arg(path)
                             .arg(found.schemaVersion);
        return result;
    }
    const bool isJournal = found.kind == JournalFile::Kind::Journal;
    const Started started = startAt(path, isJournal, result.problem, BusyTimeoutMs);
    if (started == Started::Waiting)
        waitForFile(path, isJournal);
    result.recording = started != Started::Off;
    result.readable = started == Started::Recording;
    return result;
}

// The owner's side of an opening: what was there before is closed, the path a link leads to
// found; false when there is nothing to open.
bool Journal::beginOpening(const QString &given) {
    flush();
    inWriter([this] {
        m_waitingFor.clear();
        if (m_openRetry)
            m_openRetry->stop();
        leaveFile();
        m_readOnly = false;
    });
    m_recording = false;
    m_readable = false;
    m_path = given;
    m_problem.clear();
    // A link is followed, never moved: the journal is the file it leads to.
    const QString path = JournalFile::Followed(given);
    if (path.isEmpty()) {
        m_problem = QStringLiteral("%1 is a link that leads nowhere; left as it is").arg(given);
        return false;
    }
    m_path = path;
    return true;
}

void Journal::takeOpening(const Opening &opening) {
    m_problem = opening.problem;
    m_recording = opening.recording;
    m_readable = opening.readable;
    if (!m_recording) {
        m_pending.clear();
        m_pendingBytes = 0;
        m_framePending = -1;
        m_batchTimer.stop();
    }
}

bool Journal::open(const QString &given) {
    if (!beginOpening(given))
        return false;
    Opening opening;
    inWriter([&] { opening = openOnWriter(m_path); });
    takeOpening(opening);
    return m_recording;
}

// Nothing waits for the file here: records added meanwhile wait in order behind the opening
// on the writer's thread, and are written once it is open (or dropped with the journal off).
void Journal::openInBackground(const QString &given) {
    if (!beginOpening(given)) {
        QMetaObject::invokeMethod(this, &Journal::opened, Qt::QueuedConnection);
        return;
    }
    m_recording = true;
    const QString path = m_path;
    inWriter(
        [this, path] {
            const Opening opening = openOnWriter(path);
            QMetaObject::invokeMethod(
                this,
                [this, opening] {
                    takeOpening(opening);
                    emit opened();
                },
                Qt::QueuedConnection);
        },
        false);
}

// On the writer's thread: records are kept while another program holds the file at the
// opening, and the opening is tried again each second until it is free.
void Journal::waitForFile(const QString &path, bool isJournal) {
    m_waitingFor = path;
    m_waitingIsJournal = isJournal;
    if (!m_openRetry) {
        m_openRetry = new QTimer(m_writer);
        m_openRetry->setInterval(CommitRetryMs);
        connect(m_openRetry, &QTimer::timeout, m_writer, [this] { tryWaitedFile(BusyTimeoutMs); });
    }
    m_openRetry->start();
}

void Journal::tryWaitedFile(int busyTimeoutMs) {
    if (m_waitingFor.isEmpty())
        return;
    QString told;
    const Started started = startAt(m_waitingFor, m_waitingIsJournal, told, busyTimeoutMs);
    if (started == Started::Waiting)
        return;
    m_openRetry->stop();
    const QString path = std::exchange(m_waitingFor, QString());
    if (started == Started::Off) {
        stopRecording(told);
        return;
    }
    QString notice =
        QStringLiteral("%1 is free; every record kept meanwhile is written").arg(path);
    if (!told.isEmpty())
        notice += QStringLiteral(" (%1)").arg(told);
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            if (!m_recording)
                return;
            m_readable = true;
            m_problem.clear();
            emit noticed(notice);
        },
        Qt::QueuedConnection);
    drainQueue();
}

// On the writer's thread.
Journal::Started Journal::startAt(const QString &path, bool isJournal, QString &told,
                                  int busyTimeoutMs) {
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        told = QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
        return Started::Off;
    }
    QString why;
    switch (tryOpen(path, why, busyTimeoutMs)) {
    case Opened::Ok:
        told.clear();
        return Started::Recording;
    case Opened::Locked:
        told = QStringLiteral("%1 is held by another program (%2); the records are kept and "
                              "written once it is free")
                   .arg(path, why);
        return Started::Waiting;
    case Opened::Failed:
        told = QStringLiteral("cannot write %1 (%2)").arg(path, why);
        return Started::Off;
    case Opened::Damaged:
        break;
    }
    // Only a journal is ever put aside.
    if (!isJournal) {
        told = QStringLiteral("cannot write %1 (%2); left as it is").arg(path, why);
        return Started::Off;
    }
    const QString aside = MoveAside(path);
    if (aside.isEmpty()) {
        told = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why);
        return Started::Off;
    }
    QString againWhy;
    if (tryOpen(path, againWhy, busyTimeoutMs) != Opened::Ok) {
        told = QStringLiteral("%1 was damaged (%2) and is now %3; no new journal: %4")
                   .arg(path, why, aside, againWhy);
        return Started::Off;
    }
    told = QStringLiteral("%1 was damaged (%2) and is now %3; a new journal was started")
               .arg(path, why, aside);
    return Started::Recording;
}

bool Journal::stillAtPath() const {
    return IdentityOf(m_path) == m_fileIdentity;
}

// On the writer's thread, once the name leads to another file or to none.
bool Journal::restartAtPath(QString &told) {
    leaveFile();
    const QString lead =
        QStringLiteral("%1 was moved, replaced or deleted while recording").arg(m_path);
    const JournalFile::Inspection found = JournalFile::Inspect(m_path);
    QString refusal = JournalFile::Refusal(found);
    if (refusal.isEmpty() && found.kind == JournalFile::Kind::Journal &&
        found.schemaVersion > JournalFile::SchemaVersion)
        refusal = QStringLiteral("is of a newer version of the program (schema %1)")
                      .arg(found.schemaVersion);
    if (!refusal.isEmpty()) {
        told = QStringLiteral("%1, and the file there now %2; nothing more is recorded")
                   .arg(lead, refusal);
        return false;
    }
    QString opened;
    // Mid-run, another program's hold is waited out as at a commit.
    if (startAt(m_path, found.kind == JournalFile::Kind::Journal, opened, CommitBusyTimeoutMs) !=
        Started::Recording) {
        told = QStringLiteral("%1; no journal at that path: %2").arg(lead, opened);
        return false;
    }
    told = QStringLiteral("%1; recording goes on in %2 %3")
               .arg(lead,
                    found.kind == JournalFile::Kind::Journal ? QStringLiteral("the journal now at")
                                                             : QStringLiteral("a new journal at"),
                    m_path);
    if (!opened.isEmpty())
        told += QStringLiteral(" (%1)").arg(opened);
    return true;
}

// On the writer's thread.
void Journal::leaveFile() {
    if (!m_statements || m_readOnly || stillAtPath()) {
        closeDatabase();
        return;
    }
    // The log's frames go into the file wherever it is now, through the descriptor still open,
    // and the log is emptied: SQLite leaves the log of a file that has moved beside the old
    // name when it closes, where the file put there next would read it as its own.
    bool folded = false;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        folded = q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() &&
                 q.value(0).toInt() == 0;
        q.finish();
    }
    closeDatabase();
    // Only this journal's own log and index are touched: another program may have started a
    // journal at the name meanwhile.
    const QString wal = m_path + QStringLiteral("-wal");
    if (m_walIdentity.exists && IdentityOf(wal) == m_walIdentity) {
        if (folded)
            QFile::remove(wal);
        else
            QFile::rename(wal, AsideName(m_path) + QStringLiteral("-wal"));
    }
    const QString shm = m_path + QStringLiteral("-shm");
    if (m_shmIdentity.exists && IdentityOf(shm) == m_shmIdentity)
        QFile::remove(shm);
}

void Journal::tell(const QString &notice) {
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            if (m_recording)
                emit noticed(notice);
        },
        Qt::QueuedConnection);
}

bool Journal::openReadOnly(const QString &path, QString &why) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(JournalFile::ReadOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"
                                            "QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(BusyTimeoutMs));
        if (db.open()) {
            m_statements = std::make_unique<Statements>(db);
            if (m_statements->prepare(true)) {
                m_readOnly = true;
                return true;
            }
            why = Reason(m_statements->list.lastError());
            m_statements.reset();
        } else {
            why = Reason(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    return false;
}

std::optional<QList<JournalStart>> Journal::readStarts(const QString &given,
                                                       const QDateTime &sinceUtc, QString &why) {
    const QString path = JournalFile::Followed(given);
    if (path.isEmpty()) {
        why = QStringLiteral("%1 is a link that leads nowhere").arg(given);
        return std::nullopt;
    }
    const JournalFile::Inspection found = JournalFile::Inspect(path);
    if (found.kind == JournalFile::Kind::Missing || found.kind == JournalFile::Kind::Empty) {
        why = QStringLiteral("%1: no journal there").arg(path);
        return std::nullopt;
    }
    if (const QString refusal = JournalFile::Refusal(found); !refusal.isEmpty()) {
        why = QStringLiteral("%1 %2").arg(path, refusal);
        return std::nullopt;
    }
    Journal reader;
    bool opened = false;
    reader.inWriter([&] { opened = reader.openReadOnly(path, why); });
    reader.m_readable = opened;
    if (!opened) {
        why = QStringLiteral("cannot read %1 (%2)").arg(path, why);
        return std::nullopt;
    }
    std::optional<QList<JournalStart>> list = reader.readList(sinceUtc, why);
    if (!list)
        why = QStringLiteral("cannot read %1 (%2)").arg(path, why);
    return list;
}

Journal::Opened Journal::tryOpen(const QString &path, QString &why, int busyTimeoutMs) {
    Opened outcome = Opened::Ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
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
            // FULL: a commit is on stable storage before it returns, so a start record is
            // never shown or printed before it would survive a power cut. Commits of other
            // traffic go NORMAL (no sync of their own) and are synced within a second. The log is
            // folded into the file every megabyte by a connection of its own (see foldLog()),
            // never inside a commit, and kept no bigger than that.
            m_syncing = true; // set below, for every commit until one needs no sync
            if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
                failedWith(q.lastError());
            } else if (!q.next() || q.value(0).toString() != QLatin1String("wal")) {
                why = QStringLiteral("no write-ahead log");
                outcome = Opened::Failed;
            } else if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
                       !q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")) ||
                       !q.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(FoldLogBytes)) ||
                       !q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                // BEGIN IMMEDIATE finds another writer now rather than at the first batch.
                failedWith(q.lastError());
            } else {
                if (!upgradeSchema(db, why))
                    outcome = Opened::Failed;
                for (const char *statement : Schema) {
                    if (outcome != Opened::Ok)
                        break;
                    if (!q.exec(QLatin1String(statement)))
                        failedWith(q.lastError());
                }
                if (outcome == Opened::Ok && (!q.exec(QStringLiteral("PRAGMA application_id=%1")
                                                          .arg(JournalFile::ApplicationId)) ||
                                              !q.exec(QStringLiteral("PRAGMA user_version=%1")
                                                          .arg(JournalFile::SchemaVersion)) ||
                                              !q.exec(QStringLiteral("COMMIT"))))
                    failedWith(q.lastError());
                if (outcome != Opened::Ok)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
        }
        if (outcome == Opened::Ok) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(CommitBusyTimeoutMs));
            m_statements = std::make_unique<Statements>(db);
            if (!m_statements->prepare(false)) {
                why = QStringLiteral("statements refused");
                outcome = Opened::Failed;
            }
        }
        if (outcome == Opened::Ok) {
            m_fileIdentity = IdentityOf(path);
            m_walIdentity = IdentityOf(path + QStringLiteral("-wal"));
            m_shmIdentity = IdentityOf(path + QStringLiteral("-shm"));
            m_heldTold = false;
            m_writtenFrameKey = 0;
            m_writtenFrameRow = -1;
            m_lastStartRowId = -1;
            return outcome;
        }
        m_statements.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    return outcome;
}

// Inside the opening's transaction: a journal of the first form gains what this one keeps.
bool Journal::upgradeSchema(QSqlDatabase &db, QString &why) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        why = Reason(q.lastError());
        return false;
    }
    const int version = q.value(0).toInt();
    if (version > JournalFile::SchemaVersion) {
        why = QStringLiteral("of a newer version of the program (schema %1)").arg(version);
        return false;
    }
    if (version > 0)
        return true;
    if (!q.exec(QStringLiteral("SELECT name FROM pragma_table_info('starts')"))) {
        why = Reason(q.lastError());
        return false;
    }
    QStringList columns;
    while (q.next())
        columns.append(q.value(0).toString());
    q.finish();
    // A new file, or one of the first form that has its records merged.
    if (columns.isEmpty() || columns.contains(QStringLiteral("printed")))
        return true;
    return MergeReprints(db, why);
}

void Journal::queue(Pending &&pending, bool now) {
    if (!isOpen())
        return;
    m_pendingBytes += pending.bytes.size();
    m_pending.push_back(std::move(pending));
    if (now || m_pendingBytes >= BatchMostBytes ||
        (m_batchTimer.isActive() && m_batchAge.elapsed() >= BatchClosingMs)) {
        commitBatch(false);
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
    row.key = key;
    m_frameKey = key;
    m_framePending = static_cast<qsizetype>(m_pending.size());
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
    // The frame has gone to the writer already, which knows its row.
    Pending update;
    update.kind = Pending::Kind::Answer;
    update.text = answer;
    update.number = answerAfterMs;
    update.key = key;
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
    commitBatch(true);
}

void Journal::afterCommitted(QObject *context, const std::function<void()> &done) {
    if (!isOpen()) {
        QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        return;
    }
    commitBatch(false);
    // The writer takes its work in order: this runs after every commit asked for so far.
    QPointer<QObject> guard(context);
    inWriter(
        [guard, done] {
            if (guard)
                QMetaObject::invokeMethod(guard, done, Qt::QueuedConnection);
        },
        false);
}

// The batch goes to the writer's thread: writing, syncing and folding the log into the file
// never hold up the thread that reads the line and draws the window.
void Journal::commitBatch(bool wait) {
    m_batchTimer.stop();
    m_framePending = -1;
    m_pendingBytes = 0;
    bool post = false;
    if (!m_pending.empty()) {
        const QMutexLocker locked(&m_queueLock);
        m_queued.insert(m_queued.end(), std::make_move_iterator(m_pending.begin()),
                        std::make_move_iterator(m_pending.end()));
        post = !std::exchange(m_drainPosted, true);
    }
    m_pending.clear();
    if (post)
        inWriter([this] { drainQueue(); }, false);
    // The writer takes its work in order: this returns after the drain that takes the batch.
    if (wait)
        inWriter([] {});
}

// Everything handed over since the last drain goes in one transaction: while a commit waits
// for a slow disk, what comes meanwhile is written with the next one, not one sync each.
void Journal::drainQueue() {
    std::vector<Pending> batch;
    {
        const QMutexLocker locked(&m_queueLock);
        batch.swap(m_queued);
        m_drainPosted = false;
    }
    writeBatch(batch);
}

void Journal::writeBatch(const std::vector<Pending> &batch) {
    if (!m_waitingFor.isEmpty() && !batch.empty()) {
        // Kept for the opening that the retry brings.
        const QMutexLocker locked(&m_queueLock);
        m_queued.insert(m_queued.begin(), batch.begin(), batch.end());
        return;
    }
    if (!m_statements || m_readOnly || batch.empty())
        return;
    // Moved, replaced or deleted since the last commit: nothing goes to a file that the name
    // no longer leads to.
    if (!stillAtPath()) {
        QString told;
        if (!restartAtPath(told)) {
            stopRecording(told);
            return;
        }
        tell(told);
    }
    Statements &s = *m_statements;
    QList<JournalStart> added;
    QList<JournalStart> changed;
    enum class Stop { None, Held, Moved, Damaged, Failed } stop = Stop::None;
    QString reason;
    auto run = [this, &stop, &reason](QSqlQuery &query) {
        if (query.exec())
            return true;
        const int code = SqliteCode(query.lastError());
        reason = Reason(query.lastError());
        stop = code == SqliteBusy || code == SqliteLocked            ? Stop::Held
               : !stillAtPath()                                      ? Stop::Moved
               : code == SqliteCorrupt || code == SqliteNotADatabase ? Stop::Damaged
                                                                     : Stop::Failed;
        return false;
    };
    // Nothing is given up: the batch goes back in front of what came since and is written
    // again, once another writer lets the file go, or at once in the journal that takes the
    // place of one moved away or damaged.
    const auto keepForLater = qScopeGuard([&] {
        if (stop == Stop::None)
            return;
        QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("ROLLBACK"));
        QString told;
        if (stop == Stop::Failed) {
            stopRecording(QStringLiteral("journal %1 stopped: %2").arg(m_path, reason));
            return;
        }
        if (stop == Stop::Held && !std::exchange(m_heldTold, true))
            tell(QStringLiteral("%1 is held by another program (%2); the records are kept and "
                                "written once it is free")
                     .arg(m_path, reason));
        if (stop == Stop::Moved && !restartAtPath(told)) {
            stopRecording(told);
            return;
        }
        if (stop == Stop::Damaged && !restartAfterDamage(reason, told)) {
            stopRecording(told);
            return;
        }
        if (!told.isEmpty())
            tell(told);
        {
            const QMutexLocker locked(&m_queueLock);
            m_queued.insert(m_queued.begin(), batch.begin(), batch.end());
            m_drainPosted = true;
        }
        QTimer::singleShot(stop == Stop::Held ? CommitRetryMs : 0, m_writer,
                           [this] { drainQueue(); });
    });
    // A start (or its difference) is on the disk before anyone is told of it; other traffic
    // is synced with it, or at least once a second.
    const bool holdsStart = std::any_of(batch.begin(), batch.end(), [](const Pending &p) {
        return p.kind == Pending::Kind::Start || p.kind == Pending::Kind::Difference;
    });
    const bool sync = holdsStart || !m_sinceSynced.isValid() ||
                      m_sinceSynced.elapsed() >= TimingBudget::TrafficSyncMs;
    if (sync != m_syncing) {
        QSqlQuery(QSqlDatabase::database(m_connection, false))
            .exec(sync ? QStringLiteral("PRAGMA synchronous=FULL")
                       : QStringLiteral("PRAGMA synchronous=NORMAL"));
        m_syncing = sync;
    }
    if (!run(s.begin))
        return;
    for (const Pending &p : batch) {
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
            // Only the last frame written can still be answered.
            if (p.key != m_writtenFrameKey || m_writtenFrameRow < 0)
                continue;
            s.answer.bindValue(0, p.text);
            s.answer.bindValue(1, p.number);
            s.answer.bindValue(2, m_writtenFrameRow);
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
        case Pending::Kind::Start: {
            // Printed again (the clock prints every start in its memory at each "US"): the
            // same record, with one more printing and the ideal time the clock gave now.
            s.findStart.bindValue(0, p.number);
            s.findStart.bindValue(1, p.text);
            s.findStart.bindValue(2, p.ms - ReprintWindowMs);
            s.findStart.bindValue(3, p.ms);
            if (!run(s.findStart))
                return;
            if (s.findStart.next()) {
                const JournalStart again = MakeStart(
                    s.findStart.value(0).toLongLong(), s.findStart.value(1).toLongLong(), p.number,
                    p.text, p.note.isEmpty() ? s.findStart.value(2).toString() : p.note,
                    s.findStart.value(3).toString(), s.findStart.value(4).toInt() + 1, p.ms);
                s.findStart.finish();
                s.reprint.bindValue(0, p.ms);
                s.reprint.bindValue(1, Text(p.note));
                s.reprint.bindValue(2, again.id);
                if (!run(s.reprint))
                    return;
                m_lastStartRowId = again.id;
                m_lastStart = again;
                changed.append(again);
                continue;
            }
            s.findStart.finish();
            s.start.bindValue(0, p.ms);
            s.start.bindValue(1, p.number);
            s.start.bindValue(2, p.text);
            s.start.bindValue(3, Text(p.note));
            s.start.bindValue(4, p.ms);
            query = &s.start;
            break;
        }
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
        if (p.kind == Pending::Kind::Frame) {
            m_writtenFrameKey = p.key;
            m_writtenFrameRow = query->lastInsertId().toLongLong();
        } else if (p.kind == Pending::Kind::Start) {
            m_lastStartRowId = query->lastInsertId().toLongLong();
            m_lastStart = MakeStart(m_lastStartRowId, p.ms, p.number, p.text, p.note, {}, 1, p.ms);
            added.append(m_lastStart);
        } else if (p.kind == Pending::Kind::Difference) {
            m_lastStart.difference = p.text;
            changed.append(m_lastStart);
        }
    }
    if (!run(s.commit))
        return;
    if (std::exchange(m_heldTold, false))
        tell(QStringLiteral("%1 is free again; every record kept meanwhile is written")
                 .arg(m_path));
    if (sync) {
        m_sinceSynced.start();
        if (m_syncDue)
            m_syncDue->stop();
    } else {
        // Traffic committed unsynced is synced within a second: by the next synced commit or,
        // when the line has gone quiet, by folding the log (which syncs it first).
        if (!m_syncDue) {
            m_syncDue = new QTimer(m_writer);
            m_syncDue->setSingleShot(true);
            connect(m_syncDue, &QTimer::timeout, m_writer, [this] { foldLogIfLong(true); });
        }
        if (!m_syncDue->isActive())
            m_syncDue->start(TimingBudget::TrafficSyncMs);
    }
    foldLogIfLong();
    if (added.isEmpty() && changed.isEmpty())
        return;
    // Told on the journal's own thread, once the records are on the disk.
    QMetaObject::invokeMethod(
        this,
        [this, added, changed] {
            for (const JournalStart &start : added)
                emit startAdded(start);
            for (const JournalStart &start : changed)
                emit startChanged(start);
        },
        Qt::QueuedConnection);
}

// On the writer's thread, after damage was found in the file being recorded: it goes aside
// whole, and a new journal takes its place.
bool Journal::restartAfterDamage(const QString &why, QString &told) {
    leaveFile();
    const QString aside = MoveAside(m_path);
    if (aside.isEmpty()) {
        told = QStringLiteral("journal %1 stopped: it is damaged (%2) and cannot be moved aside")
                   .arg(m_path, why);
        return false;
    }
    QString againWhy;
    if (tryOpen(m_path, againWhy, CommitBusyTimeoutMs) != Opened::Ok) {
        told = QStringLiteral("journal %1 stopped: it was damaged (%2) and is now %3; no new "
                              "journal: %4")
                   .arg(m_path, why, aside, againWhy);
        return false;
    }
    told = QStringLiteral("%1 was damaged (%2) and is now %3; a new journal was started")
               .arg(m_path, why, aside);
    return true;
}

// On the writer's thread: the journal stops for this run; the owner's thread is told.
void Journal::stopRecording(const QString &problem) {
    leaveFile();
    QMetaObject::invokeMethod(
        this,
        [this, problem] {
            if (!m_recording)
                return;
            m_recording = false;
            m_readable = false;
            m_pending.clear();
            m_pendingBytes = 0;
            m_framePending = -1;
            m_batchTimer.stop();
            m_problem = problem;
            emit failed(m_problem);
        },
        Qt::QueuedConnection);
}

QList<JournalStart> Journal::starts(const QDateTime &sinceUtc) {
    QString why;
    return readList(sinceUtc, why).value_or(QList<JournalStart>());
}

std::optional<QList<JournalStart>> Journal::readList(const QDateTime &sinceUtc, QString &why) {
    if (!isReadable()) {
        why = QStringLiteral("the journal is off");
        return std::nullopt;
    }
    flush();
    std::optional<QList<JournalStart>> list;
    inWriter([&] {
        // Looked at while nothing is committed (the list follows the file's changes): a file
        // moved away is noticed here as before a commit.
        if (m_statements && !m_readOnly && !stillAtPath()) {
            QString told;
            if (restartAtPath(told))
                tell(told);
            else
                stopRecording(told);
        }
        if (!m_statements) {
            why = QStringLiteral("the journal is off");
            return;
        }
        QSqlQuery &q = m_statements->list;
        q.bindValue(0, sinceUtc.isValid() ? sinceUtc.toMSecsSinceEpoch() : Q_INT64_C(0));
        if (!q.exec()) {
            why = Reason(q.lastError());
            return;
        }
        QList<JournalStart> read;
        while (q.next())
            read.append(StartFrom(q));
        // A page that cannot be read ends the rows early: a failure, never a shorter list.
        if (q.lastError().isValid()) {
            why = Reason(q.lastError());
            q.finish();
            return;
        }
        q.finish();
        list = std::move(read);
    });
    return list;
}
