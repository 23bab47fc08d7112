#pragma once

#include "clockparameters.h"
#include "framereassembler.h"
#include "simulateddevice.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>

class QSocketNotifier;

// A start clock played on the master side of a pseudo-terminal: the controller opens the slave
// side as its serial port. The clock answers every sound frame of a known command with ACK
// (0x06) and anything else with NAK (0x15), keeps the parameters it is sent, answers "US" with
// its recorded starts as printer lines, and records a start every time-between-starts interval
// while a race runs (from "SE" to "SD"). Knobs let a rehearsal play a slow, silent, refusing or
// vanishing clock.
class SimulatedClock : public QObject {
    Q_OBJECT

public:
    enum class Answer { Ack, Nak, None };
    Q_ENUM(Answer)

    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;

    explicit SimulatedClock(QObject *parent = nullptr);
    ~SimulatedClock() override;

    // Creates the pseudo-terminal; the slave side is then ready for the controller at
    // devicePath(). False (with the reason in errorString()) when the system has none to give.
    bool open();
    bool isOpen() const { return m_masterFd >= 0; }
    QString devicePath() const { return m_devicePath; }
    // The device is marked as a simulated clock's for the programs that record its starts
    // (see SimulatedDevice); false where the system could not mark it.
    bool isMarked() const { return m_marked; }
    QString errorString() const { return m_errorString; }

    // Unplugs the clock: the master side is closed, so the controller's port sees the line go.
    void hangUp();

    // Knobs for rehearsing faults.
    void setAnswerDelay(int milliseconds) { m_answerDelayMs = qMax(0, milliseconds); }
    // A silent clock hears nothing: no answer, no change of state; frames are still logged.
    void setSilent(bool silent) { m_silent = silent; }
    // A refusing clock answers NAK to every frame and changes nothing.
    void setRefuseAll(bool refuse) { m_refuseAll = refuse; }
    // The answer to the n-th frame heard (1 for the first; 0 for none) is lost on the line:
    // the clock does what the frame says and nothing reaches the controller.
    void setDroppedAnswer(int frameNumber) { m_droppedAnswer = qMax(0, frameNumber); }
    // Works at the pace of a 9600 baud line (10 bit times, about 1.04 ms, per byte) instead of
    // as fast as the pseudo-terminal goes: answers go out byte by byte, and a frame is answered
    // only after the time its own bytes take on such a line.
    void setBaudPacing(bool paced) { m_baudPacing = paced; }

    // A clock that is not on the PC's time: it reads the PC's time plus `offsetMs`, plus
    // `driftPpm` millionths of the time since `sinceUtcMs` (the PC's UTC ms since 1970).
    void setTimeOffset(qint64 offsetMs, double driftPpm, qint64 sinceUtcMs);
    // The clock's time (local, time of day) when the PC's UTC time is `pcUtcMs`.
    QTime timeAt(qint64 pcUtcMs) const;

    const ClockParameters &parameters() const { return m_params; }
    bool isRaceRunning() const { return m_raceRunning; }
    // The printer lines of the starts recorded so far, oldest first, without line ends.
    const QStringList &recordedStarts() const { return m_starts; }

    // Records one start now, as the clock does at each ideal start of a running race.
    void recordStart();

    // A piece of the line in readable form: hex bytes and the printable text.
    static QString describeBytes(const QByteArray &bytes);

signals:
    // Every frame (or stretch of noise) that came in, with the answer given and why.
    void frameJudged(const QByteArray &bytes, SimulatedClock::Answer answer,
                     const QString &reason);
    // The same, and the clock's other events, as one readable line each.
    void logLine(const QString &line);
    void startRecorded(const QString &printerLine);
    void hungUp();

private:
    void masterReadable();
    void masterWritable();
    void handlePiece(const FrameReassembler::Piece &piece);
    void judge(const FrameReassembler::Piece &piece, Answer &answer, QString &reason);
    void carryOut(const QByteArray &text);
    void answer(const QByteArray &bytes);
    void pumpOutput();
    void raceTimerTimeout();
    void updateRaceTimer();
    void closeDescriptors();

    ClockParameters m_params;
    FrameReassembler m_reassembler;
    QStringList m_starts;
    int m_lastStartNumber = 0;
    bool m_raceRunning = false;
    QTimer m_raceTimer;

    int m_masterFd = -1;
    // The clock holds the slave side open too, so that the line stays up while the controller
    // has its port closed (a master with no slave open reports hang-up without end).
    int m_slaveFd = -1;
    QString m_devicePath;
    QString m_errorString;
    SimulatedDevice::Mark m_mark;
    bool m_marked = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;

    struct DelayedAnswer {
        qint64 dueMs;
        QByteArray bytes;
    };
    QList<DelayedAnswer> m_delayed;
    qint64 m_heardAtMs = 0;   // when the frame being answered was wholly on the clock's side
    QByteArray m_line;        // bytes due on the wire, not yet written
    qint64 m_lineEpochNs = 0; // when the paced bytes of m_line started to go out
    qint64 m_lineSent = 0;    // bytes written since that moment
    QElapsedTimer m_clock;
    QTimer m_outputTimer;

    qint64 m_offsetMs = 0;
    double m_driftPpm = 0;
    qint64 m_driftSinceMs = 0;
    int m_answerDelayMs = 0;
    bool m_silent = false;
    bool m_refuseAll = false;
    int m_droppedAnswer = 0;
    int m_framesHeard = 0; // frames (not noise) heard since the clock started
    bool m_baudPacing = false;
};
