#pragma once

#include "clockparameters.h"

#include <QString>
#include <array>

// The menu items whose captions show the current parameter values.
enum class SummaryItem {
    TimeBetweenStarts,
    DiskGreen,
    DiskRed,
    DiskYellow,
    TimeToCountDown,
    SingleBeep,
    ContinuousBeep,
};

struct SummaryCaption {
    SummaryItem item;
    QString caption;
};

// The seven captions, in the order the main window writes them.
std::array<SummaryCaption, 7> MenuSummaryCaptions(const ClockParameters &params);
