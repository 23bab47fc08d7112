#include "journalschema.h"

#include "journalfile.h"
#include "journalrows.h"
#include "journalsql.h"

#include <QHash>
#include <QPair>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace {

using JournalSchema::Opened;

const char *const Tables[] = {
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
    " printed INTEGER NOT NULL DEFAULT 1, last_received_ms INTEGER, device TEXT, simulated "
    "INTEGER, clock_offset_ms INTEGER, fetched INTEGER NOT NULL DEFAULT 0, change_seq INTEGER)",
    "CREATE INDEX IF NOT EXISTS starts_by_start ON starts(start_number, clock_time, received_ms)",
    // A reader asks for what changed since its last read, and for the records of a time span.
    "CREATE INDEX IF NOT EXISTS starts_by_change ON starts(change_seq)",
    "CREATE INDEX IF NOT EXISTS starts_by_received ON starts(received_ms)",
    // The journal's own number, one row made with the table: a start's number at the race
    // database is this number and its id, unique to the station even when the journal is
    // replaced during a race.
    "CREATE TABLE IF NOT EXISTS journal_id(id INTEGER NOT NULL)",
};

Opened Classified(const QSqlError &error, QString &why) {
    why = JournalSql::Reason(error);
    return JournalSql::IsHeld(error)      ? Opened::Locked
           : JournalSql::IsDamaged(error) ? Opened::Damaged
                                          : Opened::Failed;
}

// A start of the first form as the merge of its reprints keeps it.
struct MergedStart {
    qint64 id;
    qint64 receivedMs;
    qint64 lastMs;
    int printed;
    QVariant idealTime;
    QVariant difference;
    bool changed;
};

// Reads every start, the reprints of each folded into its first reception: the starts kept
// and the ids of the rows merged into them.
void FoldReprints(QSqlQuery &q, std::vector<MergedStart> &kept, QList<qint64> &merged) {
    QHash<QPair<int, QString>, std::size_t> lastOfStart;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const qint64 ms = q.value(1).toLongLong();
        const QPair<int, QString> key(q.value(2).toInt(), q.value(3).toString());
        const auto found = lastOfStart.constFind(key);
        if (found != lastOfStart.constEnd() && ms >= kept[*found].receivedMs &&
            ms - kept[*found].receivedMs <= JournalReprintWindowMs) {
            MergedStart &k = kept[*found];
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
}

// Every start of a journal of the first form, merged: a start printed again within a day of
// its first reception becomes one record, printed as often as it came, with the newest ideal
// time and difference the clock gave.
bool MergeReprints(QSqlDatabase &db, QString &why) {
    QSqlQuery q(db);
    const auto failed = [&](const QSqlQuery &query) {
        why = JournalSql::Reason(query.lastError());
        return false;
    };
    if (!q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN printed INTEGER NOT NULL "
                               "DEFAULT 1")) ||
        !q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN last_received_ms INTEGER")) ||
        !q.exec(QStringLiteral("UPDATE starts SET last_received_ms = received_ms")) ||
        !q.exec(QStringLiteral("SELECT id, received_ms, start_number, clock_time, ideal_time, "
                               "difference FROM starts ORDER BY id")))
        return failed(q);
    std::vector<MergedStart> kept;
    QList<qint64> merged;
    FoldReprints(q, kept, merged);
    q.finish();
    QSqlQuery update(db);
    QSqlQuery remove(db);
    if (!update.prepare(QStringLiteral("UPDATE starts SET printed = ?, last_received_ms = ?, "
                                       "ideal_time = ?, difference = ? WHERE id = ?")) ||
        !remove.prepare(QStringLiteral("DELETE FROM starts WHERE id = ?")))
        return failed(update);
    for (const MergedStart &k : kept) {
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

// Inside the opening's transaction: a journal of an earlier form gains what this one keeps.
bool Upgrade(QSqlDatabase &db, QString &why) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    const int version = q.value(0).toInt();
    if (version > JournalFile::SchemaVersion) {
        why = QStringLiteral("of a newer version of the program (schema %1)").arg(version);
        return false;
    }
    if (version == JournalFile::SchemaVersion)
        return true;
    if (!q.exec(QStringLiteral("SELECT name FROM pragma_table_info('starts')"))) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    QStringList columns;
    while (q.next())
        columns.append(q.value(0).toString());
    q.finish();
    // A new file; the first form has its records merged; the records of every earlier form
    // have an unknown source (NULL), shown as ever, and so has the second.
    if (columns.isEmpty())
        return true;
    if (!columns.contains(QStringLiteral("printed")) && !MergeReprints(db, why))
        return false;
    if (!columns.contains(QStringLiteral("simulated")) &&
        (!q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN device TEXT")) ||
         !q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN simulated INTEGER")))) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    // The clock's offset of the records before it is unknown (NULL).
    if (!columns.contains(QStringLiteral("clock_offset_ms")) &&
        !q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN clock_offset_ms INTEGER"))) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    // The records before it count as received live, as they were taken then.
    if (!columns.contains(QStringLiteral("fetched")) &&
        !q.exec(
            QStringLiteral("ALTER TABLE starts ADD COLUMN fetched INTEGER NOT NULL DEFAULT 0"))) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    // Each record's change number: the records before it count as changed in the order they
    // were made.
    if (!columns.contains(QStringLiteral("change_seq")) &&
        (!q.exec(QStringLiteral("ALTER TABLE starts ADD COLUMN change_seq INTEGER")) ||
         !q.exec(QStringLiteral("UPDATE starts SET change_seq = id")))) {
        why = JournalSql::Reason(q.lastError());
        return false;
    }
    return true;
}

// Inside the opening's transaction: the tables of this form and the journal's marks.
Opened MakeTables(QSqlDatabase &db, QString &why) {
    if (!Upgrade(db, why))
        return Opened::Failed;
    QSqlQuery q(db);
    for (const char *statement : Tables) {
        if (!q.exec(QLatin1String(statement)))
            return Classified(q.lastError(), why);
    }
    // A new journal, or one made before journals were numbered, gets its number; a positive
    // 31-bit number leaves the race database's sequence (number * 2^32 + id) inside a bigint.
    QSqlQuery number(db);
    if (!number.prepare(QStringLiteral("INSERT INTO journal_id(id) SELECT ? WHERE NOT EXISTS "
                                       "(SELECT 1 FROM journal_id)")))
        return Classified(number.lastError(), why);
    number.addBindValue(qint64(QRandomGenerator::system()->bounded(1u, 0x80000000u)));
    if (!number.exec())
        return Classified(number.lastError(), why);
    if (!q.exec(QStringLiteral("PRAGMA application_id=%1").arg(JournalFile::ApplicationId)) ||
        !q.exec(QStringLiteral("PRAGMA user_version=%1").arg(JournalFile::SchemaVersion)) ||
        !q.exec(QStringLiteral("COMMIT")))
        return Classified(q.lastError(), why);
    return Opened::Ok;
}

} // namespace

namespace JournalSchema {

Opened Prepare(QSqlDatabase &db, QString &why) {
    QSqlQuery q(db);
    // WAL: a commit is one append; readers (startclock starts) never block the writer.
    // FULL: a commit is on stable storage before it returns, so a start record is never shown
    // or printed before it would survive a power cut. Commits of other traffic go NORMAL (no
    // sync of their own) and are synced within a second. The log is folded into the file every
    // megabyte by a connection of its own (see JournalLogFolder), never inside a commit, and
    // kept no bigger than that.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return Classified(q.lastError(), why);
    if (!q.next() || q.value(0).toString() != QLatin1String("wal")) {
        why = QStringLiteral("no write-ahead log");
        return Opened::Failed;
    }
    // BEGIN IMMEDIATE finds another writer now rather than at the first batch.
    if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
        !q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")) ||
        !q.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(FoldLogBytes)) ||
        !q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Classified(q.lastError(), why);
    const Opened made = MakeTables(db, why);
    if (made != Opened::Ok)
        q.exec(QStringLiteral("ROLLBACK"));
    return made;
}

} // namespace JournalSchema
