#pragma once

#include "journalconnection.h"
#include "journalkeptfile.h"
#include "journaloutcome.h"
#include "journalrows.h"
#include "journalrowwriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class JournalHandover;
class JournalLogFolder;
class QTimer;

// The journal's writer: lives on a thread of its own, and everything it holds is touched
// there only. It writes the rows handed over in batches, one transaction each, synced for a
// start; it follows the file when it is moved, replaced or deleted, puts a damaged one aside,
// waits out another program's lock with the rows kept, waits for room on a full disk (the rows
// past a bound in a file beside the journal meanwhile), and keeps them in a file beside the
// journal at the end. What the owner should know it says by its signals.
class JournalWriter : public QObject {
    Q_OBJECT

public:
    JournalWriter(const QString &connection, JournalHandover &handover, JournalLogFolder &folder);
    ~JournalWriter() override;

    // Opens the file for recording (or for reading only, one of a newer form).
    JournalOpening open(const QString &path);
    bool openReadOnly(const QString &path, QString &why);
    // Leaves the file, and stops waiting for one.
    void close();
    // Writes everything handed over since the last drain.
    void drain();
    // `done` is called in `context`'s thread once every row handed over before is written or
    // given up (`handedOver`: the owner's count of rows then).
    void whenSettled(quint64 handedOver, const QPointer<QObject> &context,
                     const std::function<void()> &done);
    // The last attempts within `lastWaitMs`, then what is still held back goes into a kept file.
    JournalUnwritten keepUnwritten(int lastWaitMs);
    // Between commits (a reader saw the files change): a file moved away or replaced is
    // noticed now, as it is before a commit.
    void lookAtFile();

signals:
    void startsCommitted(const QList<JournalStart> &added, const QList<JournalStart> &changed);
    // Recording goes on after something the operator should know.
    void noticed(const QString &notice);
    void stillHeld(const QString &notice);
    // The file waited for at the opening is free, and recording has begun.
    void fileFree(const QString &notice);
    // Nothing more is recorded in this run.
    void stopped(const QString &problem);
    // Recording goes on in the file at `path` (the journal beside the path given, while a file
    // that is not a journal holds that one; the path given again once it is free).
    void recordingAt(const QString &path);

private:
    // A file opened again mid-run (moved, damaged) waits this long for another writer's lock.
    static constexpr int CommitBusyTimeoutMs = 10000;
    enum class Started { Recording, Waiting, Off };
    enum class Stop { None, Held, Full, Moved, Damaged, Failed };
    struct Waiter {
        quint64 settled; // m_settled once everything before it is
        QPointer<QObject> context;
        std::function<void()> done;
    };

    JournalSchema::Opened tryOpen(const QString &path, QString &why, int busyTimeoutMs);
    // Starts recording at `path` (made when missing; a damaged journal is moved aside first);
    // `told` says what happened, or why nothing is recorded. Waiting: another program holds
    // the file; rows are kept and the opening is tried again each second.
    Started startAt(const QString &path, bool isJournal, QString &told, int busyTimeoutMs);
    void waitForFile(const QString &path, bool isJournal);
    void tryWaitedFile(int busyTimeoutMs);
    // After the file was moved, replaced or deleted: recording goes on at its path.
    bool restartAtPath(QString &told);
    bool restartAfterDamage(const QString &why, QString &told);
    // Before each commit: a log deleted or overwritten is recovered before anything more goes
    // into it. False when recording cannot go on (stopped).
    bool lookAtLog();
    bool recoverLog(JournalConnection::LogFault fault, QString &told);
    void stopRecording(const QString &problem);

    void writeBatch(const std::vector<JournalRow> &batch);
    // False when the batch cannot go to the file at all; it is then settled or kept.
    bool readyFor(const std::vector<JournalRow> &batch, bool &queuedAgain);
    // Whether the batch's commit syncs.
    bool chooseSync(const std::vector<JournalRow> &batch);
    Stop classify(const QSqlError &error);
    // The batch that could not be written goes back in front of what came since.
    void keepForLater(const std::vector<JournalRow> &batch, Stop stop, const QString &reason,
                      bool &queuedAgain);
    void afterCommit(bool synced);
    void heldFirst(const QString &reason);
    // Another program's hold met again: told after 10 s, and again every 10 s.
    void heldAgain();
    // The disk is full: said once; the rows wait, and are tried again after a rest.
    void fullFirst(const QString &reason);
    void retryWhenRoom();
    // Rows a full disk holds back are kept in memory up to KeptInMemoryBytes, and past that in
    // a kept file of this run; true when they went there.
    bool keepBeside(const std::vector<JournalRow> &rows);
    // This run's kept files go in before anything newer; false while they cannot yet.
    bool mergeKeptWhileFull();
    // A kept file of `rows` beside the journal: its name, or empty with the reason in `error`.
    QString writeKeptFile(const std::vector<JournalRow> &rows, QString &error);
    // `count` rows handed over are in the journal or given up: their waiters are told.
    void settle(std::size_t count);
    // `evenIfShort`: folded whatever the log's length (which syncs what it holds).
    void foldLogIfLong(bool evenIfShort = false);

    // The kept files beside the journal from earlier runs, merged and removed.
    void mergeKeptFiles();
    // `thisRun`: a file of this run's full disk, whose rows follow the last ones written and
    // come before those still held.
    bool mergeKeptFile(const QString &file, bool thisRun = false);
    bool mergeRows(const QString &file, const QString &name, std::vector<JournalRow> rows,
                   const JournalKeptFile::LastStart &lastStart, bool thisRun);

    JournalHandover &m_handover;
    JournalLogFolder &m_folder;
    JournalConnection m_connection;
    JournalRowWriter m_rows;
    // The path given (the file a link leads to), and the path recorded: the same, or the
    // journal beside it while a file that is not a journal holds it.
    QString m_givenPath;
    QString m_path;
    // Traffic committed without a sync is synced by this time.
    QElapsedTimer m_sinceSynced;
    QTimer *m_syncDue = nullptr;
    // Another program's hold has been told and not yet its end; since it was first met, and
    // when it is said again.
    bool m_heldTold = false;
    QElapsedTimer m_heldSince;
    qint64 m_heldNoticeAtMs = 0;
    // Held by another program at the opening: the file waited for, and the timer that tries it.
    QString m_waitingFor;
    bool m_waitingIsJournal = false;
    QTimer *m_openRetry = nullptr;
    // Of the rows handed over, how many are in the journal or given up; who waits for them.
    quint64 m_settled = 0;
    std::vector<Waiter> m_waiters;
    // A full disk has been told and not yet its end; the timer that tries again.
    bool m_fullTold = false;
    QTimer *m_roomRetry = nullptr;
    // The files this run kept rows in while the disk was full, oldest first, with their rows
    // and starts; their rows are settled once merged.
    struct KeptWhileFull {
        QString file;
        std::size_t rows = 0;
        qsizetype starts = 0;
    };
    std::vector<KeptWhileFull> m_keptWhileFull;
    // A kept file is being merged: a failure leaves it for the next opening.
    bool m_merging = false;
};
