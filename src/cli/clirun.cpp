#include "clirun.h"

#include "clocksession.h"
#include "portstatustext.h"
#include "startline.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Characters of a line without end printed as one line.
constexpr qsizetype LongestLinePiece = 4096;

// A stream whose reader has gone (`startclock send-all | head -1`): nothing more is printed on
// it, and the clock's work goes on to its end.
void PrintLine(CliRun::Stream &stream, const QString &line) {
    if (stream.closed)
        return;
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    // A pipe or a script sees every line as it happens.
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream.file) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stream.file) != 0)
        stream.closed = true;
}

// What the clock sent, shown and never obeyed: a control character other than TAB (a line's
// CR and LF are its end) is written as a visible escape, e.g. ESC as \x1b.
QString Shown(const QString &line) {
    QString shown;
    shown.reserve(line.size());
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\t') || (code >= 0x7F && code <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

CliRun::CliRun(ClockSession &session, const CliRequest &request, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_request(request) {
    m_silence.setSingleShot(true);
    m_silence.setInterval(m_request.silenceMs);

    connect(&m_session, &ClockSession::commandWritten, this, &CliRun::commandWritten);
    connect(&m_session, &ClockSession::commandAnswered, this, &CliRun::commandAnswered);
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
        if (m_request.command == CliCommand::SendAll && !m_session.isSendAllRunning()) {
            m_writing = false;
            writingDone();
        }
    });
    connect(&m_silence, &QTimer::timeout, this, &CliRun::finish);
}

void CliRun::start() {
    m_writing = true;
    switch (m_request.command) {
    case CliCommand::SendAll:
        // Done when the sequence ends.
        m_session.sendAll();
        return;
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
    case CliCommand::RaceDb:
        break; // reads the journal or sets up the race database, never a run over the port
    }
    m_writing = false;
    writingDone();
}

void CliRun::writingDone() {
    if (m_clockDone)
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
    // Answers are decided in the order the commands went out: with the last one, all are.
    if (m_written.constLast().answer != CommandAnswer::Pending)
        finish();
    else
        m_awaitingLastAnswer = true;
}

void CliRun::interrupt() {
    if (m_finished)
        return;
    PrintLine(m_errors, QStringLiteral("startclock: interrupted"));
    m_interrupted = true;
    // Ends a running sequence at once, and with it the writing.
    m_session.stop();
    finish();
}

void CliRun::commandWritten(const CommandResult &result) {
    m_written.append(result);
    if (m_request.verbose)
        PrintLine(m_errors, QStringLiteral("> ") + QString::fromLatin1(result.frame.toHex(' ')));
}

void CliRun::commandAnswered(const CommandResult &result) {
    if (m_clockDone)
        return;
    // A late answer may decide a command written several commands ago.
    const auto written = std::find_if(m_written.rbegin(), m_written.rend(),
                                      [&](const CommandResult &r) { return r.id == result.id; });
    if (written == m_written.rend() || written->answer != CommandAnswer::Pending)
        return;
    *written = result;
    const bool answered =
        result.answer == CommandAnswer::Ack || result.answer == CommandAnswer::Nack;
    PrintLine(m_out, result.command + QLatin1Char(' ') +
                         (answered ? CommandAnswerWord(result.answer) : QStringLiteral("none")));
    if (m_awaitingLastAnswer && m_written.constLast().answer != CommandAnswer::Pending)
        finish();
}

void CliRun::textReceived(const QString &text) {
    if (m_clockDone || m_request.command != CliCommand::StartTimes)
        return;
    m_received += text;
    printReceivedLines(false);
    if (m_silence.isActive())
        m_silence.start();
}

void CliRun::portFailed(const QString &what, int errorNumber) {
    m_portFailed = true;
    PrintLine(m_errors,
              QStringLiteral("startclock: %1: %2").arg(what, SerialErrorWords(errorNumber)));
    if (!m_writing)
        finish();
}

void CliRun::finish() {
    if (m_finished)
        return;
    if (!std::exchange(m_clockDone, true)) {
        m_silence.stop();
        // Commands whose answers are still open are told now, in order, as unanswered.
        for (CommandResult &written : m_written) {
            if (written.answer != CommandAnswer::Pending)
                continue;
            written.answer = CommandAnswer::None;
            PrintLine(m_out, written.command + QStringLiteral(" none"));
        }
        printReceivedLines(true);
    }
    // The last start lines go out once their records are on the disk: the run waits for them
    // (the commit's callback finishes it), unless a signal ends it first.
    if (!m_awaitingCommit.isEmpty() && !m_interrupted)
        return;
    m_finished = true;
    printReadyLines();
    emit finished();
}

void CliRun::printReceivedLines(bool includingUnfinished) {
    // Each character is looked at once: an unfinished line is not searched again as it grows.
    qsizetype from = 0;
    qsizetype end;
    while ((end = m_received.indexOf(QLatin1Char('\n'), std::max(from, m_scanned))) >= 0) {
        QString line = m_received.mid(from, end - from);
        from = end + 1;
        // The text has an LF after every CR; the clock's own LF after its CR is that line's
        // end already.
        const bool endedByCr = line.endsWith(QLatin1Char('\r'));
        if (endedByCr) {
            line.chop(1);
        } else if (line.isEmpty() && m_lastEndedByCr) {
            m_lastEndedByCr = false;
            continue;
        }
        m_lastEndedByCr = endedByCr;
        queueLine(line);
    }
    m_received.remove(0, from);
    m_scanned = m_received.size();
    // Text that never ends its line (a wrong device or baud rate) is printed in pieces far
    // longer than any line of the clock's, so that neither memory nor time grows with it.
    if (includingUnfinished || m_received.size() >= LongestLinePiece) {
        if (!m_received.isEmpty())
            queueLine(m_received);
        m_received.clear();
        m_scanned = 0;
    }
    printReadyLines();
}

void CliRun::queueLine(const QString &line) {
    m_lines.append(line);
    ++m_linesQueued;
    if (!m_gate.after || ReadPrinterLine(line.toLatin1()).kind != PrinterLine::Kind::Start)
        return;
    // Its record was handed to the journal before this text came: once everything so far is
    // committed, it is.
    m_awaitingCommit.append(m_linesQueued - 1);
    m_gate.after([this] {
        if (m_finished)
            return;
        if (!m_awaitingCommit.isEmpty())
            m_awaitingCommit.removeFirst();
        printReadyLines();
        if (m_clockDone && m_awaitingCommit.isEmpty())
            finish();
    });
}

void CliRun::printReadyLines() {
    const qsizetype limit =
        m_awaitingCommit.isEmpty() ? m_linesQueued : m_awaitingCommit.constFirst();
    while (m_linesPrinted < limit && !m_lines.isEmpty()) {
        PrintLine(m_out, Shown(m_lines.takeFirst()));
        ++m_linesPrinted;
    }
}

int CliRun::exitCode() const {
    if (m_portFailed)
        return CliExit::PortFailed;
    bool refused = false;
    for (const CommandResult &written : m_written) {
        if (written.answer == CommandAnswer::Nack)
            refused = true;
        else if (written.answer != CommandAnswer::Ack)
            return CliExit::Unanswered;
    }
    // A sequence cut short, a run stopped before its first command or one ended by a signal
    // left commands unwritten or lines unread.
    if (m_cutShort || m_written.isEmpty() || m_interrupted)
        return CliExit::Unanswered;
    return refused ? CliExit::Refused : CliExit::Acknowledged;
}
