/*
 * Runs the forwarder's front on its owner's thread. It builds the worker, moves it to a thread of
 * its own, relays the worker's signals, and asks it for work only through queued calls, so the
 * owner never blocks on the network. start() runs the thread before it queues begin(). poke() and
 * drain() reach the worker only while that thread runs. takeStatus() keeps each waiting count but
 * re-emits a state only when it differs from the last.
 */
#include "racedbforwarder.h"

#include "racedbforwarderworker.h"

#include <QThread>

RaceDbForwarder::RaceDbForwarder(const RaceDbAddress &address, const QString &journalPath,
                                 const QString &station, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new RaceDbForwarderWorker(address, journalPath, station, &m_pokeQueued)) {
    m_thread->setObjectName(QStringLiteral("race-db-forwarder"));
    m_worker->moveToThread(m_thread);
    // The worker's connection and reader are closed on the thread that made them.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RaceDbForwarderWorker::status, this, &RaceDbForwarder::takeStatus);
    connect(m_worker, &RaceDbForwarderWorker::problem, this, &RaceDbForwarder::problem);
    connect(m_worker, &RaceDbForwarderWorker::drained, this, &RaceDbForwarder::drained);
}

RaceDbForwarder::~RaceDbForwarder() {
    // A thread that never started never emits finished, so the deleteLater connected in the
    // constructor would never run; the worker is deleted here instead.
    if (!m_thread->isRunning()) {
        delete m_worker;
        return;
    }
    // A batch being sent ends with its transaction; none is begun after this.
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
}

void RaceDbForwarder::start() {
    if (m_thread->isRunning())
        return;
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, &RaceDbForwarderWorker::begin, Qt::QueuedConnection);
}

void RaceDbForwarder::poke() {
    // The flag goes from 0 to 1 only for the first poke; the worker's readNew() stores 0 again, so
    // a burst of pokes before then queues one reading.
    if (m_thread->isRunning() && m_pokeQueued.testAndSetRelaxed(0, 1))
        QMetaObject::invokeMethod(m_worker, &RaceDbForwarderWorker::readNew, Qt::QueuedConnection);
}

void RaceDbForwarder::drain() {
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(m_worker, &RaceDbForwarderWorker::drain, Qt::QueuedConnection);
}

// The waiting count is stored even when the state text is empty or unchanged.
void RaceDbForwarder::takeStatus(const QString &state, int waiting) {
    m_waiting = waiting;
    if (state.isEmpty() || state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
