// The writer's batches: one transaction each, and what becomes of one that cannot be written;
// the kept file at the end of a run, and its merge at the next opening.
#include "journalwriter.h"

#include "journalhandover.h"
#include "journallogfolder.h"
#include "journalsql.h"
#include "timingbudget.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

// How long another writer's hold is waited for in short steps (see JournalConnection::begin).
constexpr qint64 PromptWaitMs = 2000;

} // namespace

// Everything handed over since the last drain goes in one transaction: while a commit waits
// for a slow disk, what comes meanwhile is written with the next one, not one sync each.
void JournalWriter::drain() {
    writeBatch(m_handover.take());
}

bool JournalWriter::readyFor(const std::vector<JournalRow> &batch, bool &queuedAgain) {
    if (!m_waitingFor.isEmpty() && !batch.empty()) {
        // Kept for the opening that the retry brings.
        queuedAgain = true;
        m_handover.putBack(batch, false);
        return false;
    }
    if (!m_connection.isRecording())
        return false;
    // What a full disk sent to a kept file goes in before anything that came after it.
    if (!m_merging && !m_keptWhileFull.empty() && !mergeKeptWhileFull()) {
        if (!batch.empty()) {
            queuedAgain = true;
            m_handover.putBack(batch, true);
        }
        retryWhenRoom();
        return false;
    }
    if (batch.empty())
        return false;
    // Moved, replaced or deleted since the last commit: nothing goes to a file that the name
    // no longer leads to.
    if (!m_connection.stillAtPath()) {
        QString told;
        if (!restartAtPath(told)) {
            stopRecording(told);
            return false;
        }
        emit noticed(told);
    }
    return lookAtLog();
}

// A start (or its difference) is on the disk before anyone is told of it; other traffic is
// synced with it, or at least once a second. A print again of a start already on the disk (the
// clock's whole memory at each fetch) is traffic: a live start that comes while it is written
// waits for no sync of its.
bool JournalWriter::chooseSync(const std::vector<JournalRow> &batch) {
    const bool holdsStart = std::any_of(batch.begin(), batch.end(), [this](const JournalRow &row) {
        const auto *start = std::get_if<StartRow>(&row);
        return CommitsAtOnce(row) && !(start && m_rows.isKnownReprint(*start));
    });
    const bool sync = holdsStart || !m_sinceSynced.isValid() ||
                      m_sinceSynced.elapsed() >= TimingBudget::TrafficSyncMs;
    m_connection.setSyncing(sync);
    return sync;
}

JournalWriter::Stop JournalWriter::classify(const QSqlError &error) {
    return JournalSql::IsHeld(error)      ? Stop::Held
           : JournalSql::IsFull(error)    ? Stop::Full
           : !m_connection.stillAtPath()  ? Stop::Moved
           : JournalSql::IsDamaged(error) ? Stop::Damaged
                                          : Stop::Failed;
}

void JournalWriter::writeBatch(const std::vector<JournalRow> &batch) {
    // Written or given up, unless it goes back to the queue; a kept file's rows were never
    // handed over.
    bool queuedAgain = false;
    const auto settled = qScopeGuard([&] {
        if (!queuedAgain && !m_merging)
            settle(batch.size());
    });
    if (!readyFor(batch, queuedAgain))
        return;
    Stop stop = Stop::None;
    QString reason;
    const JournalRowWriter::Run run = [this, &stop, &reason](QSqlQuery &query) {
        if (query.exec())
            return true;
        reason = JournalSql::Reason(query.lastError());
        stop = classify(query.lastError());
        return false;
    };
    const auto failed = qScopeGuard([&] { keepForLater(batch, stop, reason, queuedAgain); });
    bool synced = chooseSync(batch);
    JournalStatements &s = m_connection.statements();
    const JournalRowWriter::Written before = m_rows.written();
    const JournalRowWriter::Run begin = [this, &stop, &reason](QSqlQuery &query) {
        // Other writers on the file take turns with this one: waits of a few of their commits
        // each are waited out promptly; a longer hold is another program's, waited out as
        // SQLite waits.
        const bool promptly = !m_heldSince.isValid() || m_heldSince.elapsed() < PromptWaitMs;
        if (m_connection.begin(query, promptly))
            return true;
        reason = JournalSql::Reason(query.lastError());
        stop = classify(query.lastError());
        return false;
    };
    const auto writeRows = [&] {
        if (!begin(s.begin))
            return false;
        for (const JournalRow &row : batch) {
            if (!m_rows.write(s, row, run))
                return false;
        }
        return true;
    };
    if (!writeRows())
        return;
    if (!synced && m_rows.hasAdded()) {
        // A print taken for one of a record on the disk found none and added one: the batch
        // again, synced.
        m_rows.takeAdded();
        m_rows.takeChanged();
        m_connection.rollback();
        m_rows.setWritten(before);
        m_connection.setSyncing(synced = true);
        if (!writeRows())
            return;
    }
    if (!run(s.commit))
        return;
    afterCommit(synced);
}

// Nothing is given up: the batch goes back in front of what came since and is written again,
// once another writer lets the file go or the disk has room, or at once in the journal that
// takes the place of one moved away or damaged.
void JournalWriter::keepForLater(const std::vector<JournalRow> &batch, Stop stop,
                                 const QString &reason, bool &queuedAgain) {
    if (stop == Stop::None)
        return;
    m_rows.takeAdded();
    m_rows.takeChanged();
    m_connection.rollback();
    // A kept file that cannot be merged now stays for the next opening.
    if (m_merging)
        return;
    if (stop == Stop::Full) {
        fullFirst(reason);
        queuedAgain = true;
        if (!keepBeside(batch))
            m_handover.putBack(batch, true);
        // A full disk answers at once: the next attempt waits a while.
        retryWhenRoom();
        return;
    }
    QString told;
    if (stop == Stop::Failed) {
        stopRecording(QStringLiteral("journal %1 stopped: %2").arg(m_path, reason));
        return;
    }
    if (stop == Stop::Held)
        heldFirst(reason);
    if (stop == Stop::Moved && !restartAtPath(told)) {
        stopRecording(told);
        return;
    }
    if (stop == Stop::Damaged && !restartAfterDamage(reason, told)) {
        stopRecording(told);
        return;
    }
    if (!told.isEmpty())
        emit noticed(told);
    queuedAgain = true;
    m_handover.putBack(batch, true);
    // Each attempt waits for the lock itself (JournalBusyTimeoutMs): the next one follows at
    // once.
    QTimer::singleShot(0, this, [this] { drain(); });
}

void JournalWriter::afterCommit(bool synced) {
    m_heldSince.invalidate();
    if (std::exchange(m_heldTold, false))
        emit noticed(QStringLiteral("%1 is free again; every record kept meanwhile is written")
                         .arg(m_path));
    if (std::exchange(m_fullTold, false))
        emit noticed(QStringLiteral("%1 has room again; every record kept meanwhile is written")
                         .arg(m_path));
    if (synced) {
        m_sinceSynced.start();
        if (m_syncDue)
            m_syncDue->stop();
    } else {
        // Traffic committed unsynced is synced within a second: by the next synced commit or,
        // when the line has gone quiet, by folding the log (which syncs it first).
        if (!m_syncDue) {
            m_syncDue = new QTimer(this);
            m_syncDue->setSingleShot(true);
            connect(m_syncDue, &QTimer::timeout, this, [this] { foldLogIfLong(true); });
        }
        if (!m_syncDue->isActive())
            m_syncDue->start(TimingBudget::TrafficSyncMs);
    }
    foldLogIfLong();
    const QList<JournalStart> added = m_rows.takeAdded();
    const QList<JournalStart> changed = m_rows.takeChanged();
    // Told once the rows are on the disk.
    if (!added.isEmpty() || !changed.isEmpty())
        emit startsCommitted(added, changed);
}

// After a commit: a log of a megabyte or more is folded into the file on the folder's thread,
// so a start never waits for the file's syncs. The next commit after a complete folding starts
// the log from its beginning.
void JournalWriter::foldLogIfLong(bool evenIfShort) {
    const qint64 logBytes = QFileInfo(m_path + QStringLiteral("-wal")).size();
    if (!evenIfShort && logBytes <= JournalSchema::FoldLogBytes)
        return;
    // A log overwritten is never folded into the file: it is recovered first.
    if (!lookAtLog())
        return;
    m_folder.foldSoon(m_path, m_connection.fileIdentity());
}
