#pragma once

#include "fileidentity.h"
#include "journalschema.h"
#include "journalstatements.h"

#include <QString>

#include <memory>

class QSqlDatabase;

// Another writer (the controller beside startclock) holds the file only for a short commit.
inline constexpr int JournalBusyTimeoutMs = 250;

// The one connection of a journal's writer (or of a reader) to its file, with its prepared
// statements and the identity of the file, its log and its shared index as they were opened.
class JournalConnection {
public:
    explicit JournalConnection(const QString &name);
    ~JournalConnection();
    JournalConnection(const JournalConnection &) = delete;
    JournalConnection &operator=(const JournalConnection &) = delete;

    // For recording, the file made when missing and brought up to this form; another program's
    // lock is waited out for `busyTimeoutMs` (each statement afterwards waits
    // JournalBusyTimeoutMs).
    JournalSchema::Opened open(const QString &path, QString &why, int busyTimeoutMs);
    // For reading only, creating nothing, over a journal of any form.
    bool openReadOnly(const QString &path, QString &why);
    bool isOpen() const { return m_statements != nullptr; }
    bool isRecording() const { return isOpen() && !m_readOnly; }
    JournalStatements &statements() { return *m_statements; }
    QSqlDatabase database() const;
    const QString &path() const { return m_path; }
    const FileIdentity &fileIdentity() const { return m_fileIdentity; }
    // Whether the name still leads to the file opened.
    bool stillAtPath() const;
    // What became of the file's write-ahead log since it was opened: still there as SQLite
    // wrote it, gone from its name (deleted, moved, or another file put there: this
    // connection still writes to the one it opened, which a crash would lose whole), or
    // overwritten (its frames can no longer be read back, after a crash or by a folding).
    enum class LogFault { None, Gone, Damaged };
    LogFault logFault() const;
    // A log found overwritten, looked at again under the write lock, where no other writer of
    // the file can be rewriting its header: whether it still is.
    bool logStillDamaged();
    // Folds the whole log into the file through this connection, and empties it; false when
    // part of it is still only in the log.
    bool foldLog();
    // Writes the journal as this connection sees it (its own recent pages from its memory) to
    // a new file, synced and checked whole; false, with the reason in `why`, when it cannot.
    bool copyTo(const QString &file, QString &why);
    // Closes the file without folding the log into it: a log overwritten by something else
    // would put that into the file.
    void closeKeepingLog();
    // Commits with a sync (synchronous=FULL) or not (NORMAL).
    void setSyncing(bool sync);
    // Runs `begin` (BEGIN IMMEDIATE), waiting up to JournalBusyTimeoutMs for another writer's
    // transaction. `promptly`: in steps of half a millisecond, where SQLite's own wait sleeps
    // ever longer (up to 100 ms at a time) and a start would wait on while the lock lies free;
    // for a writer taking turns with others, not one waiting out a long hold.
    bool begin(QSqlQuery &begin, bool promptly);
    void rollback();
    // Closes the file; a file no longer at its path takes its log with it, and nothing of it
    // is left beside the name (where it would spoil the file put there).
    void leave();

private:
    void close();

    const QString m_name;
    QString m_path;
    bool m_readOnly = false;
    bool m_syncing = true;
    std::unique_ptr<JournalStatements> m_statements;
    FileIdentity m_fileIdentity;
    FileIdentity m_walIdentity;
    FileIdentity m_shmIdentity;
};

// A free name beside the file, with the time it was put aside.
QString JournalAsideName(const QString &path);
// Puts a journal aside whole, with its write-ahead log, so that nothing in it is given up; the
// new name, or empty when it cannot be moved.
QString JournalMoveAside(const QString &path);
