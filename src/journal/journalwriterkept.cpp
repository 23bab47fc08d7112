// The writer's kept files: the rows another program's lock or a full disk held back at the end
// of a run, or a full disk past a bound during it, and their merge into the journal.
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
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Rows a full disk holds back stay in memory up to about this size (received bytes and a guess
// for the rest); past it they go into a kept file, where one can be written.
constexpr qsizetype KeptInMemoryBytes = 8 * 1024 * 1024;
constexpr qsizetype RowBytes = 64;
// Between the last attempts on a full disk.
constexpr int LastRoomWaitMs = 100;

qsizetype HeldBytes(const std::vector<JournalRow> &rows) {
    qsizetype bytes = 0;
    for (const JournalRow &row : rows) {
        bytes += RowBytes;
        if (const auto *chunk = std::get_if<ChunkRow>(&row))
            bytes += chunk->bytes.size();
    }
    return bytes;
}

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

// The last attempts, each waiting for the lock up to JournalBusyTimeoutMs (or a while for room
// on a full disk), and then what is still held back goes into a kept file, written whole or not
// at all.
JournalUnwritten JournalWriter::keepUnwritten(int lastWaitMs) {
    QElapsedTimer waited;
    waited.start();
    const auto keptWhileFull = [this] {
        return m_connection.isRecording() && !m_keptWhileFull.empty();
    };
    while (m_handover.size() > 0 || keptWhileFull()) {
        if (!m_waitingFor.isEmpty())
            tryWaitedFile(JournalBusyTimeoutMs);
        else
            drain();
        if (waited.elapsed() >= lastWaitMs)
            break;
        if (m_fullTold)
            QThread::msleep(LastRoomWaitMs);
    }
    const std::vector<JournalRow> held = m_handover.take();
    JournalUnwritten unwritten;
    // This run's files of a full disk stay for the next opening.
    for (const KeptWhileFull &kept : std::exchange(m_keptWhileFull, {})) {
        unwritten.records += static_cast<qsizetype>(kept.rows);
        unwritten.starts += kept.starts;
        unwritten.keptIn = kept.file;
    }
    if (m_roomRetry)
        m_roomRetry->stop();
    if (held.empty() && unwritten.records == 0)
        return unwritten;
    if (m_openRetry)
        m_openRetry->stop();
    m_waitingFor.clear();
    // Those waiting for these rows are never told: they are not in the journal.
    m_waiters.clear();
    unwritten.records += static_cast<qsizetype>(held.size());
    unwritten.starts += std::count_if(held.begin(), held.end(), IsStartRow);
    const QString what = QStringLiteral("%1 records (%2 starts) not written to %3, %4")
                             .arg(unwritten.records)
                             .arg(unwritten.starts)
                             .arg(m_path, m_fullTold ? QStringLiteral("the disk being full")
                                                     : QStringLiteral("held by another program"));
    QString error;
    const QString file = held.empty() ? QString() : writeKeptFile(held, error);
    if (held.empty() || !file.isEmpty()) {
        if (!file.isEmpty())
            unwritten.keptIn = file;
        unwritten.text = QStringLiteral("%1; kept in %2, merged into the journal at its next "
                                        "opening")
                             .arg(what, unwritten.keptIn);
    } else {
        unwritten.text =
            QStringLiteral("%1, and %2 lost: %3").arg(what).arg(held.size()).arg(error);
        if (!unwritten.keptIn.isEmpty())
            unwritten.text += QStringLiteral(" (the rest kept in %1)").arg(unwritten.keptIn);
        unwritten.keptIn.clear();
    }
    return unwritten;
}

QString JournalWriter::writeKeptFile(const std::vector<JournalRow> &held, QString &error) {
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
    QString why;
    if (JournalKeptFile::Write(file, m_path, lastStart, held, why))
        return file;
    error = QStringLiteral("cannot write %1 (%2)").arg(file, why);
    return {};
}

bool JournalWriter::keepBeside(const std::vector<JournalRow> &rows) {
    if (m_merging || HeldBytes(rows) < KeptInMemoryBytes)
        return false;
    QString error;
    const QString file = writeKeptFile(rows, error);
    if (file.isEmpty())
        return false; // no room for that either: they stay in memory
    m_keptWhileFull.push_back(
        {file, rows.size(), std::count_if(rows.begin(), rows.end(), IsStartRow)});
    return true;
}

bool JournalWriter::mergeKeptWhileFull() {
    while (!m_keptWhileFull.empty()) {
        const KeptWhileFull kept = m_keptWhileFull.front();
        // Gone: another program's opening merged it meanwhile.
        if (QFileInfo::exists(kept.file) && !mergeKeptFile(kept.file, true))
            return false;
        m_keptWhileFull.erase(m_keptWhileFull.begin());
        settle(kept.rows);
    }
    return true;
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
bool JournalWriter::mergeKeptFile(const QString &file, bool thisRun) {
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
                     contents.lastStart, thisRun);
}

// Its rows go in with one transaction, with the clock's reprints merged as always, and the
// journal notes its name in the same transaction: a merge cut short before the file is removed
// is never merged twice.
bool JournalWriter::mergeRows(const QString &file, const QString &name,
                              std::vector<JournalRow> rows,
                              const JournalKeptFile::LastStart &lastStart, bool thisRun) {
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
        if (!thisRun)
            emit noticed(QStringLiteral("%1 is not merged into the journal now (%2); it is at "
                                        "its next opening")
                             .arg(file, JournalSql::Reason(q.lastError())));
        return false;
    }
    if (!wasMerged()) {
        // What the writer knows of this run's rows is its own again after the merge of an
        // earlier run's file; a file of this run carries it on.
        const auto restore = qScopeGuard([this, thisRun, written = m_rows.written()] {
            if (!thisRun)
                m_rows.setWritten(written);
            m_rows.setKeptMerged(nullptr);
            m_merging = false;
        });
        if (!thisRun) {
            JournalRowWriter::Written before;
            before.lastStart = NamedStart(db, lastStart);
            before.frames = m_rows.written().frames;
            m_rows.setWritten(before);
        }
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
            if (!thisRun)
                emit noticed(QStringLiteral("%1 is not merged into the journal now; it is at "
                                            "its next opening")
                                 .arg(file));
            return false;
        }
        if (!thisRun)
            emit noticed(QStringLiteral(
                             "%1 records kept in %2 by an earlier run are merged into the journal")
                             .arg(count)
                             .arg(file));
    }
    if (!QFile::remove(file))
        emit noticed(
            QStringLiteral("%1 is merged into the journal but cannot be removed").arg(file));
    return true;
}
