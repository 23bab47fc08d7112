#pragma once

#include "racedbaddress.h"

#include <QAtomicInt>
#include <QObject>
#include <QString>

class QThread;
class RaceDbForwarderWorker;

// Carries a station's committed starts from its journal to the race database, each change
// once: the journal is the outbox. The work runs on a thread of its own, never the caller's,
// with a PostgreSQL connection, a reader and a watch of the journal made there; this front
// lives on its owner's thread and never waits for the network.
//
// On each connection the server is asked for the highest change of this journal it holds,
// and every later change is sent in the order of the changes, a few hundred to a transaction,
// with the station's row in `stations`; then each commit the watch (or poke()) tells of is
// read and sent. A connection that fails is closed and opened again after a pause doubling
// from 250 ms to 1 s: the starts that waited go within a second of the server's return, and an
// attempt refused costs next to nothing (one that the network leaves unanswered ends at the
// connection's timeout). Connected and idle, nothing runs.
//
// The rows carry the station's name: the server's row-level security lets a role write only
// the rows of its own name, so a station named otherwise than its role is refused there.
class RaceDbForwarder : public QObject {
    Q_OBJECT

public:
    // `station`: the station's name; empty: the role the server says the connection is.
    RaceDbForwarder(const RaceDbAddress &address, const QString &journalPath,
                    const QString &station = {}, QObject *parent = nullptr);
    // Stops the work once its current statement is answered; what is not sent waits in the
    // journal for the next forwarder.
    ~RaceDbForwarder() override;

    void start();
    // The journal committed a change: read and send it now, rather than when the watch
    // tells.
    void poke();
    // Reads the journal once more and says drained() once everything in it is sent.
    void drain();

    // The last state told: "connected", "N starts waiting" or "offline since hh:mm:ss";
    // empty before the first.
    QString state() const { return m_state; }
    // The starts whose last change the server has not acknowledged; -1 while unknown (the
    // server not reached yet).
    int waiting() const { return m_waiting; }

    static constexpr int FirstRetryMs = 250;
    static constexpr int MaxRetryMs = 1000;
    // The most changes sent in one transaction.
    static constexpr int BatchRows = 200;

signals:
    // The state, as the operator reads it after "Race database: "; only when it changes.
    void stateChanged(const QString &state);
    // Why the server could not be reached or refused the starts; each reason once while it
    // lasts.
    void problem(const QString &why);
    // After drain(): everything read from the journal is in the race database.
    void drained();

private:
    void takeStatus(const QString &state, int waiting);

    QThread *m_thread;
    RaceDbForwarderWorker *m_worker;
    // Set while a poke waits for the worker: a burst of pokes is one reading.
    QAtomicInt m_pokeQueued;
    QString m_state;
    int m_waiting = -1;
};
