#include "clocksession.h"
#include "commandframe.h"
#include "testclock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The session without any window, over a pseudo-terminal held by the test as the clock and
// again over a scripted port (the only one where the build has no pseudo-terminals): the port's
// lifecycle, the send-all sequence on its timer, and which answer belongs to which command.
class TestClockSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestClock::addKindRows(); }
    void lifecycle_data();
    void lifecycle();
    void sendAll_data();
    void sendAll();
    void sendAllInsidePause();
    void nestedEventLoopDoesNotHoldSequence();
    void commandAnswered_data();
    void commandAnswered();
    void sendAllPairing_data();
    void sendAllPairing();
    void nothingWrittenAfterStop();
    void fetchedStarts_data();
    void fetchedStarts();
};

namespace {

QByteArray Frames(const QStringList &texts) {
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += BuildCommandFrame(text);
    return bytes;
}

// The link "clock" in `folder` leading to the device, as /dev/serial/by-id leads to an adapter.
bool PlaceLink(const QString &folder, const QString &device) {
    return QFile::link(device, QDir(folder).filePath(QStringLiteral("clock")));
}

// What the session reports, as words in order.
QStringList *Record(ClockSession &session, QObject *context) {
    auto *log = new QStringList;
    QObject::connect(&session, &ClockSession::portOpened, context,
                     [log](int n) { log->append(QStringLiteral("opened %1").arg(n)); });
    QObject::connect(&session, &ClockSession::portClosed, context,
                     [log](int n) { log->append(QStringLiteral("closed %1").arg(n)); });
    QObject::connect(&session, &ClockSession::portLost, context,
                     [log] { log->append(QStringLiteral("lost")); });
    QObject::connect(&session, &ClockSession::portReconnected, context,
                     [log] { log->append(QStringLiteral("reconnected")); });
    QObject::connect(
        &session, &ClockSession::commandAnswered, context, [log](const CommandResult &r) {
            if (r.answer == CommandAnswer::Ack || r.answer == CommandAnswer::Nack)
                log->append(r.command + QLatin1Char(' ') + CommandAnswerWord(r.answer));
        });
    QObject::connect(&session, &ClockSession::statusChanged, context, [log](CommandStatus s) {
        if (s == CommandStatus::Ack || s == CommandStatus::Reconnected ||
            s == CommandStatus::ReconnectedSendAgain)
            log->append(StatusCaption(s)
                            .remove(QLatin1String(">>"))
                            .remove(QLatin1String("<<"))
                            .trimmed());
    });
    return log;
}

// Plays a row's steps: "write TEXT" (a command written), "clock BYTES" (the clock sends them;
// waited for until the session has read them), "silence" (longer than an answer's wait),
// "wait MS", "unplug" (waited for until the session has lost the port).
void PlaySteps(ClockSession &session, TestClock &clock, const QStringList &steps) {
    QSignalSpy chunks(&session, &ClockSession::chunkReceived);
    QSignalSpy lost(&session, &ClockSession::portLost);
    for (const QString &step : steps) {
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("write"))) {
            session.sendCommand(argument);
        } else if (step.startsWith(QLatin1String("clock"))) {
            const qsizetype before = chunks.size();
            QVERIFY(clock.write(argument.toLatin1()));
            QTRY_VERIFY(chunks.size() > before);
        } else if (step == QLatin1String("silence")) {
            QTest::qWait(650);
        } else if (step.startsWith(QLatin1String("wait"))) {
            QTest::qWait(argument.toInt());
        } else if (step == QLatin1String("unplug")) {
            clock.unplug();
            QVERIFY(lost.wait(2000));
        }
    }
}

} // namespace

void TestClockSession::lifecycle_data() {
    // connect1: Com1 chosen (a link to the clock); connect2: Com2 chosen (no such device);
    // confirm: CONNECT; disconnect: DISCONNECT; us: "US" written; ack: the clock sends an ACK;
    // unplug: the clock hangs up and its link goes; replug: a new clock under the same link;
    // sendall: "Send parameters to Clock", its first command written.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QList<int>>("results"); // of each connect and confirm
    QTest::addColumn<QByteArray>("wire");    // what the first clock read
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("waiting");

    const QByteArray us = BuildCommandFrame(QStringLiteral("US"));
    QTest::newRow("connect_and_confirm") << QStringList{"connect1", "confirm", "us", "ack"}
                                         << QStringList{"opened 1", "US ACK", "ACK"}
                                         << QList<int>{0, 1} << us << true << true << false;
    QTest::newRow("monitor_on_from_the_choice")
        << QStringList{"connect1", "ack"} << QStringList{"opened 1", "ACK"} << QList<int>{0}
        << QByteArray() << true << true << false;
    QTest::newRow("disconnect_keeps_port_open")
        << QStringList{"connect1", "confirm", "disconnect", "us", "ack"} << QStringList{"opened 1"}
        << QList<int>{0, 1} << us << true << false << false;
    QTest::newRow("missing_port_closes_the_open_one")
        << QStringList{"connect1", "connect2"} << QStringList{"opened 1", "closed 1"}
        << QList<int>{0, 8002} << QByteArray() << false << false << false;
    QTest::newRow("confirm_without_port")
        << QStringList{"connect2", "confirm"} << QStringList{} << QList<int>{8002, 0}
        << QByteArray() << false << false << false;
    QTest::newRow("loss_without_confirm_is_not_waited_for")
        << QStringList{"connect1", "unplug"} << QStringList{"opened 1", "lost"} << QList<int>{0}
        << QByteArray() << false << false << false;
    QTest::newRow("loss_waited_for")
        << QStringList{"connect1", "confirm", "unplug"} << QStringList{"opened 1", "lost"}
        << QList<int>{0, 1} << QByteArray() << false << false << true;
    QTest::newRow("loss_and_back")
        << QStringList{"connect1", "confirm", "unplug", "replug"}
        << QStringList{"opened 1", "lost", "opened 1", "reconnected", "RECONNECTED"}
        << QList<int>{0, 1} << QByteArray() << true << true << false;
    // The clock holds only part of the values: said, not in green.
    QTest::newRow("send_all_cut_and_back")
        << QStringList{"connect1", "confirm", "sendall", "unplug", "replug"}
        << QStringList{"opened 1", "lost", "opened 1", "reconnected", "SEND AGAIN"}
        << QList<int>{0, 1} << QByteArray() << true << true << false;
    // Answers after the reconnection answer nothing written before the loss, and leave the
    // warning as it is.
    QTest::newRow("answers_after_send_all_cut_and_back")
        << QStringList{"connect1", "confirm", "sendall", "unplug", "replug", "ack", "ack"}
        << QStringList{"opened 1", "lost", "opened 1", "reconnected", "SEND AGAIN"}
        << QList<int>{0, 1} << QByteArray() << true << true << false;
    QTest::newRow("send_all_whole_then_loss")
        << QStringList{"connect1", "confirm", "sendall", "sent", "unplug", "replug"}
        << QStringList{"opened 1", "lost", "opened 1", "reconnected", "RECONNECTED"}
        << QList<int>{0, 1} << QByteArray() << true << true << false;
    QTest::newRow("disconnect_ends_the_wait")
        << QStringList{"connect1", "confirm", "unplug", "disconnect"}
        << QStringList{"opened 1", "lost"} << QList<int>{0, 1} << QByteArray() << false << false
        << false;
}

void TestClockSession::lifecycle() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, reported);
    QFETCH(QList<int>, results);
    QFETCH(QByteArray, wire);
    QFETCH(bool, open);
    QFETCH(bool, monitor);
    QFETCH(bool, waiting);

    QFETCH_GLOBAL(TestClock::Kind, port);
    QTemporaryDir dir;
    TestClock clock(port);
    QVERIFY(clock.isValid());
    QVERIFY(PlaceLink(dir.path(), clock.devicePath()));
    ClockSession session(clock.facility());
    session.setComPortPath(1, dir.filePath(QStringLiteral("clock")));
    session.setComPortPath(2, dir.filePath(QStringLiteral("no-such-device")));
    if (clock.fake()) // a scripted port knows no devices: told that Com2 has none
        clock.fake()->refuseOpen(SerialError::NoSuchPort, 2);
    QObject context;
    std::unique_ptr<QStringList> log(Record(session, &context));
    QSignalSpy lost(&session, &ClockSession::portLost);
    QSignalSpy reconnected(&session, &ClockSession::portReconnected);
    QByteArray read;
    QList<int> got;

    for (const QString &action : actions) {
        if (action == QLatin1String("connect1")) {
            got << session.connectCom(1);
        } else if (action == QLatin1String("connect2")) {
            got << session.connectCom(2);
        } else if (action == QLatin1String("confirm")) {
            got << int(session.confirmConnection());
        } else if (action == QLatin1String("disconnect")) {
            session.disconnectPort();
        } else if (action == QLatin1String("sendall")) {
            session.sendAll();
        } else if (action == QLatin1String("sent")) {
            QSignalSpy ended(&session, &ClockSession::sendAllEnded);
            QVERIFY(ended.wait(5000));
        } else if (action == QLatin1String("us")) {
            session.getStartTimes();
            read += clock.read(wire.size());
        } else if (action == QLatin1String("ack")) {
            QVERIFY(clock.write("\x06"));
            QTest::qWait(100);
        } else if (action == QLatin1String("unplug")) {
            clock.unplug();
            QVERIFY(lost.wait(2000));
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("clock"))));
        } else if (action == QLatin1String("replug")) {
            clock.plugBack();
            QVERIFY(PlaceLink(dir.path(), clock.devicePath()));
            QVERIFY(reconnected.wait(5000));
        }
    }
    QCOMPARE(*log, reported);
    QCOMPARE(got, results);
    QCOMPARE(read, wire);
    QCOMPARE(session.isPortOpen(), open);
    QCOMPARE(session.isMonitorOn(), monitor);
    QCOMPARE(session.isWaitingForDevice(), waiting);
}

void TestClockSession::sendAll_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("cut");  // "lost", "stop" or empty
    QTest::addColumn<int>("cutAfter"); // the step after which it is cut
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QList<int>>("digits");

    const QStringList plain{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
    QTest::newRow("whole") << false << 0 << QString() << 0 << plain
                           << QList<int>{6, 5, 4, 3, 2, 1, 0, -1};
    QTest::newRow("gps_plus_2") << true << 2 << QString() << 0
                                << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10",
                                               "BC05", "TG02", "TP05", "PS"}
                                << QList<int>{6, 5, 4, 3, 2, 1, 0, 0, -1};
    QTest::newRow("lost_after_first")
        << false << 0 << "lost" << 1 << QStringList{"DR20"} << QList<int>{6};
    QTest::newRow("gps_minus_3_lost_after_offset")
        << true << 53 << "lost" << 7
        << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TG53"}
        << QList<int>{6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("stop_after_third")
        << false << 0 << "stop" << 3 << QStringList{"DR20", "DY05", "DG00"} << QList<int>{6, 5, 4};
    QTest::newRow("gps_stop_before_closing")
        << true << 5 << "stop" << 8
        << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TG05", "TP05"}
        << QList<int>{6, 5, 4, 3, 2, 1, 0, 0};
}

void TestClockSession::sendAll() {
    QFETCH(bool, gps);
    QFETCH(int, offset);
    QFETCH(QString, cut);
    QFETCH(int, cutAfter);
    QFETCH(QStringList, written);
    QFETCH(QList<int>, digits);

    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    QVERIFY(clock.isValid());
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    ClockParameters params = session.parameters();
    params.ClockIsGps = gps;
    params.GmtOffsetHours = std::int16_t(offset);
    session.setParameters(params);

    QList<int> shown;
    connect(&session, &ClockSession::sendAllStep, this, [&shown](int digit) { shown << digit; });
    QList<qint64> writtenAtMs;
    QElapsedTimer sinceStart;
    QByteArray wire;
    connect(&session, &ClockSession::commandWritten, this, [&] {
        writtenAtMs << sinceStart.elapsed();
        if (writtenAtMs.size() != cutAfter)
            return;
        // Inside the pause after this command.
        QTimer::singleShot(0, this, [&] {
            if (cut == QLatin1String("lost")) {
                wire = clock.read(Frames(written).size());
                clock.unplug();
            } else {
                session.stop();
            }
        });
    });
    QSignalSpy ended(&session, &ClockSession::sendAllEnded);

    sinceStart.start();
    session.sendAll();
    QVERIFY(session.isSendAllRunning());
    QVERIFY(ended.wait(3000));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), cut.isEmpty());
    QCOMPARE(shown, digits);
    QCOMPARE(session.isSendAllRunning(), false);
    QCOMPARE(writtenAtMs.size(), written.size());
    // Never a pause shorter than 50 ms between two commands.
    for (qsizetype i = 1; i < writtenAtMs.size(); ++i)
        QVERIFY2(writtenAtMs.at(i) - writtenAtMs.at(i - 1) >= 50, qPrintable(QString::number(i)));
    if (cut == QLatin1String("lost")) {
        QCOMPARE(wire, Frames(written));
        QCOMPARE(session.isPortOpen(), false);
    } else {
        QCOMPARE(clock.read(Frames(written).size()), Frames(written));
        QCOMPARE(clock.read(1, 200), QByteArray());
    }
}

// A second send-all started in the pause after the first one's DY runs whole, then the first
// goes on: the wire order of two nested sequences, and each ends once.
void TestClockSession::sendAllInsidePause() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    int commands = 0;
    connect(&session, &ClockSession::commandWritten, this, [&] {
        if (++commands == 2)
            QTimer::singleShot(10, &session, &ClockSession::sendAll);
    });
    QSignalSpy ended(&session, &ClockSession::sendAllEnded);
    session.sendAll();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 3000);
    QVERIFY(ended.at(0).at(0).toBool() && ended.at(1).at(0).toBool());
    const QStringList all{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
    const QStringList expected = all.mid(0, 2) + all + all.mid(2);
    QCOMPARE(clock.read(Frames(expected).size()), Frames(expected));
    QCOMPARE(clock.read(1, 200), QByteArray());
}

// A modal dialog runs an event loop of its own; one opened during a pause lets the sequence
// go on as if it were not there.
void TestClockSession::nestedEventLoopDoesNotHoldSequence() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    bool endedInside = false;
    bool opened = false;
    connect(&session, &ClockSession::commandWritten, this, [&] {
        if (opened)
            return;
        opened = true;
        QTimer::singleShot(0, this, [&] {
            QEventLoop dialog;
            connect(&session, &ClockSession::sendAllEnded, &dialog, [&] {
                endedInside = true;
                dialog.quit();
            });
            QTimer::singleShot(3000, &dialog, &QEventLoop::quit);
            dialog.exec();
        });
    });
    session.sendAll();
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSendAllRunning(), 4000);
    QVERIFY(endedInside);
}

void TestClockSession::commandAnswered_data() {
    // "write TEXT": a command written; "clock BYTES" (C escapes): the clock sends them in one
    // write; "silence": longer than the answer timeout; "unplug": the clock hangs up.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("answers"); // command and answer, in the order decided

    QTest::newRow("ack") << QStringList{"write DR20", "clock \x06"} << QStringList{"DR20 ACK"};
    QTest::newRow("nack") << QStringList{"write DR20", "clock \x15"} << QStringList{"DR20 NACK"};
    // Every answer byte answers one command, in order.
    QTest::newRow("two_answers_in_one_chunk")
        << QStringList{"write DR20", "write DY05", "clock \x06\x15"}
        << QStringList{"DR20 ACK", "DY05 NACK"};
    QTest::newRow("timeout") << QStringList{"write DR20", "silence"}
                             << QStringList{"DR20 timeout"};
    QTest::newRow("late_ack_after_timeout")
        << QStringList{"write DR20", "silence", "clock \x06"} << QStringList{"DR20 timeout"};
    // The clock answers late: the answer is the oldest command's, the next one waits on.
    QTest::newRow("answer_after_next_written")
        << QStringList{"write DR20", "write DY05", "clock \x06", "silence"}
        << QStringList{"DR20 ACK", "DY05 timeout"};
    // Each command waits its own time from its writing, not from the latest write.
    QTest::newRow("each_waits_its_own_time")
        << QStringList{"write DR20", "wait 300", "write DY05", "wait 300", "clock \x06"}
        << QStringList{"DR20 timeout", "DY05 ACK"};
    QTest::newRow("only_first_answer_counts")
        << QStringList{"write DR20", "clock \x06", "clock \x15"} << QStringList{"DR20 ACK"};
    QTest::newRow("answer_with_nothing_written") << QStringList{"clock \x06"} << QStringList{};
    QTest::newRow("port_lost_while_waiting")
        << QStringList{"write DR20", "unplug"} << QStringList{"DR20 lost"};
}

void TestClockSession::commandAnswered() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, answers);
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    QStringList decided;
    QList<CommandResult> results;
    connect(&session, &ClockSession::commandAnswered, this, [&](const CommandResult &r) {
        static const char *const Words[] = {"pending", "none", "ACK", "NACK", "timeout", "lost"};
        decided << r.command + QLatin1Char(' ') + QLatin1String(Words[int(r.answer)]);
        results << r;
    });
    PlaySteps(session, clock, steps);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(20);
    QCOMPARE(decided, answers);
    for (const CommandResult &r : std::as_const(results)) {
        QCOMPARE(r.frame, BuildCommandFrame(r.command));
        QVERIFY(r.writtenMs > 0);
        const bool timed = r.answer == CommandAnswer::Ack || r.answer == CommandAnswer::Nack ||
                           r.answer == CommandAnswer::Timeout;
        QCOMPARE(r.answerAfterMs >= 0, timed);
        if (r.answer == CommandAnswer::Timeout)
            QVERIFY(r.answerAfterMs >= 500 && r.answerAfterMs < 600);
    }
}

void TestClockSession::sendAllPairing_data() {
    // The scripted clock answers every frame `delayMs` after it was written, ACK unless it
    // refuses (NAK) or loses (no answer) the answer to one command.
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("label"); // the CommandStatus at the end

    const QStringList all{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
    const auto answered = [&all](const QString &text, const QString &word) {
        QStringList answers;
        for (const QString &command : all)
            answers << command + (command == text ? word : QStringLiteral(" ACK"));
        return answers;
    };
    for (const int delayMs : {0, 60, 100, 400}) {
        QTest::addRow("ack_after_%d_ms", delayMs)
            << delayMs << QString() << QString() << answered({}, {}) << int(CommandStatus::Ack);
    }
    // An answer says nothing of its command: a lost one leaves the last command waiting, and
    // one timeout in all.
    QTest::newRow("dg00_dropped_60_ms")
        << 60 << QString() << "DG00" << answered("PS", " timeout") << int(CommandStatus::Timeout);
    QTest::newRow("ps_dropped_400_ms")
        << 400 << QString() << "PS" << answered("PS", " timeout") << int(CommandStatus::Timeout);
    QTest::newRow("dy05_refused_100_ms")
        << 100 << "DY05" << QString() << answered("DY05", " NACK") << int(CommandStatus::Ack);
    QTest::newRow("ps_refused_400_ms")
        << 400 << "PS" << QString() << answered("PS", " NACK") << int(CommandStatus::Nack);
}

void TestClockSession::sendAllPairing() {
    QFETCH(int, delayMs);
    QFETCH(QString, refused);
    QFETCH(QString, dropped);
    QFETCH(QStringList, answers);
    QFETCH(int, label);
    QFETCH_GLOBAL(TestClock::Kind, port);
    if (port != TestClock::Kind::Fake)
        QSKIP("a late clock on a pseudo-terminal is clock-sim's, in the e2e suite");
    TestClock clock(port);
    ClockSession session(clock.facility());
    FakeFacility &fake = *clock.fake();
    fake.setFrameHandler([&](const QByteArray &frame) {
        const QString text = QString::fromLatin1(frame.mid(1, frame.size() - 3));
        if (text == dropped)
            return;
        const QByteArray answer(1, text == refused ? '\x15' : '\x06');
        QTimer::singleShot(delayMs, &fake, [&fake, answer] { fake.arrive(answer); });
    });
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);

    QStringList decided;
    quint64 lastWritten = 0;
    quint64 lastDecided = 0;
    QList<CommandStatus> shown;
    connect(&session, &ClockSession::commandWritten, this,
            [&](const CommandResult &r) { lastWritten = r.id; });
    connect(&session, &ClockSession::commandAnswered, this, [&](const CommandResult &r) {
        const QString word = r.answer == CommandAnswer::Timeout ? QStringLiteral("timeout")
                                                                : CommandAnswerWord(r.answer);
        decided << r.command + QLatin1Char(' ') + word;
        lastDecided = r.id;
    });
    connect(&session, &ClockSession::statusChanged, this, [&](CommandStatus status) {
        if (status != CommandStatus::Ack && status != CommandStatus::Nack &&
            status != CommandStatus::Timeout)
            return;
        shown << status;
        // The label shows the outcome of the latest command, never an older one's over it.
        QCOMPARE(lastDecided, lastWritten);
    });
    session.sendAll();
    QTRY_COMPARE_WITH_TIMEOUT(decided.size(), answers.size(), 5000);
    QCOMPARE(decided, answers);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(int(shown.constLast()), label);
    // Nothing more: every answer was credited once.
    QTest::qWait(100);
    QCOMPARE(decided.size(), answers.size());
}

void TestClockSession::nothingWrittenAfterStop() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    session.stop();
    session.getStartTimes();
    session.setRacing(true);
    session.sendTimeBetweenStarts(1, 0);
    session.sendAll();
    QVERIFY(!session.isSendAllRunning());
    QCOMPARE(clock.read(1, 200), QByteArray());
}

void TestClockSession::fetchedStarts_data() {
    QTest::addColumn<QStringList>("steps");  // "write TEXT", "clock BYTES", "wait MS"
    QTest::addColumn<QStringList>("starts"); // each start reported: its number, how it came
    const QString ack = QStringLiteral("\x06");
    QTest::newRow("live_fetch_live")
        << QStringList{"clock START   1   10:00:01.00\r\n", "write US",
                       "clock " + ack + "START   1   10:00:01.00\r\nSTART   2   10:00:02.00\r\n",
                       "wait 1300", "clock START   3   10:00:03.00\r\n"}
        << QStringList{"1 live", "1 fetched", "2 fetched", "3 live"};
    // The clock prints its memory slowly, line by line: every line of it is fetched.
    QTest::newRow("fetch_line_by_line")
        << QStringList{"write US", "clock " + ack,
                       "wait 600", "clock START   1   10:00:01.00\r\n",
                       "wait 600", "clock START   2   10:00:02.00\r\n"}
        << QStringList{"1 fetched", "2 fetched"};
    // Another command while the memory is printed does not end the printing.
    QTest::newRow("command_during_fetch")
        << QStringList{"write US", "clock " + ack + "START   1   10:00:01.00\r\n", "write SE",
                       "clock " + ack + "START   2   10:00:02.00\r\n"}
        << QStringList{"1 fetched", "2 fetched"};
}

// A start printed in the clock's answer to a fetch of its memory is told apart from a live one:
// the printing goes on until the line has been quiet for a second.
void TestClockSession::fetchedStarts() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, starts);
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    session.setComPortPath(1, clock.devicePath());
    QCOMPARE(session.connectCom(1), 0);
    QStringList reported;
    connect(&session, &ClockSession::startLineReceived, this, [&](const StartRecord &s) {
        reported << QStringLiteral("%1 %2")
                        .arg(s.lines.startNumber)
                        .arg(s.fetched ? QStringLiteral("fetched") : QStringLiteral("live"));
    });
    PlaySteps(session, clock, steps);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(reported, starts);
}

QTEST_GUILESS_MAIN(TestClockSession)
#include "tst_clocksession.moc"
