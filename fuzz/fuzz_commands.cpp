// The simulated clock's command rules against the controller's command functions.
//
// Input: a command text as it would stand in a frame.

#include "clockparameters.h"
#include "commandframe.h"
#include "commandrules.h"
#include "fuzzinput.h"

#include <QString>

namespace {

// The text the controller writes for the values of `p` that the command with this code sets.
QString Rebuilt(const QByteArray &code, const ClockParameters &p, bool racing) {
    if (code == "DR")
        return CommandDiskRed(p);
    if (code == "DY")
        return CommandDiskYellow(p);
    if (code == "DG")
        return CommandDiskGreen(p);
    if (code == "TC")
        return CommandCountDown(p);
    if (code == "BS")
        return CommandSingleBeep(p);
    if (code == "BC")
        return CommandContinuousBeep(p);
    if (code == "TG")
        return CommandGmtOffset(p);
    if (code == "TP")
        return CommandPrecision(p);
    if (code == "TD")
        return CommandTimeBetweenStarts(TwoDigitField(p.TimeBetweenStartsMin),
                                        TwoDigitField(p.TimeBetweenStartsSec));
    if (code == "US")
        return CommandGetStartTimes();
    if (code == "SE" || code == "SD")
        return CommandRacing(racing);
    if (code == "PS")
        return CommandEndOfParameters();
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (JudgeCommandText(text) != CommandVerdict::Accepted)
        return 0;

    // An accepted text, stored as the clock stores it and written again by the controller, is
    // the same text: the clock and the controller agree on every field.
    ClockParameters p;
    ApplyParameterCommand(text, p);
    const QString rebuilt = Rebuilt(text.left(2), p, text == "SE");
    FUZZ_CHECK(rebuilt.toLatin1() == text);
    return 0;
}
