#include "clocklink.h"

#include "commandframe.h"
#include "portreconnect.h"
#include "receivefilter.h"
#include "serialfacility.h"
#include "systemserialfacility.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// What gathered in a rest is read this soon after it; a chunk read later came afterwards.
constexpr qint64 GatheredReadMs = 3;
} // namespace

// The facility as the link hands it out: every opening and closing, by whoever asks for it
// (the session, the port dialog), goes through here and is reported by the link.
class WatchedFacility : public SerialFacility {
public:
    WatchedFacility(SerialFacility *inner, ClockLink *link)
        : SerialFacility(link)
        , m_inner(inner)
        , m_link(link) {
        m_inner->setParent(this);
        connect(m_inner, &SerialFacility::readyRead, this, &SerialFacility::readyRead);
        connect(m_inner, &SerialFacility::lost, this, &SerialFacility::lost);
    }

    void setPortNumber(int portNumber) override { m_inner->setPortNumber(portNumber); }
    int portNumber() const override { return m_inner->portNumber(); }
    void setPortPath(int portNumber, const QString &devicePath) override {
        m_inner->setPortPath(portNumber, devicePath);
    }
    void setPortBinding(int portNumber, const DeviceBinding &binding) override {
        m_inner->setPortBinding(portNumber, binding);
    }
    QString deviceName(int portNumber) const override { return m_inner->deviceName(portNumber); }
    int open() override {
        const int error = m_inner->open();
        if (error == SerialError::None)
            emit m_link->portOpened(portNumber(), m_inner->deviceName(portNumber()));
        return error;
    }
    int close() override {
        const int error = m_inner->close();
        if (error == SerialError::None)
            emit m_link->portClosed(portNumber());
        return error;
    }
    bool isOpen() const override { return m_inner->isOpen(); }
    int write(const QByteArray &bytes) override { return m_inner->write(bytes); }
    QByteArray readAll() override { return m_inner->readAll(); }
    void setReadingHeld(bool held) override { m_inner->setReadingHeld(held); }
    QByteArray takeGathered() override { return m_inner->takeGathered(); }

private:
    SerialFacility *m_inner;
    ClockLink *m_link;
};

ClockLink::ClockLink(QObject *parent)
    : ClockLink(NewSystemSerialFacility(), parent) {}

ClockLink::ClockLink(SerialFacility *facility, QObject *parent)
    : QObject(parent)
    , m_facility(new WatchedFacility(facility, this))
    , m_timer2(new QTimer(this))
    , m_rest(new QTimer(this))
    // Through the watched facility: a reopening is reported like any other opening.
    , m_reconnect(new PortReconnect(*m_facility, this)) {
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setSingleShot(true);
    m_timer2->setInterval(AnswerTimeoutMs);
    // A coarse timer may fire a few per cent early: no command is timed out before 500 ms.
    m_timer2->setTimerType(Qt::PreciseTimer);
    m_rest->setObjectName(QStringLiteral("LineRest"));
    m_rest->setSingleShot(true);
    // A rest is as long as a start line allows, not a moment longer.
    m_rest->setTimerType(Qt::PreciseTimer);
    connectFacility();
}

ClockLink::~ClockLink() = default;

void ClockLink::connectFacility() {
    connect(m_facility, &SerialFacility::readyRead, this, &ClockLink::facilityReadyRead);
    connect(m_facility, &SerialFacility::lost, this, &ClockLink::facilityLost);
    connect(m_timer2, &QTimer::timeout, this, &ClockLink::timer2Timeout);
    connect(m_reconnect, &PortReconnect::reopened, this, &ClockLink::portReconnected);
    connect(m_rest, &QTimer::timeout, this, &ClockLink::restTimeout);
    connect(this, &ClockLink::portOpened, this, &ClockLink::lineCut);
    connect(this, &ClockLink::portClosed, this, &ClockLink::lineCut);
}

bool ClockLink::isPortOpen() const {
    return m_facility->isOpen();
}

void ClockLink::setReconnectEnabled(bool enabled) {
    m_reconnectEnabled = enabled;
    if (!enabled)
        m_reconnect->stop();
}

bool ClockLink::isWaitingForDevice() const {
    return m_reconnect->isWatching();
}

void ClockLink::setMonitorEnabled(bool enabled) {
    // Bytes left unread stay in the port, in order, for the monitor's next reading.
    if (!enabled)
        endRest(false);
    m_monitorEnabled = enabled;
}

bool ClockLink::sendCommand(const QString &commandText) {
    // The answer to this frame is read the moment it arrives; what came before it first.
    endRest(true);
    const int lossesBefore = m_lossCount;
    const int error = m_facility->write(BuildCommandFrame(commandText));
    if (error == SerialError::None) {
        // A timeout running already is an older command's: the clock answers in order.
        if (!m_timer2->isActive())
            m_timer2->start(AnswerTimeoutMs);
        return true;
    }
    if (m_lossCount == lossesBefore)
        emit writeFailed(error);
    return false;
}

void ClockLink::awaitAnswer(int withinMs) {
    m_timer2->start(std::max(0, withinMs));
}

void ClockLink::stopAwaitingAnswer() {
    m_timer2->stop();
}

void ClockLink::facilityReadyRead() {
    if (!m_monitorEnabled || m_held)
        return;
    readAndRest();
}

// Reads what arrived (what gathered, when the port is held), and lets the line gather
// afterwards for as long as the rest policy allows: held from one rest to the next, the port
// is not let go in between.
void ClockLink::readAndRest() {
    QElapsedTimer sinceReading;
    sinceReading.start();
    const std::optional<RestPolicy::Reading> reading = readChunk();
    int restMs = 0;
    // The chunk's receivers may have written a frame, closed the port or stopped the monitor.
    if (reading && m_monitorEnabled && m_facility->isOpen() && !m_rest->isActive())
        restMs = m_policy.restAfter(*reading, m_timer2->isActive(),
                                    m_horizon.bytesBeforeAStartCanEnd());
    if (restMs == 0) {
        if (!m_rest->isActive())
            setHeld(false);
        return;
    }
    setHeld(true);
    // Counted from the reading, not from the end of what its receivers did: readings a rest
    // apart are what the box and the journal count on.
    m_rest->start(std::max(1, restMs - static_cast<int>(sinceReading.elapsed())));
}

void ClockLink::setHeld(bool held) {
    if (m_held == held)
        return;
    m_held = held;
    m_facility->setReadingHeld(held);
}

std::optional<RestPolicy::Reading> ClockLink::readChunk() {
    const QByteArray chunk = m_held ? m_facility->takeGathered() : m_facility->readAll();
    if (chunk.isEmpty())
        return std::nullopt;
    RestPolicy::Reading reading;
    reading.bytes = chunk.size();
    reading.gathered =
        std::exchange(m_readAfterRest, false) && m_restEnded.elapsed() <= GatheredReadMs;
    reading.sinceLastReadMs = m_sinceRead.isValid() ? m_sinceRead.elapsed() : 0;
    m_sinceRead.start();
    m_horizon.feed(chunk);
    emit chunkReceived(chunk);
    const FilteredChunk filtered = FilterReceivedChunk(chunk);
    // ACK before NAK: a chunk holding both leaves the refusal showing.
    if (filtered.ack)
        emit ackReceived();
    if (filtered.nak)
        emit nakReceived();
    if (filtered.ack || filtered.nak) {
        // The answer awaited came; whoever pairs the answers sets the timeout going again for
        // a command still waiting.
        m_timer2->stop();
        emit answersReceived(CommandAnswersIn(chunk));
    }
    emit textReceived(filtered.text);
    reading.answer = filtered.ack || filtered.nak;
    return reading;
}

// What gathered is read at once, still held, and that chunk decides on the next rest.
void ClockLink::restTimeout() {
    m_readAfterRest = true;
    m_restEnded.start();
    if (m_monitorEnabled)
        readAndRest();
    else
        setHeld(false);
}

void ClockLink::endRest(bool readGathered) {
    if (!m_held)
        return;
    m_rest->stop();
    setHeld(false);
    m_readAfterRest = true;
    m_restEnded.start();
    if (!readGathered || !m_monitorEnabled)
        return;
    // A frame is about to go out: its answer is read the moment it comes, with no new rest.
    if (const std::optional<RestPolicy::Reading> reading = readChunk())
        m_policy.restAfter(*reading, true, m_horizon.bytesBeforeAStartCanEnd());
}

// A new opening, a closing or a loss: what comes next begins a line of its own, as the journal
// reads it.
void ClockLink::lineCut() {
    endRest(false);
    m_horizon.lineLost();
    m_policy.lineCut();
}

void ClockLink::facilityLost(int errorNumber) {
    ++m_lossCount;
    lineCut();
    m_monitorEnabled = false;
    m_timer2->stop();
    if (m_reconnectEnabled)
        m_reconnect->start(m_facility->portNumber());
    emit portLost(errorNumber);
}

void ClockLink::portReconnected() {
    m_monitorEnabled = true;
    emit portReopened();
}

void ClockLink::timer2Timeout() {
    emit answerTimedOut();
}
