#pragma once

#include "startrecordscsv.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

class JournalReader;
class JournalWatch;

// `startclock starts`: the start records of a journal on standard output, as CSV or JSON lines,
// and when following, each new record as any program commits it (see JournalWatch). Only reads
// the journal.
//
// A feed that follows prints each start once (by start number and clock time, as the journal
// tells a start printed again from a new one), whatever becomes of the journal: a start that
// comes again in a journal that replaced the first is no new start. A start whose values
// change after it was printed (its difference comes later) is printed again, marked as an
// update: the CSV of a feed has a last column "update", empty for a new start and 1 for a line
// that takes the place of an earlier one of the same start; a JSON object has "update", false
// or true.
class StartsFeed : public QObject {
    Q_OBJECT

public:
    StartsFeed(const QString &path, const QDateTime &sinceUtc, bool jsonLines, bool following,
               std::FILE *out = stdout, QObject *parent = nullptr);
    ~StartsFeed() override;

    // Prints the stored records: 0, or the exit code of a journal that cannot be read (3,
    // with one line on standard error). A feed that follows waits for a journal not made yet
    // (0, and one line on standard error that says so).
    int printStored();
    // From now on prints each new record, and each change of a printed one, as it is committed.
    void follow();
    // Rehearsal starts (a simulated clock's) are printed too; left out otherwise.
    void setIncludeSimulated(bool include) { m_includeSimulated = include; }

signals:
    // The output was closed (the reader went away): there is no one left to print for.
    void outputClosed();

private:
    // What the feed printed of one start, and when the start was first received.
    struct Printed {
        QDateTime receivedUtc;
        std::optional<qint64> clockOffsetMs; // in force when it was first received
        QByteArray line;
    };
    bool print(const QList<JournalStart> &starts);
    bool printStart(const JournalStart &start);
    bool write(const QByteArray &bytes);
    void readNew();
    void closeOutput();
    void tell(const QString &message);
    QString m_path;
    // Reads only what is new since its last read.
    std::unique_ptr<JournalReader> m_reader;
    bool m_jsonLines;
    bool m_following;
    std::FILE *m_out;
    JournalWatch *m_watch;
    bool m_reading = true; // false while the journal cannot be read (gone, being replaced)
    bool m_found = false;  // a journal was read at the path
    bool m_closed = false;
    bool m_includeSimulated = false;
    // Every start printed while following, and where to find it by start number and clock time.
    std::vector<Printed> m_printed;
    QHash<QPair<int, QString>, QList<qsizetype>> m_byStart;
};
