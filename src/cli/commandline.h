#pragma once

#include "clockparameters.h"
#include "racedbaddress.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// How the tool ends, the highest that applies.
namespace CliExit {
inline constexpr int Acknowledged = 0; // every command answered ACK
inline constexpr int Refused = 1;      // at least one NACK
inline constexpr int Unanswered = 2;   // at least one command without an answer
inline constexpr int PortFailed = 3;   // the port could not be opened, or was lost
// Records the journal could not take (another program held it, or its disk was full) are kept in a
// file beside it.
inline constexpr int KeptAside = 4;
inline constexpr int Usage = 64; // bad usage or a value out of range; nothing written
} // namespace CliExit

// The commands of the tool.
enum class CliCommand { SendAll, StartTimes, Race, TimeBetweenStarts, Send, Starts, RaceDb };

// Where the clock is.
enum class ClockPlace {
    DevicePath, // --port PATH, opened as Com1
    ComPort,    // --com N with the program's names for Com1 to Com4
    Simulated,  // --simulate: a simulated clock inside the process
};

// One run, checked in full: every value is in range before anything is opened.
struct CliRequest {
    CliCommand command = CliCommand::SendAll;
    ClockPlace place = ClockPlace::ComPort;
    QString devicePath;
    int comNumber = 1;
    bool verbose = false;
    // send-all: the start-up values with the options applied, as the dialogs would store them.
    ClockParameters parameters;
    bool racing = false;  // race
    int minutes = 0;      // time-between-starts
    int seconds = 0;      // time-between-starts
    QString commandText;  // send
    int silenceMs = 2000; // start-times: how long a quiet clock is waited for
    QString journalPath;  // empty: the default place
    bool noJournal = false;
    QDateTime sinceUtc;            // starts: records from then on; invalid: all
    bool follow = false;           // starts: then each new record as it is committed
    bool jsonLines = false;        // starts: one JSON object per record instead of CSV
    bool includeSimulated = false; // starts: rehearsal starts (a simulated clock's) too
    bool pdf = false;              // starts: the start list's pages as PDF instead
    QString outputPath;            // starts: the file the PDF goes to
    // starts: the shared race database instead of the journal; race-db: the one to set up;
    // the commands that drive the clock: the one the journal's starts are sent to.
    std::optional<RaceDbAddress> raceDb;
    // starts --race-db: one station's starts only, empty: all; the commands that drive the
    // clock: the station's name, empty: the connection's role.
    QString station;
    bool raceDbInit = true; // race-db: init, else add-station
    QString newStation;     // race-db add-station: the station's name
};

struct ParsedCommandLine {
    enum class Outcome { Run, Help, Version, Refused };
    Outcome outcome = Outcome::Refused;
    // The help or version text; for a refusal one line naming the argument and what it takes.
    QString text;
    CliRequest request; // for Run
};

// Reads the arguments as QCoreApplication::arguments() holds them (the program name first).
// --simulate exists only when the simulated clock is built in. Needs a QCoreApplication for
// the help texts.
ParsedCommandLine ParseCommandLine(const QStringList &arguments, bool simulatorBuilt);

// The --precision names, e.g. "net-1/100", from the precision dialog's mode and caption.
QString PrecisionName(int precisionCode);
