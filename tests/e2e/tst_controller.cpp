#include "simulatedclock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The built program, started as an operator starts it, watched from the clock's end of the line.
class TestController : public QObject {
    Q_OBJECT

private slots:
    void startsQuietlyAndEndsOnSigterm_data();
    void startsQuietlyAndEndsOnSigterm();
    void emptyDevicePathIsAUsageError_data();
    void emptyDevicePathIsAUsageError();
    void captionSaysSimulated_data();
    void captionSaysSimulated();

private:
    static QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }
};

void TestController::startsQuietlyAndEndsOnSigterm_data() {
    QTest::addColumn<bool>("ownClock");
    QTest::addColumn<int>("signal");

    QTest::newRow("com1_sigterm") << true << SIGTERM;
    QTest::newRow("com1_sigint") << true << SIGINT;
    QTest::newRow("simulate_sigterm") << false << SIGTERM;
}

void TestController::startsQuietlyAndEndsOnSigterm() {
    QFETCH(bool, ownClock);
    QFETCH(int, signal);

    SimulatedClock clock;
    QVERIFY2(clock.open(), qPrintable(clock.errorString()));
    QSignalSpy heard(&clock, &SimulatedClock::frameJudged);

    QProcess program;
    program.setProgram(QStringLiteral(CONTROLLER_PATH));
    program.setArguments(ownClock ? QStringList{QStringLiteral("--com1"), clock.devicePath()}
                                  : QStringList{QStringLiteral("--simulate")});
    program.setProcessEnvironment(environment());
    program.start();
    QVERIFY(program.waitForStarted());

    // Up and running, and silent on the line: no port is opened before the operator acts.
    QTest::qWait(1500);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(heard.size(), 0);

    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    const QByteArray errors = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
    QCOMPARE(heard.size(), 0);
}

// An empty device path (say, an unset variable in a launcher) is refused before any window,
// not taken as the default device.
void TestController::emptyDevicePathIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("com1_separate") << QStringList{"--com1", ""} << QByteArray("--com1");
    QTest::newRow("com4_joined") << QStringList{"--com2", "/dev/ttyUSB0", "--com4="}
                                 << QByteArray("--com4");
}

void TestController::emptyDevicePathIsAUsageError() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    QProcess program;
    program.setProcessEnvironment(environment());
    program.start(QStringLiteral(CONTROLLER_PATH), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains(named), errors.constData());
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void TestController::captionSaysSimulated_data() {
    QTest::addColumn<QStringList>("arguments"); // "PTY": the test's pseudo-terminal
    QTest::addColumn<bool>("bound");            // Com1 bound to the pseudo-terminal in Port setup
    QTest::addColumn<QString>("caption");
    const QString simulated = QStringLiteral("Lumo - controller (simulated clock)");
    const QString real = QStringLiteral("Lumo - controller");
    QTest::newRow("simulate") << QStringList{"--simulate"} << false << simulated;
    // What scripts/run asks for.
    QTest::newRow("unless_bound_nothing_bound")
        << QStringList{"--simulate-unless-bound"} << false << simulated;
    QTest::newRow("unless_bound_com1_bound")
        << QStringList{"--simulate-unless-bound"} << true << real;
    QTest::newRow("unless_bound_com1_named")
        << QStringList{"--simulate-unless-bound", "--com1", "PTY"} << false << real;
    QTest::newRow("com2_named") << QStringList{"--com2", "PTY"} << false << real;
    QTest::newRow("none") << QStringList{} << false << real;
}

// The real program in a real window on a virtual display, its caption read as a person's
// desktop reads it.
void TestController::captionSaysSimulated() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, bound);
    QFETCH(QString, caption);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("needs Xvfb and xwininfo (scripts/setup installs them)");
    // The server picks a free display itself and names it once it accepts connections, so
    // suites running side by side never share one (choosing a number first and starting the
    // server after is a race). It must not reset when its last client leaves: the caption's
    // reader may come and go while the program is still starting, and a program that connects
    // during the reset is refused.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-noreset", "-screen", "0",
                                                   "1024x768x24", "-nolisten", "tcp"});
    QVERIFY(xvfb.waitForStarted());
    QByteArray display;
    while (!display.endsWith('\n') && xvfb.waitForReadyRead(10000))
        display += xvfb.readAllStandardOutput();
    QVERIFY2(display.endsWith('\n'), xvfb.readAllStandardError().constData());
    const auto stopServer = qScopeGuard([&xvfb] {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    });
    SimulatedClock clock;
    QVERIFY2(clock.open(), qPrintable(clock.errorString()));
    arguments.replaceInStrings(QStringLiteral("PTY"), clock.devicePath());
    QTemporaryDir config;
    if (bound) {
        QDir().mkpath(config.filePath(QStringLiteral("startclock-controller")));
        QFile ports(config.filePath(QStringLiteral("startclock-controller/ports.conf")));
        QVERIFY(ports.open(QIODevice::WriteOnly));
        ports.write("[Com1]\ndevice=" + clock.devicePath().toUtf8() + "\n");
    }
    QTemporaryDir data;
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("DISPLAY"),
               QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    // The window's caption once it is up, then the program ended.
    const QString script = QStringLiteral(
        "\"$0\" \"$@\" & program=$!; "
        "for i in $(seq 100); do "
        "  xwininfo -root -tree | grep -q '\"Lumo - controller' && break; sleep 0.1; "
        "done; "
        "xwininfo -root -tree | grep -o '\"Lumo - controller[^\"]*\"'; "
        "kill $program; wait $program");
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("sh"),
              QStringList{"-c", script, QStringLiteral(CONTROLLER_PATH)} + arguments);
    QVERIFY(run.waitForFinished(60000));
    const QByteArray errors = run.readAllStandardError();
    const QStringList captions = QString::fromUtf8(run.readAllStandardOutput())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!captions.isEmpty(), errors.constData());
    QCOMPARE(captions.first(), QLatin1Char('"') + caption + QLatin1Char('"'));
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
}

QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
