#include "journallogfolder.h"

#include "journalconnection.h"
#include "journalfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>

JournalLogFolder::JournalLogFolder(const QString &connection)
    : m_connection(connection) {}

void JournalLogFolder::foldSoon(const QString &path, const FileIdentity &identity) {
    if (m_posted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this, path, identity] { fold(path, identity); }, Qt::QueuedConnection);
}

// A passive checkpoint: it copies what no reader still needs and waits for nothing.
void JournalLogFolder::fold(const QString &path, const FileIdentity &identity) {
    // Opened by name: never once the name leads to another file. A log overwritten would put
    // what overwrote it into the file: the writer recovers it before its next commit.
    if (IdentityOf(path) != identity ||
        !JournalFile::LogHeaderSound(path + QStringLiteral("-wal"))) {
        m_posted = false;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(JournalBusyTimeoutMs));
        }
        if (db.databaseName() != path) {
            db.close();
            db.setDatabaseName(path);
        }
        if (db.isOpen() || db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            q.finish();
        }
        // Closed after each folding: it holds nothing open between them.
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_posted = false;
}
