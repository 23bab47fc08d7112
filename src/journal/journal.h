#pragma once

#include "fileidentity.h"
#include "startline.h"
#include "startrecordscsv.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The race journal's store: every frame written with the answer that followed, every chunk
// received as it came, the port's openings, closings and losses, and the start records, in one
// SQLite file (WAL). A start record is committed at once; the rest is committed in small
// batches, none older than 50 ms. What the rows are made of is JournalRecorder's business.
//
// A journal that cannot be opened or written never stops the program: it is off for the run,
// problem() says why, and a damaged file is moved aside under a timestamped name (a new
// journal is then started in its place, at the opening as during the run). A journal moved,
// replaced or deleted while recording is noticed before the next commit, and recording goes on
// in a journal at its path; another writer's lock is waited out, the records kept.
class QSqlDatabase;
class QThread;

class Journal : public QObject {
    Q_OBJECT

public:
    // In the user's data folder of the controller, shared by startclock.
    static QString defaultPath();

    explicit Journal(QObject *parent = nullptr);
    ~Journal() override;

    // Opens the file for recording, creating it and its folder when missing, and brings a
    // journal of an earlier form up to this one. False when nothing is recorded: a file that
    // is not a journal is left as it is; one of a newer version of the program is opened for
    // reading only (isReadable()).
    bool open(const QString &path);
    // The same without waiting for the file (the window's start-up): records added meanwhile
    // are kept and written once it is open; opened() tells when the opening is done, with
    // isOpen(), isReadable() and problem() telling how it went.
    void openInBackground(const QString &path);
    // Recording.
    bool isOpen() const;
    // Its start records can be read (recording, or read-only).
    bool isReadable() const;
    // The start records of the journal at `path`, read without creating or changing anything;
    // nothing, with the reason in `why`, when there is no journal there or it cannot be read.
    static std::optional<QList<JournalStart>> readStarts(const QString &path,
                                                         const QDateTime &sinceUtc, QString &why);
    QString path() const { return m_path; }
    // Why the journal is off, or what became of a damaged file; empty when all is well.
    QString problem() const { return m_problem; }

    // The rows, each with its time in UTC milliseconds since 1970. Nothing is kept while the
    // journal is off.
    void addChunk(qint64 ms, const QByteArray &bytes);
    // A frame written, under the caller's key, with the answer "none" until setFrameAnswer()
    // gives it one; only the last frame added can be answered.
    void addFrame(quint64 key, qint64 ms, const QString &command, const QByteArray &frame);
    void setFrameAnswer(quint64 key, const QString &answer, int answerAfterMs);
    // No Com number when 0, no device when empty, no error number when invalid.
    void addPortEvent(qint64 ms, const QString &event, int comNumber, const QString &device,
                      const QVariant &errorNumber);
    // Committed at once, with everything before it.
    void addStart(qint64 ms, const StartLines &start);
    // The difference printed after the last start added; committed at once.
    void setLastStartDifference(const QString &difference);

    // Commits everything still waiting, and returns once it is on the disk.
    void flush();
    // Calls `done` in `context`'s thread once everything added so far is on the disk, without
    // waiting for it here (at once while nothing is recorded).
    void afterCommitted(QObject *context, const std::function<void()> &done);

    // The start records in the order they were first received, from `sinceUtc` on when valid;
    // empty when they cannot be read.
    QList<JournalStart> starts(const QDateTime &sinceUtc = {});
    // The same, or nothing with the reason when the journal cannot be read.
    std::optional<QList<JournalStart>> readList(const QDateTime &sinceUtc, QString &why);

signals:
    // Committed: a new start record, and one that changed (its difference came, or the clock
    // printed it again).
    void startAdded(const JournalStart &start);
    void startChanged(const JournalStart &start);
    // An opening in the background is done.
    void opened();
    // The journal stopped working while the program runs; problem() says why.
    void failed(const QString &problem);
    // Recording goes on, after something the operator should know: the file was moved,
    // replaced, deleted or damaged (and a journal was started at its path), or another program
    // held it past the first wait (and let it go again). Each is told once.
    void noticed(const QString &notice);

private:
    struct Pending;
    struct Statements;
    enum class Opened { Ok, Locked, Damaged, Failed };
    enum class Started { Recording, Waiting, Off };
    struct Opening {
        bool recording = false;
        bool readable = false;
        QString problem;
    };

    // Runs on the writer's thread, waiting for it or not.
    void inWriter(const std::function<void()> &work, bool wait = true);
    void commitBatch(bool wait);
    void drainQueue();
    // `evenIfShort`: folded whatever the log's length (which syncs what it holds).
    void foldLogIfLong(bool evenIfShort = false);
    // The writer's side: everything below touches the database, on the writer's thread only.
    void writeBatch(const std::vector<Pending> &batch);
    bool beginOpening(const QString &given);
    Opening openOnWriter(const QString &path);
    void takeOpening(const Opening &opening);
    Opened tryOpen(const QString &path, QString &why, int busyTimeoutMs);
    // Starts recording at `path` (made when missing; a damaged journal is moved aside first);
    // `told` says what happened, or why nothing is recorded. Waiting: another program holds
    // the file; records are kept and the opening is tried again each second.
    Started startAt(const QString &path, bool isJournal, QString &told, int busyTimeoutMs);
    void waitForFile(const QString &path, bool isJournal);
    void tryWaitedFile(int busyTimeoutMs);
    // Whether the name still leads to the file being recorded.
    bool stillAtPath() const;
    // After the file was moved, replaced or deleted: recording goes on at its path.
    bool restartAtPath(QString &told);
    // Closes the file; a file no longer at its path takes its log with it, and nothing of it is
    // left beside the name (where it would spoil the file put there).
    void leaveFile();
    void tell(const QString &notice);
    bool openReadOnly(const QString &path, QString &why);
    bool upgradeSchema(QSqlDatabase &db, QString &why);
    void closeDatabase();
    void queue(Pending &&pending, bool now);
    bool restartAfterDamage(const QString &why, QString &told);
    void stopRecording(const QString &problem);

    QString m_path;
    QString m_problem;

    // The owner's thread: what waits for the next batch, and what is known of the journal.
    std::vector<Pending> m_pending;
    qsizetype m_pendingBytes = 0; // received bytes in m_pending
    QTimer m_batchTimer;
    QElapsedTimer m_batchAge;
    bool m_recording = false;
    bool m_readable = false;
    // The last frame added: its key, and its index in m_pending while it waits there.
    quint64 m_frameKey = 0;
    qsizetype m_framePending = -1;

    // Handed over to the writer, not yet taken by it.
    QMutex m_queueLock;
    std::vector<Pending> m_queued;
    bool m_drainPosted = false;

    std::unique_ptr<QThread> m_thread;
    QObject *m_writer; // lives on m_thread: what runs there runs in its context
    // Folds the log into the file beside the writer, with a connection of its own.
    std::unique_ptr<QThread> m_folderThread;
    QObject *m_folder;
    std::atomic<bool> m_foldPosted{false};

    // The writer's thread.
    QString m_connection;
    bool m_readOnly = false;
    std::unique_ptr<Statements> m_statements;
    quint64 m_writtenFrameKey = 0;
    qint64 m_writtenFrameRow = -1;
    qint64 m_lastStartRowId = -1;
    JournalStart m_lastStart;
    // The file being recorded, its log and its shared index, as they were opened.
    FileIdentity m_fileIdentity;
    FileIdentity m_walIdentity;
    FileIdentity m_shmIdentity;
    // The connection commits with a sync (synchronous=FULL) or not (NORMAL); since the last
    // synced commit; the sync due for traffic committed without one.
    bool m_syncing = true;
    QElapsedTimer m_sinceSynced;
    QTimer *m_syncDue = nullptr;
    // Another writer's hold has been told and not yet its end.
    bool m_heldTold = false;
    // Held by another program at the opening: the file waited for, and the timer that tries it.
    QString m_waitingFor;
    bool m_waitingIsJournal = false;
    QTimer *m_openRetry = nullptr;
};
