/*
 * End-to-end tests of the clock-sim tool. Each test starts the tool as a child process, reads the
 * device path it prints first (and, with --link, a "linked as" line), opens that device or link as
 * a controller would, and writes frames from BuildCommandFrame. The one-byte answer (0x06 ACK or
 * 0x15 NAK) is then checked against the tool's log lines on standard output. QProcess through
 * startTool is used where the log is simply read. SpawnedSim uses posix_spawn where the test must
 * leave the pipe unread, close it, or send output to /dev/null. Most tests end the tool with
 * SIGTERM, expect exit code 0, and check whether the symlink was removed.
 */
#include "commandframe.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Read so the spawned tool gets the test's environment, minus any inherited ASAN_OPTIONS entry.
extern char **environ;

namespace {

// clock-sim with its standard output on a pipe that the test reads only when it chooses to, as
// `clock-sim | less` (a reader that stops) or `clock-sim | head -1` (a reader that goes) treat
// it; or on /dev/null.
class SpawnedSim {
public:
    // With DevNull, m_out stays -1, so readLine and readFor have nothing to read.
    enum class Output { Pipe, DevNull };

    SpawnedSim(const QStringList &arguments, Output output) {
        int fds[2] = {-1, -1};
        // O_CLOEXEC keeps the read end out of the tool. Otherwise the tool would hold a reader
        // itself, and closeOutput could never break the pipe as outlivesItsLogReader needs. If
        // pipe2 fails, m_pid stays -1 and isStarted reports false.
        if (output == Output::Pipe && ::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output == Output::Pipe) {
            // dup2 in the child yields a stdout without close-on-exec, so this is the only copy of
            // the write end that survives exec.
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        // The tool path serves both as argv[0] and as the path handed to posix_spawn.
        QList<QByteArray> args{QByteArrayLiteral(CLOCK_SIM_PATH)};
        for (const QString &a : arguments)
            args << a.toLocal8Bit();
        // argv points into the byte arrays held by args, so args must live until posix_spawn
        // returns; the non-const loop gives writable char pointers.
        QList<char *> argv;
        for (QByteArray &a : args)
            argv << a.data();
        argv << nullptr;
        // Leak detection is off and any inherited ASAN_OPTIONS is dropped, so exactly one setting
        // reaches the tool, matching what startTool does.
        QList<QByteArray> env{QByteArrayLiteral("ASAN_OPTIONS=detect_leaks=0")};
        for (char **e = environ; *e; ++e) {
            if (!QByteArray(*e).startsWith("ASAN_OPTIONS="))
                env << QByteArray(*e);
        }
        QList<char *> envp;
        for (QByteArray &e : env)
            envp << e.data();
        envp << nullptr;
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end is closed right after spawning, leaving the tool as the only
        // writer. Closing the read end later then gives the tool a broken pipe.
        if (output == Output::Pipe) {
            ::close(fds[1]);
            m_out = fds[0];
        }
    }
    // The reader is closed first, then a tool that is still running is killed and reaped. After
    // hasEnded has reaped it, m_pid is -1 and this step is skipped.
    ~SpawnedSim() {
        closeOutput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SpawnedSim(const SpawnedSim &) = delete;
    SpawnedSim &operator=(const SpawnedSim &) = delete;

    bool isStarted() const { return m_pid > 0; }
    void signal(int number) { ::kill(m_pid, number); }

    // One line of the log, read byte by byte so that nothing after it leaves the pipe.
    QString readLine() {
        QByteArray line;
        char c;
        pollfd p{m_out, POLLIN, 0};
        // Each poll waits at most 5 s for a byte. The loop stops at the newline (which is left
        // out), at end of file, on error or on timeout, so an empty result means nothing came.
        while (::poll(&p, 1, 5000) == 1 && ::read(m_out, &c, 1) == 1 && c != '\n')
            line.append(c);
        return QString::fromLocal8Bit(line);
    }
    // Whatever the log holds now and brings within `ms` milliseconds, up to its end.
    QByteArray readFor(int ms) {
        QByteArray all;
        QElapsedTimer timer;
        timer.start();
        char buffer[65536];
        pollfd p{m_out, POLLIN, 0};
        // The wait is the remaining budget. With ms 500 and 320 elapsed, poll waits 180 ms; once
        // past ms it waits 0, so only data already there is drained. A read of 0 (writer gone) or
        // an error ends the loop.
        while (::poll(&p, 1, int(qMax<qint64>(0, ms - timer.elapsed()))) == 1) {
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return all;
    }
    // The reader goes away.
    void closeOutput() {
        // A second call does nothing, since m_out is then -1.
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }
    // True once the tool has ended; its exit code, or -1 when a signal ended it.
    bool hasEnded(int &exitCode) {
        int status = 0;
        // WNOHANG makes this return false at once while the tool runs. After a reap m_pid is -1,
        // so later calls return false and leave exitCode untouched.
        if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_pid = -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    // Calls hasEnded every 5 ms and gives up once more than ms have passed; with ms 1000, a tool
    // still running after about 1005 ms fails.
    bool endsWithin(int ms, int &exitCode) {
        QElapsedTimer timer;
        timer.start();
        while (!hasEnded(exitCode)) {
            if (timer.elapsed() > ms)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The controller's end of the line, opened by path.
int OpenLine(const QString &path) {
    // Non-blocking, so Exchange's poll bounds every wait and the flood loop's read returns at once
    // when no answer is waiting. O_NOCTTY keeps the device from becoming the test's controlling
    // terminal.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

// Sends one frame and waits for the clock's one-byte answer.
char Exchange(int fd, const QByteArray &frame) {
    // A short or failed write, or no byte within 2 s, yields 0; since that is neither ACK nor NAK,
    // callers can tell a missing answer apart.
    if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
        return 0;
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    if (::poll(&p, 1, 2000) != 1 || ::read(fd, &answer, 1) != 1)
        return 0;
    return answer;
}

} // namespace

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
    void keepsAnsweringWhileItsLogIsNotRead();
    void outlivesItsLogReader();
    void refusesAPathItDidNotLink_data();
    void refusesAPathItDidNotLink();
    void leavesALinkThatIsNoLongerItsOwn();
    void endsUnderAFloodOfFrames_data();
    void endsUnderAFloodOfFrames();
    void lateAnswersPairedBySendAll_data();
    void lateAnswersPairedBySendAll();

private:
    // Uses the same environment rule as SpawnedSim; here QProcess buffers the tool's stdout, so
    // the log is always drained.
    static void startTool(QProcess &tool, const QStringList &arguments) {
        tool.setProgram(QStringLiteral(CLOCK_SIM_PATH));
        tool.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        tool.setProcessEnvironment(env);
        tool.start();
    }
    // Waits up to 5 s for each chunk and returns an empty string on timeout; callers use that as
    // the end of the log.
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

    // The first line is the device path and the second confirms the link.
    const QString device = readLine(tool);
    QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
    QCOMPARE(readLine(tool), QStringLiteral("linked as ") + link);
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    // Two frames in one write: a known command and an unknown one. Their answers must come back in
    // order, ACK then NAK.
    const QByteArray frames = BuildCommandFrame("DR15") + BuildCommandFrame("XX");
    QCOMPARE(::write(fd, frames.constData(), size_t(frames.size())), ssize_t(frames.size()));
    char answer[2] = {};
    pollfd p{fd, POLLIN, 0};
    QByteArray got;
    // The two answer bytes may arrive in separate reads, so reading goes on until two bytes are
    // held or 5 s pass without data.
    while (got.size() < 2 && ::poll(&p, 1, 5000) == 1) {
        const ssize_t n = ::read(fd, answer, sizeof answer);
        if (n <= 0)
            break;
        got.append(answer, n);
    }
    ::close(fd);
    QCOMPARE(got, QByteArray("\x06\x15"));

    // One log line per frame, in frame order, each ending with its verdict.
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

    // minimumMs is a lower bound on the time from the write to the end of the answer wait.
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
    // The log line is read before the answer; for the silent row it shows the frame was heard even
    // though no byte comes back.
    QVERIFY(readLine(tool).endsWith(logged));

    // The answer, or a quiet line for as long as an answer would have taken.
    pollfd p{fd, POLLIN, 0};
    QByteArray got;
    char byte;
    // For the silent row, poll waits the full 1000 ms and got stays empty, matching the row's
    // empty answer.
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
    // Nothing is sent: after 300 ms the tool hangs up, poll reports POLLHUP, and the tool exits
    // with 0 without any signal.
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
    // Log order: the hang-up, then "unplugged" with the link gone, then "plugged in again as"
    // followed by the new device.
    QVERIFY(readLine(tool).endsWith(QStringLiteral("hung up")));
    QCOMPARE(readLine(tool), QStringLiteral("unplugged"));
    QVERIFY(!QFileInfo(link).isSymLink());

    const QString again = readLine(tool);
    QVERIFY2(again.startsWith(QStringLiteral("plugged in again as ")), qPrintable(again));
    // section(' ', -1) takes the last space-separated word of the line, the new device path.
    QCOMPARE(QFileInfo(link).symLinkTarget(), again.section(QLatin1Char(' '), -1));
    // Reopened through the link, not the first device path.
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
    // A non-numeric --delay-ms ends the tool with exit code 1 and an error naming the option.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("--delay-ms"));
    // Plugged back, the clock is on a new device: only a link can lead the controller to it.
    QProcess unlinked;
    // --unplug-after-ms without --link is refused the same way, and the error names --link.
    startTool(unlinked, {QStringLiteral("--unplug-after-ms"), QStringLiteral("100")});
    QVERIFY(unlinked.waitForFinished(5000));
    QCOMPARE(unlinked.exitCode(), 1);
    QVERIFY(unlinked.readAllStandardError().contains("--link"));
}

void TestClockSim::keepsAnsweringWhileItsLogIsNotRead() {
    // The pipe is left unread here, unlike with QProcess, which would drain it.
    SpawnedSim tool({}, SpawnedSim::Output::Pipe);
    QVERIFY(tool.isStarted());
    const QString device = tool.readLine();
    const int fd = OpenLine(device);
    QVERIFY2(fd >= 0, qPrintable(device));

    // Ten seconds of frames, each answered, with nobody reading the log (far more log than a
    // pipe holds).
    const QByteArray frame = BuildCommandFrame("PS");
    int sent = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const char answer = Exchange(fd, frame);
        ++sent;
        // Any frame without an ACK fails at once, naming its count.
        QVERIFY2(answer == '\x06', qPrintable(QStringLiteral("frame %1 unanswered").arg(sent)));
    }

    // Every frame is in the log or counted among the lines dropped.
    QByteArray log = tool.readFor(500);
    // One more frame is sent and its log read after the pipe has been drained, so the count also
    // covers log written once the pipe had room again.
    QCOMPARE(Exchange(fd, frame), '\x06');
    ++sent;
    log += tool.readFor(500);
    const int logged = int(log.count("-> ACK (PS)"));
    int dropped = 0;
    const QRegularExpression note(QStringLiteral("(\\d+) log lines dropped"));
    for (auto it = note.globalMatch(QString::fromLatin1(log)); it.hasNext();)
        dropped += it.next().captured(1).toInt();
    QCOMPARE(logged + dropped, sent);
    // Drops prove that the pipe did fill while unread.
    QVERIFY(dropped > 0);

    // The reader stops again, long enough to fill the pipe; SIGTERM still ends the clock at once.
    for (int i = 0; i < 3000; ++i)
        QCOMPARE(Exchange(fd, frame), '\x06');
    // Even with stdout full again, SIGTERM must end the tool within 1 s.
    tool.signal(SIGTERM);
    int exitCode = -1;
    QVERIFY(tool.endsWithin(1000, exitCode));
    QCOMPARE(exitCode, 0);
    ::close(fd);
}

void TestClockSim::outlivesItsLogReader() {
    // clock-sim --link PATH | head -1
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    SpawnedSim tool({QStringLiteral("--link"), link}, SpawnedSim::Output::Pipe);
    QVERIFY(tool.isStarted());
    const QString device = tool.readLine();
    // The `head -1` reader leaves, so later log writes meet a broken pipe.
    tool.closeOutput();

    const int fd = OpenLine(link);
    QVERIFY(fd >= 0);
    for (const char *text : {"DR15", "US", "XX"})
        QVERIFY(Exchange(fd, BuildCommandFrame(text)) != 0); // logged into a broken pipe
    ::close(fd);
    int exitCode = -1;
    // Writing into the broken pipe must not have ended the tool.
    QVERIFY(!tool.hasEnded(exitCode));

    tool.signal(SIGTERM);
    QVERIFY(tool.endsWithin(1000, exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestClockSim::refusesAPathItDidNotLink_data() {
    QTest::addColumn<QString>("occupant");
    QTest::newRow("another_instance") << "clock-sim";
    QTest::newRow("regular_file") << "file";
    QTest::newRow("link_elsewhere") << "link";
    QTest::newRow("dangling_link") << "dangling";
}

void TestClockSim::refusesAPathItDidNotLink() {
    QFETCH(QString, occupant);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clock"));
    QProcess first;
    if (occupant == QLatin1String("clock-sim")) {
        startTool(first, {QStringLiteral("--link"), path});
        QVERIFY(first.waitForStarted());
        // The device line is discarded; the second line confirms the link.
        readLine(first);
        QCOMPARE(readLine(first), QStringLiteral("linked as ") + path);
    } else if (occupant == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes\n");
    } else {
        // "link" points at a file that is created next; "dangling" points at "gone", which never
        // exists.
        const QString target = occupant == QLatin1String("link")
                                   ? dir.filePath(QStringLiteral("other"))
                                   : dir.filePath(QStringLiteral("gone"));
        if (occupant == QLatin1String("link"))
            QFile(target).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(target, path));
    }
    const QFileInfo before(path);
    // For a regular file, symLinkTarget is empty on both sides of the comparison.
    const QString targetBefore = before.symLinkTarget();

    QProcess second;
    startTool(second, {QStringLiteral("--link"), path});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains(QFile::encodeName(path)));

    // Whatever was there is there still, and a clock that made it keeps it.
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.symLinkTarget(), targetBefore);
    if (occupant == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("notes\n"));
    }
    // Only the clock-sim row leaves first running. It must still answer through the link and
    // remove the link when it ends.
    if (first.state() == QProcess::Running) {
        const int fd = OpenLine(path);
        QVERIFY(fd >= 0);
        QCOMPARE(Exchange(fd, BuildCommandFrame("PS")), '\x06');
        ::close(fd);
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFileInfo(path).isSymLink());
    }
}

void TestClockSim::leavesALinkThatIsNoLongerItsOwn() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clock"));
    QProcess tool;
    startTool(tool, {QStringLiteral("--link"), path});
    QVERIFY(tool.waitForStarted());
    readLine(tool);
    QCOMPARE(readLine(tool), QStringLiteral("linked as ") + path);

    // Someone else took the path over while the clock ran.
    const QString other = dir.filePath(QStringLiteral("other"));
    // The path is replaced by a link to "other", which is never created.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(other, path));

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitCode(), 0);
    // On SIGTERM the tool must leave a link it did not make.
    QCOMPARE(QFileInfo(path).symLinkTarget(), other);
}

void TestClockSim::endsUnderAFloodOfFrames_data() {
    QTest::addColumn<bool>("byHangUp");
    QTest::newRow("sigterm") << false;
    QTest::newRow("hang_up_timer") << true;
}

void TestClockSim::endsUnderAFloodOfFrames() {
    QFETCH(bool, byHangUp);
    const int endMs = 1000; // the hang-up timer, or when the test sends SIGTERM
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    QStringList arguments{QStringLiteral("--link"), link};
    if (byHangUp)
        arguments << QStringLiteral("--hang-up-after-ms") << QString::number(endMs);
    // Output goes to /dev/null, so nothing here has to read the log.
    SpawnedSim tool(arguments, SpawnedSim::Output::DevNull);
    QVERIFY(tool.isStarted());
    // No "linked as" line can be read, so the test polls until the link appears.
    QTRY_VERIFY(QFileInfo(link).isSymLink());
    const int fd = OpenLine(link);
    QVERIFY(fd >= 0);

    QByteArray flood;
    // Copies of the PS frame until the flood holds at least 4096 bytes.
    while (flood.size() < 4096)
        flood += BuildCommandFrame("PS");
    QElapsedTimer timer;
    timer.start();
    bool signalled = false;
    int exitCode = -1;
    char sink[65536];
    // The write and read are both non-blocking and their results are ignored. The loop fails if
    // the tool still runs 2000 ms after it began.
    while (!tool.hasEnded(exitCode)) {
        QVERIFY2(timer.elapsed() < endMs + 1000, "still running a second after its end");
        [[maybe_unused]] const ssize_t w = ::write(fd, flood.constData(), size_t(flood.size()));
        [[maybe_unused]] const ssize_t r = ::read(fd, sink, sizeof sink); // the answers
        // SIGTERM is sent once, in the first round at or after 1000 ms.
        if (!byHangUp && !signalled && timer.elapsed() >= endMs) {
            tool.signal(SIGTERM);
            signalled = true;
        }
    }
    ::close(fd);
    QCOMPARE(exitCode, 0);
}

void TestClockSim::lateAnswersPairedBySendAll_data() {
    // startclock's send-all against a clock that answers every frame this late, one answer
    // lost where asked (the n-th frame).
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("exitCode");

    // The eight lines send-all must print, in order.
    const QStringList acked{"DR20 ACK", "DY05 ACK", "DG00 ACK", "TC30 ACK",
                            "BS10 ACK", "BC05 ACK", "TP05 ACK", "PS ACK"};
    for (const int delayMs : {0, 60, 100, 400})
        QTest::addRow("after_%d_ms", delayMs) << delayMs << 0 << acked << 0;
    QStringList lastLost = acked;
    // With --drop-answer 8, the eighth frame (PS) gets no answer; startclock prints "PS none" and
    // exits with 2.
    lastLost.last() = QStringLiteral("PS none");
    QTest::newRow("ps_answer_lost_400_ms") << 400 << 8 << lastLost << 2;
}

void TestClockSim::lateAnswersPairedBySendAll() {
    QFETCH(int, delayMs);
    QFETCH(int, dropped);
    QFETCH(QStringList, printed);
    QFETCH(int, exitCode);
    QStringList arguments{QStringLiteral("--delay-ms"), QString::number(delayMs)};
    if (dropped > 0)
        arguments << QStringLiteral("--drop-answer") << QString::number(dropped);
    QProcess sim;
    startTool(sim, arguments);
    QVERIFY(sim.waitForStarted());
    const QString device = readLine(sim);
    QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));

    QProcess startclock;
    startclock.setProgram(QStringLiteral(STARTCLOCK_PATH));
    startclock.setArguments({QStringLiteral("--no-journal"), QStringLiteral("--port"), device,
                             QStringLiteral("send-all")});
    // startclock runs with the same environment as the sim, including the ASAN_OPTIONS setting.
    startclock.setProcessEnvironment(sim.processEnvironment());
    startclock.start();
    QVERIFY(startclock.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(startclock.readAllStandardOutput());
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), printed);
    QCOMPARE(startclock.exitCode(), exitCode);
    // Every frame was heard, and with the frames' answers the run had ended.
    int heard = 0;
    // readLine returns empty after 5 s without a line. One log line per printed frame is expected,
    // so heard stops at the printed count.
    while (heard < printed.size() && !readLine(sim).isEmpty())
        ++heard;
    QCOMPARE(heard, printed.size());
    // Only the log is checked here, so the sim is killed rather than sent SIGTERM.
    sim.kill();
    sim.waitForFinished();
}

QTEST_GUILESS_MAIN(TestClockSim)
#include "tst_clocksim.moc"
