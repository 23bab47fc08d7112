#pragma once

#include "journalrows.h"

#include <QString>
#include <QStringList>

#include <vector>

// The records that another program's lock held back at the end of a run, kept in a file of
// their own beside the journal ("journal.sqlite.kept-YYYYMMDD-HHMMSS-PID"), written whole or not
// at all, for the next opening of the journal to merge.
namespace JournalKeptFile {

// The start a difference at the head of the kept records belongs to, when that start was
// written to the journal before them: the merge finds it by these.
struct LastStart {
    bool named = false;
    int startNumber = 0;
    QString clockTime;
    qint64 receivedMs = 0;
};

struct Contents {
    LastStart lastStart;
    std::vector<JournalRow> rows;
};

enum class ReadResult { Ok, CannotOpen, NotKept };

// A free name for a kept file of this process beside the journal at `journalPath`.
QString NewName(const QString &journalPath);
// False, with the reason in `error`, when the file could not be written whole.
bool Write(const QString &file, const QString &journalPath, const LastStart &lastStart,
           const std::vector<JournalRow> &rows, QString &error);
// `error` tells why a file could not be opened.
ReadResult Read(const QString &file, Contents &contents, QString &error);
// The kept files beside the journal at `journalPath`, oldest first; a file of another name is
// none of ours.
QStringList Beside(const QString &journalPath);

} // namespace JournalKeptFile
