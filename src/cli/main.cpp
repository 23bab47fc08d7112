// startclock: the clock's operations from the command line, for timing software, scripts and
// a clock on the bench. Everything the arguments ask for is checked before the port is opened.

#include "clirun.h"
#include "clocksession.h"
#include "commandline.h"
#include "journal.h"
#include "journalrecorder.h"
#include "serialerror.h"
#include "startclockversion.h"
#include "startsfeed.h"
#include "terminationsignals.h"
#ifdef STARTCLOCK_HAVE_SIMULATOR
#include "simulatedclock.h"
#endif

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

#ifdef STARTCLOCK_HAVE_SIMULATOR
constexpr bool SimulatorBuilt = true;
#else
constexpr bool SimulatorBuilt = false;
#endif

int Fail(int exitCode, const QString &message) {
    std::fprintf(stderr, "startclock: %s\n", qPrintable(message));
    return exitCode;
}

// `holder`: who holds the device, where the system tells it.
QString OpenErrorText(int errorNumber, const QString &holder) {
    switch (errorNumber) {
    case SerialError::NoSuchPort:
        return QStringLiteral("no such serial port");
    case SerialError::InUse:
        if (!holder.isEmpty())
            return QStringLiteral("in use by %1").arg(holder);
        return QStringLiteral("in use by another program, or access refused");
    default:
        return QStringLiteral("error %1").arg(errorNumber);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("startclock"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STARTCLOCK_VERSION_TEXT));

    const ParsedCommandLine parsed =
        ParseCommandLine(QCoreApplication::arguments(), SimulatorBuilt);
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
    case ParsedCommandLine::Outcome::Version:
        std::printf("%s\n", qPrintable(parsed.text));
        return 0;
    case ParsedCommandLine::Outcome::Refused:
        return Fail(CliExit::Usage, parsed.text + QStringLiteral(" (see startclock --help)"));
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    const CliRequest &request = parsed.request;
    // A reader that goes away ends the printing, never the work on the clock.
    IgnoreBrokenPipe();

    Journal journal;
    const QString journalPath =
        request.journalPath.isEmpty() ? Journal::defaultPath() : request.journalPath;
    if (request.command == CliCommand::Starts) {
        // Only reads: nothing is created, changed or moved, whatever is at the path. A reader
        // that goes away (`| head -1`) ends the feed quietly.
        StartsFeed feed(journalPath, request.sinceUtc, request.jsonLines);
        if (const int exitCode = feed.printStored(); exitCode != 0 || !request.follow)
            return exitCode;
        QObject::connect(&feed, &StartsFeed::outputClosed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // SIGINT and SIGTERM end the feed as a normal end.
        QuitOnTerminationSignals();
        feed.follow();
        QCoreApplication::exec();
        return 0;
    }
    // The journal never stops a run: without it the clock is driven all the same.
    if (!request.noJournal && !journal.open(journalPath))
        std::fprintf(stderr, "startclock: journal off: %s\n", qPrintable(journal.problem()));
    else if (!journal.problem().isEmpty())
        std::fprintf(stderr, "startclock: journal: %s\n", qPrintable(journal.problem()));
    // Outlives the session, as the journal does.
    JournalRecorder recorder(journal);
    QObject::connect(&journal, &Journal::failed, &journal, [](const QString &problem) {
        std::fprintf(stderr, "startclock: journal off: %s\n", qPrintable(problem));
    });
    QObject::connect(&journal, &Journal::noticed, &journal, [](const QString &notice) {
        std::fprintf(stderr, "startclock: journal: %s\n", qPrintable(notice));
    });

#ifdef STARTCLOCK_HAVE_SIMULATOR
    // Created before the session so that it outlives the session's port on the way out.
    std::unique_ptr<SimulatedClock> simulatedClock;
    if (request.place == ClockPlace::Simulated) {
        simulatedClock = std::make_unique<SimulatedClock>();
        if (!simulatedClock->open()) {
            return Fail(
                CliExit::PortFailed,
                QStringLiteral("no simulated clock: %1").arg(simulatedClock->errorString()));
        }
    }
#endif

    ClockSession session;
    RecordSession(session, recorder);
    int comNumber = request.comNumber;
    // Com n opens the device the operator bound to it in the window's port setup.
    session.applyStoredBindings();
    QString device = session.deviceName(comNumber);
    if (request.place != ClockPlace::ComPort) {
        comNumber = 1;
        device = request.devicePath;
#ifdef STARTCLOCK_HAVE_SIMULATOR
        if (simulatedClock)
            device = simulatedClock->devicePath();
#endif
        session.setComPortPath(comNumber, device);
    }
    if (const int error = session.connectCom(comNumber)) {
        return Fail(CliExit::PortFailed,
                    QStringLiteral("cannot open %1: %2")
                        .arg(device, OpenErrorText(error, error == SerialError::InUse
                                                              ? session.deviceHolder(comNumber)
                                                              : QString())));
    }
    session.parameters() = request.parameters;

    CliRun run(session, request);
    if (journal.isOpen()) {
        run.setCommitGate(
            {[&journal, &run](std::function<void()> done) { journal.afterCommitted(&run, done); },
             [&journal] {
                 journal.flush();
             }});
    }
    QObject::connect(&run, &CliRun::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // SIGINT and SIGTERM quit the event loop; a run not finished by then is interrupted.
    QuitOnTerminationSignals();
    QTimer::singleShot(0, &run, &CliRun::start);
    QCoreApplication::exec();
    run.interrupt();
    // The port's closing goes into the journal, as the window's does.
    session.closePort();
    return run.exitCode();
}
