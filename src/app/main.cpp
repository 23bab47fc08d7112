#include "clocksession.h"
#include "deferrediconstyle.h"
#include "frmmain.h"
#include "journal.h"
#include "journalrecorder.h"
#include "startclockversion.h"
#include "terminationsignals.h"
#include "widgetfonts.h"
#ifdef STARTCLOCK_HAVE_SIMULATOR
#include "simulatedclock.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char *argv[]) {
    // On X11: the window is small, and received text changes a few lines of it at a time.
    // Through shared memory every such drawing waits for the X server's answer before the next
    // can begin; sent along the connection, those few pixels cost less. A setting of the
    // operator's own wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconStyle);
    QApplication::setApplicationName(QStringLiteral("startclock-controller"));
    QApplication::setApplicationVersion(QStringLiteral(STARTCLOCK_VERSION_TEXT));
    QApplication::setFont(ProgramFont());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Drives a race start clock over a serial line."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Com1 to Com4 open the devices bound in Port setup, else /dev/ttyS0 to /dev/ttyS3 (COM1 to
    // COM4 on Windows); a path given here wins for this run.
    QList<QCommandLineOption> comOptions;
    for (int n = 1; n <= 4; ++n) {
        comOptions.append(QCommandLineOption(
            QStringLiteral("com%1").arg(n),
            QStringLiteral("Open PATH, a serial device, when Com%1 is chosen (this run only, "
                           "over the device bound in Port setup).")
                .arg(n),
            QStringLiteral("PATH")));
        parser.addOption(comOptions.last());
    }
#ifdef STARTCLOCK_HAVE_SIMULATOR
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"),
        QStringLiteral("Start a simulated clock inside the program and connect Com1 to it, for "
                       "rehearsing without a clock (takes the place of --com1)."));
    parser.addOption(simulateOption);
    // What scripts/run uses: a clock bound in Port setup is never hidden behind a simulated one.
    const QCommandLineOption simulateUnlessBoundOption(
        QStringLiteral("simulate-unless-bound"),
        QStringLiteral("As --simulate, but only when Com1 is neither given (--com1) nor bound to "
                       "a device in Port setup; otherwise Com1 opens that device."));
    parser.addOption(simulateUnlessBoundOption);
#endif
    const QCommandLineOption journalOption(
        QStringLiteral("journal"),
        QStringLiteral("Keep the race journal in PATH (default: %1).")
            .arg(QDir::toNativeSeparators(Journal::defaultPath())),
        QStringLiteral("PATH"));
    const QCommandLineOption noJournalOption(QStringLiteral("no-journal"),
                                             QStringLiteral("Keep no race journal."));
    parser.addOption(journalOption);
    parser.addOption(noJournalOption);
    parser.process(app);
    // An empty path is a slip (an unset variable in a launcher), not a wish for the default
    // device: refused like any other wrong use of the command line.
    for (int n = 1; n <= 4; ++n) {
        if (parser.isSet(comOptions.at(n - 1)) && parser.value(comOptions.at(n - 1)).isEmpty()) {
            std::fprintf(stderr, "startclock-controller: --com%d needs a device path.\n", n);
            return EXIT_FAILURE;
        }
    }

#ifdef STARTCLOCK_HAVE_SIMULATOR
    // Created before the session so that it outlives the session's port on the way out.
    std::unique_ptr<SimulatedClock> simulatedClock;
    bool simulate = parser.isSet(simulateOption);
    if (!simulate && parser.isSet(simulateUnlessBoundOption)) {
        const DeviceBinding bound = ClockSession::storedBinding(1);
        if (parser.isSet(comOptions.at(0)))
            std::fprintf(stderr, "startclock-controller: Com1 opens %s (--com1)\n",
                         qPrintable(parser.value(comOptions.at(0))));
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
    for (const QCommandLineOption &option : comOptions)
        comPaths.append(parser.value(option));
    QString simulatedPath;
#ifdef STARTCLOCK_HAVE_SIMULATOR
    if (simulatedClock)
        simulatedPath = simulatedClock->devicePath();
#endif
    QTimer::singleShot(0, &session, [&session, comPaths, simulatedPath] {
        session.applyStoredBindings(comPaths);
        if (!simulatedPath.isEmpty())
            session.setComPortPath(1, simulatedPath);
    });
    // The file is opened on the journal's own thread while the window draws itself: nothing
    // the first frame needs waits for the disk, and records added meanwhile wait behind the
    // opening.
    if (!parser.isSet(noJournalOption)) {
        QObject::connect(&journal, &Journal::opened, &journal, [&journal] {
            if (!journal.problem().isEmpty())
                std::fprintf(stderr, "startclock-controller: journal: %s\n",
                             qPrintable(journal.problem()));
        });
        window.setJournal(&journal, QString());
        journal.openInBackground(parser.isSet(journalOption) ? parser.value(journalOption)
                                                             : Journal::defaultPath());
    }
    // A termination signal ends the event loop like a normal quit, so the port is released.
    QuitOnTerminationSignals();
    const int exitCode = app.exec();
    // A send-all still running writes nothing more; the port's closing goes into the journal.
    session.stop();
    session.closePort();
    return exitCode;
}
