/*
 * Queries a SQLite file through a separate Qt SQL connection, so a test sees what another program
 * would see. Each Reader registers a connection under a name made unique by a shared counter,
 * opens it when built, and closes and removes it when destroyed; rows() and allChunks() both query
 * through that name.
 */
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// A second connection, as another program reading the file would have: it sees only what is
// committed.
class Reader {
public:
    explicit Reader(const QString &path)
        : m_name(QStringLiteral("reader-%1").arg(++s_count)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Reader() {
        // Passing false fetches the connection without opening it again just to close it.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Each row's columns joined by "|".
    QStringList rows(const QString &select) const {
        QSqlQuery q(QSqlDatabase::database(m_name));
        QStringList rows;
        // A failed query gives the single row "error", which no real result matches.
        if (!q.exec(select))
            return {QStringLiteral("error")};
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.value(i).toString();
            // A row holding 1 and "a" becomes "1|a".
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }
    QByteArray allChunks() const {
        QSqlQuery q(QSqlDatabase::database(m_name));
        // The bytes of every chunk, joined in id order.
        q.exec(QStringLiteral("SELECT bytes FROM chunks ORDER BY id"));
        QByteArray bytes;
        while (q.next())
            bytes += q.value(0).toByteArray();
        return bytes;
    }

private:
    static inline int s_count = 0;
    QString m_name;
};
