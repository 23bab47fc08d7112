#include "journalfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace {

constexpr int HeaderBytes = 100;

qint32 BigEndian32(const QByteArray &bytes, int at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<qint32>(value);
}

// The names of the tables of an unmarked SQLite file, read without writing anything.
QStringList TableNames(const QString &path, QString &why) {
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
                if (why.isEmpty())
                    why = q.lastError().text();
            }
            while (q.next())
                tables.append(q.value(0).toString());
            q.finish();
            db.close();
        }
    }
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
    return uri + (QFileInfo::exists(path + QStringLiteral("-wal"))
                      ? QStringLiteral("?mode=ro")
                      : QStringLiteral("?immutable=1"));
}

QString JournalFile::Followed(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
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
    if (header.size() < HeaderBytes || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {Kind::NotSqlite, 0, {}};
    const qint32 applicationId = BigEndian32(header, 68);
    const qint32 userVersion = BigEndian32(header, 60);
    if (applicationId == ApplicationId)
        return {Kind::Journal, userVersion, {}};
    if (applicationId != 0)
        return {Kind::Foreign, 0, {}};
    QString why;
    const QStringList tables = TableNames(path, why);
    if (!why.isEmpty())
        return {Kind::Unreadable, 0, why};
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
