#pragma once

#include <QString>
#include <QStringList>

// What a path given as the journal holds, told from the file's own header (and, for an SQLite
// file that carries no mark, from the names of its tables) without writing or creating
// anything. Only a missing or empty file, or a journal, is ever written by the programs.
namespace JournalFile {

// PRAGMA application_id of every journal ("SCLJ"), and the schema version this program writes
// (PRAGMA user_version). A journal of the first form carries neither: 0 and 0.
inline constexpr qint32 ApplicationId = 0x53434C4A;
inline constexpr int SchemaVersion = 5;

enum class Kind {
    Missing,    // nothing there
    Empty,      // a file of no bytes: a new journal may be made in it
    NotAFile,   // a folder, a device, a FIFO
    NotSqlite,  // a file of another kind (a text document, say)
    Journal,    // marked as a journal, or unmarked with every table of one
    Foreign,    // an SQLite database of another program
    Unreadable, // an unmarked SQLite database whose tables cannot be read (damaged, locked)
};

struct Inspection {
    Kind kind = Kind::Missing;
    int schemaVersion = 0; // Journal: 0 for the first form
    QString why;           // Unreadable: the reason
};

Inspection Inspect(const QString &path);

// The path a journal is kept at: a link is followed to its file (never moved itself); empty for
// a link that leads nowhere.
QString Followed(const QString &path);

// The tables every journal holds.
QStringList Tables();

// An SQLite URI that reads the file without creating anything beside it: while no write-ahead
// log is there, the file is taken as it stands (no writer has it open in WAL mode); otherwise
// read-only through the writer's log.
QString ReadOnlyUri(const QString &path);

// Where the journal is kept while its path is taken by a file that is not a journal (a text
// document, another program's SQLite database): beside it, "-2" put before the name's last
// extension ("journal.sqlite": "journal-2.sqlite"; "journal": "journal-2"). There is only ever
// this one: a path whose journal beside it is taken as well has none.
QString FallbackPath(const QString &path);
// Whether a file of this kind at a journal's path sends the journal to FallbackPath().
inline bool TakenByOther(const Inspection &inspection) {
    return inspection.kind == Kind::NotSqlite || inspection.kind == Kind::Foreign;
}

// The journal that a reading of `path` finds: the one beside it (FallbackPath) while a file that
// is not a journal holds the path and that journal is there, else `path` itself. A link is
// followed first, as the writer follows it.
QString ReadPath(const QString &path);

// Whether the write-ahead log at `logPath` still begins as SQLite wrote it: missing or empty
// (nothing in it), or with SQLite's header and that header's checksum. A log whose header has
// been overwritten is read as empty after a crash: every frame in it would be lost.
bool LogHeaderSound(const QString &logPath);

// Why a file of this kind is not used, in a few words ("is not a journal: ..."); empty for the
// kinds that may be used.
QString Refusal(const Inspection &inspection);

} // namespace JournalFile
