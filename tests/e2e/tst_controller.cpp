#include "simulatedclock.h"

#include <QProcess>
#include <QSignalSpy>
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

QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
