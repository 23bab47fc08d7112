#include "clocklink.h"

#include "commandframe.h"
#include "portreconnect.h"
#include "qserialfacility.h"
#include "receivefilter.h"

#include <QTimer>

namespace {
constexpr int AnswerTimeoutMs = 500;
}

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

private:
    SerialFacility *m_inner;
    ClockLink *m_link;
};

ClockLink::ClockLink(QObject *parent)
    : ClockLink(new QSerialFacility, parent) {}

ClockLink::ClockLink(SerialFacility *facility, QObject *parent)
    : QObject(parent)
    , m_facility(new WatchedFacility(facility, this))
    , m_timer2(new QTimer(this))
    // Through the watched facility: a reopening is reported like any other opening.
    , m_reconnect(new PortReconnect(*m_facility, this)) {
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
    emit chunkReceived(chunk);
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
