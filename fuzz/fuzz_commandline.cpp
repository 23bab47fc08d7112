// Input: the arguments of startclock, separated by NUL bytes.
// Property: the argument rules never crash, and whatever they accept is in range: every command
// text a run would write is one the controller itself writes with values its editors allow,
// the Com number is 1 to 4, the wait more than 0 and at most 600 s.

#include "clockparameters.h"
#include "commandcatalogue.h"
#include "commandframe.h"
#include "commandline.h"
#include "fuzzinput.h"

#include <QCoreApplication>

namespace {

// The help texts need an application object.
void MakeApplication() {
    static int argc = 1;
    static char name[] = "startclock";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

QStringList Written(const CliRequest &r) {
    const ClockParameters &p = r.parameters;
    switch (r.command) {
    case CliCommand::SendAll: {
        QStringList texts{CommandDiskRed(p),   CommandDiskYellow(p),    CommandDiskGreen(p),
                          CommandCountDown(p), CommandSingleBeep(p),    CommandContinuousBeep(p),
                          CommandPrecision(p), CommandEndOfParameters()};
        if (p.ClockIsGps)
            texts << CommandGmtOffset(p);
        return texts;
    }
    case CliCommand::StartTimes:
        return {CommandGetStartTimes()};
    case CliCommand::Race:
        return {CommandRacing(r.racing)};
    case CliCommand::TimeBetweenStarts:
        return {CommandTimeBetweenStarts(TwoDigitField(r.minutes), TwoDigitField(r.seconds))};
    case CliCommand::Send:
        return {r.commandText};
    case CliCommand::Starts:
        break;
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    MakeApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList arguments{QStringLiteral("startclock")};
    for (const QByteArray &argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    for (const bool simulatorBuilt : {true, false}) {
        const ParsedCommandLine parsed = ParseCommandLine(arguments, simulatorBuilt);
        if (parsed.outcome != ParsedCommandLine::Outcome::Run)
            continue;
        const CliRequest &r = parsed.request;
        FUZZ_CHECK(r.comNumber >= 1 && r.comNumber <= 4);
        FUZZ_CHECK(r.silenceMs > 0 && r.silenceMs <= 600000);
        FUZZ_CHECK(simulatorBuilt || r.place != ClockPlace::Simulated);
        FUZZ_CHECK(r.place != ClockPlace::DevicePath || !r.devicePath.isEmpty());
        for (const QString &text : Written(r))
            FUZZ_CHECK(IsCatalogueText(text));
    }
    return 0;
}
