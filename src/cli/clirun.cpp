#include "clirun.h"

#include "clocksession.h"
#include "commandframe.h"

#include <QEvent>

#include <cstdio>

namespace {

void PrintLine(std::FILE *stream, const QString &line) {
    std::fputs(qPrintable(line), stream);
    std::fputc('\n', stream);
    std::fflush(stream); // a pipe or a script sees every line as it happens
}

} // namespace

CliRun::CliRun(ClockSession &session, const CliRequest &request, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_request(request) {
    m_silence.setSingleShot(true);
    m_silence.setInterval(m_request.silenceMs);

    connect(&m_session, &ClockSession::commandWritten, this, &CliRun::commandWritten);
    connect(&m_session, &ClockSession::statusChanged, this, &CliRun::statusChanged);
    connect(&m_session, &ClockSession::textReceived, this, &CliRun::textReceived);
    connect(&m_session, &ClockSession::portLost, this, [this](int errorNumber) {
        portFailed(QStringLiteral("the port was lost"), errorNumber);
    });
    connect(&m_session, &ClockSession::writeFailed, this, [this](int errorNumber) {
        portFailed(QStringLiteral("writing to the port failed"), errorNumber);
    });
    connect(&m_session, &ClockSession::sendAllEnded, this, [this](bool complete) {
        if (!complete)
            m_cutShort = true;
    });
    connect(&m_silence, &QTimer::timeout, this, &CliRun::finish);
}

void CliRun::start() {
    m_writing = true;
    switch (m_request.command) {
    case CliCommand::SendAll:
        m_session.sendAll();
        break;
    case CliCommand::StartTimes:
        m_session.getStartTimes();
        break;
    case CliCommand::Race:
        m_session.setRacing(m_request.racing);
        break;
    case CliCommand::TimeBetweenStarts:
        m_session.sendTimeBetweenStarts(m_request.minutes, m_request.seconds);
        break;
    case CliCommand::Send:
        m_session.sendCommand(m_request.commandText);
        break;
    case CliCommand::Starts:
        break; // reads the journal only, never a run over the port
    }
    m_writing = false;
    writingDone();
}

void CliRun::writingDone() {
    if (m_finished)
        return;
    if (m_portFailed || m_session.isStopped() || m_written.isEmpty()) {
        finish();
        return;
    }
    if (m_request.command == CliCommand::StartTimes) {
        // The lines come after the answer, for as long as the clock has starts to print.
        m_silence.start();
        return;
    }
    if (m_written.constLast().answer != Answer::None || m_lastTimedOut)
        finish();
    else
        m_awaitingLastAnswer = true;
}

void CliRun::interrupt() {
    if (m_finished)
        return;
    PrintLine(stderr, QStringLiteral("startclock: interrupted"));
    m_session.stop();
    if (!m_writing)
        finish();
}

void CliRun::commandWritten(const QString &text) {
    if (!m_written.isEmpty() && !m_written.constLast().printed)
        printAnswerLine(m_written.last());
    m_written.append({text});
    m_lastTimedOut = false;
    if (m_request.verbose) {
        PrintLine(stderr,
                  QStringLiteral("> ") + QString::fromLatin1(BuildCommandFrame(text).toHex(' ')));
    }
}

void CliRun::statusChanged(CommandStatus status) {
    switch (status) {
    case CommandStatus::Ack:
        if (m_chunkAnswer == Answer::None)
            m_chunkAnswer = Answer::Ack;
        break;
    case CommandStatus::Nack:
        m_chunkAnswer = Answer::Nack;
        break;
    case CommandStatus::Timeout:
        m_lastTimedOut = true;
        if (m_awaitingLastAnswer)
            finish();
        break;
    case CommandStatus::Neutral:
    case CommandStatus::Sent:
    case CommandStatus::PortLost:
    case CommandStatus::WriteFailed:
    case CommandStatus::Reconnected: // the tool never asks for a reconnection
        break;
    }
}

// The link reports the text of every chunk, also an empty one, after the answers found in it:
// here the chunk is complete.
void CliRun::textReceived(const QString &text) {
    const Answer chunkAnswer = m_chunkAnswer;
    m_chunkAnswer = Answer::None;
    if (m_finished)
        return;
    if (chunkAnswer != Answer::None && !m_written.isEmpty() &&
        m_written.constLast().answer == Answer::None) {
        m_written.last().answer = chunkAnswer;
        printAnswerLine(m_written.last());
    }
    if (m_request.command == CliCommand::StartTimes) {
        m_received += text;
        printReceivedLines(false);
        if (m_silence.isActive())
            m_silence.start();
    }
    if (m_awaitingLastAnswer && m_written.constLast().answer != Answer::None)
        finish();
}

void CliRun::portFailed(const QString &what, int errorNumber) {
    m_portFailed = true;
    PrintLine(stderr, QStringLiteral("startclock: %1 (error %2)").arg(what).arg(errorNumber));
    if (!m_writing)
        finish();
}

void CliRun::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_silence.stop();
    if (!m_written.isEmpty() && !m_written.constLast().printed)
        printAnswerLine(m_written.last());
    printReceivedLines(true);
    emit finished();
}

void CliRun::printAnswerLine(Written &written) {
    static const char *const Words[] = {"none", "ACK", "NACK"};
    written.printed = true;
    PrintLine(stdout, written.text + QLatin1Char(' ') +
                          QLatin1String(Words[static_cast<int>(written.answer)]));
}

void CliRun::printReceivedLines(bool includingUnfinished) {
    qsizetype end;
    while ((end = m_received.indexOf(QLatin1Char('\n'))) >= 0) {
        QString line = m_received.left(end);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        PrintLine(stdout, line);
        m_received.remove(0, end + 1);
    }
    if (includingUnfinished && !m_received.isEmpty()) {
        PrintLine(stdout, m_received);
        m_received.clear();
    }
}

int CliRun::exitCode() const {
    if (m_portFailed)
        return CliExit::PortFailed;
    bool refused = false;
    for (const Written &written : m_written) {
        if (written.answer == Answer::None)
            return CliExit::Unanswered;
        refused = refused || written.answer == Answer::Nack;
    }
    // A sequence cut short or a run stopped before its first command left commands unwritten.
    if (m_cutShort || m_written.isEmpty())
        return CliExit::Unanswered;
    return refused ? CliExit::Refused : CliExit::Acknowledged;
}

bool CliRun::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Quit)
        interrupt();
    return QObject::eventFilter(watched, event);
}
