#pragma once

#include "clockparameters.h"
#include "commandstatus.h"
#include "serialdevices.h"

#include <QObject>
#include <QString>

#include <cstdint>

class ClockLink;
class SerialFacility;

// One clock, driven without any window: the parameter set, the link to the clock and the
// operations that write to it (send-all, racing mode, start times, time between starts). What
// an operator would see comes out as signals; the windows and the command line both listen.
class ClockSession : public QObject {
    Q_OBJECT

public:
    // The step of a send-all that writes the closing "PS"; the others carry their digit, 6 to 0.
    static constexpr int ClosingStep = -1;

    // Over the real serial port.
    explicit ClockSession(QObject *parent = nullptr);
    // Over the given facility, which the session takes over.
    explicit ClockSession(SerialFacility *facility, QObject *parent = nullptr);
    ~ClockSession() override;

    ClockParameters &parameters() { return m_params; }
    const ClockParameters &parameters() const { return m_params; }
    ClockLink &link() { return *m_link; }
    bool isPortOpen() const;

    // Com n (1 to 4) opens this device instead of its usual name.
    void setComPortPath(int comNumber, const QString &devicePath);
    // Com n opens the bound device (see DeviceBinding); a default binding, its usual name.
    void setComBinding(int comNumber, const DeviceBinding &binding);
    // Closes the port if open, opens Com n and starts the receive monitor: 0, or the error
    // number of the failed opening (see SerialError).
    int openPort(int comNumber);

    // Writes the frame of one command text in one write and starts the answer timeout; does
    // not wait for the clock. After a good write the status caption is cleared (Sent).
    void sendCommand(const QString &commandText);

    // "Send parameters to Clock": DR, DY, DG, TC, BS, BC, TG for a GPS clock, TP, then PS, each
    // built from the values stored when its step comes, with the status reset before each and
    // a pause after every one but the last. The pauses serve events, so the answers show and a
    // second sequence may start and run whole inside one of them. Stops, writing nothing more,
    // when the port goes or stop() is called during a pause.
    void sendAll();
    // Racing mode on ("SE") or off ("SD"), after a status reset.
    void setRacing(bool running);
    // "US": the clock prints its recorded start times back, after a status reset.
    void getStartTimes();
    // "TD" with two digits each of minutes and seconds; the values are stored as well.
    void sendTimeBetweenStarts(int minutes, int seconds);

    // A running sequence writes nothing more, and neither does any later one (the window is
    // closing, or the command line was interrupted).
    void stop();
    bool isStopped() const { return m_stopped; }
    bool isSendAllRunning() const { return m_sendAllDepth > 0; }

signals:
    // What the status label shows now.
    void statusChanged(CommandStatus status);
    // A command's frame has gone out whole.
    void commandWritten(const QString &commandText);
    // The text of one received chunk for the receive box (may be empty, see ClockLink).
    void textReceived(const QString &text);
    // The link's raw chunks and port openings and closings, for the journal.
    void chunkReceived(const QByteArray &bytes);
    void portOpened(int portNumber, const QString &device);
    void portClosed(int portNumber);
    // The port failed while open and was closed.
    void portLost(int errorNumber);
    // The lost port is open again (see ClockLink::setReconnectEnabled); nothing was re-sent.
    void portReconnected();
    void writeFailed(int errorNumber);
    // A send-all begins, reaches its next step (digit 6 to 0, or ClosingStep) and ends, complete
    // or cut short. Every started sequence ends, also when another one ran inside its pause.
    void sendAllStarted();
    void sendAllStep(int digit);
    void sendAllEnded(bool complete);

private:
    void connectLink();
    bool sendAllStopped(int lossesBefore) const;

    ClockParameters m_params;
    ClockLink *m_link;
    bool m_stopped = false;
    int m_sendAllDepth = 0;
    // A send-all cut by a lost port stays cut, even when the port is back within a pause.
    int m_lossCount = 0;
};
