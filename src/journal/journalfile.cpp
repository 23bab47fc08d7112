/*
 * Tells what a path given as a journal holds by reading only headers and, for an unmarked SQLite
 * file, its table names over a read-only connection. Inspect() goes from the file system (missing,
 * not a file, empty) to the 100-byte SQLite header, then to the tables. Refusal() puts its result
 * into words. ReadPath() combines it with Followed() and FallbackPath() to find the journal a
 * reader opens. LogHeaderSound() checks a write-ahead log's 32-byte header and its checksum on its
 * own.
 */
#include "journalfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <atomic>

namespace {

constexpr int HeaderBytes = 100;
// SQLite's write-ahead log: its header, and the magic numbers it begins with (the last bit says
// in which byte order its checksums read the words).
constexpr int LogHeaderBytes = 32;
constexpr quint32 LogMagic = 0x377f0682;
constexpr quint32 LogFormat = 3007000;

// Reads four bytes from `at`, most significant first, as SQLite's header stores its integers; the
// caller must hold at least at+4 bytes.
qint32 BigEndian32(const QByteArray &bytes, int at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<qint32>(value);
}

// The names of the tables of an unmarked SQLite file, read without writing anything.
QStringList TableNames(const QString &path, QString &why) {
    // Each call gets its own connection name, so calls that overlap or run on different threads
    // never share a QSqlDatabase.
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("journal-inspect-%1").arg(++count);
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalFile::ReadOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            why = db.lastError().databaseText();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                why = q.lastError().databaseText();
                // Some failures carry no database text; the driver's text then keeps `why`
                // non-empty, which Inspect() takes as the sign of failure.
                if (why.isEmpty())
                    why = q.lastError().text();
            }
            while (q.next())
                tables.append(q.value(0).toString());
            q.finish();
            db.close();
        }
    }
    // Called after the block has ended, so that no QSqlDatabase handle to the connection is still
    // alive when it is removed.
    QSqlDatabase::removeDatabase(name);
    return tables;
}

} // namespace

QStringList JournalFile::Tables() {
    return {QStringLiteral("frames"), QStringLiteral("chunks"), QStringLiteral("port_events"),
            QStringLiteral("starts")};
}

QString JournalFile::ReadOnlyUri(const QString &path) {
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // With a log beside the file, a writer may have it open in WAL mode, so it is read through the
    // log (mode=ro). Without one, immutable=1 lets SQLite take no locks and create nothing.
    return uri + (QFileInfo::exists(path + QStringLiteral("-wal"))
                      ? QStringLiteral("?mode=ro")
                      : QStringLiteral("?immutable=1"));
}

QString JournalFile::Followed(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // canonicalFilePath() is empty when the link's target does not exist, which gives the empty
    // result for a link leading nowhere.
    return info.canonicalFilePath();
}

JournalFile::Inspection JournalFile::Inspect(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {Kind::Missing, 0, {}};
    if (!info.isFile())
        return {Kind::NotAFile, 0, {}};
    if (info.size() == 0)
        return {Kind::Empty, 0, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Kind::Unreadable, 0, file.errorString()};
    const QByteArray header = file.read(HeaderBytes);
    file.close();
    // The 16 bytes compared include the terminating NUL.
    if (header.size() < HeaderBytes || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {Kind::NotSqlite, 0, {}};
    // SQLite's header keeps application_id at offset 68 and user_version at offset 60.
    const qint32 applicationId = BigEndian32(header, 68);
    const qint32 userVersion = BigEndian32(header, 60);
    if (applicationId == ApplicationId)
        return {Kind::Journal, userVersion, {}};
    // A zero id is unmarked and may be a journal of the first form, so its tables decide.
    if (applicationId != 0)
        return {Kind::Foreign, 0, {}};
    QString why;
    const QStringList tables = TableNames(path, why);
    // A database that cannot be opened or listed is Unreadable, not Foreign.
    if (!why.isEmpty())
        return {Kind::Unreadable, 0, why};
    // Every journal table must be present; extra tables do not matter. A file lacking only
    // "starts", or holding no tables at all, is Foreign.
    for (const QString &table : Tables()) {
        if (!tables.contains(table))
            return {Kind::Foreign, 0, {}};
    }
    return {Kind::Journal, userVersion, {}};
}

QString JournalFile::Refusal(const Inspection &inspection) {
    switch (inspection.kind) {
    case Kind::NotAFile:
        return QStringLiteral("is not a file");
    case Kind::NotSqlite:
        return QStringLiteral("is not a journal (not an SQLite database); left as it is");
    case Kind::Foreign:
        return QStringLiteral("is not a journal (a database of another program); left as it is");
    case Kind::Unreadable:
        return QStringLiteral("cannot be read (%1); left as it is").arg(inspection.why);
    case Kind::Missing:
    case Kind::Empty:
    case Kind::Journal:
        break;
    }
    return {};
}

QString JournalFile::FallbackPath(const QString &path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // For "journal.sqlite" the dot is at 7, giving "journal-2.sqlite". For ".journal" it is at 0,
    // giving ".journal-2". For "a.b.c" only the last extension is split: "a.b-2.c".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that is all extension (".journal") keeps it whole.
    const QString fallback = dot > 0 ? name.left(dot) + QStringLiteral("-2") + name.mid(dot)
                                     : name + QStringLiteral("-2");
    return info.dir().filePath(fallback);
}

QString JournalFile::ReadPath(const QString &path) {
    const QString followed = Followed(path);
    // A link leading nowhere, or a path not taken by another file, keeps the path as given.
    if (followed.isEmpty() || !TakenByOther(Inspect(followed)))
        return path;
    const QString fallback = FallbackPath(followed);
    // The fallback is chosen only when it already holds a journal.
    return Inspect(fallback).kind == Kind::Journal ? fallback : path;
}

bool JournalFile::LogHeaderSound(const QString &logPath) {
    QFile log(logPath);
    // Failing to open counts as sound only when there is no log at all.
    if (!log.open(QIODevice::ReadOnly))
        return !log.exists();
    const QByteArray header = log.read(LogHeaderBytes);
    if (header.isEmpty())
        return true;
    if (header.size() < LogHeaderBytes)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const quint32 magic = qFromBigEndian<quint32>(bytes);
    // The magic's low bit is masked off because it only selects the byte order of the words.
    if ((magic & ~1u) != LogMagic || qFromBigEndian<quint32>(bytes + 4) != LogFormat)
        return false;
    const bool bigEndianWords = magic & 1u;
    const auto word = [&](int at) {
        return bigEndianWords ? qFromBigEndian<quint32>(bytes + at)
                              : qFromLittleEndian<quint32>(bytes + at);
    };
    // SQLite's checksum over the first 24 bytes, two words at a time.
    quint32 first = 0;
    quint32 second = 0;
    // Three rounds, two words each; unsigned sums wrap as SQLite's do. The results are compared
    // with the two checksum words, which are always stored big-endian at 24 and 28.
    for (int at = 0; at < 24; at += 8) {
        first += word(at) + second;
        second += word(at + 4) + first;
    }
    return first == qFromBigEndian<quint32>(bytes + 24) &&
           second == qFromBigEndian<quint32>(bytes + 28);
}
