#pragma once

#include "racedbaddress.h"
#include "startrecordscsv.h"

#include <QList>
#include <QObject>
#include <QString>

class QThread;
class RaceDbStartsWorker;

// The window's reading of the race database: every start the connection's role may read (a
// station's own, an office's all), then each change as the server announces it (LISTEN/NOTIFY:
// nothing runs while nothing changes). The connection lives on a thread of its own, so that
// neither a slow server nor a lost one holds up the window; a connection that fails is opened
// again after a pause doubling from 250 ms to 1 s, and what changed meanwhile comes then.
//
// The starts come with their station; their id is the reading's own, the same for one
// station's start each time it comes, in the order received across the stations (so that the
// list's order received holds across them).
class RaceDbStarts : public QObject {
    Q_OBJECT

public:
    explicit RaceDbStarts(const RaceDbAddress &address, QObject *parent = nullptr);
    // Stops the reading once its current statement is answered.
    ~RaceDbStarts() override;

    void start();

    static constexpr int FirstRetryMs = 250;
    static constexpr int MaxRetryMs = 1000;

signals:
    // With `whole`, every start (those told before are gone); else those new or changed.
    void startsRead(const QList<JournalStart> &starts, bool whole);
    // "connected" or "offline since hh:mm:ss"; only when it changes.
    void stateChanged(const QString &state);
    // Why the server could not be reached or read, each reason once while it lasts; empty once
    // it is read again.
    void problem(const QString &why);

private:
    QThread *m_thread;
    RaceDbStartsWorker *m_worker;
};
