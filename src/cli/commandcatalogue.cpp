/*
 * Builds, once, the set of every command text that the controller's own command builders produce
 * for each value the editors accept, and answers whether a given text is in that set. The set is a
 * function-local static: it is built on the first call to IsCatalogueText and kept until exit.
 * CatalogueSummary returns a fixed literal that describes the same ranges for messages. It is not
 * derived from the loops below.
 */
#include "commandcatalogue.h"

#include "clockparameters.h"
#include "commandframe.h"
#include "gmtoffset.h"
#include "precisionsample.h"
#include "secondsentry.h"

#include <QSet>

namespace {

// Every text, built by the same functions that build what the controller writes, for every
// value the editors let through. A few thousand short strings, made once.
QSet<QString> BuildCatalogue() {
    QSet<QString> texts{CommandGetStartTimes(), CommandRacing(true), CommandRacing(false),
                        CommandEndOfParameters()};
    ClockParameters p;
    // Whole seconds as long as the disk and beep rules take them.
    for (int s = 0; DiskSecondsFromText(QString::number(s)); ++s) {
        // The loop runs until DiskSecondsFromText refuses the text of s. All three disk fields get
        // the same value because each builder reads only its own field.
        p.DiskRedSec = p.DiskYellowSec = p.DiskGreenSec = static_cast<std::int16_t>(s);
        texts << CommandDiskRed(p) << CommandDiskYellow(p) << CommandDiskGreen(p);
    }
    for (int s = 1; BeepSecondsFromText(QString::number(s)); ++s) {
        p.SingleBeepSec = p.ContinuousBeepSec = static_cast<std::int16_t>(s);
        texts << CommandSingleBeep(p) << CommandContinuousBeep(p);
    }
    // Each high digit is paired with each low digit. Every countdown the limits allow is therefore
    // covered.
    for (int high = 0; high <= MaxCountDownHighDigit; ++high) {
        for (int low = 0; low <= MaxCountDownLowDigit; ++low) {
            p.CountDownHighDigit = static_cast<std::int16_t>(high);
            p.CountDownLowDigit = static_cast<std::int16_t>(low);
            texts << CommandCountDown(p);
        }
    }
    // Each hour goes through the same text and encoding the editor uses. The set therefore holds
    // the encoded form that the builder writes, not the hour itself.
    for (int hours = -MaxGmtOffsetHours; hours <= MaxGmtOffsetHours; ++hours) {
        p.GmtOffsetHours = EncodeGmtOffset(GmtOffsetText(hours));
        texts << CommandGmtOffset(p);
    }
    // Codes 0 to 9 are scanned, and only those that IsPrecisionCode accepts are kept.
    for (int code = 0; code <= 9; ++code) {
        if (!IsPrecisionCode(code))
            continue;
        p.PrecisionCode = static_cast<std::int16_t>(code);
        texts << CommandPrecision(p);
    }
    for (int minutes = 0; minutes <= MaxTimeBetweenStartsMinutes; ++minutes) {
        for (int seconds = 0; seconds <= MaxTimeBetweenStartsSeconds; ++seconds)
            texts << CommandTimeBetweenStarts(TwoDigitField(minutes), TwoDigitField(seconds));
    }
    return texts;
}

} // namespace

bool IsCatalogueText(const QString &text) {
    // The set is built on the first call only. Later calls only look up the text.
    static const QSet<QString> catalogue = BuildCatalogue();
    return catalogue.contains(text);
}

QString CatalogueSummary() {
    return QStringLiteral("US, SE, SD, PS, DR/DY/DG00-30, TC00-59, BS/BC01-30, TG00-12 or "
                          "TG51-62, TP00-02 or TP04-06, TDmmss (minutes 00-30, seconds 00-59)");
}
