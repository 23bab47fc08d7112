#pragma once

#include "clockoffsetestimator.h"
#include "startrecordscsv.h"

#include <QDateTime>
#include <QLabel>
#include <QList>

// "Clock − PC: +1.234 s (from N starts)": the clock's time against the PC's, estimated from the
// start records shown as they were first received (see ClockOffsetEstimator), the latest
// clock's only. While the offset has moved by more than half a second, or the clock's date
// rolled where the PC's did not, within the last ten minutes of starts, it says so on the
// program's warning colour. Empty while no start tells the offset.
class ClockOffsetLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClockOffsetLabel(QWidget *parent = nullptr);

    // The records in any order, in place of those it was shown before; those of the day before
    // the last one received are what tells.
    void showFrom(const QList<const JournalStart *> &starts);
    // One record more, received no earlier than those it was shown: taken at the cost of one.
    // False, and nothing taken, when it was received before them: then showFrom() them all.
    bool add(const JournalStart &start);
    bool isWarning() const { return m_warning; }

private:
    void take(const JournalStart &start);
    void showEstimate();

    // What the records taken so far, in the order received, have told.
    ClockOffsetEstimator m_estimator;
    StartSource m_source;
    bool m_first = true;
    QDateTime m_lastReceivedUtc; // of the last record taken
    qint64 m_lastMs = 0;         // of the last sample
    // A warning of a sample, kept for the rest of the estimate's window.
    ClockOffsetEstimator::Warning m_sampleWarning = ClockOffsetEstimator::Warning::None;
    qint64 m_movedMs = 0;
    bool m_warning = false;
};
