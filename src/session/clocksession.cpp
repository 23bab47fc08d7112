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
    // The label follows the answers as the pairing decides them (see answersCame()).
    connect(m_link, &ClockLink::answersReceived, this, &ClockSession::answersCame);
    connect(m_link, &ClockLink::answerTimedOut, this, &ClockSession::answerTimedOut);
    connect(m_link, &ClockLink::textReceived, this, &ClockSession::textReceived);
    connect(m_link, &ClockLink::chunkReceived, this, &ClockSession::chunkRead);
    connect(m_link, &ClockLink::portOpened, this, [this](int portNumber, const QString &device) {
        lineCut();
        emit portOpened(portNumber, device);
    });
    connect(m_link, &ClockLink::portClosed, this, [this](int portNumber) {
        decideAll(CommandAnswer::None);
        lineCut();
        emit portClosed(portNumber);
    });
    connect(m_link, &ClockLink::portLost, this, [this](int errorNumber) {
        ++m_lossCount;
        // A send-all under way stops at its next step: the clock has only part of the values.
        if (!m_sequences.isEmpty())
            m_sendAllCut = true;
        // Whatever comes after the loss answers nothing written before it.
        decideAll(CommandAnswer::PortLost);
        m_labelFor = 0;
        lineCut();
        emit portLost(errorNumber);
        showStatus(CommandStatus::PortLost);
    });
    connect(m_link, &ClockLink::writeFailed, this, [this](int errorNumber) {
        emit writeFailed(errorNumber);
        showStatus(CommandStatus::WriteFailed);
    });
    connect(m_link, &ClockLink::portReopened, this, [this] {
        emit portReconnected();
        showStatus(m_sendAllCut ? CommandStatus::ReconnectedSendAgain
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
    // A failed write has reported itself; its status stays, whatever older commands are told.
    if (!m_link->sendCommand(commandText)) {
        m_labelFor = 0;
        return;
    }
    m_sendAllCut = false;
    Awaited written{CommandResult{++m_lastId, commandText, BuildCommandFrame(commandText),
                                  QDateTime::currentMSecsSinceEpoch(), CommandAnswer::Pending, -1},
                    {}};
    written.sinceWritten.start();
    m_awaited.append(written);
    m_labelFor = m_lastId;
    if (commandText == CommandGetStartTimes()) {
        m_fetching = true;
        m_sinceRead.start();
    }
    emit commandWritten(written.result);
    showStatus(CommandStatus::Sent);
}

// The label shows the answer of the last command written, as a prompt clock gives it before
// the next command goes out: an older command's late answer is not shown over it. An answer
// that no command awaits shows as it comes, except over the warning to send again.
void ClockSession::answersCame(const QList<CommandAnswer> &answers) {
    bool showAck = false;
    bool showNak = false;
    for (const CommandAnswer answer : answers) {
        const bool shown = m_awaited.isEmpty() ? !m_sendAgainShown : decideOldest(answer);
        if (shown && answer == CommandAnswer::Ack)
            showAck = true;
        else if (shown)
            showNak = true;
    }
    awaitOldest();
    // ACK before NAK, as the receive monitor finds them in a chunk.
    if (showAck)
        showStatus(CommandStatus::Ack);
    if (showNak)
        showStatus(CommandStatus::Nack);
}

void ClockSession::answerTimedOut() {
    // Every command waits its own time from its writing; the timer ran for the oldest.
    bool shown = decideOldest(CommandAnswer::Timeout);
    while (!m_awaited.isEmpty() &&
           m_awaited.constFirst().sinceWritten.elapsed() >= ClockLink::AnswerTimeoutMs)
        shown = decideOldest(CommandAnswer::Timeout) || shown;
    awaitOldest();
    if (shown)
        showStatus(CommandStatus::Timeout);
}

void ClockSession::decideAll(CommandAnswer outcome) {
    while (!m_awaited.isEmpty())
        decideOldest(outcome);
    awaitOldest();
}

bool ClockSession::decideOldest(CommandAnswer outcome) {
    if (m_awaited.isEmpty())
        return false;
    Awaited oldest = m_awaited.takeFirst();
    oldest.result.answer = outcome;
    if (outcome == CommandAnswer::Ack || outcome == CommandAnswer::Nack ||
        outcome == CommandAnswer::Timeout)
        oldest.result.answerAfterMs = static_cast<int>(oldest.sinceWritten.elapsed());
    emit commandAnswered(oldest.result);
    return oldest.result.id == m_labelFor;
}

void ClockSession::awaitOldest() {
    if (m_awaited.isEmpty()) {
        m_link->stopAwaitingAnswer();
        return;
    }
    m_link->awaitAnswer(ClockLink::AnswerTimeoutMs -
                        static_cast<int>(m_awaited.constFirst().sinceWritten.elapsed()));
}

void ClockSession::showStatus(CommandStatus status) {
    m_sendAgainShown = status == CommandStatus::ReconnectedSendAgain;
    emit statusChanged(status);
}

void ClockSession::chunkRead(const QByteArray &bytes) {
    emit chunkReceived(bytes);
    // A fetch's printing has ended once the line has been quiet this long (the clock prints
    // its memory in one go at 9600 baud); what comes after is live again.
    constexpr qint64 FetchQuietMs = 1000;
    if (m_fetching && m_sinceRead.elapsed() > FetchQuietMs)
        m_fetching = false;
    m_sinceRead.start();
    const QList<StartLineReader::Found> found = m_startLines.feed(bytes);
    if (found.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const StartLineReader::Found &line : found) {
        if (line.kind == StartLineReader::Found::Kind::Start) {
            m_lastStart = StartRecord{now, line.start, m_fetching};
            emit startLineReceived(m_lastStart);
        } else {
            m_lastStart.lines.difference = line.difference;
            emit startDifferenceReceived(m_lastStart);
        }
    }
}

// A new opening, a closing or a loss: what comes next begins a line of its own, and no fetch's
// printing goes on.
void ClockSession::lineCut() {
    m_startLines.lineLost();
    m_fetching = false;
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
            showStatus(CommandStatus::Neutral);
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
    showStatus(CommandStatus::Neutral);
    sendCommand(CommandRacing(running));
}

void ClockSession::getStartTimes() {
    showStatus(CommandStatus::Neutral);
    sendCommand(CommandGetStartTimes());
}

void ClockSession::sendTimeBetweenStarts(int minutes, int seconds) {
    sendCommand(CommandTimeBetweenStarts(TwoDigitField(minutes), TwoDigitField(seconds)));
    ClockParameters params = m_params;
    params.TimeBetweenStartsMin = static_cast<std::int16_t>(minutes);
    params.TimeBetweenStartsSec = static_cast<std::int16_t>(seconds);
    setParameters(params);
}

void ClockSession::setParameters(const ClockParameters &params) {
    if (params == m_params)
        return;
    m_params = params;
    emit parametersChanged();
}

void ClockSession::stop() {
    m_stopped = true;
    // Innermost first: each sequence ends before the one it ran inside.
    const QList<SendAllSequence *> running = m_sequences;
    for (auto it = running.crbegin(); it != running.crend(); ++it)
        (*it)->abort();
}
