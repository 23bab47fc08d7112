#pragma once

#include "fileidentity.h"
#include "startrecordscsv.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The start records of a journal, read on the caller's thread through a read-only connection of
// the reader's own: it creates nothing, starts no thread and never waits for a writer (a
// write-ahead log lets readers read while a commit is being written). Every member belongs to
// the thread that made the reader.
//
// The first read brings every record received from `sinceUtc` on (all when invalid); each later
// read only the records committed or changed since the last one, by the change number the
// writer gives a record in the transaction that adds or changes it. Another journal at the path
// (the first replaced, moved aside, or deleted and made again) is read whole again.
class JournalReader {
public:
    explicit JournalReader(const QString &path, const QDateTime &sinceUtc = {});
    ~JournalReader();
    JournalReader(const JournalReader &) = delete;
    JournalReader &operator=(const JournalReader &) = delete;

    // The first read (and a whole one after another journal came) brings only the records
    // received from `fromUtc` on, so that the newest are there at once; readOlder() brings
    // the others, a part at a time.
    void setWholeReadFrom(const QDateTime &fromUtc) { m_wholeFromUtc = fromUtc; }

    struct Read {
        // In the order received on a whole read; in the order of their last change otherwise.
        QList<JournalStart> starts;
        // Everything from `sinceUtc` on: the first read, another journal at the path, or a
        // journal of a form without change numbers.
        bool whole = false;
        // Another journal is at the path than at the last read (the first replaced, moved
        // aside, or deleted and made again).
        bool replaced = false;
        // A whole read that left the records received before the whole reads' start for
        // readOlder().
        bool partial = false;
        // The journal's own number (see journalId()).
        qint64 journalId = 0;
    };
    // Nothing, with the reason in `why`, when no journal can be read at the path; the next read
    // tries again.
    std::optional<Read> read(QString &why);
    // Up to `limit` of the records left out of the last whole read, the newest first among
    // those with an id below `beforeId`; returned in the order received. Fewer than `limit`:
    // none is left. Nothing, with the reason, when the journal cannot be read.
    std::optional<QList<JournalStart>> readOlder(qint64 beforeId, int limit, QString &why);
    // The records changed after the change number `change`, in the order of their changes
    // (all of them, whole, in a journal of a form without change numbers); later reads go on
    // from there. Nothing, with the reason, when no journal can be read at the path.
    std::optional<Read> readAfter(qint64 change, QString &why);
    // The own number of the journal at the path, opening it when another is there than at the
    // last read; 0 for a journal that has none yet (one no writer of this form has opened).
    // Nothing, with the reason, when no journal can be read there.
    std::optional<qint64> readJournalId(QString &why);
    // The own number of the journal read last; 0 before the first read or when it has none.
    qint64 journalId() const { return m_journalId; }
    const QString &path() const { return m_path; }

private:
    struct Statements;
    bool open(const QString &file, QString &why);
    void close();
    // Opens the journal at the path, or another that took the place of the one open: the
    // file's path, or empty with the reason.
    QString openCurrent(QString &why);
    std::optional<Read> readFrom(std::optional<qint64> after, QString &why);
    std::optional<Read> readNext(bool whole, QString &why);
    // Inside a read transaction; false when the journal cannot be read.
    bool readNumber(QString &why);

    const QString m_path;
    const QDateTime m_sinceUtc;
    QDateTime m_wholeFromUtc;
    const QString m_connection;
    // Prepared once per opening; there while the connection is open.
    std::unique_ptr<Statements> m_statements;
    // Opened while no writer had a log: the file as it stood, to be opened again once a log
    // is there.
    bool m_asItStood = false;
    // Journals of forms without change numbers are read whole each time.
    bool m_changeNumbered = false;
    FileIdentity m_identity;
    // The journal read last, and its highest change number then: -1 before the first read.
    FileIdentity m_readIdentity;
    qint64 m_lastChange = -1;
    // The own number of the journal open, known once read (it never changes in a journal).
    qint64 m_journalId = 0;
    // Where the last whole read began: readOlder() brings what was received before.
    qint64 m_olderThanMs = 0;
};
