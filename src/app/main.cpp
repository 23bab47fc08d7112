#include "clocksession.h"
#include "deferrediconstyle.h"
#include "frmmain.h"
#include "homefolder.h"
#include "journal.h"
#include "journalrecorder.h"
#include "programlanguage.h"
#include "startclockversion.h"
#include "terminationsignals.h"
#include "widgetfonts.h"
#ifdef STARTCLOCK_HAVE_SIMULATOR
#include "simulatedclock.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The command line's options, for the window's run and for --help alone.
struct ControllerOptions {
    QList<QCommandLineOption> com;
#ifdef STARTCLOCK_HAVE_SIMULATOR
    QCommandLineOption simulate{QStringLiteral("simulate"),
                                QStringLiteral("Start a simulated clock inside the program and "
                                               "connect Com1 to it, for rehearsing without a "
                                               "clock (takes the place of --com1).")};
    // What scripts/run uses: a clock bound in Port setup is never hidden behind a simulated one.
    QCommandLineOption simulateUnlessBound{
        QStringLiteral("simulate-unless-bound"),
        QStringLiteral("As --simulate, but only when Com1 is neither given (--com1) nor bound to "
                       "a device in Port setup; otherwise Com1 opens that device.")};
#endif
    QCommandLineOption journal{QStringLiteral("journal"),
                               QStringLiteral("Keep the race journal in PATH (default: %1).")
                                   .arg(QDir::toNativeSeparators(Journal::defaultPath())),
                               QStringLiteral("PATH")};
    QCommandLineOption noJournal{QStringLiteral("no-journal"),
                                 QStringLiteral("Keep no race journal.")};

    explicit ControllerOptions(QCommandLineParser &parser) {
        parser.setApplicationDescription(
            QStringLiteral("Drives a race start clock over a serial line."));
        parser.addHelpOption();
        parser.addVersionOption();
        // Com1 to Com4 open the devices bound in Port setup, else /dev/ttyS0 to /dev/ttyS3 (COM1
        // to COM4 on Windows); a path given here wins for this run.
        for (int n = 1; n <= 4; ++n) {
            com.append(QCommandLineOption(
                QStringLiteral("com%1").arg(n),
                QStringLiteral("Open PATH, a serial device, when Com%1 is chosen (this run only, "
                               "over the device bound in Port setup).")
                    .arg(n),
                QStringLiteral("PATH")));
            parser.addOption(com.last());
        }
#ifdef STARTCLOCK_HAVE_SIMULATOR
        parser.addOption(simulate);
        parser.addOption(simulateUnlessBound);
#endif
        parser.addOption(journal);
        parser.addOption(noJournal);
    }
};

void SetNames() {
    QCoreApplication::setApplicationName(QStringLiteral("startclock-controller"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STARTCLOCK_VERSION_TEXT));
}

// --help and --version print and end: no window, so no display is needed for them. A wrong
// option is told the same way.
bool OnlyTextAskedFor(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    // On X11: the window is small, and received text changes a few lines of it at a time.
    // Through shared memory every such drawing waits for the X server's answer before the next
    // can begin; sent along the connection, those few pixels cost less. A setting of the
    // operator's own wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (OnlyTextAskedFor(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        SetNames();
        QCommandLineParser parser;
        const ControllerOptions options(parser);
        parser.process(textOnly); // prints and exits
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    // A termination signal ends the event loop like a normal quit, so the port is released and
    // the journal closed; one that comes while the window is still being built ends it as soon
    // as its loop runs.
    QuitOnTerminationSignals();
    QApplication::setStyle(new DeferredIconStyle);
    SetNames();
    QApplication::setFont(ProgramFont());

    QCommandLineParser parser;
    const ControllerOptions options(parser);
    parser.process(app);
    // An empty path is a slip (an unset variable in a launcher), not a wish for the default
    // device: refused like any other wrong use of the command line.
    for (int n = 1; n <= 4; ++n) {
        if (parser.isSet(options.com.at(n - 1)) && parser.value(options.com.at(n - 1)).isEmpty()) {
            std::fprintf(stderr, "startclock-controller: --com%d needs a device path.\n", n);
            return EXIT_FAILURE;
        }
    }

#ifdef STARTCLOCK_HAVE_SIMULATOR
    // Created before the session so that it outlives the session's port on the way out.
    std::unique_ptr<SimulatedClock> simulatedClock;
    bool simulate = parser.isSet(options.simulate);
    if (!simulate && parser.isSet(options.simulateUnlessBound)) {
        const DeviceBinding bound = ClockSession::storedBinding(1);
        if (parser.isSet(options.com.at(0)))
            std::fprintf(stderr, "startclock-controller: Com1 opens %s (--com1)\n",
                         qPrintable(parser.value(options.com.at(0))));
        else if (!bound.isDefault())
            std::fprintf(stderr, "startclock-controller: Com1 opens %s (bound in Port setup)\n",
                         qPrintable(bound.path));
        else
            simulate = true;
    }
    if (simulate) {
        simulatedClock = std::make_unique<SimulatedClock>();
        if (!simulatedClock->open()) {
            std::fprintf(stderr, "startclock-controller: no simulated clock: %s\n",
                         qPrintable(simulatedClock->errorString()));
            return 1;
        }
        std::fprintf(stderr, "startclock-controller: simulated clock on %s (Com1)\n",
                     qPrintable(simulatedClock->devicePath()));
    }
#endif

    // The windows speak the system's language where a catalogue fits; the command line's
    // messages and help stay as they are, for scripts and logs.
    InstallProgramLanguage(QLocale::system(), &app);

    // Before the session: it outlives the session and takes its last words. Opened once the
    // window is up.
    Journal journal;

    JournalRecorder recorder(journal);
    ClockSession session;
    RecordSession(session, recorder);
    frmMain window(session);
#ifdef STARTCLOCK_HAVE_SIMULATOR
    if (simulatedClock)
        window.setSimulatedCom(1);
#endif
    window.adjustSize();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    // Which device each Com opens (the stored bindings, then this run's paths) is read once the
    // window is up, before the event loop takes any choice of the operator's.
    QStringList comPaths;
    for (const QCommandLineOption &option : options.com)
        comPaths.append(parser.value(option));
    QString simulatedPath;
#ifdef STARTCLOCK_HAVE_SIMULATOR
    if (simulatedClock) {
        simulatedPath = simulatedClock->devicePath();
        recorder.setSimulatedDevice(simulatedPath);
    }
#endif
    QTimer::singleShot(0, &session, [&session, comPaths, simulatedPath] {
        session.applyStoredBindings(comPaths);
        if (!simulatedPath.isEmpty())
            session.setComPortPath(1, simulatedPath);
    });
    // The file is opened on the journal's own thread while the window draws itself: nothing
    // the first frame needs waits for the disk, and records added meanwhile wait behind the
    // opening.
    // Without a home folder the journal has no place unless one is given; the bindings have none.
    const QString homeProblem = HomeFolderProblem();
    const bool journalWanted = !parser.isSet(options.noJournal);
    const bool journalGiven = parser.isSet(options.journal);
    if (!homeProblem.isEmpty()) {
        std::fprintf(stderr, "startclock-controller: %s: %s\n", qPrintable(homeProblem),
                     journalWanted && !journalGiven
                         ? "running without the race journal and the port bindings"
                         : "running without the port bindings");
        if (journalWanted && !journalGiven)
            window.setJournal(nullptr, QCoreApplication::translate(
                                           "main", "off, as %1; --journal PATH keeps one "
                                                   "elsewhere")
                                           .arg(homeProblem));
    }
    if (journalWanted && (journalGiven || homeProblem.isEmpty())) {
        QObject::connect(&journal, &Journal::opened, &journal, [&journal] {
            if (!journal.problem().isEmpty())
                std::fprintf(stderr, "startclock-controller: journal: %s\n",
                             qPrintable(journal.problem()));
        });
        window.setJournal(&journal, QString());
        journal.openInBackground(journalGiven ? parser.value(options.journal)
                                              : Journal::defaultPath());
    }
    const int exitCode = app.exec();
    // A send-all still running writes nothing more; the port's closing goes into the journal.
    session.stop();
    session.closePort();
    return exitCode;
}
