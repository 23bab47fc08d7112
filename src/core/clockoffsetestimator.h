#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// How far the clock's time is from the PC's (clock minus PC), from the start lines it prints.
// Each start line is one sample: the clock time it prints, against the PC's time when its first
// byte left the clock (the time its line was complete, less the line's time on a 9600 baud
// line). A line is only ever late, never early, so a sample is the offset less that line's delay
// (and less what the clock's printing cuts off its time); as in Cristian's method the samples
// with the least delay are the ones to believe: the highest of the last ten minutes, or the top
// of a line fitted through them once there are enough to tell the clock's drift.
//
// Clock times are times of day: a sample is put on the day that makes it nearest to the PC's
// local time, so that a start just before midnight received just after it (and the other way
// round) is a few seconds off, not a day. One clock's samples only: reset() between clocks.
class ClockOffsetEstimator {
public:
    enum class Warning {
        None,
        Jump,    // the offset moved by more than JumpMs
        DateRoll // the clock's day rolled where the PC's did not (the offset jumped by ~24 h)
    };

    static constexpr qint64 WindowMs = 10 * 60 * 1000;
    static constexpr qint64 JumpMs = 500;
    // From so many samples over at least DriftSpanMs, the drift is told and used.
    static constexpr int DriftSamples = 6;
    static constexpr qint64 DriftSpanMs = 2 * 60 * 1000;

    // The bytes of a start line as the clock prints it ("START  27   11:01:01.32" and its end).
    static int StartLineBytes(int startNumber, const QString &clockTime);
    // A time of day as the clock prints it ("11:01:01.32", any number of decimals), in ms since
    // midnight; nothing when it is no such time.
    static std::optional<qint64> TimeOfDayMs(const QString &clockTime);

    // One start line: complete at `receivedUtcMs`, printing `clockTime`, `lineBytes` long. False
    // (and nothing learnt) when the clock time cannot be read; a sample given twice counts once.
    bool addSample(qint64 receivedUtcMs, const QString &clockTime, int lineBytes);
    void reset();

    bool hasEstimate() const { return m_estimateMs.has_value(); }
    // Clock minus PC, in ms, at the last sample's time.
    qint64 offsetMs() const { return m_estimateMs.value_or(0); }
    // Parts per million the clock gains on the PC; nothing while there are too few samples.
    std::optional<double> driftPpm() const { return m_driftPpm; }
    // The samples the estimate comes from.
    int sampleCount() const { return static_cast<int>(m_samples.size()); }
    // What the last sample brought; a jump starts the estimate afresh from its samples.
    Warning warning() const { return m_warning; }
    // By how much the offset moved, for the last warning.
    qint64 movedMs() const { return m_movedMs; }
    // The UTC ms of the last warning given, if any: a caller may keep telling it for a while.
    std::optional<qint64> lastWarningAtMs() const { return m_lastWarningAtMs; }

private:
    struct Sample {
        qint64 pcMs;     // the PC's UTC time when the line began
        qint64 offsetMs; // clock minus PC
        qint64 receivedMs;
        QString clockTime;
    };
    void estimate();
    // The offset expected at `pcMs` from the estimate so far.
    double predictedAt(qint64 pcMs) const;
    void warn(Warning warning, qint64 movedMs, qint64 atMs);

    std::vector<Sample> m_samples; // of the window, oldest first
    // A sample far below the estimate: a late line, or the clock set back (if the next agrees).
    std::optional<Sample> m_suspect;
    std::optional<qint64> m_estimateMs;
    std::optional<double> m_driftPpm;
    qint64 m_lastPcMs = 0;
    Warning m_warning = Warning::None;
    qint64 m_movedMs = 0;
    std::optional<qint64> m_lastWarningAtMs;
};
