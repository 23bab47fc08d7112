#include "clocksession.h"

#include "clocklink.h"
#include "commandframe.h"
#include "devicebindings.h"
#include "deviceholder.h"
#include "devicewatch.h"
#include "sendallsequence.h"
#include "serialdevicecheck.h"
#include "serialfacility.h"

#include <QDateTime>

static_assert(ClockSession::ClosingStep == SendAllSequence::ClosingStep);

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
    // The label sees every answer byte; the pairing sees one answer per chunk.
    connect(m_link, &ClockLink::ackReceived, this,
            [this] { emit statusChanged(CommandStatus::Ack); });
    connect(m_link, &ClockLink::nakReceived, this,
            [this] { emit statusChanged(CommandStatus::Nack); });
    connect(m_link, &ClockLink::answerReceived, this, &ClockSession::answer);
    connect(m_link, &ClockLink::answerTimedOut, this, [this] {
        answer(CommandAnswer::Timeout);
        emit statusChanged(CommandStatus::Timeout);
    });
    connect(m_link, &ClockLink::textReceived, this, &ClockSession::textReceived);
    connect(m_link, &ClockLink::chunkReceived, this, &ClockSession::chunkRead);
    connect(m_link, &ClockLink::portOpened, this, [this](int portNumber, const QString &device) {
        lineCut();
        emit portOpened(portNumber, device);
    });
    connect(m_link, &ClockLink::portClosed, this, [this](int portNumber) {
        answer(CommandAnswer::None);
        lineCut();
        emit portClosed(portNumber);
    });
    connect(m_link, &ClockLink::portLost, this, [this](int errorNumber) {
        ++m_lossCount;
        // A send-all under way stops at its next step: the clock has only part of the values.
        if (!m_sequences.isEmpty())
            m_sendAllCut = true;
        answer(CommandAnswer::PortLost);
        lineCut();
        emit portLost(errorNumber);
        emit statusChanged(CommandStatus::PortLost);
    });
    connect(m_link, &ClockLink::writeFailed, this, [this](int errorNumber) {
        emit writeFailed(errorNumber);
        emit statusChanged(CommandStatus::WriteFailed);
    });
    connect(m_link, &ClockLink::portReopened, this, [this] {
        emit portReconnected();
        emit statusChanged(m_sendAllCut ? CommandStatus::ReconnectedSendAgain
                                        : CommandStatus::Reconnected);
    });
}

void ClockSession::setComPortPath(int comNumber, const QString &devicePath) {
    m_link->facility().setPortPath(comNumber, devicePath);
}

void ClockSession::applyStoredBindings(const QStringList &commandLinePaths) {
    for (int n = 1; n <= 4; ++n) {
        m_link->facility().setPortBinding(
            n, DeviceBindings::forRun(n, commandLinePaths.value(n - 1)));
    }
}

DeviceBinding ClockSession::storedBinding(int comNumber) {
    return DeviceBindings::load(comNumber);
}

void ClockSession::storeBinding(int comNumber, const DeviceBinding &binding) {
    DeviceBindings::store(comNumber, binding);
    m_link->facility().setPortBinding(comNumber, binding);
}

QString ClockSession::deviceName(int comNumber) const {
    return m_link->facility().deviceName(comNumber);
}

int ClockSession::checkDevice(const QString &path) const {
    return CheckSerialDevice(path);
}

QString ClockSession::deviceHolder(int comNumber) const {
    return DeviceHolder(deviceName(comNumber));
}

QList<SerialDeviceInfo> ClockSession::presentDevices() const {
    return PresentSerialDevices();
}

void ClockSession::setDeviceListWatched(bool watched) {
    if (!watched) {
        if (m_deviceList)
            m_deviceList->stop();
        return;
    }
    if (!m_deviceList) {
        m_deviceList = new DeviceWatch(this);
        connect(m_deviceList, &DeviceWatch::changed, this, &ClockSession::deviceListChanged);
    }
    m_deviceList->startForDeviceList();
}

int ClockSession::connectCom(int comNumber) {
    // A choice of the operator's ends the wait for a lost port to come back.
    m_link->setReconnectEnabled(false);
    SerialFacility &port = m_link->facility();
    // Closing a port that is not open fails with 8012, which the choice simply steps over.
    const int closed = port.close();
    if (closed != SerialError::None && closed != SerialError::NotOpen) {
        m_link->setMonitorEnabled(false);
        return closed;
    }
    port.setPortNumber(comNumber);
    const int opened = port.open();
    if (opened == SerialError::None)
        m_link->setMonitorEnabled(true);
    else if (opened != SerialError::NotOpen)
        m_link->setMonitorEnabled(false);
    return opened;
}

bool ClockSession::confirmConnection() {
    if (!isPortOpen()) {
        disconnectPort();
        return false;
    }
    m_link->setMonitorEnabled(true);
    m_link->setReconnectEnabled(true);
    return true;
}

void ClockSession::disconnectPort() {
    m_link->setMonitorEnabled(false);
    m_link->setReconnectEnabled(false);
}

void ClockSession::closePort() {
    disconnectPort();
    if (isPortOpen())
        m_link->facility().close();
}

bool ClockSession::isPortOpen() const {
    return m_link->isPortOpen();
}

bool ClockSession::isMonitorOn() const {
    return m_link->isMonitorEnabled();
}

bool ClockSession::isWaitingForDevice() const {
    return m_link->isWaitingForDevice();
}

void ClockSession::sendCommand(const QString &commandText) {
    if (m_stopped)
        return;
    // A failed write has reported itself; its status stays.
    if (!m_link->sendCommand(commandText))
        return;
    m_sendAllCut = false;
    // What came before this frame was read before it went out: the last command's answer can
    // no longer come.
    answer(CommandAnswer::None);
    m_awaited = CommandResult{m_awaited.id + 1,
                              commandText,
                              BuildCommandFrame(commandText),
                              QDateTime::currentMSecsSinceEpoch(),
                              CommandAnswer::Pending,
                              -1};
    m_sinceWritten.start();
    emit commandWritten(m_awaited);
    emit statusChanged(CommandStatus::Sent);
}

void ClockSession::answer(CommandAnswer outcome) {
    if (m_awaited.answer != CommandAnswer::Pending)
        return;
    m_awaited.answer = outcome;
    if (outcome == CommandAnswer::Ack || outcome == CommandAnswer::Nack ||
        outcome == CommandAnswer::Timeout)
        m_awaited.answerAfterMs = static_cast<int>(m_sinceWritten.elapsed());
    emit commandAnswered(m_awaited);
}

void ClockSession::chunkRead(const QByteArray &bytes) {
    emit chunkReceived(bytes);
    const QList<StartLineReader::Found> found = m_startLines.feed(bytes);
    if (found.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const StartLineReader::Found &line : found) {
        if (line.kind == StartLineReader::Found::Kind::Start) {
            m_lastStart = StartRecord{now, line.start};
            emit startLineReceived(m_lastStart);
        } else {
            m_lastStart.lines.difference = line.difference;
            emit startDifferenceReceived(m_lastStart);
        }
    }
}

// A new opening, a closing or a loss: what comes next begins a line of its own.
void ClockSession::lineCut() {
    m_startLines.lineLost();
}

void ClockSession::sendAll() {
    if (m_stopped)
        return;
    if (!m_sequences.isEmpty())
        m_sequences.constLast()->suspend();
    const int lossesBefore = m_lossCount;
    auto *sequence = new SendAllSequence(
        m_params,
        [this](int digit, const QString &commandText) {
            emit sendAllStep(digit);
            emit statusChanged(CommandStatus::Neutral);
            sendCommand(commandText);
        },
        [this, lossesBefore] { return !m_stopped && isPortOpen() && m_lossCount == lossesBefore; },
        this);
    connect(sequence, &SendAllSequence::ended, this,
            [this, sequence](bool complete) { sequenceEnded(sequence, complete); });
    m_sequences.append(sequence);
    emit sendAllStarted();
    sequence->start();
}

void ClockSession::sequenceEnded(SendAllSequence *sequence, bool complete) {
    m_sequences.removeOne(sequence);
    sequence->deleteLater();
    emit sendAllEnded(complete);
    // The sequence it ran inside goes on with what is left of its pause.
    if (!m_sequences.isEmpty() && !m_stopped)
        m_sequences.constLast()->resume();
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
    // Innermost first: each sequence ends before the one it ran inside.
    const QList<SendAllSequence *> running = m_sequences;
    for (auto it = running.crbegin(); it != running.crend(); ++it)
        (*it)->abort();
}
