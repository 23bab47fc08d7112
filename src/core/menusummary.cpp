#include "menusummary.h"

std::array<SummaryCaption, 7> MenuSummaryCaptions(const ClockParameters &p) {
    const auto n = [](int value) {
        return QString::number(value);
    };
    return {{
        {SummaryItem::TimeBetweenStarts, QStringLiteral("Time Between Starts : ") +
                                             n(p.TimeBetweenStartsMin) + QLatin1Char(':') +
                                             n(p.TimeBetweenStartsSec)},
        {SummaryItem::DiskGreen, QStringLiteral("Disk Green : ") + n(p.DiskGreenSec)},
        {SummaryItem::DiskRed, QStringLiteral("Disk Red : ") + n(p.DiskRedSec)},
        {SummaryItem::DiskYellow, QStringLiteral("Disk Yellow : ") + n(p.DiskYellowSec)},
        {SummaryItem::TimeToCountDown, QStringLiteral("Time to CountDown : ") +
                                           n(p.CountDownHighDigit) + n(p.CountDownLowDigit)},
        {SummaryItem::SingleBeep, QStringLiteral("Single Beep : ") + n(p.SingleBeepSec)},
        {SummaryItem::ContinuousBeep,
         QStringLiteral("Continuous Beep : ") + n(p.ContinuousBeepSec)},
    }};
}
