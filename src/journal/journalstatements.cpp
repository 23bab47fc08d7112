#include "journalstatements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

JournalStatements::JournalStatements(const QSqlDatabase &db)
    : begin(db)
    , commit(db)
    , chunk(db)
    , frame(db)
    , answer(db)
    , port(db)
    , start(db)
    , findStart(db)
    , reprint(db)
    , difference(db) {}

std::optional<JournalStartColumns> JournalStartColumns::Of(const QSqlDatabase &db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM pragma_table_info('starts')")))
        return std::nullopt;
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    if (q.lastError().isValid() || !names.contains(QStringLiteral("clock_time")))
        return std::nullopt;
    // A journal of an earlier form, read and never upgraded, has no source and no clock offset:
    // unknown.
    const auto column = [&](const char *name, const char *absent) {
        return names.contains(QLatin1String(name)) ? QLatin1String(name) : QLatin1String(absent);
    };
    JournalStartColumns columns;
    columns.select =
        QStringList({QStringLiteral("id, received_ms, start_number, clock_time, ideal_time, "
                                    "difference"),
                     column("printed", "1"), column("last_received_ms", "NULL"),
                     column("device", "NULL"), column("simulated", "NULL"),
                     column("clock_offset_ms", "NULL"), column("fetched", "0"),
                     column("change_seq", "0")})
            .join(QStringLiteral(", "));
    columns.changeNumbered = names.contains(QStringLiteral("change_seq"));
    return columns;
}

// Every record added or changed takes the next change number, inside the transaction that
// writes it, so that a reader asks only for what changed since its last read.
#define NextChange "(SELECT coalesce(max(change_seq), 0) + 1 FROM starts)"

bool JournalStatements::prepare() {
    // IMMEDIATE: the write lock is taken before anything is read, so that two programs storing
    // the same print one after the other see each other's record.
    return begin.prepare(QStringLiteral("BEGIN IMMEDIATE")) &&
           commit.prepare(QStringLiteral("COMMIT")) &&
           chunk.prepare(QStringLiteral("INSERT INTO chunks(received_ms, bytes) VALUES(?, ?)")) &&
           frame.prepare(QStringLiteral(
               "INSERT INTO frames(written_ms, command, frame, answer, answer_after_ms) "
               "VALUES(?, ?, ?, ?, ?)")) &&
           answer.prepare(
               QStringLiteral("UPDATE frames SET answer = ?, answer_after_ms = ? WHERE id = ?")) &&
           port.prepare(QStringLiteral("INSERT INTO port_events(at_ms, event, com, device, error) "
                                       "VALUES(?, ?, ?, ?, ?)")) &&
           start.prepare(QStringLiteral(
               "INSERT INTO starts(received_ms, start_number, clock_time, ideal_time, "
               "printed, last_received_ms, device, simulated, clock_offset_ms, fetched, "
               "change_seq) VALUES(?, ?, ?, ?, 1, ?, ?, ?, ?, ?, " NextChange ")")) &&
           // The records a print may be a reprint of, the nearest reception first: within the
           // window on either side (another program may have stored first a print it read
           // later), of unknown source or as simulated as the print (a rehearsal's start is never
           // merged into a race's). Whether the record's device is the print's the row writer
           // decides: one device goes by several names.
           findStart.prepare(QStringLiteral(
               "SELECT id, received_ms, ideal_time, difference, printed, device, simulated, "
               "clock_offset_ms, fetched, last_received_ms FROM starts WHERE start_number = ? "
               "AND clock_time = ? AND received_ms >= ? AND received_ms <= ? AND "
               "(simulated IS NULL OR simulated IS ?) ORDER BY abs(received_ms - ?), id DESC")) &&
           reprint.prepare(
               QStringLiteral("UPDATE starts SET printed = printed + 1, last_received_ms = "
                              "max(coalesce(last_received_ms, received_ms), ?), "
                              "ideal_time = coalesce(?, ideal_time), change_seq = " NextChange
                              " WHERE id = ?")) &&
           difference.prepare(QStringLiteral(
               "UPDATE starts SET difference = ?, change_seq = " NextChange " WHERE id = ?"));
}

#undef NextChange

JournalStart StartFromRow(const QSqlQuery &q) {
    JournalStart start;
    start.id = q.value(0).toLongLong();
    const qint64 receivedMs = q.value(1).toLongLong();
    start.receivedUtc = QDateTime::fromMSecsSinceEpoch(receivedMs, Qt::UTC);
    start.startNumber = q.value(2).toInt();
    start.clockTime = q.value(3).toString();
    start.idealTime = q.value(4).toString();
    start.difference = q.value(5).toString();
    start.printed = q.value(6).toInt();
    start.lastReceivedUtc = QDateTime::fromMSecsSinceEpoch(
        q.value(7).isNull() ? receivedMs : q.value(7).toLongLong(), Qt::UTC);
    start.source.device = q.value(8).toString();
    if (!q.value(9).isNull())
        start.source.simulated = q.value(9).toInt() != 0;
    if (!q.value(10).isNull())
        start.clockOffsetMs = q.value(10).toLongLong();
    start.fetched = q.value(11).toInt() != 0;
    start.change = q.value(12).toLongLong();
    return start;
}
