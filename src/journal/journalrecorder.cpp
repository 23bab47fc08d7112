/*
 * Turns a clock session's signals into journal rows. Chunks and port events are timed here, and
 * starts carry their own reception time. Port events keep the state the other rows need: the port
 * open now, the port lost last (so that its next opening is recorded as "reconnected"), and the
 * source stamped on each start.
 */
#include "journalrecorder.h"

#include "journal.h"
#include "simulateddevice.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVariant>

namespace {

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// One device under two names (a link and its target) is one device.
bool SameDevice(const QString &one, const QString &other) {
    // No device on either side never matches; a name that leads nowhere compares only as written.
    if (one.isEmpty() || other.isEmpty())
        return false;
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return one == other ||
           (!canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath());
}

} // namespace

JournalRecorder::JournalRecorder(Journal &journal, QObject *parent)
    : QObject(parent)
    , m_journal(journal) {}

void JournalRecorder::setSimulatedDevice(const QString &device) {
    m_simulatedDevice = device;
}

void JournalRecorder::commandWritten(const CommandResult &result) {
    m_journal.addFrame(result.id, result.writtenMs, result.command, result.frame);
}

// Only an answer that came, or its timeout, changes the row: it says "none" until then.
void JournalRecorder::commandAnswered(const CommandResult &result) {
    switch (result.answer) {
    case CommandAnswer::Ack:
    case CommandAnswer::Nack:
    case CommandAnswer::Timeout:
        m_journal.setFrameAnswer(result.id, CommandAnswerWord(result.answer),
                                 result.answerAfterMs);
        break;
    case CommandAnswer::Pending:
    // These write nothing and leave the row's answer as it stands.
    case CommandAnswer::None:
    case CommandAnswer::PortLost:
        break;
    }
}

void JournalRecorder::chunkReceived(const QByteArray &bytes) {
    m_journal.addChunk(NowMs(), bytes);
}

void JournalRecorder::startLineReceived(const StartRecord &start) {
    m_journal.addStart(start.receivedMs, start.lines, m_source, start.fetched);
}

void JournalRecorder::startDifferenceReceived(const StartRecord &start) {
    m_journal.setLastStartDifference(start.lines.difference);
}

void JournalRecorder::portOpened(int portNumber, const QString &device) {
    // "reconnected" only when this port is the one of the last loss: lost on 3 and opened on 3
    // gives "reconnected", opened on 4 gives "opened".
    m_journal.addPortEvent(NowMs(),
                           m_lostPort == portNumber ? QStringLiteral("reconnected")
                                                    : QStringLiteral("opened"),
                           portNumber, device, {});
    m_lostPort = 0;
    m_openPort = portNumber;
    // Looked at each opening: a simulated clock plugged in again has a new device.
    m_source.device = device;
    m_source.simulated =
        SameDevice(device, m_simulatedDevice) || SimulatedDevice::IsMarked(device);
}

void JournalRecorder::portClosed(int portNumber) {
    m_journal.addPortEvent(NowMs(), QStringLiteral("closed"), portNumber, {}, {});
}

void JournalRecorder::portLost(int errorNumber) {
    // Logged against the port open last, since the signal carries only an error number.
    m_journal.addPortEvent(NowMs(), QStringLiteral("lost"), m_openPort, {}, errorNumber);
    m_lostPort = m_openPort;
}
