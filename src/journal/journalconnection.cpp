#include "journalconnection.h"

#include "filesync.h"
#include "journalfile.h"
#include "journalsql.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

using JournalSchema::Opened;

JournalConnection::JournalConnection(const QString &name)
    : m_name(name) {}

JournalConnection::~JournalConnection() {
    close();
}

QSqlDatabase JournalConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

Opened JournalConnection::open(const QString &path, QString &why, int busyTimeoutMs) {
    Opened outcome = Opened::Ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        m_syncing = true; // set by the opening, for every commit until one needs no sync
        if (!db.open()) {
            why = JournalSql::Reason(db.lastError());
            outcome = JournalSql::IsHeld(db.lastError())      ? Opened::Locked
                      : JournalSql::IsDamaged(db.lastError()) ? Opened::Damaged
                                                              : Opened::Failed;
        } else {
            outcome = JournalSchema::Prepare(db, why);
        }
        if (outcome == Opened::Ok) {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(JournalBusyTimeoutMs));
            m_statements = std::make_unique<JournalStatements>(db);
            if (!m_statements->prepare()) {
                why = QStringLiteral("statements refused");
                outcome = Opened::Failed;
            }
        }
        if (outcome == Opened::Ok) {
            m_path = path;
            m_readOnly = false;
            m_fileIdentity = IdentityOf(path);
            m_walIdentity = IdentityOf(path + QStringLiteral("-wal"));
            m_shmIdentity = IdentityOf(path + QStringLiteral("-shm"));
            return outcome;
        }
        m_statements.reset();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    return outcome;
}

bool JournalConnection::openReadOnly(const QString &path, QString &why) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(JournalFile::ReadOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"
                                            "QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(JournalBusyTimeoutMs));
        if (db.open()) {
            // Nothing is written through it: its statements stay unprepared.
            if (JournalStartColumns::Of(db)) {
                m_statements = std::make_unique<JournalStatements>(db);
                m_path = path;
                m_readOnly = true;
                return true;
            }
            why = QStringLiteral("no start records");
        } else {
            why = JournalSql::Reason(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    return false;
}

bool JournalConnection::stillAtPath() const {
    return IdentityOf(m_path) == m_fileIdentity;
}

JournalConnection::LogFault JournalConnection::logFault() const {
    if (!isRecording())
        return LogFault::None;
    const QString log = m_path + QStringLiteral("-wal");
    // SQLite makes the log as it opens a file in WAL mode, and removes it only once the last
    // connection to the file closes: while this one is open it stays what it was.
    if (m_walIdentity.exists && IdentityOf(log) != m_walIdentity)
        return LogFault::Gone;
    return JournalFile::LogHeaderSound(log) ? LogFault::None : LogFault::Damaged;
}

bool JournalConnection::logStillDamaged() {
    QSqlQuery q(database());
    // Without the lock (another program holds it past the wait), a second look all the same.
    const bool locked = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const bool damaged = !JournalFile::LogHeaderSound(m_path + QStringLiteral("-wal"));
    if (locked)
        q.exec(QStringLiteral("ROLLBACK"));
    return damaged;
}

bool JournalConnection::foldLog() {
    QSqlQuery q(database());
    const bool folded = q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() &&
                        q.value(0).toInt() == 0;
    q.finish();
    return folded;
}

bool JournalConnection::copyTo(const QString &file, QString &why) {
    {
        QSqlQuery q(database());
        // Every page through this connection: the ones it wrote from its cache, the others
        // from the file or the log.
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            why = JournalSql::Reason(q.lastError());
            return false;
        }
        q.addBindValue(file);
        if (!q.exec()) {
            why = JournalSql::Reason(q.lastError());
            return false;
        }
    }
    // SQLite leaves the copy unsynced.
    if (!SyncToDisk(file)) {
        why = QStringLiteral("cannot sync %1").arg(file);
        return false;
    }
    const QString check = m_name + QStringLiteral("-check");
    bool whole = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), check);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            whole = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                    q.value(0).toString() == QLatin1String("ok");
            why = whole ? QString() : QStringLiteral("the copy is not whole");
            q.finish();
        } else {
            why = JournalSql::Reason(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(check);
    return whole;
}

void JournalConnection::closeKeepingLog() {
    // SQLite folds the log into the file as its last connection to it closes. A reader of this
    // process, held open meanwhile, keeps this one from being the last; a reader never folds.
    const QString keeper = m_name + QStringLiteral("-keeper");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), keeper);
        db.setDatabaseName(JournalFile::ReadOnlyUri(m_path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open()) {
            // Its first read takes the file's shared lock, which it keeps while open.
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            q.finish();
        }
        close();
        db.close();
    }
    QSqlDatabase::removeDatabase(keeper);
}

void JournalConnection::setSyncing(bool sync) {
    if (sync == m_syncing)
        return;
    QSqlQuery(database())
        .exec(sync ? QStringLiteral("PRAGMA synchronous=FULL")
                   : QStringLiteral("PRAGMA synchronous=NORMAL"));
    m_syncing = sync;
}

bool JournalConnection::begin(QSqlQuery &begin, bool promptly) {
    if (!promptly)
        return begin.exec();
    QSqlQuery timeout(database());
    timeout.exec(QStringLiteral("PRAGMA busy_timeout=0"));
    QElapsedTimer waited;
    waited.start();
    bool begun = false;
    while (!(begun = begin.exec()) && JournalSql::IsHeld(begin.lastError()) &&
           waited.elapsed() < JournalBusyTimeoutMs)
        QThread::usleep(500);
    timeout.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(JournalBusyTimeoutMs));
    return begun;
}

void JournalConnection::rollback() {
    QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
}

void JournalConnection::close() {
    m_statements.reset();
    m_readOnly = false;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void JournalConnection::leave() {
    if (!isRecording() || stillAtPath()) {
        close();
        return;
    }
    // The log's frames go into the file wherever it is now, through the descriptor still open,
    // and the log is emptied: SQLite leaves the log of a file that has moved beside the old
    // name when it closes, where the file put there next would read it as its own.
    bool folded = false;
    {
        QSqlQuery q(database());
        folded = q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() &&
                 q.value(0).toInt() == 0;
        q.finish();
    }
    close();
    // Only this journal's own log and index are touched: another program may have started a
    // journal at the name meanwhile.
    const QString wal = m_path + QStringLiteral("-wal");
    if (m_walIdentity.exists && IdentityOf(wal) == m_walIdentity) {
        if (folded)
            QFile::remove(wal);
        else
            QFile::rename(wal, JournalAsideName(m_path) + QStringLiteral("-wal"));
    }
    const QString shm = m_path + QStringLiteral("-shm");
    if (m_shmIdentity.exists && IdentityOf(shm) == m_shmIdentity)
        QFile::remove(shm);
}

QString JournalAsideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    // Free with the names of its log and index, which go with it.
    const auto taken = [](const QString &name) {
        return QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")) ||
               QFileInfo::exists(name + QStringLiteral("-shm"));
    };
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    return name;
}

QString JournalMoveAside(const QString &path) {
    const QString aside = JournalAsideName(path);
    if (!QFile::rename(path, aside))
        return {};
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    return aside;
}
