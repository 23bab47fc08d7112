/*
 * Turns the tool's arguments into a ParsedCommandLine: Run with a CliRequest, Help, Version, or
 * Refused with a reason. The command's name is found first, by a scan that skips options and their
 * values. A QCommandLineParser is then given only the options that command accepts, so the parser
 * refuses an option that belongs to another command. After parsing, help and version come first,
 * then the command and its argument count. The code then splits into commands that never open the
 * port (starts, race-db) and those that drive the clock, which need exactly one place for the
 * clock. Values are checked against the ranges the dialogs keep, and the start-up parameters fill
 * every send-all value not given.
 */
#include "commandline.h"

#include "commandcatalogue.h"
#include "gmtoffset.h"
#include "isotime.h"
#include "precisionsample.h"
#include "racedbschema.h"
#include "secondsentry.h"
#include "startclockversion.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// One row of the command table. A null argument means the command takes no positional argument,
// and ParseCommandLine then expects exactly none.
struct CommandInfo {
    CliCommand command;
    const char *name;
    const char *argument; // its one argument as the usage line shows it, or nullptr
    const char *argumentHelp;
    const char *summary;
};

// The order here is the order of the general help and of CommandNames.
constexpr CommandInfo Commands[] = {
    {CliCommand::SendAll, "send-all", nullptr, nullptr,
     "Send all parameters, as \"Send parameters to Clock\" does."},
    {CliCommand::StartTimes, "start-times", nullptr, nullptr,
     "Ask the clock for its recorded start times (US) and print them."},
    {CliCommand::Race, "race", "on|off", "on: the race is running; off: it is not.",
     "Switch racing mode on (SE) or off (SD)."},
    {CliCommand::TimeBetweenStarts, "time-between-starts", "MM:SS",
     "Minutes and seconds between two starts.", "Set the time between two starts (TD)."},
    {CliCommand::Send, "send", "TEXT", "The command text, e.g. DR15.",
     "Send one command text of the catalogue."},
    {CliCommand::Starts, "starts", nullptr, nullptr,
     "Print the start records of the race journal as CSV (or JSON lines), and with --follow "
     "each new one as any program stores it, or write the start list's pages as PDF; no port "
     "is opened, nothing in the journal is written. With --race-db the starts of every "
     "station in the shared race database instead."},
    {CliCommand::RaceDb, "race-db", "init|add-station NAME",
     "init: create or upgrade the tables and rights; add-station NAME: a station's role.",
     "Set up the shared race database (run by its owner): its tables, or a station's role."},
};

// Compares the name exactly, case included. Returns nullptr for an empty or unknown name, and
// ParseCommandLine then shows the general help.
const CommandInfo *FindCommand(const QString &name) {
    for (const CommandInfo &info : Commands) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// Yields the names in table order, e.g. "send-all, start-times, race, …".
QString CommandNames() {
    QStringList names;
    for (const CommandInfo &info : Commands)
        names << QLatin1String(info.name);
    return names.join(QStringLiteral(", "));
}

// Every option of the tool. The parser of a command holds the place options and its own.
struct Options {
    // Builds the send-all options, whose help texts show the start-up defaults.
    explicit Options(const ClockParameters &startUp);

    // The only option with a short name. It takes no value, so CommandIndex does not need its
    // other name.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help (after a command: the command's).")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version.")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("The clock is on the serial device PATH."),
                            QStringLiteral("PATH")};
    // Only the number is read here; which device it names is decided elsewhere.
    QCommandLineOption com{QStringLiteral("com"),
                           QStringLiteral("The clock is on Com N, 1 to 4: the device bound to "
                                          "it in the window's Port setup, else /dev/ttyS0 to "
                                          "/dev/ttyS3 (COM1 to COM4 on Windows)."),
                           QStringLiteral("N")};
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Start a simulated clock inside the program and talk to it.")};
    QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Print each frame in hex on standard error as it goes out.")};

    // These eight are built by the constructor because their help embeds the start-up values.
    QCommandLineOption red;
    QCommandLineOption yellow;
    QCommandLineOption green;
    QCommandLineOption countdown;
    QCommandLineOption singleBeep;
    QCommandLineOption continuousBeep;
    QCommandLineOption gps;
    QCommandLineOption precision;

    // Accepted by every command but race-db. An empty value is refused later.
    QCommandLineOption journal{QStringLiteral("journal"),
                               QStringLiteral("The race journal is PATH."),
                               QStringLiteral("PATH")};
    // Registered only for the commands that drive the clock.
    QCommandLineOption noJournal{QStringLiteral("no-journal"),
                                 QStringLiteral("Keep no race journal.")};
    // Read by ReadIsoInstant and stored in UTC.
    QCommandLineOption since{
        QStringLiteral("since"),
        QStringLiteral("Only starts received from then on: a date (local midnight) or a date "
                       "and time in ISO 8601, e.g. 2024-05-01 or 2024-05-01T09:30:00Z."),
        QStringLiteral("ISO-DATE")};
    // Refused together with --format pdf.
    QCommandLineOption follow{
        QStringLiteral("follow"),
        QStringLiteral("After the stored records, print each new one as it is committed, until "
                       "SIGINT or SIGTERM; a journal not there yet is waited for. Each start "
                       "comes once, and again only as an update when a value of it comes later "
                       "(its difference): the CSV then has a last column update, empty for a new "
                       "start and 1 on a line that replaces the earlier line of the same start "
                       "number and clock time; a JSON object has \"update\": false or true.")};
    // csv leaves both jsonLines and pdf false. Any value other than csv, jsonl or pdf is refused.
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("csv (the default: a header, then a line per "
                                             "record), jsonl (a JSON object per line) or pdf "
                                             "(the start list's pages as the window prints "
                                             "them, into the file given with --output)."),
                              QStringLiteral("FORMAT")};
    // Must be given with pdf and is refused without it.
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("With --format pdf: the PDF file to write (replaced "
                                             "whole); A4, or Letter where the locale measures "
                                             "in US units."),
                              QStringLiteral("FILE")};
    // Sets includeSimulated for starts.
    QCommandLineOption includeSimulated{
        QStringLiteral("include-simulated"),
        QStringLiteral("Print rehearsal starts too: those of a simulated clock (--simulate, "
                       "clock-sim), left out otherwise.")};
    // The same name as forwardTo, and station has the same name as stationName. They are never
    // added to the same parser: starts gets raceDb and station, race-db gets raceDb, and the clock
    // commands get forwardTo and stationName. Each isSet therefore asks only about the option of
    // the command being parsed.
    QCommandLineOption raceDb{
        QStringLiteral("race-db"),
        QStringLiteral("The shared race database, a PostgreSQL connection URI: "
                       "postgresql://[user@]host[:port]/dbname[?sslmode=...]. Never with a "
                       "password: libpq finds it in ~/.pgpass (or PGPASSFILE), PGPASSWORD or a "
                       "service file."),
        QStringLiteral("URI")};
    // Given to starts only; its value is passed on unchecked.
    QCommandLineOption station{
        QStringLiteral("station"),
        QStringLiteral("With --race-db: only the starts of the station NAME."),
        QStringLiteral("NAME")};
    // The commands that drive the clock send the journal's starts to the race database.
    QCommandLineOption forwardTo{
        QStringLiteral("race-db"),
        QStringLiteral("Also send every start the journal keeps to the shared race database, a "
                       "PostgreSQL connection URI: postgresql://[user@]host[:port]/dbname"
                       "[?sslmode=...], as the station of the URI's user. Never with a password: "
                       "libpq finds it in ~/.pgpass (or PGPASSFILE), PGPASSWORD or a service "
                       "file. The journal is the outbox: what the database does not take during "
                       "the run goes with the next."),
        QStringLiteral("URI")};
    // Checked against RaceDbSchema's name rule, and against the URI's user when the URI has one.
    QCommandLineOption stationName{
        QStringLiteral("station"),
        QStringLiteral("With --race-db: the station's name, the database role it writes as; "
                       "default the URI's user (else the login name)."),
        QStringLiteral("NAME")};
    // May be fractional. It is turned into milliseconds only after its range is checked.
    QCommandLineOption wait{QStringLiteral("wait"),
                            QStringLiteral("Stop once the clock has sent nothing for SECONDS "
                                           "(more than 0, at most 600; default 2)."),
                            QStringLiteral("SECONDS")};

    // Added to the parser for send-all only.
    QList<QCommandLineOption> sendAll() const {
        return {red, yellow, green, countdown, singleBeep, continuousBeep, gps, precision};
    }
    // Every option, whatever the command. CommandIndex needs all of them because it runs before
    // the command is known.
    QList<QCommandLineOption> all() const {
        return QList<QCommandLineOption>{
                   help,    version,   port,      com,        simulate, verbose,          wait,
                   journal, noJournal, since,     follow,     format,   includeSimulated, output,
                   raceDb,  station,   forwardTo, stationName} +
               sendAll();
    }
};

// Ascending codes that IsPrecisionCode accepts. This order is used by the help text, by the
// refusal message and by the case-insensitive lookup.
QStringList PrecisionNames() {
    QStringList names;
    for (int code = 0; code <= 9; ++code) {
        if (IsPrecisionCode(code))
            names << PrecisionName(code);
    }
    return names;
}

// The defaults shown are the values that request.parameters starts from. The countdown range is
// computed from the digit limits as 10 × high + low.
Options::Options(const ClockParameters &startUp)
    : red(QStringLiteral("red"),
          QStringLiteral("Seconds after an ideal start before the disk shows red again, 0 up "
                         "to (not including) 31; default %1.")
              .arg(startUp.DiskRedSec),
          QStringLiteral("SECONDS"))
    , yellow(QStringLiteral("yellow"),
             QStringLiteral("Seconds before the ideal start that the disk turns yellow (0: no "
                            "yellow), 0 up to (not including) 31; default %1.")
                 .arg(startUp.DiskYellowSec),
             QStringLiteral("SECONDS"))
    , green(QStringLiteral("green"),
            QStringLiteral("Seconds before the ideal start that the disk turns green, 0 up to "
                           "(not including) 31; default %1.")
                .arg(startUp.DiskGreenSec),
            QStringLiteral("SECONDS"))
    , countdown(QStringLiteral("countdown"),
                QStringLiteral("Countdown time of the two-digit display, whole seconds 0 to "
                               "%1; default %2.")
                    .arg(10 * MaxCountDownHighDigit + MaxCountDownLowDigit)
                    .arg(10 * startUp.CountDownHighDigit + startUp.CountDownLowDigit),
                QStringLiteral("SECONDS"))
    , singleBeep(QStringLiteral("single-beep"),
                 QStringLiteral("Single acoustic signal, seconds above 0 and below 31; "
                                "default %1.")
                     .arg(startUp.SingleBeepSec),
                 QStringLiteral("SECONDS"))
    , continuousBeep(QStringLiteral("continuous-beep"),
                     QStringLiteral("Continuous acoustic signal, seconds above 0 and below 31; "
                                    "default %1.")
                         .arg(startUp.ContinuousBeepSec),
                     QStringLiteral("SECONDS"))
    , gps(QStringLiteral("gps"),
          QStringLiteral("The clock is GPS-controlled, with this correction from GMT in whole "
                         "hours, -12 to +12 (sends TG). Without it the clock is taken as not "
                         "GPS-controlled and TG is not sent."),
          QStringLiteral("HOURS"))
    , precision(QStringLiteral("precision"),
                QStringLiteral("Time-measure mode and printing precision as the precision "
                               "dialog shows them: real (Real Time) or net (Net Time), a dash, "
                               "and 1/10, 1/100 or 1/1000 of a second. One of %1; default %2.")
                    .arg(PrecisionNames().join(QStringLiteral(", ")),
                         PrecisionName(startUp.PrecisionCode)),
                QStringLiteral("MODE-STEP")) {}

// The index of the command's name among the arguments, or -1: the first argument that is
// neither an option nor the value of one.
qsizetype CommandIndex(const QStringList &arguments, const Options &options) {
    // Only first names are collected. That is enough because every option taking a value has a
    // single long name.
    QSet<QString> takingValue;
    for (const QCommandLineOption &option : options.all()) {
        if (!option.valueName().isEmpty())
            takingValue += option.names().constFirst();
    }
    // Index 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Everything after "--" is positional, so the next argument is the command. A trailing
        // "--" gives -1.
        if (argument == QLatin1String("--"))
            return i + 1 < arguments.size() ? i + 1 : -1;
        // "--port /dev/ttyUSB0" uses up the next argument, but "--port=/dev/ttyUSB0" does not. For
        // example, in [startclock, --port, /dev/ttyUSB0, send, DR15] the index skips from 1 to 3
        // and returns 3.
        if (argument.startsWith(QLatin1String("--"))) {
            if (!argument.contains(QLatin1Char('=')) && takingValue.contains(argument.mid(2)))
                ++i;
            continue;
        }
        // A lone "-" is not skipped, so it is returned as the command's name. It then fails as an
        // unknown command.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1)
            continue;
        return i;
    }
    return -1;
}

// Only outcome and text are set; request keeps its defaults.
ParsedCommandLine Refuse(const QString &reason) {
    ParsedCommandLine parsed;
    parsed.outcome = ParsedCommandLine::Outcome::Refused;
    parsed.text = reason;
    return parsed;
}

// For example, ("--com", "7", "1 to 4") gives `--com: "7" is not allowed; 1 to 4`.
QString NotAllowed(const QString &what, const QString &value, const QString &allowed) {
    return QStringLiteral("%1: \"%2\" is not allowed; %3").arg(what, value, allowed);
}

// A number as a value box holds one, in full: no blanks, letters or units around it.
bool IsNumberText(const QString &text) {
    // Accepts "15", "+15", "15.", "15.5" and ".5". Refuses "", " 15", "15s" and "1e3". The range
    // is left to the caller's conversion.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// The non-capturing group keeps any alternatives in pattern inside both anchors. The regular
// expression is compiled on each call.
std::optional<int> WholeNumber(const QString &text, const QString &pattern) {
    const QRegularExpression whole(QStringLiteral("^(?:%1)$").arg(pattern));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    // The patterns used allow at most two digits and a sign, so toInt always succeeds: "+05" gives
    // 5 and "-3" gives -3.
    return text.toInt();
}

// Built from the command table, so every command shows up with its argument. placeOptions lists
// only the place options of this build.
QString ToolDescription(const QString &placeOptions) {
    QString text = QStringLiteral("Drives a race start clock over a serial line.\n\nCommands:\n");
    for (const CommandInfo &info : Commands) {
        QString usage = QLatin1String(info.name);
        if (info.argument)
            usage += QLatin1Char(' ') + QLatin1String(info.argument);
        text += QStringLiteral("  %1\n      %2\n").arg(usage, QLatin1String(info.summary));
    }
    text +=
        QStringLiteral(
            "'startclock COMMAND --help' shows the options of a command.\n\n"
            "Say where the clock is with %1.\n"
            "Each command written is printed as one line: the command text and the clock's "
            "answer,\n"
            "ACK, NACK or none. The clock answers every frame in order: an answer belongs to the\n"
            "oldest command still waiting for one, each waits up to 500 ms from its writing.\n\n"
            "Exit status (the highest that applies): 0 every command answered ACK; 1 at least one "
            "NACK;\n2 at least one command without an answer; 3 the port could not be opened or "
            "was lost;\n4 records kept in a file beside the journal, not in it (another program "
            "held "
            "it,\nor its disk was full);\n64 bad usage or a value out of range (nothing is "
            "written then).")
            .arg(placeOptions);
    return text;
}

// Adds each command's details after its summary. race adds nothing, because its argument's help
// already says it all.
QString CommandDescription(const CommandInfo &info) {
    QString text = QLatin1String(info.summary);
    switch (info.command) {
    case CliCommand::SendAll:
        text += QStringLiteral(
            "\nWrites DR, DY, DG, TC, BS, BC, TG (GPS clock only), TP and PS, with a pause "
            "after each\nbut the last. Parameters not given keep the values the controller "
            "starts with. Prints\none line per command with the clock's answer.");
        break;
    case CliCommand::StartTimes:
        text += QStringLiteral("\nPrints the answer to US, then the clock's lines as they "
                               "arrive, until the clock has\nbeen silent for --wait seconds.");
        break;
    case CliCommand::Race:
        break;
    case CliCommand::RaceDb:
        text += QStringLiteral(
            "\ninit creates the tables starts, stations and startclock_schema, their row-level "
            "security,\nand the group roles startclock_station and startclock_office, or brings "
            "them up to date;\nrun again it changes nothing. add-station NAME creates the login "
            "role NAME in\nstartclock_station (or adds an existing role to it): it writes the "
            "starts of the station NAME\nonly. Exit status 0; 3 when the database refuses; "
            "64 bad usage.");
        break;
    case CliCommand::Starts:
        text += QStringLiteral("\nThe header is received_utc,start_number,clock_time,ideal_time,"
                               "difference,device,simulated,\nclock_offset_ms (the clock's time "
                               "minus the PC's, in ms);\none line per start record, oldest "
                               "first. Exit status 0; 3 when the journal cannot be read (or\n"
                               "the PDF cannot be written); 64 bad usage.\nWith --race-db: "
                               "the column station first (a JSON object's \"station\" and "
                               "\"station_seq\"),\nrehearsal starts left out as from the journal; "
                               "--follow goes on across the server's restart.");
        break;
    case CliCommand::TimeBetweenStarts:
        // The limits come from the same constants that ApplyArgument checks.
        text += QStringLiteral("\nMinutes 0 to %1, seconds 00 to %2, each sent as two digits.")
                    .arg(MaxTimeBetweenStartsMinutes)
                    .arg(MaxTimeBetweenStartsSeconds);
        break;
    case CliCommand::Send:
        text += QStringLiteral("\nTexts exactly as the controller writes them, e.g. DR15 or "
                               "TP05:\n%1.")
                    .arg(CatalogueSummary());
        break;
    }
    return text;
}

// The values of send-all's options, stored as the dialogs store them.
std::optional<QString> ApplySendAllOptions(const QCommandLineParser &parser,
                                           const Options &options, ClockParameters &params) {
    // Ties each seconds option to the field it sets and to the rule that checks it.
    struct Seconds {
        const QCommandLineOption &option;
        std::int16_t &field;
        bool beep;
    };
    const Seconds seconds[] = {
        {options.red, params.DiskRedSec, false},
        {options.yellow, params.DiskYellowSec, false},
        {options.green, params.DiskGreenSec, false},
        {options.singleBeep, params.SingleBeepSec, true},
        {options.continuousBeep, params.ContinuousBeepSec, true},
    };
    for (const Seconds &s : seconds) {
        if (!parser.isSet(s.option))
            continue;
        const QString text = parser.value(s.option);
        // IsNumberText goes first, so a text like "15abc" is refused before either rule converts
        // it. The beep rule refuses 0, while the disk rule takes it.
        const std::optional<std::int16_t> value = !IsNumberText(text) ? std::nullopt
                                                  : s.beep            ? BeepSecondsFromText(text)
                                                                      : DiskSecondsFromText(text);
        // The first bad value ends parsing. Fields already set stay in params, but the caller then
        // returns only the refusal.
        if (!value) {
            return NotAllowed(QStringLiteral("--") + s.option.names().constFirst(), text,
                              s.beep ? QStringLiteral("seconds above 0 and below 31")
                                     : QStringLiteral("seconds from 0 up to (not including) 31"));
        }
        s.field = *value;
    }

    if (parser.isSet(options.countdown)) {
        const QString text = parser.value(options.countdown);
        // Takes one or two digits only. Each digit is checked against its own limit because the
        // clock keeps two digits apart. For example, 45 gives 4 and 5.
        const std::optional<int> value = WholeNumber(text, QStringLiteral("\\d{1,2}"));
        if (!value || *value / 10 > MaxCountDownHighDigit || *value % 10 > MaxCountDownLowDigit) {
            return NotAllowed(QStringLiteral("--countdown"), text,
                              QStringLiteral("whole seconds from 0 to %1")
                                  .arg(10 * MaxCountDownHighDigit + MaxCountDownLowDigit));
        }
        params.CountDownHighDigit = static_cast<std::int16_t>(*value / 10);
        params.CountDownLowDigit = static_cast<std::int16_t>(*value % 10);
    }

    if (parser.isSet(options.gps)) {
        const QString text = parser.value(options.gps);
        // The sign is optional, and "+05" reads as 5. The check on the absolute value covers both
        // directions.
        const std::optional<int> hours = WholeNumber(text, QStringLiteral("[+-]?\\d{1,2}"));
        if (!hours || std::abs(*hours) > MaxGmtOffsetHours) {
            return NotAllowed(
                QStringLiteral("--gps"), text,
                QStringLiteral("whole hours from -%1 to +%1").arg(MaxGmtOffsetHours));
        }
        params.GmtOffsetHours = EncodeGmtOffset(GmtOffsetText(*hours));
        // Set only here. Without --gps the start-up value stays.
        params.ClockIsGps = true;
    }

    if (parser.isSet(options.precision)) {
        const QString text = parser.value(options.precision);
        const QStringList names = PrecisionNames();
        // The name is matched case-insensitively, so "REAL-1/100" is found. found points into
        // names, in its stored spelling.
        const auto found = std::find_if(names.cbegin(), names.cend(), [&text](const QString &n) {
            return n.compare(text, Qt::CaseInsensitive) == 0;
        });
        if (found == names.cend()) {
            return NotAllowed(QStringLiteral("--precision"), text,
                              QStringLiteral("one of ") + names.join(QStringLiteral(", ")));
        }
        // Maps the stored spelling back to its code through the same name function.
        for (int code = 0; code <= 9; ++code) {
            if (IsPrecisionCode(code) && PrecisionName(code) == *found)
                params.PrecisionCode = static_cast<std::int16_t>(code);
        }
    }
    return std::nullopt;
}

// The one argument of race, time-between-starts and send.
std::optional<QString> ApplyArgument(const CommandInfo &info, const QString &text,
                                     CliRequest &request) {
    // The command's name prefixes each message.
    const QString what = QLatin1String(info.name);
    switch (info.command) {
    case CliCommand::Race:
        if (text == QLatin1String("on") || text == QLatin1String("off")) {
            request.racing = text == QLatin1String("on");
            return std::nullopt;
        }
        return NotAllowed(what, text, QStringLiteral("on or off"));
    case CliCommand::TimeBetweenStarts: {
        // "5:30" and "05:30" give 5 and 30. "5:7" fails because seconds need two digits, and
        // "123:00" fails on the regular expression. A failed match sets both to -1, so one range
        // check covers it.
        static const QRegularExpression minutesSeconds(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
        const QRegularExpressionMatch match = minutesSeconds.match(text);
        const int minutes = match.hasMatch() ? match.captured(1).toInt() : -1;
        const int seconds = match.hasMatch() ? match.captured(2).toInt() : -1;
        if (minutes < 0 || minutes > MaxTimeBetweenStartsMinutes || seconds < 0 ||
            seconds > MaxTimeBetweenStartsSeconds) {
            return NotAllowed(what, text,
                              QStringLiteral("MM:SS with minutes 0 to %1 and seconds 00 to %2")
                                  .arg(MaxTimeBetweenStartsMinutes)
                                  .arg(MaxTimeBetweenStartsSeconds));
        }
        request.minutes = minutes;
        request.seconds = seconds;
        return std::nullopt;
    }
    case CliCommand::Send:
        // Exact membership only, so "dr15" or "TC5" is refused.
        if (IsCatalogueText(text)) {
            request.commandText = text;
            return std::nullopt;
        }
        return NotAllowed(
            what, text, QStringLiteral("a text of the command catalogue: ") + CatalogueSummary());
    // Commands without an argument never reach here, because ParseCommandLine calls this only when
    // one is expected.
    case CliCommand::SendAll:
    case CliCommand::StartTimes:
    case CliCommand::Starts:
    case CliCommand::RaceDb:
        break;
    }
    return std::nullopt;
}

// race-db init | add-station NAME, with --race-db.
ParsedCommandLine RaceDbRequest(const QCommandLineParser &parser, const Options &options,
                                const QStringList &rest) {
    CliRequest request;
    request.command = CliCommand::RaceDb;
    // Exactly one word, "init". "init extra" falls through to the last branch.
    if (rest == QStringList{QStringLiteral("init")}) {
        request.raceDbInit = true;
    } else if (rest.size() == 2 && rest.at(0) == QLatin1String("add-station")) {
        request.raceDbInit = false;
        request.newStation = rest.at(1);
        if (!RaceDbSchema::isStationName(request.newStation))
            return Refuse(NotAllowed(QStringLiteral("race-db add-station"), request.newStation,
                                     QStringLiteral("a name of lower-case letters, digits and _, "
                                                    "at most 63, not beginning with a digit or "
                                                    "pg_")));
    } else if (rest.value(0) == QLatin1String("add-station")) {
        // add-station with no name or with more than one.
        return Refuse(QStringLiteral("race-db add-station: needs one NAME"));
    } else {
        // value(0) on an empty list gives an empty string, so the list is never indexed past its
        // end.
        return Refuse(rest.isEmpty() ? QStringLiteral("race-db: needs init or add-station NAME")
                                     : NotAllowed(QStringLiteral("race-db"), rest.join(' '),
                                                  QStringLiteral("init or add-station NAME")));
    }
    // Both actions need the URI. parse fills why when it refuses it.
    if (!parser.isSet(options.raceDb))
        return Refuse(QStringLiteral("race-db: needs --race-db URI"));
    QString why;
    request.raceDb = RaceDbAddress::parse(parser.value(options.raceDb), why);
    if (!request.raceDb)
        return Refuse(why);
    ParsedCommandLine parsed;
    parsed.outcome = ParsedCommandLine::Outcome::Run;
    parsed.request = request;
    return parsed;
}

} // namespace

// For example, a net-time code whose caption is "1/100 sec." gives "net-1/100". A code that
// IsPrecisionCode refuses gives an empty string.
QString PrecisionName(int precisionCode) {
    if (!IsPrecisionCode(precisionCode))
        return {};
    // The caption without its unit: "1/100 sec." gives "1/100".
    const QString step = PrecisionCaption(precisionCode).section(QLatin1Char(' '), 0, 0);
    return (IsNetTimeCode(precisionCode) ? QStringLiteral("net-") : QStringLiteral("real-")) +
           step;
}

// The checks run in order, and the first one that fails decides the refusal.
ParsedCommandLine ParseCommandLine(const QStringList &arguments, bool simulatorBuilt) {
    ClockParameters startUp;
    // The same start-up values feed the help's defaults and request.parameters.
    SetStartUpValues(startUp);
    const Options options(startUp);

    // The command is looked for before the parser exists, because which options the parser gets
    // depends on the command.
    const qsizetype commandIndex = CommandIndex(arguments, options);
    const QString commandName = commandIndex < 0 ? QString() : arguments.at(commandIndex);
    const CommandInfo *info = FindCommand(commandName);
    // Only lists --simulate when the simulator is built into the program.
    const QString placeOptions = simulatorBuilt ? QStringLiteral("--port PATH, --com N or "
                                                                 "--simulate")
                                                : QStringLiteral("--port PATH or --com N");

    // needsClock is also true when no command is known. The general help then lists the place
    // options.
    const bool isRaceDb = info && info->command == CliCommand::RaceDb;
    const bool needsClock = !info || (info->command != CliCommand::Starts && !isRaceDb);
    QCommandLineParser parser;
    parser.addOption(options.help);
    parser.addOption(options.version);
    // Options not added here are unknown to parse(), so they are refused.
    if (needsClock) {
        parser.addOptions({options.port, options.com});
        if (simulatorBuilt)
            parser.addOption(options.simulate);
        parser.addOption(options.verbose);
    }
    // journal goes to every command but race-db; no-journal goes only to those that drive the
    // clock.
    if (!isRaceDb)
        parser.addOption(options.journal);
    if (needsClock)
        parser.addOption(options.noJournal);
    // With no known command the general description is shown, with COMMAND as the only positional
    // argument.
    if (!info) {
        parser.setApplicationDescription(ToolDescription(placeOptions));
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("One of the commands above."),
                                     QStringLiteral("COMMAND [ARGUMENTS]"));
    } else {
        // Help for one command: its description and its own options.
        parser.setApplicationDescription(CommandDescription(*info));
        // Listed by a short name: the list's first column is as wide as the longest option,
        // and a longer name would be cut in two there.
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("The command: %1.").arg(commandName),
                                     commandName);
        // The argument is declared for the help text only. Its count is checked by hand after
        // parsing.
        if (info->argument) {
            parser.addPositionalArgument(QLatin1String(info->argument),
                                         QLatin1String(info->argumentHelp));
        }
        // The send-all values apply to send-all alone, and --wait to start-times alone.
        if (info->command == CliCommand::SendAll)
            parser.addOptions(options.sendAll());
        if (info->command == CliCommand::StartTimes)
            parser.addOption(options.wait);
        // Clock commands get the forwarding pair, starts gets the reading pair, race-db gets the
        // URI. They share the names race-db and station.
        if (needsClock)
            parser.addOptions({options.forwardTo, options.stationName});
        if (info->command == CliCommand::Starts)
            parser.addOptions({options.since, options.follow, options.format,
                               options.includeSimulated, options.output, options.raceDb,
                               options.station});
        if (isRaceDb)
            parser.addOption(options.raceDb);
    }

    // parse refuses an unknown option, including one that belongs to another command. The
    // command's name prefixes the message when known.
    if (!parser.parse(arguments))
        return Refuse(info ? commandName + QStringLiteral(": ") + parser.errorText()
                           : parser.errorText());
    // Help comes before every other check. "startclock --help" works without a command, and "send
    // --help" works without send's argument.
    if (parser.isSet(options.help)) {
        ParsedCommandLine parsed;
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parser.isSet(options.version)) {
        ParsedCommandLine parsed;
        parsed.outcome = ParsedCommandLine::Outcome::Version;
        // The text is fixed when the program is built.
        parsed.text = QStringLiteral("startclock " STARTCLOCK_VERSION_TEXT);
        return parsed;
    }
    // No positional argument was found.
    if (commandName.isEmpty())
        return Refuse(QStringLiteral("no command given; one of ") + CommandNames());
    // A word was given, but no command has that name.
    if (!info)
        return Refuse(NotAllowed(QStringLiteral("command"), commandName,
                                 QStringLiteral("one of ") + CommandNames()));

    // The first positional argument is the command's name itself.
    const QStringList rest = parser.positionalArguments().mid(1);
    // race-db checks its own words and its URI.
    if (isRaceDb)
        return RaceDbRequest(parser, options, rest);
    // The shown commands take at most one argument.
    const int expected = info->argument ? 1 : 0;
    // For example, "race" with no word gives "race: needs on|off".
    if (rest.size() < expected) {
        return Refuse(
            QStringLiteral("%1: needs %2").arg(commandName, QLatin1String(info->argument)));
    }
    // Names only the first surplus argument.
    if (rest.size() > expected) {
        return Refuse(
            QStringLiteral("%1: unexpected argument \"%2\"").arg(commandName, rest.at(expected)));
    }

    CliRequest request;
    request.command = info->command;
    // An empty value, as in "--journal=", is refused. The conflict with --no-journal is checked
    // only where that option exists.
    if (parser.isSet(options.journal)) {
        request.journalPath = parser.value(options.journal);
        if (request.journalPath.isEmpty())
            return Refuse(
                NotAllowed(QStringLiteral("--journal"), {}, QStringLiteral("a file path")));
        if (needsClock && parser.isSet(options.noJournal))
            return Refuse(QStringLiteral("--journal and --no-journal exclude each other"));
    }
    // Only starts reaches this branch. race-db has already returned, and no place or parameters
    // are read.
    if (!needsClock) {
        if (parser.isSet(options.since)) {
            const QString text = parser.value(options.since);
            // ReadIsoInstant gives nullopt for text it cannot read. The instant is then kept in
            // UTC.
            const std::optional<QDateTime> since = ReadIsoInstant(text);
            if (!since)
                return Refuse(NotAllowed(
                    QStringLiteral("--since"), text,
                    QStringLiteral("a date YYYY-MM-DD, or a date and time "
                                   "YYYY-MM-DDTHH:MM[:SS[.fff]] (T or a space) with an optional "
                                   "Z or +HH:MM")));
            request.sinceUtc = since->toUTC();
        }
        request.follow = parser.isSet(options.follow);
        request.includeSimulated = parser.isSet(options.includeSimulated);
        // Without --format both flags stay false, which is csv.
        if (parser.isSet(options.format)) {
            const QString format = parser.value(options.format);
            if (format != QLatin1String("csv") && format != QLatin1String("jsonl") &&
                format != QLatin1String("pdf"))
                return Refuse(NotAllowed(QStringLiteral("--format"), format,
                                         QStringLiteral("csv, jsonl or pdf")));
            request.jsonLines = format == QLatin1String("jsonl");
            request.pdf = format == QLatin1String("pdf");
        }
        // pdf writes one file once, so it needs --output and refuses --follow.
        if (request.pdf) {
            if (request.follow)
                return Refuse(QStringLiteral("--follow does not go with --format pdf"));
            request.outputPath = parser.value(options.output);
            if (request.outputPath.isEmpty())
                return Refuse(QStringLiteral("--format pdf needs --output FILE"));
        } else if (parser.isSet(options.output)) {
            return Refuse(QStringLiteral("--output goes with --format pdf only"));
        }
        // Reading the race database replaces the journal, so the two exclude each other. pdf is
        // refused too. An empty or absent station is stored as given.
        if (parser.isSet(options.raceDb)) {
            if (request.pdf)
                return Refuse(QStringLiteral("--race-db does not go with --format pdf"));
            if (parser.isSet(options.journal))
                return Refuse(QStringLiteral("--race-db and --journal exclude each other"));
            QString why;
            request.raceDb = RaceDbAddress::parse(parser.value(options.raceDb), why);
            if (!request.raceDb)
                return Refuse(why);
            request.station = parser.value(options.station);
        } else if (parser.isSet(options.station)) {
            return Refuse(QStringLiteral("--station goes with --race-db"));
        }
        ParsedCommandLine parsed;
        parsed.outcome = ParsedCommandLine::Outcome::Run;
        parsed.request = request;
        return parsed;
    }
    // From here on, only commands that drive the clock.
    request.noJournal = parser.isSet(options.noJournal);
    request.verbose = parser.isSet(options.verbose);
    // The journal is what gets forwarded, so --no-journal refuses the forwarding.
    if (parser.isSet(options.forwardTo)) {
        if (request.noJournal)
            return Refuse(QStringLiteral("--race-db sends the journal's starts: it does not go "
                                         "with --no-journal"));
        QString why;
        request.raceDb = RaceDbAddress::parse(parser.value(options.forwardTo), why);
        if (!request.raceDb)
            return Refuse(why);
        request.station = parser.value(options.stationName);
        // The name is checked only when --station is given; otherwise the empty value is stored.
        if (parser.isSet(options.stationName) && !RaceDbSchema::isStationName(request.station))
            return Refuse(NotAllowed(QStringLiteral("--station"), request.station,
                                     QStringLiteral("a name of lower-case letters, digits and _, "
                                                    "at most 63, not beginning with a digit or "
                                                    "pg_")));
        // The server lets a role write only the rows of its own name.
        if (parser.isSet(options.stationName) && !request.raceDb->user.isEmpty() &&
            request.station != request.raceDb->user)
            return Refuse(QStringLiteral("--station %1: the URI's user is %2, and a station "
                                         "writes as the role of its own name")
                              .arg(request.station, request.raceDb->user));
    } else if (parser.isSet(options.stationName)) {
        // --station without --race-db.
        return Refuse(QStringLiteral("--station goes with --race-db"));
    }
    // --simulate counts only in a build that has it. Exactly one of the three must be set.
    const int places = int(parser.isSet(options.port)) + int(parser.isSet(options.com)) +
                       int(simulatorBuilt && parser.isSet(options.simulate));
    if (places == 0)
        return Refuse(QStringLiteral("where is the clock? give one of ") + placeOptions);
    if (places > 1)
        return Refuse(QStringLiteral("only one place for the clock: ") + placeOptions);
    if (parser.isSet(options.port)) {
        request.place = ClockPlace::DevicePath;
        request.devicePath = parser.value(options.port);
        // "--port=" with nothing after it.
        if (request.devicePath.isEmpty())
            return Refuse(
                NotAllowed(QStringLiteral("--port"), {}, QStringLiteral("a device path")));
    } else if (parser.isSet(options.com)) {
        request.place = ClockPlace::ComPort;
        const QString text = parser.value(options.com);
        // "01" is taken as 1, while "5" and "007" are refused.
        const std::optional<int> number = WholeNumber(text, QStringLiteral("\\d{1,2}"));
        if (!number || *number < 1 || *number > 4)
            return Refuse(NotAllowed(QStringLiteral("--com"), text, QStringLiteral("1 to 4")));
        request.comNumber = *number;
    } else {
        request.place = ClockPlace::Simulated;
    }

    // Start-up values first. send-all then overrides the ones given.
    request.parameters = startUp;
    if (info->command == CliCommand::SendAll) {
        if (const std::optional<QString> refusal =
                ApplySendAllOptions(parser, options, request.parameters))
            return Refuse(*refusal);
    }
    // "2.5" gives 2500 ms and "600" gives 600000. "0.0004" rounds to 0 and is refused. Without
    // --wait, silenceMs keeps CliRequest's own value.
    if (info->command == CliCommand::StartTimes && parser.isSet(options.wait)) {
        const QString text = parser.value(options.wait);
        const double seconds = IsNumberText(text) ? text.toDouble() : -1.0;
        // In range before it becomes an integer: a conversion out of range is undefined.
        const int ms = seconds > 0.0 && seconds <= 600.0 ? qRound(seconds * 1000.0) : 0;
        if (ms <= 0)
            return Refuse(NotAllowed(QStringLiteral("--wait"), text,
                                     QStringLiteral("seconds above 0, at most 600")));
        request.silenceMs = ms;
    }
    // The argument is checked last, after the place and the option values, so their refusals come
    // first.
    if (expected == 1) {
        if (const std::optional<QString> refusal = ApplyArgument(*info, rest.at(0), request))
            return Refuse(*refusal);
    }

    // Every check has passed, and the request is complete.
    ParsedCommandLine parsed;
    parsed.outcome = ParsedCommandLine::Outcome::Run;
    parsed.request = request;
    return parsed;
}
