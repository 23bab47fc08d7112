/*
 * Turns each start line into a sample of clock minus PC, places it on the nearest day, and keeps
 * only the last ten minutes of samples. addSample checks each new sample against the offset
 * predicted so far. A jump above, or a day's roll, restarts from that sample alone, while one far
 * below is held as a suspect until the next sample confirms or clears it. estimate then takes the
 * highest offset, or the top of a line fitted to the least delayed samples, whose slope is the
 * drift.
 */
#include "clockoffsetestimator.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 DayMs = 24 * 3600 * 1000;

// 10 bit times per byte (start, 8 data, stop) at 9600 baud.
qint64 LineTimeMs(int bytes) {
    // Rounded to the nearest ms: a 24-byte line is (240000 + 4800) / 9600 = 25 ms.
    return (qint64(qMax(0, bytes)) * 10 * 1000 + 4800) / 9600;
}

struct Fit {
    double atLast = 0; // the line's value at x = 0 (the last sample)
    double slope = 0;  // ms per ms
};

// Least squares through (x, y).
Fit FitLine(const std::vector<double> &x, const std::vector<double> &y) {
    // The first fit is called with at least DriftSamples points and each refit with at least
    // three, so n is never zero here.
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    Fit fit;
    // When all x are equal, the slope is 0 and the line runs flat through the mean.
    fit.slope = sxx > 0 ? sxy / sxx : 0;
    // x is measured from the last sample, so the value at x = 0 is the line at the last sample.
    fit.atLast = my - fit.slope * mx;
    return fit;
}

} // namespace

int ClockOffsetEstimator::StartLineBytes(int startNumber, const QString &clockTime) {
    // "START  " + the number right-aligned in two places + "   " + the time + the line end.
    const int digits = QString::number(startNumber).size();
    // "START  27   11:01:01.32" is 7 + 2 + 3 + 11 + 1 = 24 bytes; a three-digit start number adds
    // one byte.
    return 7 + qMax(2, digits) + 3 + static_cast<int>(clockTime.size()) + 1;
}

std::optional<qint64> ClockOffsetEstimator::TimeOfDayMs(const QString &clockTime) {
    static const QRegularExpression time(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch m = time.match(clockTime);
    if (!m.hasMatch())
        return std::nullopt;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).toInt();
    // The regex allows "24:00:00" or "12:75:00", so these ranges reject them here.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // Decimals as printed: "32" is 320 ms.
    const int ms = m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    return ((hours * 60 + minutes) * 60 + seconds) * qint64(1000) + ms;
}

bool ClockOffsetEstimator::addSample(qint64 receivedUtcMs, const QString &clockTime,
                                     int lineBytes) {
    const std::optional<qint64> timeOfDay = TimeOfDayMs(clockTime);
    if (!timeOfDay)
        return false;
    const auto same = [&](const Sample &s) {
        return s.receivedMs == receivedUtcMs && s.clockTime == clockTime;
    };
    // A repeat returns true but leaves the warning and estimate as they were, even when the repeat
    // is the held suspect.
    if (std::any_of(m_samples.begin(), m_samples.end(), same) || (m_suspect && same(*m_suspect)))
        return true;
    m_warning = Warning::None;

    Sample sample;
    sample.pcMs = receivedUtcMs - LineTimeMs(lineBytes);
    sample.receivedMs = receivedUtcMs;
    sample.clockTime = clockTime;
    // The clock's day: the PC's local day, or the one before or after, whichever puts the two
    // times nearest.
    const QDateTime pcLocal = QDateTime::fromMSecsSinceEpoch(sample.pcMs);
    // timeOfDay is below one day's milliseconds, so it fits in an int.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(*timeOfDay));
    bool first = true;
    for (int days = -1; days <= 1; ++days) {
        const QDateTime clock(pcLocal.date().addDays(days), time);
        // A local date and time that does not exist, such as one in a daylight-saving gap, is
        // skipped.
        if (!clock.isValid())
            continue;
        const qint64 offset = clock.toMSecsSinceEpoch() - sample.pcMs;
        // Clock 23:59:58 received at PC local 00:00:03 is placed on the day before, giving about
        // −5 s rather than +24 h.
        if (first || std::llabs(offset) < std::llabs(sample.offsetMs))
            sample.offsetMs = offset;
        first = false;
    }

    const std::optional<qint64> before = m_estimateMs;
    const auto restartWith = [&](std::vector<Sample> samples, Warning warning) {
        m_samples = std::move(samples);
        m_suspect.reset();
        m_driftPpm.reset();
        estimate();
        // restartWith is reached only when an estimate exists, and estimate always sets one from a
        // non-empty set, so both values are present. movedMs is the new estimate less the old one.
        warn(warning, *m_estimateMs - *before, receivedUtcMs);
    };
    if (m_estimateMs) {
        const double moved = sample.offsetMs - predictedAt(sample.pcMs);
        // More than 12 hours away can only be the wrong day.
        if (std::abs(moved) > DayMs / 2) {
            restartWith({sample}, Warning::DateRoll);
            return true;
        }
        // Above the estimate: no delay explains that.
        if (moved > JumpMs) {
            restartWith({sample}, Warning::Jump);
            return true;
        }
        if (moved < -JumpMs) {
            // Two in a row that agree: the clock was set back.
            if (m_suspect && std::llabs(sample.offsetMs - m_suspect->offsetMs) <= JumpMs) {
                restartWith({*m_suspect, sample}, Warning::Jump);
                return true;
            }
            // The suspect is held apart and not added, so one late line leaves the estimate
            // untouched. A normal next sample drops it.
            m_suspect = sample;
            return true;
        }
    }
    m_suspect.reset();
    m_samples.push_back(sample);
    estimate();
    return true;
}

void ClockOffsetEstimator::reset() {
    *this = ClockOffsetEstimator();
}

void ClockOffsetEstimator::estimate() {
    if (m_samples.empty())
        return;
    // The latest PC time is searched for rather than taken from the back, and the window is
    // counted from it.
    qint64 last = m_samples.front().pcMs;
    for (const Sample &s : m_samples)
        last = qMax(last, s.pcMs);
    m_samples.erase(std::remove_if(m_samples.begin(), m_samples.end(),
                                   [last](const Sample &s) { return s.pcMs < last - WindowMs; }),
                    m_samples.end());
    m_lastPcMs = last;
    qint64 first = last;
    for (const Sample &s : m_samples)
        first = qMin(first, s.pcMs);

    // Fewer than 6 samples, or less than 2 minutes between the first and last, gives the highest
    // offset and no drift.
    if (static_cast<int>(m_samples.size()) < DriftSamples || last - first < DriftSpanMs) {
        qint64 highest = m_samples.front().offsetMs;
        for (const Sample &s : m_samples)
            highest = qMax(highest, s.offsetMs);
        m_estimateMs = highest;
        m_driftPpm.reset();
        return;
    }
    // A line through the samples, fitted again to the upper half (the least delayed) until it
    // runs through the top of them, then raised to the highest of those.
    std::vector<double> x;
    std::vector<double> y;
    for (const Sample &s : m_samples) {
        x.push_back(static_cast<double>(s.pcMs - last));
        y.push_back(static_cast<double>(s.offsetMs));
    }
    Fit fit = FitLine(x, y);
    // Each round keeps residuals at or above the median, about half the points, with ties keeping
    // more: 12 points become 6, then 3. The rounds stop early when fewer than three would remain.
    for (int round = 0; round < 3; ++round) {
        std::vector<double> residuals;
        for (std::size_t i = 0; i < x.size(); ++i)
            residuals.push_back(y[i] - (fit.atLast + fit.slope * x[i]));
        std::vector<double> sorted = residuals;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        std::vector<double> upperX;
        std::vector<double> upperY;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (residuals[i] >= median) {
                upperX.push_back(x[i]);
                upperY.push_back(y[i]);
            }
        }
        if (upperX.size() < 3)
            break;
        x.swap(upperX);
        y.swap(upperY);
        fit = FitLine(x, y);
    }
    // Starting at 0 means the line is only ever raised, to pass through the highest remaining
    // point.
    double highest = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        highest = qMax(highest, y[i] - (fit.atLast + fit.slope * x[i]));
    m_estimateMs = std::llround(fit.atLast + highest);
    // The slope is ms per ms, so 0.00002 becomes 20 ppm.
    m_driftPpm = fit.slope * 1e6;
}

double ClockOffsetEstimator::predictedAt(qint64 pcMs) const {
    // Before a drift is known, the prediction is the flat estimate.
    return static_cast<double>(m_estimateMs.value_or(0)) +
           m_driftPpm.value_or(0) * 1e-6 * static_cast<double>(pcMs - m_lastPcMs);
}

void ClockOffsetEstimator::warn(Warning warning, qint64 movedMs, qint64 atMs) {
    m_warning = warning;
    m_movedMs = movedMs;
    m_lastWarningAtMs = atMs;
}
