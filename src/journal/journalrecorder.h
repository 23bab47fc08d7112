#pragma once

#include "commandresult.h"
#include "startline.h"
#include "startrecordscsv.h"

#include <QObject>
#include <QString>

class Journal;

// What a clock session reports, as rows of the journal: each command written and its answer,
// each chunk received, each start and its difference, and the port's events ("opened",
// "closed", "lost", and "reconnected" for an opening of the Com that was lost). Each start
// carries its source: the device of the port it came through, and whether that is a simulated
// clock (one the program started itself, or one whose device is marked as such; see
// SimulatedDevice).
class JournalRecorder : public QObject {
    Q_OBJECT

public:
    explicit JournalRecorder(Journal &journal, QObject *parent = nullptr);

    // The device of the simulated clock this program started (--simulate).
    void setSimulatedDevice(const QString &device);

    void commandWritten(const CommandResult &result);
    void commandAnswered(const CommandResult &result);
    void chunkReceived(const QByteArray &bytes);
    void startLineReceived(const StartRecord &start);
    void startDifferenceReceived(const StartRecord &start);
    void portOpened(int portNumber, const QString &device);
    void portClosed(int portNumber);
    void portLost(int errorNumber);

private:
    Journal &m_journal;
    QString m_simulatedDevice;
    StartSource m_source; // of the port open now, or last
    int m_openPort = 0;
    int m_lostPort = 0; // the Com number the last loss was on, 0 after any opening
};

// Records everything `session` reports from now on. A template so that the journal needs no
// header of the session's: any object with the session's signals will do.
template <typename Session> void RecordSession(Session &session, JournalRecorder &recorder) {
    QObject::connect(&session, &Session::commandWritten, &recorder,
                     &JournalRecorder::commandWritten);
    QObject::connect(&session, &Session::commandAnswered, &recorder,
                     &JournalRecorder::commandAnswered);
    QObject::connect(&session, &Session::chunkReceived, &recorder,
                     &JournalRecorder::chunkReceived);
    QObject::connect(&session, &Session::startLineReceived, &recorder,
                     &JournalRecorder::startLineReceived);
    QObject::connect(&session, &Session::startDifferenceReceived, &recorder,
                     &JournalRecorder::startDifferenceReceived);
    QObject::connect(&session, &Session::portOpened, &recorder, &JournalRecorder::portOpened);
    QObject::connect(&session, &Session::portClosed, &recorder, &JournalRecorder::portClosed);
    QObject::connect(&session, &Session::portLost, &recorder, &JournalRecorder::portLost);
}
