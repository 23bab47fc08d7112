// clock-sim: a start clock on a pseudo-terminal, for rehearsing and testing without the real
// one. Prints the device path to connect the controller to, then one line per frame received.

#include "devicelink.h"
#include "logoutput.h"
#include "simulatedclock.h"
#include "startclockversion.h"
#include "terminationsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTime>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Writes to standard error, not to the log, so the message is seen even when standard output goes
// to a reader that has gone. It returns 1 so that main can return it as its exit status.
int Fail(const QString &message) {
    std::fprintf(stderr, "clock-sim: %s\n", qPrintable(message));
    return 1;
}

} // namespace

// Every option is checked before anything is opened, so a bad value exits with status 1 and leaves
// neither a pseudo-terminal nor a link behind. Next the clock opens and may be linked, its path
// becomes the first log line, and the event loop runs until a hang-up, a termination signal or a
// failed replug ends it.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clock-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STARTCLOCK_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated start clock on a pseudo-terminal. Prints the device path to use as the\n"
        "controller's serial port, then logs every frame received with the answer given.\n"
        "The log never holds up the clock: while its reader lags, up to 1 MiB of lines wait,\n"
        "later ones are dropped and a line says how many; a reader that goes ends the log."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Keep a symbolic link <path> to the device while running, so that the "
                       "controller can be pointed at a path that does not change. <path> must "
                       "not exist; the link goes at exit if it still points at this clock."),
        QStringLiteral("path"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                         QStringLiteral("Answer <ms> milliseconds late."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption silentOption(QStringLiteral("silent"),
                                          QStringLiteral("Answer nothing at all."));
    const QCommandLineOption refuseOption(QStringLiteral("refuse"),
                                          QStringLiteral("Answer NAK to every frame."));
    const QCommandLineOption dropOption(
        QStringLiteral("drop-answer"),
        QStringLiteral("Lose the answer to the <n>-th frame (1 for the first): the clock does "
                       "what it says, and nothing comes back."),
        QStringLiteral("n"));
    const QCommandLineOption paceOption(
        QStringLiteral("baud-pace"),
        QStringLiteral("Hear and send no faster than a 9600 baud line (about 1.04 ms per byte)."));
    const QCommandLineOption hangUpOption(
        QStringLiteral("hang-up-after-ms"),
        QStringLiteral("Hang up the line <ms> milliseconds after start, then exit."),
        QStringLiteral("ms"));
    const QCommandLineOption unplugOption(
        QStringLiteral("unplug-after-ms"),
        QStringLiteral("With --link: unplug the clock <ms> milliseconds after it was plugged in "
                       "(the line hangs up and the link goes), and plug it back after "
                       "--replug-after-ms under the same link; again and again."),
        QStringLiteral("ms"));
    const QCommandLineOption replugOption(
        QStringLiteral("replug-after-ms"),
        QStringLiteral("How long the clock stays unplugged (default 3000)."), QStringLiteral("ms"),
        QStringLiteral("3000"));
    const QCommandLineOption offsetOption(
        QStringLiteral("clock-offset-ms"),
        QStringLiteral("Keep a time <ms> milliseconds ahead of the PC's (behind when negative): "
                       "the times of the starts it prints."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption driftOption(
        QStringLiteral("clock-drift-ppm"),
        QStringLiteral("Gain <ppm> millionths of a second a second on the PC from the start on "
                       "(lose when negative)."),
        QStringLiteral("ppm"), QStringLiteral("0"));
    parser.addOptions({linkOption, delayOption, silentOption, refuseOption, dropOption, paceOption,
                       hangUpOption, unplugOption, replugOption, offsetOption, driftOption});
    // process() handles --help and --version itself and exits on an unknown option, so the checks
    // below only see options that were parsed.
    parser.process(app);

    bool ok = false;
    // toInt with ok rejects "1.5" or "abc". Negative values are refused here even though
    // setAnswerDelay would clamp them to 0.
    const int delayMs = parser.value(delayOption).toInt(&ok);
    if (!ok || delayMs < 0)
        return Fail(QStringLiteral("--delay-ms needs a whole number of milliseconds"));
    // 0 means no answer is dropped, since the clock counts frames from 1 and never reaches 0.
    int droppedAnswer = 0;
    if (parser.isSet(dropOption)) {
        droppedAnswer = parser.value(dropOption).toInt(&ok);
        if (!ok || droppedAnswer < 1)
            return Fail(QStringLiteral("--drop-answer needs a frame number from 1"));
    }
    // -1 means not set; 0 is allowed and hangs up as soon as the event loop runs.
    int hangUpMs = -1;
    if (parser.isSet(hangUpOption)) {
        hangUpMs = parser.value(hangUpOption).toInt(&ok);
        if (!ok || hangUpMs < 0)
            return Fail(QStringLiteral("--hang-up-after-ms needs a whole number of milliseconds"));
    }
    int unplugMs = -1;
    // The value is checked even without --unplug-after-ms, because it always has the default
    // "3000"; a bad explicit value fails either way.
    int replugMs = parser.value(replugOption).toInt(&ok);
    if (!ok || replugMs < 0)
        return Fail(QStringLiteral("--replug-after-ms needs a whole number of milliseconds"));
    if (parser.isSet(unplugOption)) {
        unplugMs = parser.value(unplugOption).toInt(&ok);
        if (!ok || unplugMs < 0)
            return Fail(QStringLiteral("--unplug-after-ms needs a whole number of milliseconds"));
        // Each replug gives the clock a new device path, so the link is the only path that stays
        // the same for the controller.
        if (parser.value(linkOption).isEmpty())
            return Fail(QStringLiteral("--unplug-after-ms needs --link: the clock comes back "
                                       "on a new device, under the same link"));
    }

    const qint64 offsetMs = parser.value(offsetOption).toLongLong(&ok);
    // 12 hours is 43200000 ms. The test is >=, so 43200000 fails and 43199999 passes.
    if (!ok || qAbs(offsetMs) >= 12 * 3600 * 1000)
        return Fail(QStringLiteral("--clock-offset-ms needs a whole number of milliseconds, "
                                   "less than 12 hours either way"));
    const double driftPpm = parser.value(driftOption).toDouble(&ok);
    if (!ok || !qIsFinite(driftPpm) || qAbs(driftPpm) > 1e5)
        return Fail(QStringLiteral("--clock-drift-ppm needs a number of parts per million, at "
                                   "most 100000 either way"));

    // A log reader that goes away must not take the clock (and the removal of its link) with it;
    // SIGTERM, SIGINT and SIGHUP end the event loop, so that the link goes too.
    std::signal(SIGPIPE, SIG_IGN);
    QuitOnTerminationSignals();

    // Declared first, so that it goes last: the clock may log until it is gone.
    LogOutput log(STDOUT_FILENO);
    SimulatedClock clock;
    clock.setAnswerDelay(delayMs);
    clock.setSilent(parser.isSet(silentOption));
    clock.setRefuseAll(parser.isSet(refuseOption));
    clock.setDroppedAnswer(droppedAnswer);
    clock.setBaudPacing(parser.isSet(paceOption));
    // Drift is counted from this moment, so at 100 ppm the clock is 360 ms ahead (plus the offset)
    // after an hour.
    clock.setTimeOffset(offsetMs, driftPpm, QDateTime::currentMSecsSinceEpoch());
    if (!clock.open())
        return Fail(QStringLiteral("no pseudo-terminal: %1").arg(clock.errorString()));
    // Only a warning: the simulator still runs, but its starts are not told apart from a real
    // clock's.
    if (!clock.isMarked())
        std::fprintf(stderr,
                     "clock-sim: %s could not be marked as a simulated clock in the runtime "
                     "folder: its starts are journalled as a real clock's\n",
                     qPrintable(clock.devicePath()));

    DeviceLink link;
    const QString linkPath = parser.value(linkOption);
    // Returning here destroys the clock, which closes the pseudo-terminal and clears its mark.
    if (!linkPath.isEmpty() && !link.create(linkPath, clock.devicePath()))
        return Fail(link.errorString());

    // The device path comes before any frame line, so the first line of standard output names the
    // port to open.
    log.writeLine(clock.devicePath().toLocal8Bit());
    if (!linkPath.isEmpty())
        log.writeLine(QStringLiteral("linked as %1").arg(linkPath).toLocal8Bit());

    // The stamp is taken here in the event loop, so it records when the event happened and not
    // when the writing thread got to it.
    QObject::connect(&clock, &SimulatedClock::logLine, &app, [&log](const QString &line) {
        log.writeLine((QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz  ")) + line)
                          .toLocal8Bit());
    });
    // When unplugging is on, hang-ups are part of the cycle and must not quit. Otherwise any
    // hang-up ends the program, including one from --hang-up-after-ms.
    if (unplugMs < 0)
        QObject::connect(&clock, &SimulatedClock::hungUp, &app, &QCoreApplication::quit);
    if (hangUpMs >= 0)
        QTimer::singleShot(hangUpMs, &clock, &SimulatedClock::hangUp);

    // Unplugged: the line hangs up and the link goes, as a USB adapter's by-id link does.
    // Plugged back: a new device under the same link.
    QTimer unplug;
    QTimer replug;
    unplug.setSingleShot(true);
    replug.setSingleShot(true);
    // The line hangs up first, so the controller sees it go, and the link is removed after that.
    QObject::connect(&unplug, &QTimer::timeout, &app, [&] {
        clock.hangUp();
        link.remove();
        log.writeLine("unplugged");
        // Each unplug starts the replug timer and each replug starts the unplug timer, so the two
        // single-shot timers alternate until the program ends.
        replug.start(replugMs);
    });
    QObject::connect(&replug, &QTimer::timeout, &app, [&] {
        // The same SimulatedClock is reopened, so it keeps its parameters and recorded starts on
        // the new device.
        if (!clock.open() || !link.create(linkPath, clock.devicePath())) {
            Fail(QStringLiteral("cannot plug the clock back in: %1")
                     .arg(clock.errorString() + link.errorString()));
            // exit(1) makes app.exec() return 1. Fail's return value is ignored here; it is only
            // called to print the message.
            QCoreApplication::exit(1);
            return;
        }
        log.writeLine(
            QStringLiteral("plugged in again as %1").arg(clock.devicePath()).toLocal8Bit());
        unplug.start(unplugMs);
    });
    // The first unplug is timed from start-up, when the clock was first plugged in.
    if (unplugMs >= 0)
        unplug.start(unplugMs);

    return app.exec();
}
