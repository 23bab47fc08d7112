/*
 * Builds the seven menu captions that show the current clock parameter values, each tagged with
 * the menu item it belongs to.
 */
#include "menusummary.h"

#include <QCoreApplication>

// In the window's language once it has loaded its catalogue; the command-line tool loads none.
std::array<SummaryCaption, 7> MenuSummaryCaptions(const ClockParameters &p) {
    // Plain decimal text with no padding, so 5 minutes and 0 seconds show as "5:0".
    const auto n = [](int value) {
        return QString::number(value);
    };
    // QT_TRANSLATE_NOOP only marks each source text for the catalogue. This lambda looks the text
    // up at run time in the same "MenuSummary" context and returns it unchanged when no
    // translation is loaded.
    const auto caption = [](const char *text) {
        return QCoreApplication::translate("MenuSummary", text);
    };
    // The countdown shows its two digits joined as text: a high digit of 1 and a low digit of 5
    // show "15", and 0 and 7 show "07".
    return {{
        {SummaryItem::TimeBetweenStarts,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Time Between Starts : %1:%2"))
             .arg(n(p.TimeBetweenStartsMin), n(p.TimeBetweenStartsSec))},
        {SummaryItem::DiskGreen,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Disk Green : %1")).arg(p.DiskGreenSec)},
        {SummaryItem::DiskRed,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Disk Red : %1")).arg(p.DiskRedSec)},
        {SummaryItem::DiskYellow,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Disk Yellow : %1")).arg(p.DiskYellowSec)},
        {SummaryItem::TimeToCountDown,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Time to CountDown : %1"))
             .arg(n(p.CountDownHighDigit) + n(p.CountDownLowDigit))},
        {SummaryItem::SingleBeep,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Single Beep : %1")).arg(p.SingleBeepSec)},
        {SummaryItem::ContinuousBeep,
         caption(QT_TRANSLATE_NOOP("MenuSummary", "Continuous Beep : %1"))
             .arg(p.ContinuousBeepSec)},
    }};
}
