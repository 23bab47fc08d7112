#pragma once

#include "racedbaddress.h"
#include "startrecordscsv.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class QSocketNotifier;
class QTimer;
struct pg_conn;

// RaceDbStarts' work, on its thread: every member belongs to that thread, and begin() makes the
// connection there.
class RaceDbStartsWorker : public QObject {
    Q_OBJECT

public:
    explicit RaceDbStartsWorker(const RaceDbAddress &address);
    ~RaceDbStartsWorker() override;

    void begin();

signals:
    void startsRead(const QList<JournalStart> &starts, bool whole);
    void stateChanged(const QString &state);
    void problem(const QString &why);

private:
    bool connectToServer(QString &why);
    void retry();
    // Reads what changed since the last reading until no announcement is left; false when the
    // connection failed.
    bool readNew();
    bool readOnce();
    bool takeNotices();
    void socketReadable();
    void connectionLost(const QString &why);
    void closeConnection();
    void tellState(const QString &state);
    // The reading's id of a station's start: kept once given.
    qint64 idOf(const JournalStart &start);

    const RaceDbAddress m_address;
    const QString m_connectionName;
    QSqlDatabase m_db;
    pg_conn *m_connection = nullptr; // the driver's, while connected
    QSocketNotifier *m_socket = nullptr;
    QTimer *m_retryTimer = nullptr;
    int m_retryMs = 0;
    QDateTime m_offlineSince;
    QString m_state;
    QString m_lastProblem;
    bool m_toldAny = false;
    qint64 m_lastChanged = 0;                    // the highest change number read
    QHash<QPair<QString, qint64>, qint64> m_ids; // (station, sequence) -> the reading's id
    QSet<qint64> m_idsGiven;
};
