/*
 * Runs the controller and the startclock tool as child processes with a stripped environment, and
 * checks what they print, their exit codes and what they leave on disk. BareEnvironment takes the
 * test's own environment and removes the display and per-user folder settings. Each test then
 * either points HOME at a folder inside a temporary directory that is never created, or removes
 * HOME. It hands that environment to RunProgram, which waits for the child and collects its exit
 * code and both output streams into a Run. The data functions feed rows of program, argument and
 * expected text to the test of the same name.
 */
#include "startclockversion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Both programs as a script or a service starts them: without a display, and without a usable
// home folder.
class TestEnvironment : public QObject {
    Q_OBJECT

private slots:
    void textWithoutDisplay_data();
    void textWithoutDisplay();
    void toolWithoutHome_data();
    void toolWithoutHome();
    void windowWithoutHome();
};

namespace {

// The environment of a session with neither display nor home folder settings of its own: each
// program's files would go below HOME.
QProcessEnvironment BareEnvironment() {
    // Starts from the test's own environment so PATH and everything else stay as they are; only
    // the variables listed below are taken out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// exitCode stays -1 when the program could not be started, had to be killed after the 20 s wait,
// or ended by a crash or signal. A test asking for 0 therefore fails in each of those cases.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray errors;
};

// A negative terminateAfterMs means the program must end on its own. With 0 or more it gets that
// many milliseconds, then SIGTERM, and must end within 20 s after that. Output is read only once
// the program has finished.
Run RunProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &env, int terminateAfterMs = -1) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run run;
    // A program that never starts, for example a wrong path, returns the default Run: exit code -1
    // and empty output.
    if (!process.waitForStarted())
        return run;
    // SIGTERM is sent rather than a kill, so a program that handles it can still end normally;
    // windowWithoutHome expects exit code 0 after 1500 ms.
    if (terminateAfterMs >= 0 && !process.waitForFinished(terminateAfterMs))
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // Still running 20 s later: the program is killed, and the Run is returned with exit code -1
    // and no output.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace

// Each row gives a program path, one argument, and text that must appear on standard output. The
// version rows join the program name with STARTCLOCK_VERSION_TEXT, which must therefore be a
// string literal.
void TestEnvironment::textWithoutDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("printed");
    const QString controller = QStringLiteral(CONTROLLER_PATH);
    const QString tool = QStringLiteral(STARTCLOCK_PATH);
    QTest::newRow("controller_help") << controller << "--help"
                                     << "--journal <PATH>";
    QTest::newRow("controller_short_help") << controller << "-h"
                                           << "--no-journal";
    QTest::newRow("controller_version") << controller << "--version"
                                        << "startclock-controller " STARTCLOCK_VERSION_TEXT;
    QTest::newRow("tool_help") << tool << "--help"
                               << "time-between-starts";
    QTest::newRow("tool_version") << tool << "--version"
                                  << "startclock " STARTCLOCK_VERSION_TEXT;
}

// Help and version need no window: printed, and exit 0.
void TestEnvironment::textWithoutDisplay() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, printed);
    const Run run = RunProgram(program, {argument}, BareEnvironment());
    // Standard error is the message when the exit code check fails; standard output is the message
    // when the text check fails.
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QVERIFY2(run.out.contains(printed.toUtf8()), run.out.constData());
}

void TestEnvironment::toolWithoutHome_data() {
    QTest::addColumn<QString>("home");      // "missing": a folder that is not there
    QTest::addColumn<bool>("journalGiven"); // --journal in the temporary folder
    QTest::addColumn<QString>("said");      // the one line on standard error
    // With a journal path given, only the port bindings are missing, so the expected text drops
    // the race journal part.
    QTest::newRow("home_missing") << "missing" << false
                                  << "does not exist: running without the race journal and the "
                                     "port bindings";
    QTest::newRow("home_unset") << "unset" << false
                                << "no home folder is set (HOME): running without the race "
                                   "journal and the port bindings";
    QTest::newRow("journal_given")
        << "missing" << true << "does not exist: running without the port bindings";
}

// The clock is driven all the same; nothing is created where the home folder should be.
void TestEnvironment::toolWithoutHome() {
    QFETCH(QString, home);
    QFETCH(bool, journalGiven);
    QFETCH(QString, said);
    // The temporary folder is removed when the test ends. The nohome path inside it is never
    // created, so HOME names a folder that does not exist, and finding it afterwards would mean
    // the tool made it.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nohome"));
    QProcessEnvironment env = BareEnvironment();
    if (home == QLatin1String("unset"))
        env.remove(QStringLiteral("HOME"));
    else
        env.insert(QStringLiteral("HOME"), missing);
    // Only compared with its state before the run, not required to be absent, since the folder may
    // already exist on the machine.
    const bool rootDataBefore =
        QFileInfo::exists(QStringLiteral("/.local/share/startclock-controller"));
    const QString journal = dir.filePath(QStringLiteral("journal.sqlite"));
    QStringList arguments{QStringLiteral("--simulate"), QStringLiteral("race"),
                          QStringLiteral("on")};
    if (journalGiven)
        arguments = QStringList{QStringLiteral("--journal"), journal} + arguments;

    const Run run = RunProgram(QStringLiteral(STARTCLOCK_PATH), arguments, env);
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QCOMPARE(run.out, QByteArray("SE ACK\n"));
    // Exactly one line on standard error, prefixed with the program name: the notice about the
    // home folder.
    QCOMPARE(run.errors.count('\n'), 1);
    QVERIFY2(run.errors.startsWith("startclock: ") && run.errors.contains(said.toUtf8()),
             run.errors.constData());
    QVERIFY(!QFileInfo::exists(missing));
    // The journal file exists afterwards exactly when a path was given.
    QCOMPARE(QFileInfo::exists(journal), journalGiven);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.local/share/startclock-controller")),
             rootDataBefore);

    // Reading the journal needs to know where it is.
    if (!journalGiven) {
        const Run starts =
            RunProgram(QStringLiteral(STARTCLOCK_PATH), {QStringLiteral("starts")}, env);
        // With no home folder and no --journal, starts has nowhere to read from: it exits with 3,
        // names --journal in its message, and still creates no home folder.
        QCOMPARE(starts.exitCode, 3);
        QVERIFY2(starts.errors.contains("--journal"), starts.errors.constData());
        QVERIFY(!QFileInfo::exists(missing));
    }
}

// The window comes up with the simulated clock, says once why it keeps no journal, and leaves
// no folder behind where the home folder should be.
void TestEnvironment::windowWithoutHome() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nohome"));
    QProcessEnvironment env = BareEnvironment();
    env.insert(QStringLiteral("HOME"), missing);
    // The offscreen platform lets the window come up with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run run =
        RunProgram(QStringLiteral(CONTROLLER_PATH), {QStringLiteral("--simulate")}, env, 1500);
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    // Counted so that the notice must appear once, not once per use of the journal or the ports.
    QCOMPARE(run.errors.count("does not exist"), 1);
    QVERIFY2(run.errors.contains("running without the race journal and the port bindings"),
             run.errors.constData());
    QVERIFY(!QFileInfo::exists(missing));
}

// The test process needs no GUI of its own; only the children do.
QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
