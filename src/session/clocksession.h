#pragma once

#include "clockparameters.h"
#include "commandresult.h"
#include "commandstatus.h"
#include "devicebinding.h"
#include "startline.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ClockLink;
class DeviceWatch;
class SendAllSequence;
class SerialFacility;

// One clock, driven without any window: the parameter set, the port and its lifecycle (which
// device each Com opens, opening, DISCONNECT, waiting for a lost device), and the operations
// that write to the clock (send-all, racing mode, start times, time between starts). What an
// operator would see comes out as signals; the windows, the command line and the journal
// listen. Which answer belongs to which command is decided here and nowhere else.
class ClockSession : public QObject {
    Q_OBJECT

public:
    // The step of a send-all that writes the closing "PS"; the others carry their digit, 6 to 0.
    static constexpr int ClosingStep = -1;

    // Over the real serial port.
    explicit ClockSession(QObject *parent = nullptr);
    // Over the given facility, which the session takes over (a simulated or scripted port).
    explicit ClockSession(SerialFacility *facility, QObject *parent = nullptr);
    ~ClockSession() override;

    // The parameter set is changed here only, so that whoever shows it hears of every change.
    const ClockParameters &parameters() const { return m_params; }
    // Stores the whole set; parametersChanged() when any field differs. Nothing is sent: the
    // values go out with the next send-all.
    void setParameters(const ClockParameters &params);

    // Which device each Com opens.
    // Com n (1 to 4) opens this device in this run, over any binding.
    void setComPortPath(int comNumber, const QString &devicePath);
    // Com1 to Com4 open the devices bound in Port setup; a non-empty path given for Com n
    // (commandLinePaths[n - 1]) wins for this run.
    void applyStoredBindings(const QStringList &commandLinePaths = {});
    // The binding stored for Com n; the default binding when none is.
    static DeviceBinding storedBinding(int comNumber);
    // Stores the binding of Com n and lets Com n open it from now on, over a path of this run.
    void storeBinding(int comNumber, const DeviceBinding &binding);
    // The device Com n opens now; empty where the port cannot name it.
    QString deviceName(int comNumber) const;
    // Whether a device typed by the operator can be bound: the checks of a Com's opening
    // (SerialError::None, NoSuchPort or AccessRefused).
    int checkDevice(const QString &path) const;
    // Who holds the device of Com n, where the system tells it ("startclock (pid 4242)");
    // empty otherwise.
    QString deviceHolder(int comNumber) const;
    // The serial devices present now, and while watched, deviceListChanged() when they change.
    QList<SerialDeviceInfo> presentDevices() const;
    void setDeviceListWatched(bool watched);

    // The port's lifecycle.
    // A choice of Com n: ends any wait for a lost device, closes the port if open, opens Com n
    // and starts the receive monitor. 0, or the error number of the failed step (see
    // SerialError); a failure stops the monitor, a closing that fails leaves Com n unopened.
    int connectCom(int comNumber);
    // CONNECT: the monitor stays on and a port lost from now on is waited for and opened again.
    // False, and the same as disconnectPort(), when no port is open.
    bool confirmConnection();
    // DISCONNECT: the monitor off and no wait for a lost device; an open port stays open.
    void disconnectPort();
    // Closes an open port (portClosed), as the program ends; the monitor and any wait stop.
    void closePort();
    bool isPortOpen() const;
    bool isMonitorOn() const;
    // A lost port is being waited for.
    bool isWaitingForDevice() const;

    // Writes the frame of one command text in one write and starts the answer timeout; does
    // not wait for the clock. After a good write the status caption is cleared (Sent).
    void sendCommand(const QString &commandText);

    // "Send parameters to Clock": DR, DY, DG, TC, BS, BC, TG for a GPS clock, TP, then PS (see
    // SendAllSequence), with the status reset before each step. Returns at once; the sequence
    // goes on from the event loop. One started while another pauses runs whole before the
    // other goes on. A sequence stops, writing nothing more, when the port goes or stop() is
    // called.
    void sendAll();
    // Racing mode on ("SE") or off ("SD"), after a status reset.
    void setRacing(bool running);
    // "US": the clock prints its recorded start times back, after a status reset.
    void getStartTimes();
    // "TD" with two digits each of minutes and seconds; the values are stored as well (with
    // parametersChanged() when they differ).
    void sendTimeBetweenStarts(int minutes, int seconds);

    // Every running sequence ends now and nothing more is written, by it or by any later one
    // (the window is closing, or the command line was interrupted).
    void stop();
    bool isStopped() const { return m_stopped; }
    bool isSendAllRunning() const { return !m_sequences.isEmpty(); }

signals:
    // A field of the parameter set has a new value.
    void parametersChanged();
    // What the status label shows now.
    void statusChanged(CommandStatus status);
    // A command's frame has gone out whole; its answer is Pending.
    void commandWritten(const CommandResult &result);
    // The command's answer is decided: once per command written, as soon as it is known (its
    // answer came, its own answer timeout passed, the port closed or was lost), in the order
    // the commands were written. The clock answers every frame in order, so an answer belongs
    // to the oldest command still waiting for one; an answer with none waiting answers
    // nothing.
    void commandAnswered(const CommandResult &result);
    // The text of one received chunk for the receive box (may be empty, see ClockLink).
    void textReceived(const QString &text);
    // Every chunk read, raw, before any filtering.
    void chunkReceived(const QByteArray &bytes);
    // A start line has ended (after the chunk that ended it was reported), and the difference
    // line that followed a start: the same start, with its difference.
    void startLineReceived(const StartRecord &start);
    void startDifferenceReceived(const StartRecord &start);
    // Com n was opened on this device (empty when the port cannot name it), or closed on
    // purpose; a failure is portLost instead.
    void portOpened(int portNumber, const QString &device);
    void portClosed(int portNumber);
    // The port failed while open and was closed.
    void portLost(int errorNumber);
    // The lost port is open again; nothing was re-sent.
    void portReconnected();
    void writeFailed(int errorNumber);
    // A send-all begins, reaches its next step (digit 6 to 0, or ClosingStep) and ends, complete
    // or cut short. Every started sequence ends, also when another one ran inside its pause.
    void sendAllStarted();
    void sendAllStep(int digit);
    void sendAllEnded(bool complete);
    // While the device list is watched: serial devices came or went.
    void deviceListChanged();

private:
    // Benchmarks and tests that measure the link beneath reach it through this seam only.
    friend class ClockSessionProbe;

    void connectLink();
    void chunkRead(const QByteArray &bytes);
    void lineCut();
    // The clock's answers of one chunk, in order.
    void answersCame(const QList<CommandAnswer> &answers);
    void answerTimedOut();
    // Every command still awaiting its answer is decided so (a closing, a loss).
    void decideAll(CommandAnswer outcome);
    // The oldest command awaiting its answer is decided; true when the label shows it.
    bool decideOldest(CommandAnswer outcome);
    // The answer timeout runs for the oldest command still awaiting its answer.
    void awaitOldest();
    void showStatus(CommandStatus status);
    void sequenceEnded(SendAllSequence *sequence, bool complete);

    ClockParameters m_params;
    ClockLink *m_link;
    DeviceWatch *m_deviceList = nullptr;
    bool m_stopped = false;
    // The running sequences, innermost last: only that one runs, the others wait in a pause.
    QList<SendAllSequence *> m_sequences;
    // A send-all cut by a lost port stays cut, even when the port is back within a pause.
    int m_lossCount = 0;
    // A loss cut a send-all short, and no command has been written since.
    bool m_sendAllCut = false;
    // The label shows the warning to send again; an answer no command awaits leaves it there.
    bool m_sendAgainShown = false;

    // The commands written whose answers are still awaited, oldest first.
    struct Awaited {
        CommandResult result;
        QElapsedTimer sinceWritten;
    };
    QList<Awaited> m_awaited;
    quint64 m_lastId = 0; // of the last command written; 0 before the first
    // The command whose answer the label shows: the last one written, until a failed write or
    // a loss (0: none; an answer then shows only when it answers no command at all).
    quint64 m_labelFor = 0;

    StartLineReader m_startLines;
    StartRecord m_lastStart;
    // The clock prints its memory after a fetch ("US") until its line goes quiet.
    bool m_fetching = false;
    QElapsedTimer m_sinceRead;
};
