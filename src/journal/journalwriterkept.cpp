// The writer's kept files: the rows another program's lock held back at the end of a run, and
// their merge into the journal at its next opening.
#include "journalwriter.h"

#include "journalhandover.h"
#include "journalsql.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

// The start written before the kept rows that a difference at their head belongs to.
std::optional<JournalStart> NamedStart(const QSqlDatabase &db,
                                       const JournalKeptFile::LastStart &lastStart) {
    if (!lastStart.named)
        return std::nullopt;
    QSqlQuery last(db);
    last.prepare(QStringLiteral(
        "SELECT id, received_ms, start_number, clock_time, ideal_time, difference, printed, "
        "last_received_ms FROM starts WHERE start_number = ? AND clock_time = ? "
        "AND received_ms = ? ORDER BY id DESC LIMIT 1"));
    last.addBindValue(lastStart.startNumber);
    last.addBindValue(lastStart.clockTime);
    last.addBindValue(lastStart.receivedMs);
    if (last.exec() && last.next())
        return StartFromRow(last);
    return std::nullopt;
}

} // namespace

// The last attempts, each waiting for the lock up to JournalBusyTimeoutMs, and then what is
// still held back goes into a kept file, written whole or not at all.
JournalUnwritten JournalWriter::keepUnwritten(int lastWaitMs) {
    QElapsedTimer waited;
    waited.start();
    while (m_handover.size() > 0) {
        if (!m_waitingFor.isEmpty())
            tryWaitedFile(JournalBusyTimeoutMs);
        else
            drain();
        if (waited.elapsed() >= lastWaitMs)
            break;
    }
    const std::vector<JournalRow> held = m_handover.take();
    JournalUnwritten unwritten;
    if (held.empty())
        return unwritten;
    if (m_openRetry)
        m_openRetry->stop();
    m_waitingFor.clear();
    // Those waiting for these rows are never told: they are not in the journal.
    m_waiters.clear();
    unwritten.records = static_cast<qsizetype>(held.size());
    unwritten.starts = std::count_if(held.begin(), held.end(), IsStartRow);
    // A difference that comes before any start held back belongs to the last start written:
    // the kept file names that start, so that the merge finds it.
    const auto firstOfStart = std::find_if(held.begin(), held.end(), CommitsAtOnce);
    const std::optional<JournalStart> &last = m_rows.written().lastStart;
    JournalKeptFile::LastStart lastStart;
    lastStart.named = firstOfStart != held.end() && !IsStartRow(*firstOfStart) && last;
    if (lastStart.named) {
        lastStart.startNumber = last->startNumber;
        lastStart.clockTime = last->clockTime;
        lastStart.receivedMs = last->receivedUtc.toMSecsSinceEpoch();
    }
    const QString file = JournalKeptFile::NewName(m_path);
    const QString what = QStringLiteral("%1 records (%2 starts) not written to %3, held by "
                                        "another program")
                             .arg(unwritten.records)
                             .arg(unwritten.starts)
                             .arg(m_path);
    QString error;
    if (JournalKeptFile::Write(file, m_path, lastStart, held, error)) {
        unwritten.keptIn = file;
        unwritten.text = QStringLiteral("%1; kept in %2, merged into the journal at its next "
                                        "opening")
                             .arg(what, file);
    } else {
        unwritten.text =
            QStringLiteral("%1, and lost: cannot write %2 (%3)").arg(what, file, error);
    }
    return unwritten;
}

// Once the journal is open for recording: the kept files of earlier runs beside it, oldest
// first.
void JournalWriter::mergeKeptFiles() {
    if (!m_connection.isRecording())
        return;
    for (const QString &file : JournalKeptFile::Beside(m_path)) {
        if (!mergeKeptFile(file))
            return;
    }
}

// False when the merge must wait for the next opening.
bool JournalWriter::mergeKeptFile(const QString &file) {
    JournalKeptFile::Contents contents;
    QString error;
    switch (JournalKeptFile::Read(file, contents, error)) {
    case JournalKeptFile::ReadResult::CannotOpen:
        emit noticed(QStringLiteral("cannot read %1 (%2); left as it is").arg(file, error));
        return true;
    case JournalKeptFile::ReadResult::NotKept:
        emit noticed(QStringLiteral("%1 is not a kept file this program can read; left as it is")
                         .arg(file));
        return true;
    case JournalKeptFile::ReadResult::Ok:
        break;
    }
    return mergeRows(file, QFileInfo(file).fileName(), std::move(contents.rows),
                     contents.lastStart);
}

// Its rows go in with one transaction, with the clock's reprints merged as always, and the
// journal notes its name in the same transaction: a merge cut short before the file is removed
// is never merged twice.
bool JournalWriter::mergeRows(const QString &file, const QString &name,
                              std::vector<JournalRow> rows,
                              const JournalKeptFile::LastStart &lastStart) {
    QSqlDatabase db = m_connection.database();
    QSqlQuery merged(db);
    const auto wasMerged = [&] {
        merged.bindValue(0, name);
        const bool found = merged.exec() && merged.next();
        merged.finish();
        return found;
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kept_merged("
                               " name TEXT PRIMARY KEY, merged_ms INTEGER NOT NULL)")) ||
        !merged.prepare(QStringLiteral("SELECT 1 FROM kept_merged WHERE name = ?"))) {
        emit noticed(QStringLiteral("%1 is not merged into the journal now (%2); it is at its "
                                    "next opening")
                         .arg(file, JournalSql::Reason(q.lastError())));
        return false;
    }
    if (!wasMerged()) {
        // What the writer knows of this run's rows is its own again after the merge.
        const auto restore = qScopeGuard([this, written = m_rows.written()] {
            m_rows.setWritten(written);
            m_rows.setKeptMerged(nullptr);
            m_merging = false;
        });
        JournalRowWriter::Written before;
        before.lastStart = NamedStart(db, lastStart);
        before.frames = m_rows.written().frames;
        m_rows.setWritten(before);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO kept_merged(name, merged_ms) VALUES(?, ?)"));
        const qsizetype count = static_cast<qsizetype>(rows.size());
        rows.push_back(KeptMergedRow{QDateTime::currentMSecsSinceEpoch(), name});
        m_rows.setKeptMerged(&insert);
        m_merging = true;
        writeBatch(rows);
        m_merging = false;
        m_rows.setKeptMerged(nullptr);
        if (!wasMerged()) {
            emit noticed(QStringLiteral("%1 is not merged into the journal now; it is at its "
                                        "next opening")
                             .arg(file));
            return false;
        }
        emit noticed(
            QStringLiteral("%1 records kept in %2 by an earlier run are merged into the journal")
                .arg(count)
                .arg(file));
    }
    if (!QFile::remove(file))
        emit noticed(
            QStringLiteral("%1 is merged into the journal but cannot be removed").arg(file));
    return true;
}
