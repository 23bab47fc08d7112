/*
 * Shows how far a clock's time is from the PC's, estimated from journalled starts. showFrom
 * rebuilds the estimate from a whole list, sorting it by time received and feeding in only the
 * last 24 hours; add feeds in one more start in order. take passes each live start to the
 * estimator, starts it afresh when the device or the simulated flag changes, and keeps the latest
 * warning. showEstimate writes the text and colours the label while that warning lies within the
 * estimator's window of the latest start.
 */
#include "clockoffsetlabel.h"

#include "clockoffsetestimator.h"
#include "labelcolour.h"

#include <QPalette>

#include <algorithm>

namespace {

constexpr qint64 HistoryMs = 24 * 3600 * 1000;

// Seconds to the millisecond with their sign, the minus as in "Clock − PC".
QString SignedSeconds(qint64 ms) {
    // -1234 ms gives "−1.234" and 5 ms gives "+0.005".
    const qint64 magnitude = ms < 0 ? -ms : ms;
    return QStringLiteral("%1%2.%3")
        .arg(ms < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"))
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

ClockOffsetLabel::ClockOffsetLabel(QWidget *parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("lblClockOffset"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ClockOffsetLabel::showFrom(const QList<const JournalStart *> &starts) {
    QList<const JournalStart *> received = starts;
    const auto earlier = [](const JournalStart *a, const JournalStart *b) {
        return a->receivedUtc < b->receivedUtc;
    };
    // The list is sorted only when it is out of order. A stable sort keeps starts with equal
    // reception times in the order given.
    if (!std::is_sorted(received.cbegin(), received.cend(), earlier))
        std::stable_sort(received.begin(), received.end(), earlier);
    // The estimate looks back ten minutes of starts: the last day of them tells it as the
    // last 24 hours do, and a season of them would only cost time.
    auto from = received.cbegin();
    if (!received.isEmpty() && received.last()->receivedUtc.isValid()) {
        // lower_bound relies on the sort above. A start received exactly 24 hours before the last
        // one is kept.
        const QDateTime since = received.last()->receivedUtc.addMSecs(-HistoryMs);
        from = std::lower_bound(received.cbegin(), received.cend(), since,
                                [](const JournalStart *start, const QDateTime &when) {
                                    return start->receivedUtc < when;
                                });
    }
    // Everything is reset, so repeating showFrom on the same list gives the same result.
    m_estimator.reset();
    m_source = StartSource();
    m_first = true;
    m_lastReceivedUtc = QDateTime();
    m_lastMs = 0;
    m_sampleWarning = ClockOffsetEstimator::Warning::None;
    m_movedMs = 0;
    for (auto it = from; it != received.cend(); ++it)
        take(**it);
    showEstimate();
}

// Returns false, changing nothing, for a start received before the last one taken. Fetched starts
// return true and change nothing.
bool ClockOffsetLabel::add(const JournalStart &start) {
    // A start fetched from the clock's memory says nothing of the clock's time, wherever it
    // comes.
    if (start.fetched)
        return true;
    if (m_lastReceivedUtc.isValid() && start.receivedUtc < m_lastReceivedUtc)
        return false;
    take(start);
    showEstimate();
    return true;
}

void ClockOffsetLabel::take(const JournalStart &start) {
    // A start fetched from the clock's memory says nothing of the clock's time.
    if (start.fetched)
        return;
    m_lastReceivedUtc = start.receivedUtc;
    // Each clock has its own offset.
    if (m_first || start.source.device != m_source.device ||
        start.source.simulated != m_source.simulated) {
        m_estimator.reset();
        m_sampleWarning = ClockOffsetEstimator::Warning::None;
        m_source = start.source;
        m_first = false;
    }
    m_lastMs = start.receivedUtc.toMSecsSinceEpoch();
    m_estimator.addSample(
        m_lastMs, start.clockTime,
        ClockOffsetEstimator::StartLineBytes(start.startNumber, start.clockTime));
    // A warning is only ever overwritten, never cleared by a clean sample; showEstimate lets it
    // lapse once it is older than the window.
    if (m_estimator.warning() != ClockOffsetEstimator::Warning::None) {
        m_sampleWarning = m_estimator.warning();
        m_movedMs = m_estimator.movedMs();
    }
}

void ClockOffsetLabel::showEstimate() {
    const ClockOffsetEstimator &estimator = m_estimator;
    ClockOffsetEstimator::Warning warning = m_sampleWarning;
    const qint64 movedMs = m_movedMs;
    const std::optional<qint64> warnedAt = estimator.lastWarningAtMs();
    // A warning older than WindowMs before the latest start is no longer shown.
    if (!warnedAt || *warnedAt < m_lastMs - ClockOffsetEstimator::WindowMs)
        warning = ClockOffsetEstimator::Warning::None;

    m_warning = warning != ClockOffsetEstimator::Warning::None;
    if (!estimator.hasEstimate()) {
        clear();
    } else {
        const QString offset = SignedSeconds(estimator.offsetMs());
        QString text = estimator.sampleCount() == 1
                           ? tr("Clock \u2212 PC: %1 s (from 1 start)").arg(offset)
                           : tr("Clock \u2212 PC: %1 s (from %2 starts)")
                                 .arg(offset)
                                 .arg(estimator.sampleCount());
        if (warning == ClockOffsetEstimator::Warning::Jump)
            text += tr(" \u2014 the clock's time moved by %1 s").arg(SignedSeconds(movedMs));
        else if (warning == ClockOffsetEstimator::Warning::DateRoll)
            text += tr(" \u2014 the clock's date rolled where the PC's did not");
        setText(text);
    }
    if (m_warning) {
        SetLabelBackColour(this, StatusColour::Timeout);
    } else {
        // Resetting to the default palette removes the warning colour that SetLabelBackColour set.
        setAutoFillBackground(false);
        setPalette(QPalette());
    }
}
