#include "clocklink.h"
#include "deviceholder.h"
#include "processcpu.h"
#include "ptyclock.h"
#include "qserialfacility.h"
#include "serialdevicecheck.h"
#ifdef STARTCLOCK_WITH_POSIX_PORT
#include "posixserialfacility.h"
#endif
#include "unprivileged.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

// A port the test fills by hand, for the link's rests between reads: what it was told about
// holding, and the order of what went out and what the link read.
class HandFacility : public SerialFacility {
public:
    void setPortNumber(int) override {}
    int portNumber() const override { return 1; }
    void setPortPath(int, const QString &) override {}
    int open() override { return SerialError::None; }
    int close() override { return SerialError::None; }
    bool isOpen() const override { return true; }
    int write(const QByteArray &) override {
        log << QStringLiteral("write");
        return SerialError::None;
    }
    QByteArray readAll() override {
        if (!inbox.isEmpty())
            log << QStringLiteral("read ") + QString::fromLatin1(inbox);
        return std::exchange(inbox, {});
    }
    void setReadingHeld(bool h) override {
        releases += held && !h;
        held = h;
    }
    // Read as a facility that reads the line itself does: without letting go.
    QByteArray takeGathered() override { return readAll(); }
    void arrive(const QByteArray &bytes) {
        inbox += bytes;
        emit readyRead();
    }

    QByteArray inbox;
    bool held = false;
    int releases = 0;
    QStringList log;
};

} // namespace

// The clock link over a real QSerialPort on a pseudo-terminal; the test is the clock. The rests
// between reads are also taken on a port filled by hand, where nothing depends on timing.
class TestClockLink : public QObject {
    Q_OBJECT

private slots:
    // Every case runs on each facility the programs may use here.
    void initTestCase_data();
    void defaultPortNames();
    void ttyDrivers_data();
    void ttyDrivers();
    void deviceCheck_data();
    void deviceCheck();
    void openErrors_data();
    void openErrors();
    void portInUse_data();
    void portInUse();
    void portHeldByAnotherProgram();
    void frameArrivesByteForByte();
    void answers_data();
    void answers();
    void timeoutThenLateAck();
    void laterWriteLeavesTimeoutRunning();
    void monitorOffReadsNothing();
    void portLostOnceWithoutBusyLoop();
    void refusedWriteIsReported();
    void restsWhileTextTrickles_data();
    void restsWhileTextTrickles();
    void trickleReadFromRestToRest();
    void writeEndsRestAfterReadingWhatGathered();
    void trickleReadInGulpsOnRealPort();
    void floodArrivesWhole();
    void holdTakesNothing();
    void lockFileNamesTheHolder();

private:
    // The facility of the current global row.
    static SerialFacility *newFacility() {
        QFETCH_GLOBAL(QString, facility);
#ifdef STARTCLOCK_WITH_POSIX_PORT
        if (facility == QLatin1String("posix"))
            return new PosixSerialFacility;
#endif
        return new QSerialFacility;
    }

    // A link whose Com1 is the slave side of `clock`, opened and monitored.
    static bool connectCom1(ClockLink &link, PtyClock &clock) {
        link.facility().setPortPath(1, clock.slavePath());
        link.facility().setPortNumber(1);
        if (link.facility().open() != SerialError::None)
            return false;
        link.setMonitorEnabled(true);
        return true;
    }
};

void TestClockLink::initTestCase_data() {
    QTest::addColumn<QString>("facility");
    QTest::newRow("qserialport") << QStringLiteral("qserialport");
#ifdef STARTCLOCK_WITH_POSIX_PORT
    QTest::newRow("posix") << QStringLiteral("posix");
#endif
}

void TestClockLink::defaultPortNames() {
    const std::unique_ptr<SerialFacility> facility(newFacility());
    QCOMPARE(facility->deviceName(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(facility->deviceName(4), QStringLiteral("/dev/ttyS3"));
    facility->setPortPath(2, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(facility->deviceName(2), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(facility->deviceName(3), QStringLiteral("/dev/ttyS2"));
    QVERIFY(facility->deviceName(5).isEmpty());
}

// Only a device of a serial driver (or a pseudo-terminal slave) is ever opened as a port; the
// other terminals are no line to a clock.
void TestClockLink::ttyDrivers_data() {
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("serial");
    QTest::newRow("ttyS0") << 4u << 64u << QByteArray("serial") << true;
    QTest::newRow("ttyUSB3") << 188u << 3u << QByteArray("serial") << true;
    QTest::newRow("ttyACM0_last_line_without_newline")
        << 166u << 0u << QByteArray("serial") << true;
    QTest::newRow("pts7") << 136u << 7u << QByteArray("pty:slave") << true;
    QTest::newRow("pty_master") << 128u << 7u << QByteArray("pty:master") << false;
    QTest::newRow("own_terminal_tty") << 5u << 0u << QByteArray("system:/dev/tty") << false;
    QTest::newRow("console") << 5u << 1u << QByteArray("system:console") << false;
    QTest::newRow("ptmx") << 5u << 2u << QByteArray("system") << false;
    QTest::newRow("virtual_console") << 4u << 1u << QByteArray("console") << false;
    QTest::newRow("past_the_serial_range") << 4u << 200u << QByteArray() << false;
    QTest::newRow("null") << 1u << 3u << QByteArray() << false;
}

void TestClockLink::ttyDrivers() {
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(QByteArray, type);
    QFETCH(bool, serial);
    const QByteArray drivers = "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
                               "/dev/console         /dev/console    5       1 system:console\n"
                               "/dev/ptmx            /dev/ptmx       5       2 system\n"
                               "/dev/vc/0            /dev/vc/0       4       0 system:vtmaster\n"
                               "usbserial            /dev/ttyUSB   188 0-511 serial\n"
                               "serial               /dev/ttyS       4 64-111 serial\n"
                               "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
                               "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
                               "unknown              /dev/tty        4 1-63 console\n"
                               "acm                  /dev/ttyACM   166 0-255 serial";
    QCOMPARE(TtyDriverType(drivers, major, minor), type);
    QCOMPARE(IsSerialDriverType(type), serial);
}

// The check before any opening, on this machine's own devices.
void TestClockLink::deviceCheck_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("pty_slave") << "PTY" << true;
    QTest::newRow("link_to_pty_slave") << "LINK_TO_PTY" << true;
    // Left to the opening, which reports it.
    QTest::newRow("missing") << "/dev/startclock-no-such-port" << true;
    // Would switch the operator's own terminal to 9600 baud and write the frames into it.
    QTest::newRow("own_terminal") << "/dev/tty" << false;
    QTest::newRow("ptmx") << "/dev/ptmx" << false;
    QTest::newRow("null") << "/dev/null" << false;
    QTest::newRow("directory") << "/dev" << false;
}

void TestClockLink::deviceCheck() {
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    PtyClock clock;
    QVERIFY(clock.isValid());
    QTemporaryDir dir;
    if (path == QLatin1String("PTY"))
        path = clock.slavePath();
    if (path == QLatin1String("LINK_TO_PTY")) {
        path = dir.filePath(QStringLiteral("clock"));
        QVERIFY(QFile::link(clock.slavePath(), path));
    }
    QCOMPARE(IsSerialDevicePath(path), accepted);
}

void TestClockLink::openErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<int>("error");
    QTest::newRow("missing_device")
        << "/dev/startclock-no-such-port" << 1 << SerialError::NoSuchPort;
    QTest::newRow("port_number_out_of_range") << "" << 5 << SerialError::NoSuchPort;
    QTest::newRow("regular_file_never_opened") << "FILE" << 1 << SerialError::NoSuchPort;
    QTest::newRow("directory") << "/tmp" << 1 << SerialError::NoSuchPort;
    // A character device that is no terminal is never opened.
    QTest::newRow("not_a_terminal") << "/dev/null" << 1 << SerialError::NoSuchPort;
    // A device node with no line behind it answers the opening with an I/O error, like a
    // /dev/ttyS node without a UART: to the operator the port does not exist.
    QTest::newRow("node_without_line") << "LOCKED_PTY" << 1 << SerialError::NoSuchPort;
    // Terminals that are no serial line, by path and by the bare name QSerialPort looks up in
    // /dev.
    QTest::newRow("own_terminal") << "/dev/tty" << 1 << SerialError::NoSuchPort;
    QTest::newRow("own_terminal_bare_name") << "tty" << 1 << SerialError::NoSuchPort;
    QTest::newRow("ptmx") << "/dev/ptmx" << 1 << SerialError::NoSuchPort;
    QTest::newRow("longer_than_the_system_allows") << "LONG" << 1 << SerialError::NoSuchPort;
    // A pty of this user's own with its permissions taken away, and one behind a folder this
    // user may not look into: the system refuses, nobody else holds the port.
    QTest::newRow("no_access") << "NO_ACCESS" << 1 << SerialError::AccessRefused;
    QTest::newRow("no_access_to_folder") << "NO_ACCESS_FOLDER" << 1 << SerialError::AccessRefused;
}

void TestClockLink::openErrors() {
    QFETCH(QString, path);
    QFETCH(int, portNumber);
    QFETCH(int, error);
    QTemporaryDir dir;
    QByteArray original("parameters the program must never touch\n");
    int lockedMaster = -1;
    const auto closeMaster = qScopeGuard([&lockedMaster] {
        if (lockedMaster >= 0)
            ::close(lockedMaster);
    });
    if (path == QLatin1String("LOCKED_PTY")) {
        // The slave side of a pseudo-terminal that was never unlocked: opening it gives EIO.
        lockedMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(lockedMaster >= 0 && ::grantpt(lockedMaster) == 0);
        path = QString::fromLocal8Bit(::ptsname(lockedMaster));
    }
    PtyClock clock;
    QVERIFY(clock.isValid());
    if (path.startsWith(QLatin1String("NO_ACCESS"))) {
        QFETCH_GLOBAL(QString, facility);
        RUN_ROW_UNPRIVILEGED_IF_ROOT_IN(facility);
        if (path == QLatin1String("NO_ACCESS")) {
            path = clock.slavePath();
            QVERIFY(QFile::setPermissions(path, {}));
        } else {
            path = dir.filePath(QStringLiteral("closed/clock"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("closed")));
            QVERIFY(QFile::link(clock.slavePath(), path));
            QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("closed")), {}));
        }
    }
    // The temporary folder must be able to clear itself away.
    const auto reopenFolder = qScopeGuard([&dir] {
        QFile::setPermissions(dir.filePath(QStringLiteral("closed")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (path == QLatin1String("LONG"))
        path = dir.filePath(QString(5000, QLatin1Char('x')));
    if (path == QLatin1String("FILE")) {
        path = dir.filePath(QStringLiteral("not-a-port"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    ClockLink link(newFacility());
    if (!path.isEmpty())
        link.facility().setPortPath(1, path);
    link.facility().setPortNumber(portNumber);
    QCOMPARE(link.facility().open(), error);
    QVERIFY(!link.isPortOpen());
    QCOMPARE(link.facility().close(), SerialError::NotOpen);
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
    }
}

// One device is one port whatever name each opener knows it by; the second opener finds it in
// use until the first lets go.
void TestClockLink::portInUse_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same_name") << "PTY"
                               << "PTY";
    QTest::newRow("target_then_link") << "PTY"
                                      << "LINK";
    QTest::newRow("link_then_target") << "LINK"
                                      << "PTY";
    QTest::newRow("two_links") << "LINK"
                               << "OTHER_LINK";
    QTest::newRow("bare_name_then_path") << "BARE"
                                         << "PTY";
}

void TestClockLink::portInUse() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    PtyClock clock;
    QVERIFY(clock.isValid());
    QTemporaryDir dir;
    QVERIFY(QFile::link(clock.slavePath(), dir.filePath(QStringLiteral("clock"))));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("clock")), dir.filePath(QStringLiteral("by-id"))));
    const auto pathFor = [&](const QString &kind) {
        if (kind == QLatin1String("LINK"))
            return dir.filePath(QStringLiteral("clock"));
        if (kind == QLatin1String("OTHER_LINK"))
            return dir.filePath(QStringLiteral("by-id"));
        if (kind == QLatin1String("BARE"))
            return clock.slavePath().mid(5); // "pts/N", looked up in /dev
        return clock.slavePath();
    };
    ClockLink firstLink(newFacility());
    firstLink.facility().setPortPath(2, pathFor(first));
    firstLink.facility().setPortNumber(2);
    QCOMPARE(firstLink.facility().open(), SerialError::None);
    ClockLink secondLink(newFacility());
    secondLink.facility().setPortPath(3, pathFor(second));
    secondLink.facility().setPortNumber(3);
    QCOMPARE(secondLink.facility().open(), SerialError::InUse);
    QVERIFY(!secondLink.isPortOpen());
    QCOMPARE(firstLink.facility().close(), SerialError::None);
    QCOMPARE(secondLink.facility().open(), SerialError::None);
}

// Another program that opens the device with QSerialPort under its own name.
void TestClockLink::portHeldByAnotherProgram() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    QSerialPort otherProgram(clock.slavePath());
    QVERIFY(otherProgram.open(QIODevice::ReadWrite));
    ClockLink link(newFacility());
    link.facility().setPortPath(3, clock.slavePath());
    link.facility().setPortNumber(3);
    QCOMPARE(link.facility().open(), SerialError::InUse);
    QVERIFY(!link.isPortOpen());
    otherProgram.close();
    QCOMPARE(link.facility().open(), SerialError::None);
}

void TestClockLink::frameArrivesByteForByte() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QVERIFY(link.sendCommand(QStringLiteral("DR19")));
    QVERIFY(link.answerTimeout().isActive());
    QCOMPARE(clock.read(7), QByteArray::fromHex("02 44 52 31 39 00 03"));
    // Two in a row: each one write, nothing between or after them.
    QVERIFY(link.sendCommand(QStringLiteral("DY05")));
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    QCOMPARE(clock.read(13, 500), QByteArray::fromHex("02 44 59 30 35 02 03 02 55 53 A8 03"));
}

void TestClockLink::answers_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("acks");
    QTest::addColumn<int>("naks");
    QTest::addColumn<QString>("text");
    QTest::newRow("ack") << QByteArray("\x06") << 1 << 0 << "";
    QTest::newRow("nak") << QByteArray("\x15") << 0 << 1 << "";
    QTest::newRow("ack_and_nak") << QByteArray("\x06\x15") << 1 << 1 << "";
    QTest::newRow("text_with_cr_and_high_byte")
        << QByteArray("1 12:00:01\r\xe9\x18") << 0 << 0 << QString("1 12:00:01\r\n") + QChar(0xe9);
}

void TestClockLink::answers() {
    QFETCH(QByteArray, sent);
    QFETCH(int, acks);
    QFETCH(int, naks);
    QFETCH(QString, text);
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QSignalSpy ackSpy(&link, &ClockLink::ackReceived);
    QSignalSpy nakSpy(&link, &ClockLink::nakReceived);
    QSignalSpy textSpy(&link, &ClockLink::textReceived);
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    QVERIFY(clock.write(sent));
    QTRY_COMPARE(textSpy.size(), 1);
    QCOMPARE(ackSpy.size(), acks);
    QCOMPARE(nakSpy.size(), naks);
    QCOMPARE(textSpy.at(0).at(0).toString(), text);
}

void TestClockLink::timeoutThenLateAck() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QSignalSpy timeoutSpy(&link, &ClockLink::answerTimedOut);
    QSignalSpy ackSpy(&link, &ClockLink::ackReceived);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(link.sendCommand(QStringLiteral("PS")));
    QTRY_COMPARE_WITH_TIMEOUT(timeoutSpy.size(), 1, 3000);
    QVERIFY(elapsed.elapsed() >= 490);
    QVERIFY(!link.answerTimeout().isActive());
    QVERIFY(clock.write("\x06"));
    QTRY_COMPARE(ackSpy.size(), 1);
    QCOMPARE(timeoutSpy.size(), 1);
}

void TestClockLink::laterWriteLeavesTimeoutRunning() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QVERIFY(link.sendCommand(QStringLiteral("DR20")));
    QTest::qWait(250);
    QVERIFY(link.sendCommand(QStringLiteral("DY05")));
    // The timeout runs on for the oldest command still unanswered: the clock answers in order.
    QVERIFY2(link.answerTimeout().remainingTime() < 300,
             qPrintable(QString::number(link.answerTimeout().remainingTime())));
}

void TestClockLink::monitorOffReadsNothing() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    link.setMonitorEnabled(false);
    QSignalSpy ackSpy(&link, &ClockLink::ackReceived);
    QSignalSpy textSpy(&link, &ClockLink::textReceived);
    QVERIFY(clock.write("\x06late"));
    QTest::qWait(200);
    QCOMPARE(ackSpy.size(), 0);
    QCOMPARE(textSpy.size(), 0);
    // Still waiting in the port, untouched.
    QCOMPARE(link.facility().readAll(), QByteArray("\x06late"));
}

void TestClockLink::portLostOnceWithoutBusyLoop() {
    auto clock = std::make_unique<PtyClock>();
    QVERIFY(clock->isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, *clock));
    QSignalSpy lostSpy(&link, &ClockLink::portLost);
    QSignalSpy textSpy(&link, &ClockLink::textReceived);
    clock->close();
    QTRY_COMPARE(lostSpy.size(), 1);
    QVERIFY(!link.isPortOpen());
    QVERIFY(!link.isMonitorEnabled());

    const double cpuBefore = ProcessCpuSeconds();
    QTest::qWait(1000);
    const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
    QCOMPARE(lostSpy.size(), 1);
    QCOMPARE(textSpy.size(), 0);
    // A port left open repeats its error on every pass of the event loop: a whole core.
    QVERIFY2(cpuUsed < 0.2, qPrintable(QStringLiteral("CPU %1 s").arg(cpuUsed)));

    // The program goes on: a new clock on the same Com number opens again.
    PtyClock second;
    QVERIFY(second.isValid());
    QCOMPARE(link.facility().close(), SerialError::NotOpen);
    QVERIFY(connectCom1(link, second));
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    QCOMPARE(second.read(5), QByteArray::fromHex("02 55 53 A8 03"));
}

void TestClockLink::refusedWriteIsReported() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    QVERIFY(link.answerTimeout().isActive());
    QCOMPARE(link.facility().close(), SerialError::None);
    QSignalSpy failedSpy(&link, &ClockLink::writeFailed);
    QVERIFY(!link.sendCommand(QStringLiteral("SE")));
    QCOMPARE(failedSpy.size(), 1);
    QCOMPARE(failedSpy.at(0).at(0).toInt(), SerialError::NotOpen);
}

void TestClockLink::restsWhileTextTrickles_data() {
    QTest::addColumn<bool>("trickling"); // single bytes came one by one before
    QTest::addColumn<bool>("commandFirst");
    QTest::addColumn<QByteArray>("lineSoFar"); // came byte by byte
    QTest::addColumn<QByteArray>("chunk");     // then came together
    QTest::addColumn<int>("restMs");           // 0: read on at once
    // At 9600 baud a byte takes 1.04 ms: a rest lasts while the bytes a start line still needs
    // could not all have come, and ends in time for the one that completes it.
    const auto row = [](const char *name, bool trickling, bool commandFirst,
                        const QByteArray &lineSoFar, const QByteArray &chunk, int restMs) {
        QTest::newRow(name) << trickling << commandFirst << lineSoFar << chunk << restMs;
    };
    row("line_start", true, false, "PACED", "\n", 15);
    row("other_line", true, false, "PACE", "D", 15);
    row("start_line_begun", true, false, "START  2", "7", 8);
    row("start_line_near_end", true, false, "START  27   11:0", "1", 0);
    row("answer", true, true, "", "\x06", 0);
    row("answer_with_text", true, false, "", "\x06P", 0);
    row("text_while_answer_awaited", true, true, "PACE", "D", 0);
    row("not_yet_trickling", false, false, "", "P", 0);
    // Bytes that come in a bunch are read on: the bunch may hold a whole start line.
    row("lines_written_whole", true, false, "", "PACED\r\nPACED", 0);
    row("flood_chunk", true, false, "", QByteArray(4096, 'x'), 0);
}

void TestClockLink::restsWhileTextTrickles() {
    QFETCH(bool, trickling);
    QFETCH(bool, commandFirst);
    QFETCH(QByteArray, lineSoFar);
    QFETCH(QByteArray, chunk);
    QFETCH(int, restMs);
    auto *port = new HandFacility;
    ClockLink link(port);
    link.setMonitorEnabled(true);
    const auto *rest = link.findChild<QTimer *>(QStringLiteral("LineRest"));
    QVERIFY(rest);
    // Bytes one at a time, each once any rest before it is over.
    const auto byByte = [&](const QByteArray &bytes) {
        for (const char c : bytes) {
            if (!QTest::qWaitFor([&] { return !port->held; }))
                return false;
            port->arrive(QByteArray(1, c));
        }
        return QTest::qWaitFor([&] { return !port->held; });
    };
    if (trickling)
        QVERIFY(byByte("\r\n\r\n\r\n\r\n"));
    if (commandFirst)
        QVERIFY(link.sendCommand(QStringLiteral("US")));
    QVERIFY(byByte(lineSoFar));
    QTest::qWait(10); // well after any rest: what comes now did not gather in one
    QSignalSpy chunkSpy(&link, &ClockLink::chunkReceived);
    port->arrive(chunk);
    QCOMPARE(chunkSpy.size(), 1);
    QCOMPARE(port->held, restMs > 0);
    // Counted from the reading: what its receivers took is not added to it.
    const int interval = rest->isActive() ? rest->interval() : 0;
    QVERIFY2(interval <= restMs && interval >= restMs - 3, qPrintable(QString::number(interval)));
    // Bytes arriving in a rest are read when it ends, not before; otherwise at once.
    port->arrive("RT");
    QCOMPARE(chunkSpy.size(), restMs > 0 ? 1 : 2);
    QTRY_COMPARE(chunkSpy.size(), 2);
    QCOMPARE(chunkSpy.last().at(0).toByteArray(), QByteArray("RT"));
}

// A line that goes on trickling is read from rest to rest: what gathered is read as a rest ends
// and the next rest follows at once; once the line falls silent, it is read as it comes.
void TestClockLink::trickleReadFromRestToRest() {
    auto *port = new HandFacility;
    ClockLink link(port);
    link.setMonitorEnabled(true);
    QSignalSpy chunkSpy(&link, &ClockLink::chunkReceived);
    for (const char c : QByteArray("\r\n\r\n\r\n\r\n")) {
        QTRY_VERIFY(!port->held);
        port->arrive(QByteArray(1, c));
    }
    QVERIFY(port->held);
    const int releases = port->releases;
    const qsizetype before = chunkSpy.size();
    // Two bytes come during each rest, a few milliseconds after the reading before it.
    QByteArray read;
    int sent = 1;
    port->arrive("PA");
    int releasesWhileTrickling = -1;
    connect(&link, &ClockLink::chunkReceived, port, [&](const QByteArray &chunk) {
        read += chunk;
        if (read.size() == 20)
            releasesWhileTrickling = port->releases;
        if (sent < 10) {
            ++sent;
            QTimer::singleShot(2, port, [port] { port->arrive("PA"); });
        }
    });
    QTRY_COMPARE(chunkSpy.size(), before + 10);
    QCOMPARE(read, QByteArray("PA").repeated(10));
    // Held from rest to rest: every release and new hold would cost the event loop a turn.
    QCOMPARE(releasesWhileTrickling, releases);
    QTRY_VERIFY(!port->held);
    port->arrive("X");
    QCOMPARE(chunkSpy.last().at(0).toByteArray(), QByteArray("X"));
}

void TestClockLink::writeEndsRestAfterReadingWhatGathered() {
    auto *port = new HandFacility;
    ClockLink link(port);
    link.setMonitorEnabled(true);
    const auto *rest = link.findChild<QTimer *>(QStringLiteral("LineRest"));
    QSignalSpy ackSpy(&link, &ClockLink::ackReceived);
    for (const char c : QByteArray("\r\n\r\n\r\n\r\n")) {
        QTRY_VERIFY(!port->held);
        port->arrive(QByteArray(1, c));
    }
    QVERIFY(port->held);
    port->arrive("ST");
    port->log.clear();
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    // Read before the frame went out, and the answer is not kept waiting by a new rest.
    QCOMPARE(port->log, QStringList({QStringLiteral("read ST"), QStringLiteral("write")}));
    QVERIFY(!port->held);
    port->arrive("\x06");
    QCOMPARE(ackSpy.size(), 1);
    QVERIFY(!port->held);
    // Switching the monitor off ends a rest without reading: the bytes stay in the port.
    port->arrive("\r");
    QVERIFY(port->held);
    port->arrive("late");
    link.setMonitorEnabled(false);
    QVERIFY(!port->held);
    QTest::qWait(50);
    QCOMPARE(port->inbox, QByteArray("late"));
    // A port event begins a new line, and the line has to show again that it trickles.
    link.setMonitorEnabled(true);
    emit link.portOpened(1, QString());
    port->arrive("S");
    QVERIFY(!port->held);
    QVERIFY(!rest->isActive());
}

void TestClockLink::trickleReadInGulpsOnRealPort() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QSignalSpy chunkSpy(&link, &ClockLink::chunkReceived);
    QSignalSpy ackSpy(&link, &ClockLink::ackReceived);
    // Lines as a long list brings them: one byte at a time, about a millisecond apart.
    QByteArray list;
    for (int n = 1; n <= 8; ++n)
        list += QStringLiteral("LANE %1 READY FOR THE NEXT START\r\n").arg(n).toLatin1();
    // From a thread of its own: the test's event loop must not set the pace.
    std::thread clockSide([&clock, &list] {
        for (qsizetype i = 0; i < list.size(); ++i) {
            clock.write(list.mid(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto joined = qScopeGuard([&clockSide] { clockSide.join(); });
    QByteArray received;
    QEventLoop loop;
    connect(&link, &ClockLink::chunkReceived, &loop, [&](const QByteArray &chunk) {
        received += chunk;
        if (received.size() >= list.size())
            loop.quit();
    });
    // A plain event loop: QTRY's pauses between passes would gather bytes by themselves.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(received, list);
    // Held bytes waited in the line and were read in gulps, none lost or reordered.
    QVERIFY2(chunkSpy.size() < list.size() / 4, qPrintable(QString::number(chunkSpy.size())));
    QVERIFY(link.sendCommand(QStringLiteral("US")));
    QVERIFY(clock.write("\x06"));
    QTRY_COMPARE(ackSpy.size(), 1);
}

// A flood with no pause: every byte read, in order, none dropped at the buffer's end.
void TestClockLink::floodArrivesWhole() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QByteArray flood;
    flood.reserve(10 * 1024 * 1024);
    for (int n = 0; flood.size() < 10 * 1024 * 1024; ++n)
        flood += QStringLiteral("START %1 10:00:%2.000 flood\r\n")
                     .arg(n % 1000, 3, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    std::thread clockSide([&clock, &flood] { clock.write(flood); });
    auto joined = qScopeGuard([&clockSide] { clockSide.join(); });
    QByteArray received;
    received.reserve(flood.size());
    QEventLoop loop;
    connect(&link, &ClockLink::chunkReceived, &loop, [&](const QByteArray &chunk) {
        received += chunk;
        if (received.size() >= flood.size())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(received.size(), flood.size());
    QVERIFY(received == flood);
}

// Held, the port reports nothing and loses nothing; released, one reading takes it all.
void TestClockLink::holdTakesNothing() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    const std::unique_ptr<SerialFacility> port(newFacility());
    port->setPortPath(1, clock.slavePath());
    QCOMPARE(port->open(), SerialError::None);
    QSignalSpy readySpy(port.get(), &SerialFacility::readyRead);
    port->setReadingHeld(true);
    QVERIFY(clock.write("START   7 10:00:00.000\r\n"));
    QTest::qWait(100);
    // Through QSerialPort a held port takes one byte and may report it; on its own descriptor
    // it takes none.
    QFETCH_GLOBAL(QString, facility);
    QVERIFY(readySpy.size() <= (facility == QLatin1String("posix") ? 0 : 1));
    port->setReadingHeld(false);
    QCOMPARE(port->readAll(), QByteArray("START   7 10:00:00.000\r\n"));
    // Reading and reporting as before.
    readySpy.clear();
    QVERIFY(clock.write("X"));
    QTRY_VERIFY(!readySpy.isEmpty());
    QCOMPARE(port->readAll(), QByteArray("X"));
}

// The port is held as serial programs hold one: the lock file names this program.
void TestClockLink::lockFileNamesTheHolder() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockLink link(newFacility());
    QVERIFY(connectCom1(link, clock));
    QCOMPARE(DeviceHolder(clock.slavePath()), QStringLiteral("%1 (pid %2)")
                                                  .arg(QCoreApplication::applicationName())
                                                  .arg(QCoreApplication::applicationPid()));
    QCOMPARE(link.facility().close(), SerialError::None);
    QVERIFY(DeviceHolder(clock.slavePath()).isEmpty());
}

QTEST_GUILESS_MAIN(TestClockLink)
#include "tst_clocklink.moc"
