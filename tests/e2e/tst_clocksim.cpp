#include "commandframe.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The clock-sim tool as a rehearsal or a script runs it.
class TestClockSim : public QObject {
    Q_OBJECT

private slots:
    void answersLogsAndEndsOnSigterm();
    void hangsUpWhenAsked();
    void refusesBadNumbers();

private:
    static void startTool(QProcess &tool, const QStringList &arguments) {
        tool.setProgram(QStringLiteral(CLOCK_SIM_PATH));
        tool.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        tool.setProcessEnvironment(env);
        tool.start();
    }
    static QString readLine(QProcess &tool) {
        while (!tool.canReadLine()) {
            if (!tool.waitForReadyRead(5000))
                return {};
        }
        return QString::fromLocal8Bit(tool.readLine()).trimmed();
    }
};

void TestClockSim::answersLogsAndEndsOnSigterm() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    QProcess tool;
    startTool(tool, {QStringLiteral("--link"), link});
    QVERIFY(tool.waitForStarted());

    const QString device = readLine(tool);
    QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
    QCOMPARE(readLine(tool), QStringLiteral("linked as ") + link);
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const QByteArray frames = BuildCommandFrame("DR15") + BuildCommandFrame("XX");
    QCOMPARE(::write(fd, frames.constData(), size_t(frames.size())), ssize_t(frames.size()));
    char answer[2] = {};
    pollfd p{fd, POLLIN, 0};
    QByteArray got;
    while (got.size() < 2 && ::poll(&p, 1, 5000) == 1) {
        const ssize_t n = ::read(fd, answer, sizeof answer);
        if (n <= 0)
            break;
        got.append(answer, n);
    }
    ::close(fd);
    QCOMPARE(got, QByteArray("\x06\x15"));

    QVERIFY(readLine(tool).endsWith(QStringLiteral("-> ACK (DR15)")));
    QVERIFY(readLine(tool).endsWith(QStringLiteral("-> NAK (unknown command)")));

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink()); // the link goes with the clock
}

void TestClockSim::hangsUpWhenAsked() {
    QProcess tool;
    startTool(tool, {QStringLiteral("--hang-up-after-ms"), QStringLiteral("300")});
    QVERIFY(tool.waitForStarted());
    const QString device = readLine(tool);
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    pollfd p{fd, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    QVERIFY(p.revents & POLLHUP); // the controller's port sees the line go
    ::close(fd);
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitCode(), 0);
}

void TestClockSim::refusesBadNumbers() {
    QProcess tool;
    startTool(tool, {QStringLiteral("--delay-ms"), QStringLiteral("soon")});
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("--delay-ms"));
}

QTEST_GUILESS_MAIN(TestClockSim)
#include "tst_clocksim.moc"
