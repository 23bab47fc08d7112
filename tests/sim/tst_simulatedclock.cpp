/*
 * Runs a SimulatedClock on its pseudo-terminal and acts as the controller through ControllerEnd,
 * writing command frames and reading what comes back. Each test opens a fresh clock and its device
 * path, writes frames, and waits with QTRY for the ACK and NAK bytes, printer lines and signals
 * the clock gives. Tests cover which commands are accepted, frames arriving byte by byte,
 * parameters kept after a full send, printed start times and their precision, and a running race.
 * They also cover the refusing, silent, delayed and baud-paced modes, and a hang-up seen from the
 * controller side.
 */
#include "clockparameters.h"
#include "commandframe.h"
#include "commandrules.h"
#include "printerstartline.h"
#include "simulatedclock.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The controller's end of the line: the slave side of the clock's pseudo-terminal, read and
// written with a raw descriptor as a serial port would.
class ControllerEnd {
public:
    // Opens without taking the line as controlling terminal and without blocking, so received()
    // can drain what is there and return. A failed open leaves the descriptor negative, which
    // isOpen reports.
    explicit ControllerEnd(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~ControllerEnd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ControllerEnd(const ControllerEnd &) = delete;
    ControllerEnd &operator=(const ControllerEnd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // True only when the whole array went out in one call; a short or failed write counts as
    // failure.
    bool write(const QByteArray &bytes) {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Everything received so far (reads what is pending first).
    const QByteArray &received() {
        char buffer[512];
        ssize_t n;
        // Reads until the non-blocking read returns zero or fails, and keeps every byte, so each
        // call returns the whole history, not just the new part.
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            m_received.append(buffer, n);
        return m_received;
    }

private:
    int m_fd;
    QByteArray m_received;
};

static QByteArray Frame(const char *text) {
    return BuildCommandFrame(QString::fromLatin1(text));
}

class TestSimulatedClock : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void framesSplitByteByByte();
    void keepsTheParametersOfASendAll();
    void getStartTimesAnswersPrinterLines();
    void printerLine_data();
    void printerLine();
    void raceRecordsStartsUntilStopped();
    void refusingClockChangesNothing();
    void silentClockAnswersNothing();
    void answerDelayHoldsTheAnswerBack();
    void baudPacingSpreadsTheReply();
    void hangUpIsSeenByTheController();
};

void TestSimulatedClock::answers_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray ack(1, SimulatedClock::Ack);
    const QByteArray nak(1, SimulatedClock::Nak);
    QByteArray wrongSum = Frame("DR20");
    // Flips the low bit of the checksum byte, which follows STX and the four text bytes, leaving
    // the frame otherwise well formed.
    wrongSum[5] = char(wrongSum[5] ^ 0x01);

    struct Row {
        const char *name;
        const char *text;
        bool accepted;
    };
    // Each row names a command text and whether the clock must answer ACK. The rows put values at
    // the ends of what is accepted next to their neighbours just outside. Texts of the wrong
    // length, with non-digits, with unknown codes or in lower case are added.
    const Row rows[] = {
        {"US", "US", true},
        {"SE", "SE", true},
        {"SD", "SD", true},
        {"PS", "PS", true},
        {"DR00", "DR00", true},
        {"DR30", "DR30", true},
        {"DR31", "DR31", false},
        {"DY05_stxSum", "DY05", true},
        {"DY15_etxSum", "DY15", true},
        {"DR19_zeroSum", "DR19", true},
        {"DG30", "DG30", true},
        {"TC00", "TC00", true},
        {"TC59", "TC59", true},
        {"TC60", "TC60", false},
        {"BS00", "BS00", false},
        {"BS01", "BS01", true},
        {"BC30", "BC30", true},
        {"BC31", "BC31", false},
        {"TG00", "TG00", true},
        {"TG12", "TG12", true},
        {"TG13", "TG13", false},
        {"TG50", "TG50", false},
        {"TG51", "TG51", true},
        {"TG62", "TG62", true},
        {"TG63", "TG63", false},
        {"TP00", "TP00", true},
        {"TP02_ackSum", "TP02", true},
        {"TP03", "TP03", false},
        {"TP06", "TP06", true},
        {"TP07", "TP07", false},
        {"TP15", "TP15", false},
        {"TD0000", "TD0000", true},
        {"TD3059", "TD3059", true},
        {"TD3100", "TD3100", false},
        {"TD0060", "TD0060", false},
        {"TD003", "TD003", false},
        {"DR2", "DR2", false},
        {"DR2x", "DR2x", false},
        {"DR-1", "DR-1", false},
        {"DR123", "DR123", false},
        {"US1", "US1", false},
        {"unknownCode", "XX00", false},
        {"lowerCase", "dr20", false},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << Frame(row.text) << (row.accepted ? ack : nak);

    QTest::newRow("badChecksum") << wrongSum << nak;
    QTest::newRow("noiseBeforeFrame") << QByteArray("hello") + Frame("DR20") << ack;
    // Bytes that form no frame get no answer at all, so the expected reply is empty.
    QTest::newRow("answerBytesAsNoise") << QByteArray("\x06\x15\xff", 3) << QByteArray();
    QTest::newRow("twoFramesOneWrite") << Frame("DR20") + Frame("XX00") << ack + nak;
    // An STX whose frame never ends is answered with NAK, and the complete frame after it still
    // gets its ACK.
    QTest::newRow("lostEtx") << QByteArray("\x02"
                                           "DR20") +
                                    Frame("PS")
                             << nak + ack;
}

void TestSimulatedClock::answers() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, answer);

    SimulatedClock clock;
    QVERIFY2(clock.open(), qPrintable(clock.errorString()));
    ControllerEnd line(clock.devicePath());
    QVERIFY(line.isOpen());
    // The first argument of each frameJudged is the bytes it judged; the check below needs them to
    // add up to exactly what was written.
    QSignalSpy judged(&clock, &SimulatedClock::frameJudged);

    QVERIFY(line.write(written));
    // Every byte is accounted for in what the clock reports, noise included.
    QTRY_COMPARE(
        [&] {
            QByteArray seen;
            for (const auto &args : judged)
                seen += args.at(0).toByteArray();
            return seen;
        }(),
        written);
    QTRY_COMPARE(line.received(), answer);
    QTest::qWait(20); // nothing more follows
    QCOMPARE(line.received(), answer);
}

void TestSimulatedClock::framesSplitByteByByte() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    QSignalSpy judged(&clock, &SimulatedClock::frameJudged);

    const QByteArray stream = Frame("DY15") + Frame("DY05") + Frame("DR19");
    // Frames whose checksums are ETX, STX and zero arrive one byte at a time and must each be
    // recognised and applied.
    for (const char byte : stream) {
        QVERIFY(line.write(QByteArray(1, byte)));
        QTest::qWait(3); // lets the clock read each byte on its own
    }
    QTRY_COMPARE(line.received(), QByteArray(3, SimulatedClock::Ack));
    QCOMPARE(judged.size(), 3);
    QCOMPARE(clock.parameters().DiskYellowSec, 5);
    QCOMPARE(clock.parameters().DiskRedSec, 19);
}

void TestSimulatedClock::keepsTheParametersOfASendAll() {
    // The controller's own command texts for a set of non-default values.
    ClockParameters sent;
    // Starts from the start-up values and changes each field, so a field the clock failed to take
    // would show its start-up value instead.
    SetStartUpValues(sent);
    sent.DiskRedSec = 12;
    sent.DiskYellowSec = 0;
    sent.DiskGreenSec = 7;
    sent.CountDownHighDigit = 0;
    sent.CountDownLowDigit = 4;
    sent.SingleBeepSec = 3;
    sent.ContinuousBeepSec = 30;
    sent.GmtOffsetHours = 53;
    sent.PrecisionCode = 2;
    // Texts come from the same builders the controller uses, ending with the end of parameters and
    // a time between starts of 2 min 45 s.
    const QStringList texts = {CommandDiskRed(sent),     CommandDiskYellow(sent),
                               CommandDiskGreen(sent),   CommandCountDown(sent),
                               CommandSingleBeep(sent),  CommandContinuousBeep(sent),
                               CommandGmtOffset(sent),   CommandPrecision(sent),
                               CommandEndOfParameters(), CommandTimeBetweenStarts("02", "45")};

    SimulatedClock clock;
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    for (const QString &text : texts)
        QVERIFY(line.write(BuildCommandFrame(text)));
    QTRY_COMPARE(line.received(), QByteArray(texts.size(), SimulatedClock::Ack));

    const ClockParameters &kept = clock.parameters();
    QCOMPARE(kept.DiskRedSec, 12);
    QCOMPARE(kept.DiskYellowSec, 0);
    QCOMPARE(kept.DiskGreenSec, 7);
    QCOMPARE(kept.CountDownHighDigit, 0);
    QCOMPARE(kept.CountDownLowDigit, 4);
    QCOMPARE(kept.SingleBeepSec, 3);
    QCOMPARE(kept.ContinuousBeepSec, 30);
    QCOMPARE(kept.GmtOffsetHours, 53);
    QCOMPARE(kept.PrecisionCode, 2);
    QCOMPARE(kept.TimeBetweenStartsMin, 2);
    QCOMPARE(kept.TimeBetweenStartsSec, 45);
}

void TestSimulatedClock::getStartTimesAnswersPrinterLines() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());

    // No starts yet: the acknowledgement alone.
    QVERIFY(line.write(Frame("US")));
    QTRY_COMPARE(line.received(), QByteArray(1, SimulatedClock::Ack));

    // The first start is recorded before TP06, so it prints with two decimals while the second
    // prints with three, as the pattern below requires.
    clock.recordStart();
    QVERIFY(line.write(Frame("TP06"))); // the printer precision applies to later starts
    // Waiting for the second ACK makes sure TP06 has taken effect before the second start is
    // recorded.
    QTRY_COMPARE(line.received().size(), 2);
    clock.recordStart();
    QVERIFY(line.write(Frame("US")));

    // The whole reply after the last US: three ACKs, for US, TP06 and US, then one CR-ended line
    // per start, numbered from 1.
    const QRegularExpression layout(
        QStringLiteral("^\\x06\\x06\\x06"
                       "START   1   \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\r"
                       "START   2   \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\r$"));
    QTRY_VERIFY2(layout.match(QString::fromLatin1(line.received())).hasMatch(),
                 line.received().toHex(' ').constData());
    QCOMPARE(clock.recordedStarts().size(), 2);
}

void TestSimulatedClock::printerLine_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");

    // The code picks the decimals of 11:01:01.324: in these rows 0 and 4 give one, 1 and 5 give
    // two, 2 and 6 give three. A three-digit number lengthens the line.
    QTest::newRow("sample") << 27 << 5 << "START  27   11:01:01.32";
    QTest::newRow("tenthsReal") << 27 << 0 << "START  27   11:01:01.3";
    QTest::newRow("thousandthsNet") << 27 << 6 << "START  27   11:01:01.324";
    QTest::newRow("hundredthsReal") << 27 << 1 << "START  27   11:01:01.32";
    QTest::newRow("oneDigitNumber") << 5 << 2 << "START   5   11:01:01.324";
    QTest::newRow("threeDigitNumber") << 127 << 4 << "START  127   11:01:01.3";
}

void TestSimulatedClock::printerLine() {
    QFETCH(int, number);
    QFETCH(int, code);
    QFETCH(QString, line);
    QCOMPARE(PrinterStartLine(number, QTime(11, 1, 1, 324), code), line);
}

void TestSimulatedClock::raceRecordsStartsUntilStopped() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    QSignalSpy recorded(&clock, &SimulatedClock::startRecorded);

    // TD0001 sets a short time between starts before SE starts the race, so two starts fit within
    // the five seconds allowed below.
    QVERIFY(line.write(Frame("TD0001") + Frame("SE")));
    QTRY_COMPARE(line.received(), QByteArray(2, SimulatedClock::Ack));
    QVERIFY(clock.isRaceRunning());
    QTRY_VERIFY_WITH_TIMEOUT(recorded.size() >= 2, 5000);

    QVERIFY(line.write(Frame("SD")));
    QTRY_VERIFY(!clock.isRaceRunning());
    // Count taken once the race has stopped; any start recorded after this would make the counts
    // below differ.
    const qsizetype count = recorded.size();
    QTest::qWait(1300); // more than one time between starts
    QCOMPARE(recorded.size(), count);
    QCOMPARE(clock.recordedStarts().size(), count);
    QVERIFY(clock.recordedStarts().first().startsWith(QStringLiteral("START   1   ")));
}

void TestSimulatedClock::refusingClockChangesNothing() {
    SimulatedClock clock;
    clock.setRefuseAll(true);
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    // A start is recorded, so without refusal US would also have answered with a printer line.
    clock.recordStart();

    QVERIFY(line.write(Frame("DR10") + Frame("US") + Frame("SE")));
    QTRY_COMPARE(line.received(), QByteArray(3, SimulatedClock::Nak));
    // DiskRedSec is still 20, not the 10 that DR10 asked for, and SE started no race.
    QCOMPARE(clock.parameters().DiskRedSec, 20);
    QVERIFY(!clock.isRaceRunning());
}

void TestSimulatedClock::silentClockAnswersNothing() {
    SimulatedClock clock;
    clock.setSilent(true);
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    QSignalSpy judged(&clock, &SimulatedClock::frameJudged);

    QVERIFY(line.write(Frame("DR10")));
    QTRY_COMPARE(judged.size(), 1);
    // The second argument of frameJudged is the answer chosen; a silent clock judges the frame but
    // chooses none and applies nothing.
    QCOMPARE(judged.at(0).at(1).value<SimulatedClock::Answer>(), SimulatedClock::Answer::None);
    QTest::qWait(20);
    QVERIFY(line.received().isEmpty());
    QCOMPARE(clock.parameters().DiskRedSec, 20);
}

void TestSimulatedClock::answerDelayHoldsTheAnswerBack() {
    SimulatedClock clock;
    clock.setAnswerDelay(300);
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    QSignalSpy judged(&clock, &SimulatedClock::frameJudged);

    QElapsedTimer sent;
    sent.start();
    // XX is not a known command, so PS gets ACK and XX gets NAK.
    QVERIFY(line.write(Frame("PS") + Frame("XX")));
    QTRY_COMPARE(judged.size(), 2);
    // Both frames are judged before either answer is on the line: the delay holds back the reply,
    // not the reading.
    QVERIFY(line.received().isEmpty());
    QTRY_COMPARE(line.received(), QByteArray("\x06\x15"));
    QVERIFY(sent.elapsed() >= 300);
}

void TestSimulatedClock::baudPacingSpreadsTheReply() {
    SimulatedClock clock;
    clock.setBaudPacing(true);
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    for (int i = 0; i < 10; ++i)
        clock.recordStart();

    QElapsedTimer sent;
    sent.start();
    QVERIFY(line.write(Frame("US")));
    const qsizetype expected = 1 + 10 * 24; // ACK and ten lines of 23 characters and CR
    // With 10 bits a byte at 9600 baud, the 240 bytes after the first need 240 × 10 × 1000 / 9600
    // = 250 ms, the least time the check below allows.
    QTRY_COMPARE_WITH_TIMEOUT(line.received().size(), expected, 5000);
    // A byte takes 10 bit times at 9600 baud: the last byte cannot be there any sooner.
    QVERIFY2(sent.elapsed() >= (expected - 1) * 10 * 1000 / 9600,
             qPrintable(QString::number(sent.elapsed())));

    // The clock hears a frame of 7 bytes no sooner than 7.3 ms after it was written.
    sent.restart();
    QVERIFY(line.write(Frame("DR20")));
    // Waits for the one ACK that must follow the 241 bytes already read.
    while (line.received().size() <= expected && sent.elapsed() < 5000)
        QTest::qWait(1); // finer than QTRY's steps, so an early answer is seen as early
    QCOMPARE(line.received().size(), expected + 1);
    // Seven bytes take 7 × 10 × 1000 / 9600 ≈ 7.3 ms, so in whole milliseconds the answer cannot
    // be seen before 7.
    QVERIFY2(sent.elapsed() >= 7, qPrintable(QString::number(sent.elapsed())));
}

void TestSimulatedClock::hangUpIsSeenByTheController() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ControllerEnd line(clock.devicePath());
    QSignalSpy hungUp(&clock, &SimulatedClock::hungUp);

    clock.hangUp();
    // hungUp is emitted within hangUp itself, so the count is checked without waiting.
    QCOMPARE(hungUp.size(), 1);
    QVERIFY(!clock.isOpen());
    pollfd p{line.fd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 1000), 1);
    QVERIFY(p.revents & POLLHUP);
    char byte;
    const ssize_t n = ::read(line.fd(), &byte, 1);
    // After the hang-up a read gives end of file or fails with EIO; either is accepted.
    QVERIFY(n == 0 || (n < 0 && errno == EIO));
}

QTEST_GUILESS_MAIN(TestSimulatedClock)
#include "tst_simulatedclock.moc"
