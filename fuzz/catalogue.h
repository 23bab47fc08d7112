/*
 * Turns an index and fuzz input into one command text. Each case fills only the ClockParameters
 * field its command function reads, so the other fields keep their defaults.
 */
#pragma once

// The controller's command catalogue, built by its own command functions from parameter values
// in the ranges its dialogs keep them in.

#include "clockparameters.h"
#include "commandframe.h"
#include "fuzzinput.h"
#include "gmtoffset.h"

#include <QString>

// Must match the case count: twelve numbered cases plus the default, so index 12 gives the
// end-of-parameters command.
inline constexpr int CatalogueSize = 13;

// Command `index` (0 to CatalogueSize - 1), its values taken from the input.
inline QString CatalogueCommand(int index, FuzzInput &input) {
    ClockParameters p;
    switch (index) {
    case 0:
        p.DiskRedSec = static_cast<std::int16_t>(input.pick(31));
        return CommandDiskRed(p);
    case 1:
        p.DiskYellowSec = static_cast<std::int16_t>(input.pick(31));
        return CommandDiskYellow(p);
    case 2:
        p.DiskGreenSec = static_cast<std::int16_t>(input.pick(31));
        return CommandDiskGreen(p);
    case 3:
        p.CountDownHighDigit = static_cast<std::int16_t>(input.pick(6));
        p.CountDownLowDigit = static_cast<std::int16_t>(input.pick(10));
        return CommandCountDown(p);
    case 4:
        // The +1 keeps beep seconds from starting at 0, which disk times allow.
        p.SingleBeepSec = static_cast<std::int16_t>(1 + input.pick(30));
        return CommandSingleBeep(p);
    case 5:
        p.ContinuousBeepSec = static_cast<std::int16_t>(1 + input.pick(30));
        return CommandContinuousBeep(p);
    case 6:
        // The pick is shifted down by MaxGmtOffsetHours so negative offsets occur. The hours then
        // pass through the same text and encoding the dialog uses.
        p.GmtOffsetHours = EncodeGmtOffset(GmtOffsetText(input.pick(25) - MaxGmtOffsetHours));
        return CommandGmtOffset(p);
    case 7: {
        static constexpr std::int16_t codes[] = {0, 1, 2, 4, 5, 6};
        p.PrecisionCode = codes[input.pick(6)];
        return CommandPrecision(p);
    }
    case 8:
        // Minutes and seconds go straight in as two-digit fields, not through ClockParameters.
        return CommandTimeBetweenStarts(TwoDigitField(input.pick(31)),
                                        TwoDigitField(input.pick(60)));
    case 9:
        return CommandGetStartTimes();
    case 10:
        return CommandRacing(true);
    case 11:
        return CommandRacing(false);
    default:
        return CommandEndOfParameters();
    }
}
