/*
 * Runs RaceDbStartsWorker on a thread of its own and passes its three signals on to this object's
 * thread through queued connections. start() starts the thread and queues begin(), so the worker's
 * timer and connection are made on that thread. The destructor interrupts the thread and waits for
 * it, and the worker is deleted there through finished and deleteLater.
 */
#include "racedbstarts.h"

#include "racedbstartsworker.h"

#include <QThread>

RaceDbStarts::RaceDbStarts(const RaceDbAddress &address, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new RaceDbStartsWorker(address)) {
    // The starts cross from the worker's thread to this one.
    qRegisterMetaType<QList<JournalStart>>();
    m_thread->setObjectName(QStringLiteral("race-db-starts"));
    m_worker->moveToThread(m_thread);
    // The worker's connection is closed on the thread that made it.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RaceDbStartsWorker::startsRead, this, &RaceDbStarts::startsRead);
    connect(m_worker, &RaceDbStartsWorker::stateChanged, this, &RaceDbStarts::stateChanged);
    connect(m_worker, &RaceDbStartsWorker::problem, this, &RaceDbStarts::problem);
}

RaceDbStarts::~RaceDbStarts() {
    // A thread that never ran emits no finished, so the worker is deleted here instead.
    if (!m_thread->isRunning()) {
        delete m_worker;
        return;
    }
    // The interruption keeps the worker from scheduling another attempt after a loss; quit then
    // ends the event loop once the current statement returns.
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
}

void RaceDbStarts::start() {
    if (m_thread->isRunning())
        return;
    m_thread->start();
    // Queued, so begin() runs on the worker's thread and not the caller's.
    QMetaObject::invokeMethod(m_worker, &RaceDbStartsWorker::begin, Qt::QueuedConnection);
}
