#include "clocklink.h"

#include "commandframe.h"
#include "portreconnect.h"
#include "qserialfacility.h"
#include "receivefilter.h"

#include <QTimer>

namespace {
constexpr int AnswerTimeoutMs = 500;
}

ClockLink::ClockLink(QObject *parent)
    : ClockLink(new QSerialFacility, parent) {}

ClockLink::ClockLink(SerialFacility *facility, QObject *parent)
    : QObject(parent)
    , m_facility(facility)
    , m_timer2(new QTimer(this))
    , m_reconnect(new PortReconnect(*facility, this)) {
    m_facility->setParent(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setSingleShot(true);
    m_timer2->setInterval(AnswerTimeoutMs);
    connectFacility();
}

ClockLink::~ClockLink() = default;

void ClockLink::connectFacility() {
    connect(m_facility, &SerialFacility::readyRead, this, &ClockLink::facilityReadyRead);
    connect(m_facility, &SerialFacility::lost, this, &ClockLink::facilityLost);
    connect(m_timer2, &QTimer::timeout, this, &ClockLink::timer2Timeout);
    connect(m_reconnect, &PortReconnect::reopened, this, &ClockLink::portReconnected);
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
    m_monitorEnabled = enabled;
}

bool ClockLink::sendCommand(const QString &commandText) {
    const int lossesBefore = m_lossCount;
    const int error = m_facility->write(BuildCommandFrame(commandText));
    if (error == SerialError::None) {
        // A new command restarts the timeout: the answer to wait for is this one's.
        m_timer2->start();
        return true;
    }
    // A timeout firing later would hide the failure behind " >> TIMEOUT <<".
    m_timer2->stop();
    if (m_lossCount == lossesBefore)
        emit writeFailed(error);
    return false;
}

void ClockLink::facilityReadyRead() {
    if (!m_monitorEnabled)
        return;
    const QByteArray chunk = m_facility->readAll();
    if (chunk.isEmpty())
        return;
    const FilteredChunk filtered = FilterReceivedChunk(chunk);
    // ACK before NAK: a chunk holding both leaves the refusal showing.
    if (filtered.ack) {
        m_timer2->stop();
        emit ackReceived();
    }
    if (filtered.nak) {
        m_timer2->stop();
        emit nakReceived();
    }
    emit textReceived(filtered.text);
}

void ClockLink::facilityLost(int errorNumber) {
    ++m_lossCount;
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
