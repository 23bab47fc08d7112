#pragma once

#include <QString>
#include <QtGlobal>

class QSqlDatabase;

// The journal's tables and marks: a file opened for writing is brought up to this program's
// form in one transaction (the tables made when missing, an earlier form upgraded, the
// journal's marks set), or left as it was.
namespace JournalSchema {

// The write-ahead log is folded into the file once it is longer than this, and cut back to
// this length when it starts again from its beginning: a log of exactly this length holds no
// more than one megabyte of commits since the last folding.
inline constexpr qint64 FoldLogBytes = 1024 * 1024;

enum class Opened { Ok, Locked, Damaged, Failed };

// On an open connection: the write-ahead log, the syncs and the form, set up for recording.
Opened Prepare(QSqlDatabase &db, QString &why);

} // namespace JournalSchema
