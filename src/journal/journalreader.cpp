/*
 * Reads start records from a journal file through a read-only SQLite connection that each reader
 * names for itself. openCurrent() follows the path and closes the connection when another file is
 * at the name, or when a log appeared after an immutable opening; open() then checks the file,
 * connects and prepares the Statements. readFrom() chooses a whole read or a read of changes, and
 * readNext() runs it in one transaction: the newest change number and the rows up to it. Only
 * after that transaction commits does it advance m_lastChange and m_readIdentity. readOlder()
 * pages back from where the last whole read began, and a failed read or id lookup is tried once
 * more from a fresh opening.
 */
#include "journalreader.h"

#include "journalfile.h"
#include "journalsql.h"
#include "journalstatements.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// A reader waits no longer than this for the journal's shared index (a writer recovering it);
// the next change, or the watch's next look, reads again.
constexpr int ReaderBusyTimeoutMs = 50;

QString ConnectionName() {
    static QAtomicInteger<quint64> readers;
    // A counter shared by every thread gives each reader a Qt connection name of its own, so two
    // readers never share one connection.
    return QStringLiteral("journal-reader-%1").arg(readers.fetchAndAddRelaxed(1));
}

} // namespace

// The reader's statements on its one connection.
struct JournalReader::Statements {
    // Each query is bound to the connection here but prepared only in prepare().
    explicit Statements(const QSqlDatabase &db)
        : begin(db)
        , newest(db)
        , whole(db)
        , changes(db)
        , older(db)
        , end(db) {}
    bool prepare(const JournalStartColumns &columns) {
        // Set before any exec, so the row-reading queries step through their results without Qt
        // keeping every row.
        whole.setForwardOnly(true);
        changes.setForwardOnly(true);
        older.setForwardOnly(true);
        // The && chain stops at the first statement that fails to prepare. newest and changes are
        // prepared only for change-numbered journals, and readNext() uses them only then. changes
        // takes change_seq in (last, newest]: last read 40 and newest 45 gives 41 to 45.
        return begin.prepare(QStringLiteral("BEGIN")) && end.prepare(QStringLiteral("COMMIT")) &&
               whole.prepare(
                   QStringLiteral("SELECT %1 FROM starts WHERE received_ms >= ? ORDER BY id")
                       .arg(columns.select)) &&
               older.prepare(QStringLiteral("SELECT %1 FROM starts WHERE received_ms < ? AND "
                                            "received_ms >= ? AND id < ? ORDER BY id DESC "
                                            "LIMIT ?")
                                 .arg(columns.select)) &&
               (!columns.changeNumbered ||
                (newest.prepare(
                     QStringLiteral("SELECT coalesce(max(change_seq), 0) FROM starts")) &&
                 changes.prepare(QStringLiteral("SELECT %1 FROM starts WHERE change_seq > ? "
                                                "AND change_seq <= ? AND received_ms >= ? "
                                                "ORDER BY change_seq")
                                     .arg(columns.select))));
    }
    QSqlQuery begin;
    QSqlQuery newest;
    QSqlQuery whole;
    QSqlQuery changes;
    QSqlQuery older;
    QSqlQuery end;
};

// Nothing is opened until the first read.
JournalReader::JournalReader(const QString &path, const QDateTime &sinceUtc)
    : m_path(path)
    , m_sinceUtc(sinceUtc)
    , m_connection(ConnectionName()) {}

JournalReader::~JournalReader() {
    // Drops the statements and removes the connection from Qt's registry.
    close();
}

std::optional<JournalReader::Read> JournalReader::read(QString &why) {
    return readFrom(std::nullopt, why);
}

std::optional<JournalReader::Read> JournalReader::readAfter(qint64 change, QString &why) {
    return readFrom(change, why);
}

std::optional<qint64> JournalReader::readJournalId(QString &why) {
    QString file;
    for (int attempt = 0; attempt < 2; ++attempt) {
        file = openCurrent(why);
        if (file.isEmpty())
            return std::nullopt;
        // An id once read is kept for the file opened; 0 means none is known, so a journal without
        // one is asked again on each call.
        if (m_journalId != 0)
            return m_journalId;
        Statements &s = *m_statements;
        // BEGIN, readNumber() and COMMIT: the table check and the id come from one snapshot.
        if (!s.begin.exec()) {
            why = JournalSql::Reason(s.begin.lastError());
        } else if (readNumber(why)) {
            if (s.end.exec())
                return m_journalId;
            why = JournalSql::Reason(s.end.lastError());
        }
        // Closing the connection ends its transaction.
        close();
    }
    // Both attempts failed; the last reason is given, after the file's name.
    why = QStringLiteral("cannot read %1 (%2)").arg(file, why);
    return std::nullopt;
}

QString JournalReader::openCurrent(QString &why) {
    const QString file = JournalFile::Followed(m_path);
    // A link that leads nowhere also drops any open connection, so no earlier file goes on being
    // read under the name.
    if (file.isEmpty()) {
        close();
        why = QStringLiteral("%1 is a link that leads nowhere").arg(m_path);
        return {};
    }
    // Another file at the name, or a writer that began a log after the file was opened as it
    // stood: opened again.
    if (m_statements && (IdentityOf(file) != m_identity ||
                         (m_asItStood && QFileInfo::exists(file + QStringLiteral("-wal")))))
        close();
    // Opened on the file the name leads to now, when nothing is open or it was closed just above.
    if (!m_statements && !open(file, why))
        return {};
    return file;
}

std::optional<JournalReader::Read> JournalReader::readFrom(std::optional<qint64> after,
                                                           QString &why) {
    QString file;
    for (int attempt = 0; attempt < 2; ++attempt) {
        file = openCurrent(why);
        if (file.isEmpty())
            return std::nullopt;
        // Whole when the form has no change numbers, before any read (m_lastChange is -1), or when
        // another file is open than the one read last.
        bool whole = !m_changeNumbered || m_lastChange < 0 || m_identity != m_readIdentity;
        // The caller's number replaces the reader's own. readNext() still reads whole when the
        // journal tops out below it: after 120 with a newest of 80 gives a whole read marked
        // replaced.
        if (after && m_changeNumbered) {
            // The caller knows what it holds of this journal: from there on.
            m_lastChange = *after;
            m_readIdentity = m_identity;
            whole = false;
        }
        if (std::optional<Read> read = readNext(whole, why))
            return read;
        // A log taken away or folded under the connection: once more from a fresh opening.
        close();
    }
    why = QStringLiteral("cannot read %1 (%2)").arg(file, why);
    return std::nullopt;
}

bool JournalReader::open(const QString &file, QString &why) {
    // A missing or empty file is no journal; it is refused before any connection is made.
    const JournalFile::Inspection found = JournalFile::Inspect(file);
    if (found.kind == JournalFile::Kind::Missing || found.kind == JournalFile::Kind::Empty) {
        why = QStringLiteral("%1: no journal there").arg(file);
        return false;
    }
    if (const QString refusal = JournalFile::Refusal(found); !refusal.isEmpty()) {
        why = QStringLiteral("%1 %2").arg(file, refusal);
        return false;
    }
    // Taken before connecting; openCurrent() compares it with the file at the name on each later
    // read.
    const FileIdentity identity = IdentityOf(file);
    const QString uri = JournalFile::ReadOnlyUri(file);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(uri);
        // Read-only, with the name taken as a URI; a writer recovering the shared index blocks a
        // read for at most ReaderBusyTimeoutMs.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"
                                            "QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(ReaderBusyTimeoutMs));
        if (db.open()) {
            // Empty when the file has no usable start records, which gives the reason "no start
            // records".
            const std::optional<JournalStartColumns> columns = JournalStartColumns::Of(db);
            auto statements = std::make_unique<Statements>(db);
            if (columns && statements->prepare(*columns)) {
                // The members change only once everything is prepared. The id is reset so that the
                // new file's own id is read in its first transaction.
                m_statements = std::move(statements);
                m_changeNumbered = columns->changeNumbered;
                m_identity = identity;
                // An immutable opening does not see a log a writer starts later; openCurrent()
                // opens again once a -wal file appears.
                m_asItStood = uri.endsWith(QLatin1String("immutable=1"));
                m_journalId = 0;
                return true;
            }
            why = QStringLiteral("cannot read %1 (%2)")
                      .arg(file, columns ? JournalSql::Reason(statements->whole.lastError())
                                         : QStringLiteral("no start records"));
        } else {
            why = QStringLiteral("cannot read %1 (%2)")
                      .arg(file, JournalSql::Reason(db.lastError()));
        }
        // On failure the connection is closed and removed, so the next open() can add it again
        // under the same name.
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    return false;
}

void JournalReader::close() {
    if (!m_statements)
        return;
    // The statements are released before the connection is closed and removed.
    m_statements.reset();
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

// One read transaction: the highest change number and the records up to it, as one snapshot.
std::optional<JournalReader::Read> JournalReader::readNext(bool whole, QString &why) {
    Statements &s = *m_statements;
    // Records the reason and finishes the reading statements, then rolls back through a fresh
    // query, because begin and end are prepared as BEGIN and COMMIT only. A failing ROLLBACK, such
    // as when BEGIN itself failed, is ignored.
    const auto failed = [&](QSqlQuery &query) -> std::optional<Read> {
        why = JournalSql::Reason(query.lastError());
        for (QSqlQuery *q : {&s.newest, &s.whole, &s.changes})
            q->finish();
        QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("ROLLBACK"));
        return std::nullopt;
    };
    if (!s.begin.exec())
        return failed(s.begin);
    // Read once per opening, inside this same snapshot; readNumber() has already set `why`, so
    // only the rollback runs here.
    if (m_journalId == 0 && !readNumber(why)) {
        QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("ROLLBACK"));
        return std::nullopt;
    }
    // Stays 0 for forms without change numbers, which are read whole every time anyway.
    qint64 newest = 0;
    if (m_changeNumbered) {
        if (!s.newest.exec() || !s.newest.next())
            return failed(s.newest);
        // Example: 120 changes read last and a newest of 80 now means another journal: the read is
        // whole and marked replaced.
        newest = s.newest.value(0).toLongLong();
        s.newest.finish();
        // Fewer changes than already read: another journal was put in place of the first.
        whole = whole || newest < m_lastChange;
    }
    // 0 when invalid: received_ms >= 0 takes every record.
    const qint64 since = m_sinceUtc.isValid() ? m_sinceUtc.toMSecsSinceEpoch() : Q_INT64_C(0);
    // The later of the two. With since at 1000 and setWholeReadFrom at 5000, the whole read starts
    // at 5000, is partial, and readOlder() brings 1000 to 4999.
    const qint64 wholeFrom =
        m_wholeFromUtc.isValid() ? std::max(since, m_wholeFromUtc.toMSecsSinceEpoch()) : since;
    QSqlQuery &q = whole ? s.whole : s.changes;
    if (!whole) {
        q.bindValue(0, m_lastChange);
        q.bindValue(1, newest);
        q.bindValue(2, since);
    } else {
        q.bindValue(0, wholeFrom);
    }
    if (!q.exec())
        return failed(q);
    Read read;
    read.whole = whole;
    // Needs an earlier read (m_lastChange >= 0), and then either another file or fewer changes
    // than before.
    read.replaced = m_lastChange >= 0 && (m_identity != m_readIdentity || newest < m_lastChange);
    read.partial = whole && wholeFrom > since;
    read.journalId = m_journalId;
    // Set on every read, so it stays the last whole read's start only while setWholeReadFrom() is
    // not changed between reads.
    m_olderThanMs = wholeFrom;
    while (q.next())
        read.starts.append(StartFromRow(q));
    // A page that cannot be read ends the rows early: a failure, never a shorter list.
    if (q.lastError().isValid())
        return failed(q);
    // Finished before COMMIT, so no open result is left on the transaction.
    q.finish();
    if (!s.end.exec())
        return failed(s.end);
    // Advanced only after the commit, so a failed read covers the same range again next time.
    m_readIdentity = m_identity;
    m_lastChange = newest;
    return read;
}

// Runs inside the caller's transaction. When the table is absent it returns true and leaves
// m_journalId as it was, 0 from open().
bool JournalReader::readNumber(QString &why) {
    // A journal made before journals were numbered has no such table until a writer opens it.
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name = 'journal_id'")) ||
        !q.next()) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    if (q.value(0).toInt() == 0)
        return true;
    // coalesce gives 0 for an empty table.
    if (!q.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM journal_id")) || !q.next()) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    m_journalId = q.value(0).toLongLong();
    return true;
}

std::optional<QList<JournalStart>> JournalReader::readOlder(qint64 beforeId, int limit,
                                                            QString &why) {
    // Needs a connection left open by an earlier read. Each statement here is its own snapshot,
    // not the last read's.
    if (!m_statements) {
        why = QStringLiteral("%1 is not open").arg(m_path);
        return std::nullopt;
    }
    QSqlQuery &q = m_statements->older;
    // Records received before m_olderThanMs, from sinceUtc on, with an id below `beforeId`, newest
    // first, at most `limit` of them.
    q.bindValue(0, m_olderThanMs);
    q.bindValue(1, m_sinceUtc.isValid() ? m_sinceUtc.toMSecsSinceEpoch() : Q_INT64_C(0));
    q.bindValue(2, beforeId);
    q.bindValue(3, limit);
    if (!q.exec()) {
        why = JournalSql::Reason(q.lastError());
        return std::nullopt;
    }
    QList<JournalStart> read;
    read.reserve(limit);
    while (q.next())
        read.prepend(StartFromRow(q));
    // A row error ends the loop early and is reported as a failure; a success clears `why`.
    const bool failed = q.lastError().isValid();
    why = failed ? JournalSql::Reason(q.lastError()) : QString();
    q.finish();
    if (failed)
        return std::nullopt;
    return read;
}
