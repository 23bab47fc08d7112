#pragma once

#include "racedbaddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <cstdio>

class QSocketNotifier;
class QTimer;
struct pg_conn;

// The office's `startclock starts --race-db`: the starts of every station (or of one) as CSV or
// JSON lines, each with its station, the journal's columns after it; and when following, each
// new start and each change of a printed one as the server announces it (LISTEN/NOTIFY: no
// polling, nothing happens while nothing changes). A connection that fails is opened again
// after a pause that doubles up to 1 s, and what changed meanwhile is printed then, once.
// Only reads. Lives on its caller's thread.
class RaceDbFeed : public QObject {
    Q_OBJECT

public:
    RaceDbFeed(const RaceDbAddress &address, std::FILE *out = stdout, QObject *parent = nullptr);
    ~RaceDbFeed() override;

    void setStation(const QString &station) { m_station = station; }
    void setSince(const QDateTime &sinceUtc) { m_sinceUtc = sinceUtc; }
    void setJsonLines(bool jsonLines) { m_jsonLines = jsonLines; }
    void setFollowing(bool following) { m_following = following; }
    void setIncludeSimulated(bool include) { m_includeSimulated = include; }

    // Prints the stored starts: 0, or 3 with one line on standard error when the database
    // cannot be reached or read.
    int printStored();
    // From now on prints what changes, until the output is closed.
    void follow();

    // The longest pause between two attempts to connect again.
    static constexpr int MaxRetryMs = 1000;

signals:
    void outputClosed();

private:
    bool connectToServer(QString &why);
    bool listen(QString &why);
    // Prints the starts changed since the last reading; false when the connection failed.
    bool readNew();
    bool readOnce();
    // Takes the announcements libpq holds; true when there was one.
    bool takeNotices();
    void socketReadable();
    void connectionLost(const QString &why);
    void retry();
    bool write(const QByteArray &bytes);
    void tell(const QString &message);
    void closeConnection();

    RaceDbAddress m_address;
    std::FILE *m_out;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_station;
    QDateTime m_sinceUtc;
    bool m_jsonLines = false;
    bool m_following = false;
    bool m_includeSimulated = false;
    bool m_closed = false;
    bool m_online = false;
    qint64 m_lastChanged = 0; // the highest change number read
    int m_retryMs = 0;
    QTimer *m_retryTimer;
    pg_conn *m_connection = nullptr; // the driver's, while connected
    QSocketNotifier *m_socket = nullptr;
    // What was printed of each start, by station and its sequence.
    QHash<QPair<QString, qint64>, QByteArray> m_printed;
};
