#pragma once

#include "journaloutcome.h"
#include "journalrows.h"
#include "startline.h"
#include "startrecordscsv.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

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
// in a journal at its path (beside it, while a file that is not a journal holds the path); a log
// deleted or overwritten is recovered before the next commit; another writer's lock is waited
// out, the records kept, and so is a full disk (the records past a bound in a kept file).
class JournalHandover;
class JournalLogFolder;
class JournalWriter;
class QThread;

class Journal : public QObject {
    Q_OBJECT

public:
    // In the user's data folder of the controller, shared by startclock.
    static QString defaultPath();
    // A start printed again within this time of its first reception is the same start.
    static constexpr qint64 ReprintWindowMs = JournalReprintWindowMs;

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
    // The start records of the journal at `path`, read once without creating or changing
    // anything (see JournalReader); nothing, with the reason in `why`, when there is no journal
    // there or it cannot be read.
    static std::optional<QList<JournalStart>> readStarts(const QString &path,
                                                         const QDateTime &sinceUtc, QString &why);
    // The file recorded: the one a link given leads to, or the journal beside the path given
    // while a file that is not a journal holds it (JournalFile::FallbackPath).
    QString path() const { return m_path; }
    // Why the journal is off, or what became of a damaged file; empty when all is well.
    QString problem() const { return m_problem; }

    // The rows, each with its time in UTC milliseconds since 1970. Nothing is kept while the
    // journal is off.
    void addChunk(qint64 ms, const QByteArray &bytes);
    // A frame written, under the caller's key, with the answer "none" until setFrameAnswer()
    // gives it one. A late answer may come after later frames were added: any of the last
    // RecentFrames frames can be answered.
    static constexpr int RecentFrames = JournalRecentFrames;
    void addFrame(quint64 key, qint64 ms, const QString &command, const QByteArray &frame);
    void setFrameAnswer(quint64 key, const QString &answer, int answerAfterMs);
    // No Com number when 0, no device when empty, no error number when invalid.
    void addPortEvent(qint64 ms, const QString &event, int comNumber, const QString &device,
                      const QVariant &errorNumber);
    // Committed at once, with everything before it; a print again of a start of the same source
    // counts as that start.
    // `fetched`: printed in the clock's answer to a fetch of its memory.
    void addStart(qint64 ms, const StartLines &start, const StartSource &source = {},
                  bool fetched = false);
    // The difference printed after the last start added; committed at once.
    void setLastStartDifference(const QString &difference);

    // Commits everything still waiting, and returns once it is on the disk.
    void flush();
    // Calls `done` in `context`'s thread once everything added so far is on the disk, without
    // waiting for it here (at once while nothing is recorded; also once the journal has given
    // up on it, when it stops for the run). Never while another program holds the file or its
    // disk is full.
    void afterCommitted(QObject *context, const std::function<void()> &done);

    // What the journal could not write before the end of the run.
    using Unwritten = JournalUnwritten;
    // Ends the waiting at once: records still held back after `lastWaitMs` (another program
    // holds the file, or its disk is full) are kept in a file of their own beside the journal,
    // "journal.sqlite.kept-YYYYMMDD-HHMMSS-PID", which the next opening of the journal by
    // either program merges (once, as the clock's reprints are merged) and removes. The
    // journal is still usable afterwards; the destructor does the same after a wait of 10 s.
    Unwritten keepUnwritten(int lastWaitMs);

    // Everything added so far committed (waiting for it), then the start records in the order
    // they were first received, from `sinceUtc` on when valid; empty when they cannot be read.
    // A program that must not wait reads through a JournalReader of its own.
    QList<JournalStart> starts(const QDateTime &sinceUtc = {});
    // Without waiting: a journal file moved away or replaced while nothing is committed is
    // noticed as it would be before the next commit (told by noticed() or failed()).
    void lookAtFile();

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
    // held it past the first wait (and let it go again), its disk is full (and has room again).
    // Each is told once.
    void noticed(const QString &notice);
    // Another program still holds the file, records waiting for it: every 10 s after the
    // first notice, for a program that should say so again (startclock).
    void stillHeld(const QString &notice);

private:
    // Runs on the writer's thread, waiting for it or not.
    void inWriter(const std::function<void()> &work, bool wait = true);
    void commitBatch(bool wait);
    bool beginOpening(const QString &given);
    void takeOpening(const JournalOpening &opening);
    void queue(JournalRow &&row, bool now);
    void connectWriter();
    // The writer stopped recording for this run.
    void stopped(const QString &problem);
    void forgetPending();

    QString m_path;
    QString m_problem;
    // What waits for the next batch, and what is known of the journal.
    std::vector<JournalRow> m_pending;
    qsizetype m_pendingBytes = 0; // received bytes in m_pending
    QTimer m_batchTimer;
    QElapsedTimer m_batchAge;
    bool m_recording = false;
    bool m_readable = false;
    // Rows handed to the writer so far.
    quint64 m_handedOver = 0;

    std::unique_ptr<JournalHandover> m_handover;
    std::unique_ptr<QThread> m_folderThread;
    std::unique_ptr<JournalLogFolder> m_folder;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<JournalWriter> m_writer;
};
