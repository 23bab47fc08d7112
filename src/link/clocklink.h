#pragma once

#include "commandresult.h"
#include "restpolicy.h"
#include "startline.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class PortReconnect;
class QTimer;
class SerialFacility;

// The connection to the clock without any window: the serial facility, the receive monitor and
// the answer timeout Timer2. It reports what the status label and the receive box show.
class ClockLink : public QObject {
    Q_OBJECT

public:
    // Over the real serial port.
    explicit ClockLink(QObject *parent = nullptr);
    // Over the given facility, which the link takes over.
    explicit ClockLink(SerialFacility *facility, QObject *parent = nullptr);
    ~ClockLink() override;

    SerialFacility &facility() { return *m_facility; }
    bool isPortOpen() const;

    // While on, received bytes are read and reported as chunks; while off nothing is read and
    // nothing is reported. Bytes are read the moment they arrive, except while text trickles
    // in with no answer awaited: then the link lets the line gather between reads for as long
    // as the line rate could not complete a start line (see StartLineHorizon). A written frame
    // ends such a rest at once, so an answer is never kept waiting.
    void setMonitorEnabled(bool enabled);
    bool isMonitorEnabled() const { return m_monitorEnabled; }

    // How long the clock has to answer a command, from its writing.
    static constexpr int AnswerTimeoutMs = 500;

    // Writes the frame of one command text in one write, and starts the answer timeout unless
    // it runs already (for an older command whose answer is still awaited). A failed write is
    // reported; false then.
    bool sendCommand(const QString &commandText);

    // The answer timeout Timer2 runs for the oldest command still awaiting its answer. An
    // answer stops it; whoever pairs answers with commands sets it going again for the time
    // the next one has left. While it runs, answers are read the moment they arrive.
    void awaitAnswer(int withinMs);
    void stopAwaitingAnswer();
    QTimer &answerTimeout() { return *m_timer2; }

    // On while the operator wants the clock connected: a port lost meanwhile is watched for
    // and opened again when its device is back. Off ends any such watch.
    void setReconnectEnabled(bool enabled);
    bool isReconnectEnabled() const { return m_reconnectEnabled; }
    bool isWaitingForDevice() const;

signals:
    void ackReceived();
    void nakReceived();
    // Once per chunk holding answer bytes, after ackReceived() and nakReceived(): every ACK and
    // NAK of the chunk, in order (see CommandAnswersIn).
    void answersReceived(const QList<CommandAnswer> &answers);
    void answerTimedOut();
    // The chunk's text for the receive box. Also sent empty when a chunk held only bytes that
    // are removed: the box's selection is replaced by it all the same.
    void textReceived(const QString &text);
    // Every chunk read while the monitor is on, as it came from the port, before any filtering.
    void chunkReceived(const QByteArray &bytes);
    // Com n was opened on this device (empty when the facility cannot name it), or closed on
    // purpose; a loss is portLost instead.
    void portOpened(int portNumber, const QString &device);
    void portClosed(int portNumber);
    // The port failed while open and was closed; the monitor is off.
    void portLost(int errorNumber);
    // A write refused or cut short without the port being reported lost by it.
    void writeFailed(int errorNumber);
    // The lost port's device is back and open; the monitor is on. Nothing has been written.
    void portReopened();

private:
    void connectFacility();
    void facilityReadyRead();
    void readAndRest();
    // Reads and reports what arrived; nothing when nothing had.
    std::optional<RestPolicy::Reading> readChunk();
    void restTimeout();
    void setHeld(bool held);
    void endRest(bool readGathered);
    void lineCut();
    void facilityLost(int errorNumber);
    void timer2Timeout();
    void portReconnected();

    SerialFacility *m_facility;
    QTimer *m_timer2;
    QTimer *m_rest;
    StartLineHorizon m_horizon;
    RestPolicy m_policy;
    QElapsedTimer m_sinceRead;
    QElapsedTimer m_restEnded;
    bool m_readAfterRest = false; // the next chunk is what gathered in a rest
    bool m_held = false;          // the facility is held: resting, or reading as a rest ends
    PortReconnect *m_reconnect;
    bool m_reconnectEnabled = false;
    bool m_monitorEnabled = false;
    int m_lossCount = 0;
};
