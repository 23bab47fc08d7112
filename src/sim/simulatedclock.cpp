/*
 * The clock reads bytes from the master side of a pseudo-terminal whenever its read notifier
 * fires, and the reassembler cuts them into frames or noise. Each frame is judged, its ACK or NAK
 * is queued in m_delayed with the earliest time it may go out, and an accepted command is carried
 * out: a report of starts, the start or stop of a race, or a parameter. pumpOutput moves due
 * answers into m_line and writes them, paced to 9600 baud when asked, then arms the write notifier
 * or the output timer so that it runs again. While a race runs, each tick of m_raceTimer records a
 * start. closeDescriptors tears all of this down and leaves the closed state that open() starts
 * from.
 */
#include "simulatedclock.h"

#include "commandframe.h"
#include "commandrules.h"
#include "printerstartline.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Must be called straight after the call that failed, before anything else can overwrite errno.
QString SystemError(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

// m_clock starts here and is never restarted, so due times and heard times count from construction
// and keep counting across hang-ups and reopens.
SimulatedClock::SimulatedClock(QObject *parent)
    : QObject(parent) {
    SetStartUpValues(m_params);
    m_clock.start();
    m_outputTimer.setSingleShot(true);
    m_outputTimer.setTimerType(Qt::PreciseTimer);
    m_raceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_outputTimer, &QTimer::timeout, this, &SimulatedClock::pumpOutput);
    connect(&m_raceTimer, &QTimer::timeout, this, &SimulatedClock::raceTimerTimeout);
}

SimulatedClock::~SimulatedClock() {
    closeDescriptors();
}

// Returns true at once when already open, without making a new device. Each failure path closes
// whatever it opened, so isOpen() is false again afterwards.
bool SimulatedClock::open() {
    if (isOpen())
        return true;
    m_masterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_masterFd < 0) {
        m_errorString = SystemError("posix_openpt");
        return false;
    }
    const char *name = nullptr;
    if (grantpt(m_masterFd) != 0 || unlockpt(m_masterFd) != 0 ||
        (name = ptsname(m_masterFd)) == nullptr) {
        m_errorString = SystemError("pseudo-terminal setup");
        closeDescriptors();
        return false;
    }
    // ptsname returns a pointer into static storage, so the name is copied before any other call
    // can overwrite it.
    m_devicePath = QString::fromLocal8Bit(name);
    m_slaveFd = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveFd < 0) {
        m_errorString = SystemError("open slave side");
        closeDescriptors();
        return false;
    }
    // A fresh terminal echoes and edits lines; the clock's line carries raw bytes both ways.
    termios tio{};
    // If tcgetattr fails the line keeps the system's settings; nothing here treats that as an
    // error.
    if (tcgetattr(m_slaveFd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveFd, TCSANOW, &tio);
    }
    // Non-blocking, so a read with nothing waiting or a write to a full line returns EAGAIN and
    // does not stall the event loop; masterReadable and pumpOutput both handle EAGAIN.
    fcntl(m_masterFd, F_SETFL, fcntl(m_masterFd, F_GETFL) | O_NONBLOCK);
    // Rehearsal starts are told from race starts by this mark, before anyone can open the device.
    m_marked = m_mark.set(m_devicePath);

    // Both notifiers are deleted explicitly in closeDescriptors. The write notifier stays off
    // until pumpOutput finds a write cut short.
    m_readNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimulatedClock::masterReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimulatedClock::masterWritable);
    return true;
}

// Does nothing when already closed, so repeated hang-ups emit nothing more. The descriptors close
// before the signals, so listeners already see isOpen() false.
void SimulatedClock::hangUp() {
    if (!isOpen())
        return;
    closeDescriptors();
    emit logLine(QStringLiteral("hung up"));
    emit hungUp();
}

// Every step copes with nothing being open (deleting null, fds of -1), which lets the destructor
// and each failed open() path call it.
void SimulatedClock::closeDescriptors() {
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_outputTimer.stop();
    m_raceTimer.stop();
    m_raceRunning = false;
    // Pending answers and half-written bytes are discarded. Parameters, recorded starts, the start
    // number, the frame count and the reassembler are left as they are, so a reopened clock keeps
    // them, though its race is stopped.
    m_delayed.clear();
    m_line.clear();
    // Gone before the device, whose number another program may have next.
    m_mark.clear();
    m_marked = false;
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_slaveFd = -1;
    if (m_masterFd >= 0)
        ::close(m_masterFd);
    m_masterFd = -1;
}

void SimulatedClock::masterReadable() {
    // One read per notification: under a flood of frames the event loop still gets its turn
    // between reads, so that timers (hanging up, the race) and termination signals are served.
    // What is left on the line brings the next notification at once.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_masterFd, buffer, sizeof buffer);
        if (n > 0) {
            for (const FrameReassembler::Piece &piece :
                 m_reassembler.feed(QByteArray(buffer, static_cast<qsizetype>(n)))) {
                handlePiece(piece);
                // A slot connected to the signals emitted in handlePiece may call hangUp, which
                // deletes the notifiers and closes the fd; going on would read a closed
                // descriptor.
                if (!isOpen())
                    return; // a listener hung up while the frame was reported
            }
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The notifier fired but nothing is waiting; the next arrival brings a new notification.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The line itself failed; reading again would only repeat the failure.
        m_errorString = n == 0 ? QStringLiteral("line closed") : SystemError("read");
        // The read notifier is disabled but the fd stays open, which stops a notification that
        // would otherwise repeat; answers already queued can still be written.
        m_readNotifier->setEnabled(false);
        emit logLine(QStringLiteral("stopped listening: %1").arg(m_errorString));
        return;
    }
}

void SimulatedClock::handlePiece(const FrameReassembler::Piece &piece) {
    // On a 9600 baud line the clock hears a frame only once its last byte is through.
    const qint64 wireMs =
        m_baudPacing ? (piece.bytes.size() * LineByteTimeNs + 999'999) / 1'000'000 : 0;
    // Set before judge() because answer() reads it to decide the earliest moment the reply may
    // leave.
    m_heardAtMs = m_clock.elapsed() + wireMs;
    Answer given = Answer::None;
    QString reason;
    judge(piece, given, reason);
    emit frameJudged(piece.bytes, given, reason);
    const QString answerText = given == Answer::Ack   ? QStringLiteral("ACK")
                               : given == Answer::Nak ? QStringLiteral("NAK")
                                                      : QStringLiteral("no answer");
    emit logLine(
        QStringLiteral("%1  -> %2 (%3)").arg(describeBytes(piece.bytes), answerText, reason));
}

// Noise and a silent clock leave the answer None and are not counted as frames. Every other piece
// gets a NAK unless its text is an accepted command, and is counted. With --drop-answer 2, the
// second counted frame sends nothing even if it would have been a NAK, but an ACKed command is
// still carried out.
void SimulatedClock::judge(const FrameReassembler::Piece &piece, Answer &given, QString &reason) {
    using Kind = FrameReassembler::Kind;
    if (piece.kind == Kind::Garbage) {
        // Noise between frames is not a command; the clock waits for the next STX.
        reason = QStringLiteral("noise outside a frame");
        return;
    }
    if (m_silent) {
        reason = QStringLiteral("silent");
        return;
    }
    given = Answer::Nak;
    if (m_refuseAll) {
        reason = QStringLiteral("refusing everything");
    } else if (piece.kind == Kind::Overlong) {
        reason = QStringLiteral("frame too long, no ETX");
    } else if (piece.kind == Kind::BadChecksum) {
        reason = QStringLiteral("bad checksum");
    } else {
        switch (JudgeCommandText(piece.text)) {
        case CommandVerdict::UnknownCode:
            reason = QStringLiteral("unknown command");
            break;
        case CommandVerdict::BadValue:
            reason = QStringLiteral("value out of range");
            break;
        case CommandVerdict::Accepted:
            given = Answer::Ack;
            reason = QString::fromLatin1(piece.text);
            break;
        }
    }
    // Taken before the drop can turn the answer into None, so a dropped ACK's command still takes
    // effect.
    const bool accepted = given == Answer::Ack;
    if (++m_framesHeard == m_droppedAnswer) {
        reason += QStringLiteral(", answer dropped");
        given = Answer::None;
    } else {
        answer(QByteArray(1, accepted ? Ack : Nak));
    }
    if (accepted)
        carryOut(piece.text);
}

// "US" queues every recorded start, each ended by CR, behind the ACK already queued. With no
// starts recorded, only the ACK goes out.
void SimulatedClock::carryOut(const QByteArray &text) {
    if (text == "US") {
        QByteArray report;
        for (const QString &line : std::as_const(m_starts))
            report.append(line.toLatin1()).append('\r');
        if (!report.isEmpty())
            answer(report);
    } else if (text == "SE") {
        m_raceRunning = true;
        updateRaceTimer();
    } else if (text == "SD") {
        m_raceRunning = false;
        updateRaceTimer();
    } else {
        ApplyParameterCommand(text, m_params);
        // The interval comes from the parameters, so a text starting with "TD" may change it and
        // the race timer is checked again.
        if (text.startsWith("TD"))
            updateRaceTimer();
    }
}

void SimulatedClock::updateRaceTimer() {
    // For example, 1 min 30 s between starts gives (60 + 30) × 1000 = 90000 ms.
    const int intervalMs =
        (m_params.TimeBetweenStartsMin * 60 + m_params.TimeBetweenStartsSec) * 1000;
    // A time between starts of zero means no ideal starts at all, not starts without pause.
    if (!m_raceRunning || intervalMs <= 0) {
        m_raceTimer.stop();
        return;
    }
    // The timer is restarted only when it is stopped or its interval changed, so a repeated SE
    // does not push the next start back.
    if (!m_raceTimer.isActive() || m_raceTimer.interval() != intervalMs)
        m_raceTimer.start(intervalMs);
}

void SimulatedClock::raceTimerTimeout() {
    recordStart();
}

// m_lastStartNumber is never reset, so numbering runs on across race stops and reopens.
void SimulatedClock::recordStart() {
    const QString line = PrinterStartLine(
        ++m_lastStartNumber, timeAt(QDateTime::currentMSecsSinceEpoch()), m_params.PrecisionCode);
    m_starts.append(line);
    emit logLine(QStringLiteral("recorded %1").arg(line));
    emit startRecorded(line);
}

void SimulatedClock::setTimeOffset(qint64 offsetMs, double driftPpm, qint64 sinceUtcMs) {
    m_offsetMs = offsetMs;
    m_driftPpm = driftPpm;
    m_driftSinceMs = sinceUtcMs;
}

// With a drift of 50 ppm, one hour (3600000 ms) after sinceUtcMs adds 180 ms on top of the offset.
// The result is the local time of day, so the date is discarded.
QTime SimulatedClock::timeAt(qint64 pcUtcMs) const {
    const double drift = m_driftPpm * 1e-6 * static_cast<double>(pcUtcMs - m_driftSinceMs);
    return QDateTime::fromMSecsSinceEpoch(pcUtcMs + m_offsetMs + std::llround(drift)).time();
}

// Due at whichever is later, the moment the frame was wholly heard or now, plus the delay. A frame
// heard at 1000 ms with a 200 ms delay is due at 1200 ms.
void SimulatedClock::answer(const QByteArray &bytes) {
    m_delayed.append({qMax(m_heardAtMs, m_clock.elapsed()) + m_answerDelayMs, bytes});
    pumpOutput();
}

void SimulatedClock::pumpOutput() {
    if (!isOpen())
        return;
    const qint64 nowMs = m_clock.elapsed();
    while (!m_delayed.isEmpty() && m_delayed.first().dueMs <= nowMs) {
        // A new burst starts its own epoch, so paced bytes count from when it began and not from
        // an earlier, finished one.
        if (m_line.isEmpty()) {
            m_lineEpochNs = m_clock.nsecsElapsed();
            m_lineSent = 0;
        }
        m_line.append(m_delayed.takeFirst().bytes);
    }

    qint64 allowed = m_line.size();
    if (m_baudPacing) {
        // The first byte goes at once, each further one a byte time after the one before.
        const qint64 onWire = (m_clock.nsecsElapsed() - m_lineEpochNs) / LineByteTimeNs + 1;
        allowed = qMin<qint64>(allowed, onWire - m_lineSent);
    }
    bool blocked = false;
    if (allowed > 0) {
        const ssize_t n = ::write(m_masterFd, m_line.constData(), static_cast<size_t>(allowed));
        if (n > 0) {
            m_line.remove(0, n);
            m_lineSent += n;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_errorString = SystemError("write");
            emit logLine(QStringLiteral("answer lost: %1").arg(m_errorString));
            // After a hard write error the pending bytes are dropped, so the line is not marked
            // blocked and nothing retries them.
            m_line.clear();
        }
        blocked = !m_line.isEmpty() && (n < 0 || n < allowed);
    }

    // Wake up for whichever comes first: room on the line, the next paced byte, the next
    // delayed answer.
    m_writeNotifier->setEnabled(blocked);
    qint64 waitMs = -1;
    // With pacing holding bytes back and the line not full, the timer checks again every
    // millisecond.
    if (!m_line.isEmpty() && !blocked)
        waitMs = 1;
    if (!m_delayed.isEmpty()) {
        // An overdue answer gives 0, so the timer fires on the next pass of the event loop.
        const qint64 dueIn = qMax<qint64>(0, m_delayed.first().dueMs - nowMs);
        waitMs = waitMs < 0 ? dueIn : qMin(waitMs, dueIn);
    }
    if (waitMs >= 0)
        m_outputTimer.start(static_cast<int>(waitMs));
}

void SimulatedClock::masterWritable() {
    // Disabled at once because a writable master would otherwise fire without pause; pumpOutput
    // enables it again if the line is still full.
    m_writeNotifier->setEnabled(false);
    pumpOutput();
}

// For the bytes 0x41 0x02 the result is `41 02  "A."`: hex pairs separated by spaces, with
// non-printable bytes shown as dots.
QString SimulatedClock::describeBytes(const QByteArray &bytes) {
    QString printable;
    for (const char c : bytes)
        printable.append(c >= 0x20 && c < 0x7f ? QLatin1Char(c) : QLatin1Char('.'));
    return QStringLiteral("%1  \"%2\"").arg(QString::fromLatin1(bytes.toHex(' ')), printable);
}
