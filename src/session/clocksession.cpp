#include "clocksession.h"

#include "clocklink.h"
#include "commandframe.h"
#include "pauseaftercommand.h"
#include "serialfacility.h"

#include <QPointer>

namespace {

using CommandText = QString (*)(const ClockParameters &);

struct Step {
    int digit;        // what the pointer shows while the step runs
    CommandText text; // built when the step comes, from the values stored at that moment
    bool gpsOnly;
};

constexpr Step Steps[] = {
    {6, CommandDiskRed, false},   {5, CommandDiskYellow, false}, {4, CommandDiskGreen, false},
    {3, CommandCountDown, false}, {2, CommandSingleBeep, false}, {1, CommandContinuousBeep, false},
    {0, CommandGmtOffset, true},  {0, CommandPrecision, false},
};

} // namespace

ClockSession::ClockSession(QObject *parent)
    : QObject(parent)
    , m_link(new ClockLink(this)) {
    SetStartUpValues(m_params);
    connectLink();
}

ClockSession::ClockSession(SerialFacility *facility, QObject *parent)
    : QObject(parent)
    , m_link(new ClockLink(facility, this)) {
    SetStartUpValues(m_params);
    connectLink();
}

ClockSession::~ClockSession() = default;

void ClockSession::connectLink() {
    connect(m_link, &ClockLink::ackReceived, this,
            [this] { emit statusChanged(CommandStatus::Ack); });
    connect(m_link, &ClockLink::nakReceived, this,
            [this] { emit statusChanged(CommandStatus::Nack); });
    connect(m_link, &ClockLink::answerTimedOut, this,
            [this] { emit statusChanged(CommandStatus::Timeout); });
    connect(m_link, &ClockLink::textReceived, this, &ClockSession::textReceived);
    connect(m_link, &ClockLink::chunkReceived, this, &ClockSession::chunkReceived);
    connect(m_link, &ClockLink::portOpened, this, &ClockSession::portOpened);
    connect(m_link, &ClockLink::portClosed, this, &ClockSession::portClosed);
    connect(m_link, &ClockLink::portLost, this, [this](int errorNumber) {
        ++m_lossCount;
        emit portLost(errorNumber);
        emit statusChanged(CommandStatus::PortLost);
    });
    connect(m_link, &ClockLink::writeFailed, this, [this](int errorNumber) {
        emit writeFailed(errorNumber);
        emit statusChanged(CommandStatus::WriteFailed);
    });
    connect(m_link, &ClockLink::portReopened, this, [this] {
        emit portReconnected();
        emit statusChanged(CommandStatus::Reconnected);
    });
}

bool ClockSession::isPortOpen() const {
    return m_link->isPortOpen();
}

void ClockSession::setComPortPath(int comNumber, const QString &devicePath) {
    m_link->facility().setPortPath(comNumber, devicePath);
}

void ClockSession::setComBinding(int comNumber, const DeviceBinding &binding) {
    m_link->facility().setPortBinding(comNumber, binding);
}

int ClockSession::openPort(int comNumber) {
    SerialFacility &port = m_link->facility();
    port.close();
    port.setPortNumber(comNumber);
    const int error = port.open();
    m_link->setMonitorEnabled(error == SerialError::None);
    return error;
}

void ClockSession::sendCommand(const QString &commandText) {
    if (m_stopped)
        return;
    // A failed write has reported itself; its status stays.
    if (!m_link->sendCommand(commandText))
        return;
    emit commandWritten(commandText);
    emit statusChanged(CommandStatus::Sent);
}

bool ClockSession::sendAllStopped(int lossesBefore) const {
    return m_stopped || !m_link->isPortOpen() || m_lossCount != lossesBefore;
}

void ClockSession::sendAll() {
    if (m_stopped)
        return;
    // The pauses serve events: the session may even be deleted while we wait.
    const QPointer<ClockSession> self(this);
    const int lossesBefore = m_lossCount;
    ++m_sendAllDepth;
    emit sendAllStarted();
    for (const Step &step : Steps) {
        if (step.gpsOnly && !m_params.ClockIsGps)
            continue;
        emit sendAllStep(step.digit);
        emit statusChanged(CommandStatus::Neutral);
        sendCommand(step.text(m_params));
        PauseAfterCommand();
        if (!self)
            return;
        if (sendAllStopped(lossesBefore)) {
            --m_sendAllDepth;
            emit sendAllEnded(false);
            return;
        }
    }
    emit sendAllStep(ClosingStep);
    emit statusChanged(CommandStatus::Neutral);
    sendCommand(CommandEndOfParameters());
    --m_sendAllDepth;
    emit sendAllEnded(true);
}

void ClockSession::setRacing(bool running) {
    emit statusChanged(CommandStatus::Neutral);
    sendCommand(CommandRacing(running));
}

void ClockSession::getStartTimes() {
    emit statusChanged(CommandStatus::Neutral);
    sendCommand(CommandGetStartTimes());
}

void ClockSession::sendTimeBetweenStarts(int minutes, int seconds) {
    sendCommand(CommandTimeBetweenStarts(TwoDigitField(minutes), TwoDigitField(seconds)));
    m_params.TimeBetweenStartsMin = static_cast<std::int16_t>(minutes);
    m_params.TimeBetweenStartsSec = static_cast<std::int16_t>(seconds);
}

void ClockSession::stop() {
    m_stopped = true;
}
