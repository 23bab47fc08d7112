#include "commandframe.h"

#include <QElapsedTimer>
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
    void knobs_data();
    void knobs();
    void hangsUpWhenAsked();
    void unplugsAndPlugsBackUnderLink();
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

void TestClockSim::knobs_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("minimumMs");

    QTest::newRow("none") << QStringList{} << QByteArray("\x06") << "-> ACK (PS)" << 0;
    QTest::newRow("refuse") << QStringList{"--refuse"} << QByteArray("\x15")
                            << "-> NAK (refusing everything)" << 0;
    QTest::newRow("silent") << QStringList{"--silent"} << QByteArray() << "-> no answer (silent)"
                            << 0;
    QTest::newRow("delay") << QStringList{"--delay-ms", "300"} << QByteArray("\x06")
                           << "-> ACK (PS)" << 300;
}

void TestClockSim::knobs() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QFETCH(QString, logged);
    QFETCH(int, minimumMs);

    QProcess tool;
    startTool(tool, arguments);
    QVERIFY(tool.waitForStarted());
    const QString device = readLine(tool);
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QElapsedTimer sent;
    sent.start();
    const QByteArray frame = BuildCommandFrame("PS");
    QCOMPARE(::write(fd, frame.constData(), size_t(frame.size())), ssize_t(frame.size()));
    QVERIFY(readLine(tool).endsWith(logged));

    // The answer, or a quiet line for as long as an answer would have taken.
    pollfd p{fd, POLLIN, 0};
    QByteArray got;
    char byte;
    if (::poll(&p, 1, 1000) == 1 && ::read(fd, &byte, 1) == 1)
        got.append(byte);
    const qint64 elapsed = sent.elapsed();
    ::close(fd);
    QCOMPARE(got, answer);
    QVERIFY(elapsed >= minimumMs);

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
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

// A rehearsal of reconnecting: the line hangs up and the link goes; a new device comes under
// the same link and answers.
void TestClockSim::unplugsAndPlugsBackUnderLink() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    QProcess tool;
    startTool(tool,
              {QStringLiteral("--link"), link, QStringLiteral("--unplug-after-ms"),
               QStringLiteral("300"), QStringLiteral("--replug-after-ms"), QStringLiteral("300")});
    QVERIFY(tool.waitForStarted());
    const QString first = readLine(tool);
    QCOMPARE(readLine(tool), QStringLiteral("linked as ") + link);
    int fd = ::open(QFile::encodeName(first).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    pollfd p{fd, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    QVERIFY(p.revents & POLLHUP);
    ::close(fd);
    QVERIFY(readLine(tool).endsWith(QStringLiteral("hung up")));
    QCOMPARE(readLine(tool), QStringLiteral("unplugged"));
    QVERIFY(!QFileInfo(link).isSymLink());

    const QString again = readLine(tool);
    QVERIFY2(again.startsWith(QStringLiteral("plugged in again as ")), qPrintable(again));
    QCOMPARE(QFileInfo(link).symLinkTarget(), again.section(QLatin1Char(' '), -1));
    fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const QByteArray frame = BuildCommandFrame(QStringLiteral("DR15"));
    QCOMPARE(::write(fd, frame.constData(), size_t(frame.size())), ssize_t(frame.size()));
    char answer = 0;
    p = pollfd{fd, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    QCOMPARE(::read(fd, &answer, 1), ssize_t(1));
    QCOMPARE(answer, '\x06');
    ::close(fd);

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
}

void TestClockSim::refusesBadNumbers() {
    QProcess tool;
    startTool(tool, {QStringLiteral("--delay-ms"), QStringLiteral("soon")});
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("--delay-ms"));
    // Plugged back, the clock is on a new device: only a link can lead the controller to it.
    QProcess unlinked;
    startTool(unlinked, {QStringLiteral("--unplug-after-ms"), QStringLiteral("100")});
    QVERIFY(unlinked.waitForFinished(5000));
    QCOMPARE(unlinked.exitCode(), 1);
    QVERIFY(unlinked.readAllStandardError().contains("--link"));
}

QTEST_GUILESS_MAIN(TestClockSim)
#include "tst_clocksim.moc"
