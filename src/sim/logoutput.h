#pragma once

#include <QByteArray>

#include <memory>

// The clock's log on a file descriptor (clock-sim's standard output), written by a thread of its
// own: the clock answers the controller whatever becomes of its log. A reader that falls behind
// (`clock-sim | less` left on one page) costs log lines, never answers: up to maxHeldBytes wait
// in memory, later lines are dropped and counted, and a line in the log says how many were
// dropped, where they would have been. A reader that goes away (`clock-sim | head -1`) ends the
// log and nothing else.
class LogOutput {
public:
    static constexpr qsizetype DefaultMaxHeldBytes = 1024 * 1024;

    explicit LogOutput(int fd, qsizetype maxHeldBytes = DefaultMaxHeldBytes);
    // Gives the log up to finishMs to take what is held, then leaves the writing thread behind
    // (a reader that has stopped would keep it waiting for ever).
    ~LogOutput();
    LogOutput(const LogOutput &) = delete;
    LogOutput &operator=(const LogOutput &) = delete;

    // Never waits for the reader. A line end is added.
    void writeLine(const QByteArray &line);

    static constexpr int FinishMs = 250;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
