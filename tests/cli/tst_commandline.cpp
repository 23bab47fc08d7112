/*
 * Tests how startclock's arguments are parsed, using table-driven rows. Each row passes an
 * argument list to ParseCommandLine, along with a flag for whether the simulator was built, and
 * checks the outcome: run, help, version or refusal. For a run, Summary condenses the request into
 * one line (the place, the flags and the frame texts it would write), and that line must match the
 * expected text exactly. For help, version or refusal, each "|"-separated word must appear in the
 * printed text, and a refusal must fit on one line. Two more tables check which texts
 * IsCatalogueText accepts for "send", and that no help text splits a hyphenated command or option
 * name across words.
 */
#include "commandcatalogue.h"
#include "commandframe.h"
#include "commandline.h"
#include "startclockversion.h"

#include <QRegularExpression>
#include <QTest>

// The arguments of startclock: what a run would write, and every refusal before it.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void catalogue_data();
    void catalogue();
    void helpKeepsNamesWhole_data();
    void helpKeepsNamesWhole();
};

namespace {

// The run a request describes, in one line: where, how, and the texts it writes in order.
QString Summary(const CliRequest &r) {
    // Parts are added in the order a run would act and joined with single spaces at the end, so
    // each expected string below depends on this order.
    QStringList parts;
    switch (r.place) {
    case ClockPlace::DevicePath:
        parts << QStringLiteral("port=") + r.devicePath;
        break;
    case ClockPlace::ComPort:
        parts << QStringLiteral("com=%1").arg(r.comNumber);
        break;
    case ClockPlace::Simulated:
        parts << QStringLiteral("simulate");
        break;
    }
    if (r.verbose)
        parts << QStringLiteral("verbose");
    // Starts and RaceDb never get the race-db part. For the others, a missing --station still adds
    // the part with an empty station, as the "forward" row's "station= US" shows.
    if (r.raceDb && r.command != CliCommand::Starts && r.command != CliCommand::RaceDb)
        parts << QStringLiteral("race-db=%1@%2/%3 station=%4")
                     .arg(r.raceDb->user, r.raceDb->host, r.raceDb->database, r.station);
    const ClockParameters &p = r.parameters;
    switch (r.command) {
    case CliCommand::SendAll:
        // The GMT offset is the only optional frame, and it sits between the beeps and the
        // precision. With no options this gives the defaults string "DR20 DY05 DG00 TC30 BS10 BC05
        // TP05 PS".
        parts << CommandDiskRed(p) << CommandDiskYellow(p) << CommandDiskGreen(p)
              << CommandCountDown(p) << CommandSingleBeep(p) << CommandContinuousBeep(p);
        if (p.ClockIsGps)
            parts << CommandGmtOffset(p);
        parts << CommandPrecision(p) << CommandEndOfParameters();
        break;
    case CliCommand::StartTimes:
        // The wait appears in milliseconds: "--wait 0.25" gives "wait=250ms", and no --wait gives
        // "wait=2000ms".
        parts << CommandGetStartTimes() << QStringLiteral("wait=%1ms").arg(r.silenceMs);
        break;
    case CliCommand::Race:
        parts << CommandRacing(r.racing);
        break;
    case CliCommand::TimeBetweenStarts:
        // Both fields are padded to two digits, so "1:30" becomes "TD0130".
        parts << CommandTimeBetweenStarts(TwoDigitField(r.minutes), TwoDigitField(r.seconds));
        break;
    case CliCommand::Send:
        parts << r.commandText;
        break;
    case CliCommand::Starts:
        // The time is written in UTC to whole seconds, so "09:05:15.5Z" shows as "09:05:15Z" and
        // "10:00+01:00" as "09:00:00Z". With no --since the value is empty, giving "since=".
        parts << QStringLiteral("starts since=") + r.sinceUtc.toString(Qt::ISODate);
        if (r.pdf)
            parts << QStringLiteral("pdf=") + r.outputPath;
        break;
    case CliCommand::RaceDb:
        parts << (r.raceDbInit ? QStringLiteral("race-db init")
                               : QStringLiteral("race-db add-station"));
        break;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("simulatorBuilt");
    QTest::addColumn<int>("outcome");
    // For a run: Summary() of the request. Otherwise words the text must hold, "|" between.
    QTest::addColumn<QString>("expected");

    // The outcomes are stored as ints so they fit an int column; parse() compares them as ints
    // too.
    constexpr int Run = int(ParsedCommandLine::Outcome::Run);
    constexpr int Help = int(ParsedCommandLine::Outcome::Help);
    constexpr int Version = int(ParsedCommandLine::Outcome::Version);
    constexpr int Refused = int(ParsedCommandLine::Outcome::Refused);
    // These are the send-all frames when no parameter option is given; many rows prepend the place
    // to them.
    const QString defaults = "DR20 DY05 DG00 TC30 BS10 BC05 TP05 PS";
    // Each row starts with the program name and splits its arguments on single spaces, so no
    // argument in a row can contain a space. An empty string yields just "startclock".
    const auto row = [](const char *name, const QString &arguments, int outcome,
                        const QString &expected, bool simulatorBuilt = true) {
        QStringList list{QStringLiteral("startclock")};
        if (!arguments.isEmpty())
            list += arguments.split(QLatin1Char(' '));
        QTest::newRow(name) << list << simulatorBuilt << outcome << expected;
    };

    // Where the clock is.
    row("start_up_values", "--com 2 send-all", Run, "com=2 " + defaults);
    row("port", "--port /dev/ttyUSB0 send-all", Run, "port=/dev/ttyUSB0 " + defaults);
    row("simulate_verbose", "--simulate --verbose send-all", Run, "simulate verbose " + defaults);
    row("options_after_command", "send-all --simulate --red=15", Run,
        "simulate DR15 DY05 DG00 TC30 BS10 BC05 TP05 PS");
    row("options_before_command", "--red 15 --port /dev/x send-all", Run,
        "port=/dev/x DR15 DY05 DG00 TC30 BS10 BC05 TP05 PS");
    row("no_place", "send-all", Refused, "--port|--com|--simulate");
    row("two_places", "--com 1 --simulate send-all", Refused, "only one");
    row("com_0", "--com 0 send-all", Refused, "--com|1 to 4");
    row("com_5", "--com 5 send-all", Refused, "--com|1 to 4");
    // This is the only row built without the simulator: "--simulate" must then be refused, even
    // though it is otherwise valid.
    row("simulator_not_built", "--simulate send-all", Refused, "simulate", false);

    // send-all: each parameter by the rule of its dialog.
    row("disk_edges", "--simulate send-all --red 30 --yellow 0 --green 30.4", Run,
        "simulate DR30 DY00 DG30 TC30 BS10 BC05 TP05 PS");
    // Fractions round half to even: 2.5 gives DR02 and 3.5 gives DY04. In the row above, 30.4
    // rounds down to DR30, so it stays within range.
    row("disk_half_to_even", "--simulate send-all --red 2.5 --yellow 3.5", Run,
        "simulate DR02 DY04 DG00 TC30 BS10 BC05 TP05 PS");
    row("red_31", "--simulate send-all --red 31", Refused, "--red|\"31\"|31");
    row("red_negative", "--simulate send-all --red -1", Refused, "--red|31");
    row("red_not_a_number", "--simulate send-all --red 15s", Refused, "--red|31");
    row("beeps", "--simulate send-all --single-beep 1 --continuous-beep 30", Run,
        "simulate DR20 DY05 DG00 TC30 BS01 BC30 TP05 PS");
    row("single_beep_0", "--simulate send-all --single-beep 0", Refused,
        "--single-beep|above 0|31");
    row("continuous_beep_31", "--simulate send-all --continuous-beep 31", Refused,
        "--continuous-beep|31");
    row("countdown_one_digit", "--simulate send-all --countdown 5", Run,
        "simulate DR20 DY05 DG00 TC05 BS10 BC05 TP05 PS");
    row("countdown_59", "--simulate send-all --countdown 59", Run,
        "simulate DR20 DY05 DG00 TC59 BS10 BC05 TP05 PS");
    row("countdown_60", "--simulate send-all --countdown 60", Refused, "--countdown|0 to 59");
    row("countdown_fraction", "--simulate send-all --countdown 5.5", Refused, "--countdown");
    // A negative offset does not come out as a signed number: -3 gives TG53 and -12 gives TG62,
    // while +0 gives TG00.
    row("gps_minus_3", "--simulate send-all --gps -3", Run,
        "simulate DR20 DY05 DG00 TC30 BS10 BC05 TG53 TP05 PS");
    row("gps_plus_0", "--simulate send-all --gps +0", Run,
        "simulate DR20 DY05 DG00 TC30 BS10 BC05 TG00 TP05 PS");
    row("gps_edges", "--simulate send-all --gps -12", Run,
        "simulate DR20 DY05 DG00 TC30 BS10 BC05 TG62 TP05 PS");
    row("gps_13", "--simulate send-all --gps 13", Refused, "--gps|-12 to +12");
    row("gps_minus_13", "--simulate send-all --gps -13", Refused, "--gps|-12 to +12");
    row("gps_fraction", "--simulate send-all --gps 1.5", Refused, "--gps");
    row("precision_real_tenths", "--simulate send-all --precision real-1/10", Run,
        "simulate DR20 DY05 DG00 TC30 BS10 BC05 TP00 PS");
    // The mode name is matched in any case, and "net-1/1000" gives TP06 where "real-1/10" gives
    // TP00. A precision without its mode is refused.
    row("precision_any_case", "--simulate send-all --precision NET-1/1000", Run,
        "simulate DR20 DY05 DG00 TC30 BS10 BC05 TP06 PS");
    row("precision_without_mode", "--simulate send-all --precision 1/100", Refused,
        "--precision|real-1/10|net-1/1000");
    // An option that belongs to another command is refused rather than ignored.
    row("option_of_another_command", "--simulate send-all --wait 3", Refused, "wait");

    // The other commands.
    row("start_times", "--simulate start-times", Run, "simulate US wait=2000ms");
    row("start_times_wait", "--simulate start-times --wait 0.25", Run, "simulate US wait=250ms");
    row("start_times_wait_0", "--simulate start-times --wait 0", Refused, "--wait|600");
    // Far out of range both ways: refused before any conversion to an integer.
    row("start_times_wait_huge_negative", "--simulate start-times --wait -2147484", Refused,
        "--wait|600");
    row("start_times_wait_huge", "--simulate start-times --wait 1e300", Refused, "--wait|600");
    row("race_on", "--simulate race on", Run, "simulate SE");
    row("race_off", "--simulate race off", Run, "simulate SD");
    row("race_maybe", "--simulate race maybe", Refused, "race|on or off");
    row("race_missing", "--simulate race", Refused, "race|on|off");
    // A second word after "on" is refused by name, in quotes.
    row("race_extra", "--simulate race on off", Refused, "race|\"off\"");
    row("race_with_send_all_option", "--simulate race on --red 5", Refused, "red");
    row("tbs_one_digit_minutes", "--simulate time-between-starts 1:30", Run, "simulate TD0130");
    row("tbs_edges", "--simulate time-between-starts 30:59", Run, "simulate TD3059");
    row("tbs_31_minutes", "--simulate time-between-starts 31:00", Refused,
        "time-between-starts|0 to 30|00 to 59");
    row("tbs_60_seconds", "--simulate time-between-starts 10:60", Refused, "time-between-starts");
    row("tbs_no_colon", "--simulate time-between-starts 1030", Refused, "time-between-starts");
    row("send_offset", "--simulate send TG53", Run, "simulate TG53");
    // --since: exactly a date, or a date and time with two-digit fields; no port is needed.
    row("since_utc", "starts --since 2026-12-13T09:05:15.5Z", Run,
        "com=1 starts since=2026-12-13T09:05:15Z");
    row("since_offset", "starts --since 2026-12-13T10:00+01:00", Run,
        "com=1 starts since=2026-12-13T09:00:00Z");
    row("since_hour_25", "starts --since 2026-12-13T25:00", Refused, "--since|YYYY-MM-DD");
    row("since_one_digit_hour", "starts --since 2026-12-13T9:05:15", Refused, "--since");
    row("since_trailing_text", "starts --since 2026-12-13xyz", Refused, "--since");
    // The start list's pages: into a file, never followed.
    row("pdf", "starts --format pdf --output /tmp/starts.pdf", Run,
        "com=1 starts since= pdf=/tmp/starts.pdf");
    row("pdf_without_output", "starts --format pdf", Refused, "--format pdf|--output");
    row("pdf_followed", "starts --format pdf --output x.pdf --follow", Refused, "--follow|pdf");
    row("output_without_pdf", "starts --output x.csv", Refused, "--output|pdf");
    row("output_elsewhere", "--simulate send-all --output x.pdf", Refused, "output");
    // The commands that drive the clock send the journal's starts on to the race database, as
    // the station of the URI's user.
    row("forward", "--simulate start-times --race-db postgresql://line1@db/race", Run,
        "simulate race-db=line1@db/race station= US wait=2000ms");
    row("forward_station",
        "--simulate race on --race-db postgresql://line1@db/race --station "
        "line1",
        Run, "simulate race-db=line1@db/race station=line1 SE");
    row("forward_other_station",
        "--simulate start-times --race-db postgresql://line1@db/race "
        "--station line2",
        Refused, "--station line2|line1");
    row("forward_station_not_a_name",
        "--simulate start-times --race-db postgresql://db/race "
        "--station Line-1",
        Refused, "--station|\"Line-1\"");
    row("forward_without_journal",
        "--simulate start-times --no-journal --race-db "
        "postgresql://line1@db/race",
        Refused, "--race-db|--no-journal");
    // A password written inside the URI is refused.
    row("forward_password", "--simulate start-times --race-db postgresql://line1:pw@db/race",
        Refused, "password");
    row("station_without_race_db", "--simulate start-times --station line1", Refused,
        "--station|--race-db");
    row("send_outside_catalogue", "--simulate send XX", Refused, "send|\"XX\"|DR/DY/DG00-30");
    row("no_command", "--simulate", Refused, "no command|send-all");
    row("unknown_command", "--simulate launch", Refused, "launch|send-all");

    // Help and version print and end, whatever else is missing.
    row("help", "--help", Help, "send-all|start-times|race|time-between-starts|send|64");
    row("command_help", "send-all --help", Help, "--precision|net-1/100|--gps");
    // The version macro is a string literal, joined to "startclock " at compile time.
    row("version", "--version", Version, "startclock " STARTCLOCK_VERSION_TEXT);
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, simulatorBuilt);
    QFETCH(int, outcome);
    QFETCH(QString, expected);

    const ParsedCommandLine parsed = ParseCommandLine(arguments, simulatorBuilt);
    // The outcome is checked first: if it differs, QCOMPARE returns and the text checks never run.
    QCOMPARE(int(parsed.outcome), outcome);
    if (parsed.outcome == ParsedCommandLine::Outcome::Run) {
        QCOMPARE(Summary(parsed.request), expected);
        return;
    }
    // Each word is only a substring check, so order and position in the text are not tested.
    for (const QString &word : expected.split(QLatin1Char('|')))
        QVERIFY2(parsed.text.contains(word), qPrintable(parsed.text));
    if (parsed.outcome == ParsedCommandLine::Outcome::Refused)
        QVERIFY2(!parsed.text.contains(QLatin1Char('\n')), qPrintable(parsed.text));
}

// The texts "send" lets through: those the controller itself writes, value ranges included.
void TestCommandLine::catalogue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");

    const auto row = [](const char *text, bool known) {
        // An empty string cannot name a test row, so that row is called "empty".
        QTest::newRow(*text ? text : "empty") << QString::fromLatin1(text) << known;
    };
    // These are the accepted edges: DY30, TC59, TG12, TG51 and TG62, and TD3059 with its two
    // two-digit fields.
    for (const char *text :
         {"US", "SE", "SD", "PS", "DR00", "DY30", "DG15", "TC00", "TC59", "BS01", "BC30", "TG00",
          "TG12", "TG51", "TG62", "TP00", "TP06", "TD0000", "TD3059"})
        row(text, true);
    // These are rejected because of case, length, trailing characters or the gaps between ranges:
    // TG13 to TG50, TP03, TP07 and BS00. The same range texts appear as accepted just above.
    for (const char *text : {"",      "XX",   "us",   "dr15", "US1",    "DR31",   "DR5",
                             "DR015", "TC5",  "TC60", "BS00", "BC31",   "TG13",   "TG50",
                             "TG63",  "TP03", "TP07", "TP5",  "TD3100", "TD0060", "TD130"})
        row(text, false);
}

void TestCommandLine::catalogue() {
    QFETCH(QString, text);
    QFETCH(bool, known);
    QCOMPARE(IsCatalogueText(text), known);
}

void TestCommandLine::helpKeepsNamesWhole_data() {
    // An empty command asks for the tool's own help instead of a command's help.
    QTest::addColumn<QString>("command"); // empty: the tool's own help
    QTest::newRow("tool") << QString();
    for (const char *name :
         {"send-all", "start-times", "race", "time-between-starts", "send", "starts"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every help lists each command and option name in one piece, and tells each exit status the
// command can end with.
void TestCommandLine::helpKeepsNamesWhole() {
    QFETCH(QString, command);
    QStringList arguments{QStringLiteral("startclock")};
    if (!command.isEmpty())
        arguments << command;
    arguments << QStringLiteral("--help");
    // The simulator is marked as built so that help mentioning --simulate cannot end in a refusal.
    const ParsedCommandLine parsed = ParseCommandLine(arguments, true);
    QCOMPARE(int(parsed.outcome), int(ParsedCommandLine::Outcome::Help));
    const QStringList names{"send-all",        "start-times", "time-between-starts", "single-beep",
                            "continuous-beep", "no-journal",  "include-simulated"};
    // Hyphens and slashes are not separators, so "--single-beep" or "real-1/10" stays a single
    // word. A name broken across a line leaves a piece such as "single-" on its own.
    static const QRegularExpression separators(QStringLiteral("[\\s,.;:()\\[\\]<>\"']+"));
    for (const QString &word : parsed.text.split(separators, Qt::SkipEmptyParts)) {
        // The leading "--" is removed so that option names compare against the same list as
        // command names.
        const QString bare = word.startsWith(QLatin1String("--")) ? word.mid(2) : word;
        for (const QString &name : names)
            QVERIFY2(
                bare == name || !bare.contains(QLatin1Char('-')) || !name.startsWith(bare),
                qPrintable(
                    QStringLiteral("\"%1\" cut from %2 in:\n%3").arg(word, name, parsed.text)));
    }
    // The tool's help and the one command with exit statuses of its own tell them all.
    if (command.isEmpty() || command == QLatin1String("starts"))
        QVERIFY2(parsed.text.contains(QLatin1String("64")), qPrintable(parsed.text));
}

// The tests run without a GUI, so the parser is exercised with no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
