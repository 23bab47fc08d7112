#pragma once

#include "racedbaddress.h"
#include "startrecordscsv.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <map>
#include <memory>

class JournalReader;
class JournalWatch;
class QSocketNotifier;
class QTimer;
struct pg_conn;

// RaceDbForwarder's work, on the forwarder's thread: every member belongs to that thread, and
// begin() makes the connection, the journal's reader and its watch there.
class RaceDbForwarderWorker : public QObject {
    Q_OBJECT

public:
    RaceDbForwarderWorker(const RaceDbAddress &address, const QString &journalPath,
                          const QString &station, QAtomicInt *pokeQueued);
    ~RaceDbForwarderWorker() override;

    void begin();
    // Reads what the journal committed since the last reading and sends it.
    void readNew();
    void drain();

signals:
    void status(const QString &state, int waiting);
    void problem(const QString &why);
    void drained();

private:
    bool connectToServer(QString &why);
    void retry();
    // Asks the server what it holds of the journal at the path and sends what it lacks.
    void sync();
    // Sends what waits; false when the connection failed (and is closed).
    bool send(bool markStation);
    bool sendBatch(int rows, QString &why);
    void take(const QList<JournalStart> &starts);
    // The journal cannot be read, or has no number yet: nothing is sent until it can.
    void journalUnavailable(const QString &why);
    void connectionLost(const QString &why);
    void closeConnection();
    void watchSocket();
    void socketReadable();
    void tellStatus();
    void tellProblem(const QString &why);
    void answerDrain();
    bool stopping() const;

    const RaceDbAddress m_address;
    const QString m_journalPath;
    const QString m_connectionName;
    QString m_station; // as given; else the connection's role once connected
    const bool m_stationGiven;
    QAtomicInt *m_pokeQueued;

    QSqlDatabase m_db;
    bool m_connected = false;
    // Connected, and the server asked what it holds of the journal.
    bool m_synced = false;
    pg_conn *m_connection = nullptr; // the driver's, while connected
    QSocketNotifier *m_socket = nullptr;
    QTimer *m_retryTimer = nullptr;
    int m_retryMs = 0;
    QDateTime m_offlineSince; // invalid while connected or not yet tried

    std::unique_ptr<JournalReader> m_reader;
    JournalWatch *m_watch = nullptr;
    // The journal whose changes are held, and the highest change of it the server holds;
    // -1 while not known.
    qint64 m_journalId = 0;
    qint64 m_acknowledged = -1;
    // The changes not acknowledged yet, by change number, the latest of each start only.
    std::map<qint64, JournalStart> m_unsent;
    QHash<qint64, qint64> m_changeOfStart; // start's id -> its change in m_unsent

    QString m_lastProblem;
    bool m_drainAsked = false;
};
