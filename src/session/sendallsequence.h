#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

struct ClockParameters;

// One run of "Send parameters to Clock", step by step on a timer: DR, DY, DG, TC, BS, BC, TG for
// a GPS clock, TP, then PS, each command built from the values stored when its step comes, with
// a pause of at least 50 ms after every one but PS. Between steps the event loop runs freely:
// answers show, dialogs open and close, and none of that holds the sequence up.
class SendAllSequence : public QObject {
    Q_OBJECT

public:
    // The step that writes the closing "PS"; the others carry their pointer digit, 6 to 0.
    static constexpr int ClosingStep = -1;
    static constexpr std::chrono::milliseconds Pause{50};

    // `write` runs a step: the pointer digit, and the command text to write. `goesOn` is asked
    // after each pause whether the next step may be written.
    SendAllSequence(const ClockParameters &params, std::function<void(int, const QString &)> write,
                    std::function<bool()> goesOn, QObject *parent = nullptr);

    // Writes the first step now; the rest follow their pauses.
    void start();
    // Another sequence runs whole inside this one's pause: the pause stands still meanwhile,
    // and what was left of it is served after resume().
    void suspend();
    void resume();
    // Ends the sequence at once; nothing more is written.
    void abort();

signals:
    // Once, after the last step or when cut short.
    void ended(bool complete);

private:
    void runStep();
    void pauseOver();
    void finish(bool complete);

    const ClockParameters &m_params;
    std::function<void(int, const QString &)> m_write;
    std::function<bool()> m_goesOn;
    int m_next = 0;
    QTimer m_pause;
    QElapsedTimer m_sincePauseResumed;
    std::chrono::nanoseconds m_pauseServed{0};
    bool m_suspended = false;
    bool m_running = false;
};
