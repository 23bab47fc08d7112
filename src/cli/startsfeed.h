#pragma once

#include "startrecordscsv.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdio>

class JournalWatch;

// `startclock starts`: the start records of a journal on standard output, as CSV or JSON lines,
// and with follow() each new record as any program commits it (see JournalWatch). Only reads
// the journal.
class StartsFeed : public QObject {
    Q_OBJECT

public:
    StartsFeed(const QString &path, const QDateTime &sinceUtc, bool jsonLines,
               std::FILE *out = stdout, QObject *parent = nullptr);

    // Prints the stored records: 0, or the exit code of a journal that cannot be read (3,
    // with one line on standard error).
    int printStored();
    // From now on prints each new record as it is committed.
    void follow();

signals:
    // The output was closed (the reader went away): there is no one left to print for.
    void outputClosed();

private:
    bool print(const QList<JournalStart> &starts);
    bool write(const QByteArray &bytes);
    void readNew();
    void tell(const QString &message);
    QString m_path;
    QDateTime m_sinceUtc;
    bool m_jsonLines;
    std::FILE *m_out;
    JournalWatch *m_watch;
    qint64 m_lastId = 0;
    QDateTime m_born;      // when the journal file at the path was made, where the system tells
    bool m_reading = true; // false while the journal cannot be read (gone, being replaced)
    bool m_closed = false;
};
