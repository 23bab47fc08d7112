/*
 * Runs the send-all steps from a fixed table. runStep skips GPS-only rows when the clock is not
 * GPS, writes the next row through the write callback, and then either finishes or arms a
 * single-shot pause. pauseOver adds up the time that actually passed and re-arms for the rest
 * until the full Pause is served, then asks goesOn before the next step. suspend banks the elapsed
 * part of a pause, and resume serves what is left. finish stops the timer and emits ended.
 */
#include "sendallsequence.h"

#include "clockparameters.h"
#include "commandframe.h"

#include <iterator>
#include <utility>

namespace {

using CommandText = QString (*)(const ClockParameters &);

struct Step {
    int digit;        // what the pointer shows while the step runs
    CommandText text; // built when the step comes, from the values stored at that moment
    // runStep skips this row unless the stored parameters have ClockIsGps set.
    bool gpsOnly;
};

// Wraps CommandEndOfParameters, which takes no parameters, to fit the CommandText signature the
// table needs.
QString EndOfParameters(const ClockParameters &) {
    return CommandEndOfParameters();
}

// Rows are written in this order. Digit 0 appears twice, so TG and TP both show 0. The last row is
// not gpsOnly, so the skip loop in runStep always stops inside the table.
constexpr Step Steps[] = {
    {6, CommandDiskRed, false},
    {5, CommandDiskYellow, false},
    {4, CommandDiskGreen, false},
    {3, CommandCountDown, false},
    {2, CommandSingleBeep, false},
    {1, CommandContinuousBeep, false},
    {0, CommandGmtOffset, true},
    {0, CommandPrecision, false},
    {SendAllSequence::ClosingStep, EndOfParameters, false},
};
constexpr int StepCount = static_cast<int>(std::size(Steps));

} // namespace

SendAllSequence::SendAllSequence(const ClockParameters &params,
                                 std::function<void(int, const QString &)> write,
                                 std::function<bool()> goesOn, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_write(std::move(write))
    , m_goesOn(std::move(goesOn)) {
    m_pause.setSingleShot(true);
    // A pause is never shorter than asked, and not much longer either.
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &SendAllSequence::pauseOver);
}

void SendAllSequence::start() {
    m_running = true;
    runStep();
}

void SendAllSequence::runStep() {
    while (m_next < StepCount && Steps[m_next].gpsOnly && !m_params.ClockIsGps)
        ++m_next;
    // m_params is a reference, so the text comes from the values stored now, not from those stored
    // at start().
    const Step &step = Steps[m_next++];
    m_write(step.digit, step.text(m_params));
    if (!m_running)
        return; // the write itself ended the sequence (the session was stopped)
    if (m_next == StepCount) {
        finish(true);
        return;
    }
    // Each pause counts from zero. While suspended, the timer is left unarmed and resume() serves
    // the whole pause.
    m_pauseServed = std::chrono::nanoseconds(0);
    m_sincePauseResumed.start();
    if (!m_suspended)
        m_pause.start(Pause);
}

void SendAllSequence::pauseOver() {
    // If the timer fires after 49.4 ms, 0.6 ms are left, rounded up to 1 ms, and the timer is
    // armed again.
    m_pauseServed += std::chrono::nanoseconds(m_sincePauseResumed.nsecsElapsed());
    m_sincePauseResumed.start();
    if (m_pauseServed < Pause) {
        // A timer may wake a little early; the pause is made up to its full length.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Pause - m_pauseServed);
        m_pause.start(left);
        return;
    }
    if (!m_goesOn()) {
        finish(false);
        return;
    }
    runStep();
}

void SendAllSequence::suspend() {
    if (m_suspended || !m_running)
        return;
    m_suspended = true;
    // When suspend() is called from inside a write, no pause is armed and nothing is banked.
    // runStep then resets the served time and leaves the timer to resume().
    if (m_pause.isActive()) {
        m_pause.stop();
        m_pauseServed += std::chrono::nanoseconds(m_sincePauseResumed.nsecsElapsed());
    }
}

void SendAllSequence::resume() {
    if (!m_suspended || !m_running)
        return;
    m_suspended = false;
    m_sincePauseResumed.start();
    // With 30 ms served, resume arms 20 ms. With the whole pause served, it arms 0 ms, so
    // pauseOver runs at the next event loop pass.
    const auto left = m_pauseServed < Pause
                          ? std::chrono::ceil<std::chrono::milliseconds>(Pause - m_pauseServed)
                          : std::chrono::milliseconds(0);
    m_pause.start(left);
}

// A sequence that has already ended is left alone, so ended is not emitted a second time.
void SendAllSequence::abort() {
    if (m_running)
        finish(false);
}

void SendAllSequence::finish(bool complete) {
    // Cleared first, so runStep sees it after a write that aborted and returns without arming a
    // pause.
    m_running = false;
    m_pause.stop();
    emit ended(complete);
}
