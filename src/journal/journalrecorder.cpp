#include "journalrecorder.h"

#include "journal.h"

#include <QDateTime>
#include <QVariant>

namespace {

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

JournalRecorder::JournalRecorder(Journal &journal, QObject *parent)
    : QObject(parent)
    , m_journal(journal) {}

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
    case CommandAnswer::None:
    case CommandAnswer::PortLost:
        break;
    }
}

void JournalRecorder::chunkReceived(const QByteArray &bytes) {
    m_journal.addChunk(NowMs(), bytes);
}

void JournalRecorder::startLineReceived(const StartRecord &start) {
    m_journal.addStart(start.receivedMs, start.lines);
}

void JournalRecorder::startDifferenceReceived(const StartRecord &start) {
    m_journal.setLastStartDifference(start.lines.difference);
}

void JournalRecorder::portOpened(int portNumber, const QString &device) {
    m_journal.addPortEvent(NowMs(),
                           m_lostPort == portNumber ? QStringLiteral("reconnected")
                                                    : QStringLiteral("opened"),
                           portNumber, device, {});
    m_lostPort = 0;
    m_openPort = portNumber;
}

void JournalRecorder::portClosed(int portNumber) {
    m_journal.addPortEvent(NowMs(), QStringLiteral("closed"), portNumber, {}, {});
}

void JournalRecorder::portLost(int errorNumber) {
    m_journal.addPortEvent(NowMs(), QStringLiteral("lost"), m_openPort, {}, errorNumber);
    m_lostPort = m_openPort;
}
