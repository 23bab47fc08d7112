// startclock: the clock's operations from the command line, for timing software, scripts and
// a clock on the bench. Everything the arguments ask for is checked before the port is opened.

#include "clirun.h"
#include "clocksession.h"
#include "commandline.h"
#include "homefolder.h"
#include "journal.h"
#include "journalfile.h"
#include "journalrecorder.h"
#include "portstatustext.h"
#include "racedbfeed.h"
#include "racedbforwarder.h"
#include "racedbschema.h"
#include "serialerror.h"
#include "startclockversion.h"
#include "startlistdocument.h"
#include "startsfeed.h"
#include "terminationsignals.h"
#ifdef STARTCLOCK_HAVE_SIMULATOR
#include "simulatedclock.h"
#endif

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>

#include <algorithm>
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
QString OpenErrorText(int errorNumber, const QString &path, const QString &holder) {
    switch (errorNumber) {
    case SerialError::NoSuchPort:
        if (const QString what = NotSerialDeviceText(path); !what.isEmpty())
            return what;
        break;
    case SerialError::InUse:
        if (!holder.isEmpty())
            return QStringLiteral("in use by %1").arg(holder);
        return QStringLiteral("in use by another program, or access refused");
    default:
        break;
    }
    return SerialErrorWords(errorNumber);
}

// `starts --format pdf`: the start list's pages, as the window prints them under "All", of the
// records the options choose.
int WriteStartsPdf(const CliRequest &request, const QString &journalPath) {
    QString why;
    const std::optional<QList<JournalStart>> stored =
        Journal::readStarts(journalPath, request.sinceUtc, why);
    if (!stored)
        return Fail(CliExit::PortFailed, QStringLiteral("journal: ") + why);
    QList<JournalStart> starts;
    for (const JournalStart &start : *stored) {
        if (request.includeSimulated || !start.source.isSimulated())
            starts << start;
    }
    const QString view = request.sinceUtc.isValid()
                             ? QCoreApplication::translate("startclock", "since %1")
                                   .arg(request.sinceUtc.toLocalTime().toString(Qt::ISODate))
                             : QCoreApplication::translate("frmStartList", "All");
    StartListDocument paper = StartListDocument::ofStarts(starts, view);
    if (!paper.writePdf(request.outputPath, &why))
        return Fail(CliExit::PortFailed,
                    QStringLiteral("cannot write %1: %2").arg(request.outputPath, why));
    return 0;
}

// race-db init | add-station NAME.
int SetUpRaceDb(const CliRequest &request) {
    const QString name = QStringLiteral("startclock-race-db");
    int exitCode = 0;
    {
        QSqlDatabase db = request.raceDb->connection(name);
        QString why;
        if (!db.isValid())
            why = QStringLiteral("no PostgreSQL driver for Qt SQL (libqt6sql6-psql)");
        else if (!db.open())
            why = db.lastError().text().trimmed();
        else if (request.raceDbInit ? RaceDbSchema::init(db, why)
                                    : RaceDbSchema::addStation(db, request.newStation, why))
            why.clear();
        else if (why.isEmpty())
            why = QStringLiteral("refused");
        if (!why.isEmpty())
            exitCode = Fail(CliExit::PortFailed, QStringLiteral("race database: ") + why);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return exitCode;
}

// starts --race-db: the office's view of every station's starts.
int PrintRaceDbStarts(const CliRequest &request, QCoreApplication &app) {
    RaceDbFeed feed(*request.raceDb);
    feed.setStation(request.station);
    feed.setSince(request.sinceUtc);
    feed.setJsonLines(request.jsonLines);
    feed.setFollowing(request.follow);
    feed.setIncludeSimulated(request.includeSimulated);
    if (const int exitCode = feed.printStored(); exitCode != 0 || !request.follow)
        return exitCode;
    QObject::connect(&feed, &RaceDbFeed::outputClosed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QuitOnTerminationSignals();
    feed.follow();
    QCoreApplication::exec();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    // Without a window system: fonts for the PDF come through a QGuiApplication, every other
    // command starts as fast as a QCoreApplication does.
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const auto setNames = [] {
        QCoreApplication::setApplicationName(QStringLiteral("startclock"));
        QCoreApplication::setApplicationVersion(QStringLiteral(STARTCLOCK_VERSION_TEXT));
    };
    setNames();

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
    if (request.command == CliCommand::RaceDb)
        return SetUpRaceDb(request);
    if (request.command == CliCommand::Starts && request.raceDb)
        return PrintRaceDbStarts(request, *app);

    // Without a home folder the journal has no place unless one is given; the bindings have none.
    const QString homeProblem = HomeFolderProblem();
    const bool journalHomeless = request.journalPath.isEmpty() && !homeProblem.isEmpty();
    if (journalHomeless && request.command == CliCommand::Starts)
        return Fail(CliExit::PortFailed,
                    QStringLiteral("%1: give the journal with --journal PATH").arg(homeProblem));
    if (!homeProblem.isEmpty() && request.command != CliCommand::Starts) {
        Fail(0,
             QStringLiteral("%1: running without %2")
                 .arg(homeProblem, journalHomeless && !request.noJournal
                                       ? QStringLiteral("the race journal and the port bindings")
                                       : QStringLiteral("the port bindings")));
    }

    Journal journal;
    const QString journalPath =
        request.journalPath.isEmpty() ? Journal::defaultPath() : request.journalPath;
    // Read where recording went on while a file that is not a journal holds the path.
    const QString readPath =
        request.command == CliCommand::Starts ? JournalFile::ReadPath(journalPath) : journalPath;
    if (request.command == CliCommand::Starts && request.pdf) {
        // Painting text needs a QGuiApplication; no display is needed for a file.
        app.reset();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        setNames();
        return WriteStartsPdf(request, readPath);
    }
    if (request.command == CliCommand::Starts) {
        // Only reads: nothing is created, changed or moved, whatever is at the path. A reader
        // that goes away (`| head -1`) ends the feed quietly.
        StartsFeed feed(readPath, request.sinceUtc, request.jsonLines, request.follow);
        feed.setIncludeSimulated(request.includeSimulated);
        if (const int exitCode = feed.printStored(); exitCode != 0 || !request.follow)
            return exitCode;
        QObject::connect(&feed, &StartsFeed::outputClosed, app.get(), &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // SIGINT and SIGTERM end the feed as a normal end.
        QuitOnTerminationSignals();
        feed.follow();
        QCoreApplication::exec();
        return 0;
    }
    // The journal never stops a run: without it the clock is driven all the same.
    if (!request.noJournal && !journalHomeless && !journal.open(journalPath))
        std::fprintf(stderr, "startclock: journal off: %s\n", qPrintable(journal.problem()));
    else if (!journal.problem().isEmpty())
        std::fprintf(stderr, "startclock: journal: %s\n", qPrintable(journal.problem()));
    // Outlives the session, as the journal does.
    JournalRecorder recorder(journal);
    QObject::connect(&journal, &Journal::failed, &journal, [](const QString &problem) {
        std::fprintf(stderr, "startclock: journal off: %s\n", qPrintable(problem));
    });
    const auto tellJournal = [](const QString &notice) {
        std::fprintf(stderr, "startclock: journal: %s\n", qPrintable(notice));
    };
    QObject::connect(&journal, &Journal::noticed, &journal, tellJournal);
    // The run waits for a journal held by another program, and says so every 10 s.
    QObject::connect(&journal, &Journal::stillHeld, &journal, tellJournal);
    // The journal's starts go on to the race database beside the run, never holding it up.
    std::unique_ptr<RaceDbForwarder> forwarder;
    if (request.raceDb && journal.isOpen()) {
        forwarder =
            std::make_unique<RaceDbForwarder>(*request.raceDb, journal.path(), request.station);
        const auto tellRaceDb = [](const QString &text) {
            std::fprintf(stderr, "startclock: race database: %s\n", qPrintable(text));
        };
        QObject::connect(forwarder.get(), &RaceDbForwarder::stateChanged, forwarder.get(),
                         tellRaceDb);
        QObject::connect(forwarder.get(), &RaceDbForwarder::problem, forwarder.get(), tellRaceDb);
        QObject::connect(&journal, &Journal::startAdded, forwarder.get(), &RaceDbForwarder::poke);
        QObject::connect(&journal, &Journal::startChanged, forwarder.get(),
                         &RaceDbForwarder::poke);
        forwarder->start();
    } else if (request.raceDb) {
        Fail(0, QStringLiteral("race database: nothing is sent without the journal"));
    }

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
        if (simulatedClock) {
            device = simulatedClock->devicePath();
            recorder.setSimulatedDevice(device);
        }
#endif
        session.setComPortPath(comNumber, device);
    }
    if (const int error = session.connectCom(comNumber)) {
        return Fail(CliExit::PortFailed,
                    QStringLiteral("cannot open %1: %2")
                        .arg(device, OpenErrorText(error, device,
                                                   error == SerialError::InUse
                                                       ? session.deviceHolder(comNumber)
                                                       : QString())));
    }
    session.setParameters(request.parameters);

    CliRun run(session, request);
    if (journal.isOpen()) {
        run.setCommitGate({[&journal, &run](std::function<void()> done) {
            journal.afterCommitted(&run, done);
        }});
    }
    QObject::connect(&run, &CliRun::finished, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // SIGINT and SIGTERM quit the event loop; a run not finished by then is interrupted.
    QuitOnTerminationSignals();
    QTimer::singleShot(0, &run, &CliRun::start);
    QCoreApplication::exec();
    const bool cutShort = !run.isFinished();
    run.interrupt();
    // The port's closing goes into the journal, as the window's does.
    session.closePort();
    int exitCode = run.exitCode();
    if (forwarder) {
        // Up to 2 s for what the run's last commits left waiting; the rest stays in the journal
        // and goes with the next run.
        QEventLoop waiting;
        QObject::connect(forwarder.get(), &RaceDbForwarder::drained, &waiting, &QEventLoop::quit);
        QTimer::singleShot(2000, &waiting, &QEventLoop::quit);
        forwarder->drain();
        waiting.exec();
        if (forwarder->waiting() < 0)
            Fail(0, QStringLiteral("race database: not reached; the journal's starts go with "
                                   "the next run"));
        else if (forwarder->waiting() > 0)
            Fail(0, QStringLiteral("race database: %1 still waiting; they go with the next run")
                        .arg(forwarder->waiting() == 1
                                 ? QStringLiteral("1 start")
                                 : QStringLiteral("%1 starts").arg(forwarder->waiting())));
        forwarder.reset();
    }
    // What another program's hold kept out of the journal goes into a file beside it, merged at
    // its next opening: said, with an exit status of its own. A run cut short by a signal does
    // not wait for the hold; one that ended waits once more, as long as a commit waits.
    const Journal::Unwritten unwritten = journal.keepUnwritten(cutShort ? 0 : 10000);
    if (unwritten.records > 0) {
        std::fprintf(stderr, "startclock: journal: %s\n", qPrintable(unwritten.text));
        exitCode = std::max(exitCode, int(CliExit::KeptAside));
    }
    return exitCode;
}
