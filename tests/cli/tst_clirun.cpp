#include "clirun.h"
#include "clocksession.h"
#include "commandframe.h"
#include "commandline.h"
#include "fakefacility.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// One run of the tool as its main() makes it, on a scripted port: the line printed for each
// command, the clock's text as printed, the exit status, and that work on the clock never
// depends on its output. The built tool on a pseudo-terminal is tst_startclock; this suite runs
// in every build.
class TestCliRun : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void interruptedInPause();
    void outputGoneWorkGoesOn();
    void startLineWaitsForItsCommit();
};

namespace {

const QStringList DefaultSequence{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};

QStringList Answered(const QStringList &texts, const QString &answer) {
    QStringList lines;
    for (const QString &text : texts)
        lines << text + QLatin1Char(' ') + answer;
    return lines;
}

// A stream of the test's own, read back as text.
class Capture {
public:
    Capture()
        : m_file(std::tmpfile()) {}
    ~Capture() {
        if (m_file)
            std::fclose(m_file);
    }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    std::FILE *file() const { return m_file; }
    QByteArray text() const {
        QByteArray all;
        std::fflush(m_file);
        std::rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            all.append(buffer, static_cast<qsizetype>(n));
        std::fseek(m_file, 0, SEEK_END);
        return all;
    }
    QStringList lines() const {
        QStringList lines = QString::fromLocal8Bit(text()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    std::FILE *m_file;
};

// The command text of a whole frame: STX, the text, its checksum, ETX.
QString FrameText(const QByteArray &frame) {
    return QString::fromLatin1(frame.mid(1, frame.size() - 3));
}

// The tool's run over a session on the scripted port, from its arguments after "--port".
struct Tool {
    explicit Tool(const QStringList &arguments)
        : port(new FakeFacility)
        , session(port) {
        parsed = ParseCommandLine(QStringList{QStringLiteral("startclock"),
                                              QStringLiteral("--port"), QStringLiteral("clock")} +
                                      arguments,
                                  false);
        port->setAnswer(FakeFacility::Answer::Ack);
    }

    // Opens the port and makes the run, as main() does; false when either fails.
    bool prepare() {
        if (parsed.outcome != ParsedCommandLine::Outcome::Run)
            return false;
        session.setComPortPath(1, parsed.request.devicePath);
        if (session.connectCom(1) != SerialError::None)
            return false;
        session.setParameters(parsed.request.parameters);
        run = std::make_unique<CliRun>(session, parsed.request);
        run->setOutput(out.file(), errors.file());
        return true;
    }
    // Runs to the end; the exit status, or -1 when the run never finished.
    int exec(int timeoutMs = 5000) {
        QSignalSpy finished(run.get(), &CliRun::finished);
        QTimer::singleShot(0, run.get(), &CliRun::start);
        if (!finished.wait(timeoutMs))
            return -1;
        session.closePort();
        return run->exitCode();
    }
    QStringList written() const {
        QStringList texts;
        for (const QByteArray &frame : port->frames())
            texts << FrameText(frame);
        return texts;
    }

    FakeFacility *port; // the session's
    ClockSession session;
    ParsedCommandLine parsed;
    std::unique_ptr<CliRun> run;
    Capture out;
    Capture errors;
};

} // namespace

void TestCliRun::run_data() {
    // The clock answers ACK to every frame unless the script says otherwise: "nak TEXT",
    // "ignore TEXT", "hangup TEXT" (gone once TEXT is written), "refusewrites" (the port takes
    // nothing), "lines BYTES" (sent after the answer to US, one arrival each).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("clock");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("message"); // found in standard error

    QStringList refusedDy = Answered(DefaultSequence, "ACK");
    refusedDy[1] = "DY05 NACK";
    QStringList silentAtEnd = Answered(DefaultSequence, "ACK");
    silentAtEnd.last() = "PS none";
    const QStringList withOptions{"DR15", "DY05", "DG00", "TC30", "BS10",
                                  "BC05", "TG53", "TP02", "PS"};

    QTest::newRow("all_acknowledged")
        << QStringList{"send-all"} << QStringList{} << 0 << Answered(DefaultSequence, "ACK")
        << DefaultSequence << QString();
    QTest::newRow("dy05_refused_and_all_frames_out")
        << QStringList{"send-all"} << QStringList{"nak DY05"} << 1 << refusedDy << DefaultSequence
        << QString();
    QTest::newRow("ps_unanswered") << QStringList{"send-all"} << QStringList{"ignore PS"} << 2
                                   << silentAtEnd << DefaultSequence << QString();
    QTest::newRow("clock_gone_after_dy05")
        << QStringList{"send-all"} << QStringList{"hangup DY05"} << 3
        << QStringList{"DR20 ACK", "DY05 none"} << QStringList{"DR20", "DY05"}
        << "startclock: the port was lost: the device went away (unplugged, or its far end "
           "closed)";
    QTest::newRow("writes_refused")
        << QStringList{"race", "on"} << QStringList{"refusewrites"} << 3 << QStringList{}
        << QStringList{}
        << "startclock: writing to the port failed: the device did not take the bytes written";
    QTest::newRow("options_and_verbose")
        << QStringList{"--verbose", "send-all", "--red",       "15",
                       "--gps",     "-3",       "--precision", "real-1/1000"}
        << QStringList{} << 0 << Answered(withOptions, "ACK") << withOptions
        << "> 02 44 59 30 35 02 03"; // DY05: its checksum is STX
    QTest::newRow("race_off") << QStringList{"race", "off"} << QStringList{} << 0
                              << QStringList{"SD ACK"} << QStringList{"SD"} << QString();
    QTest::newRow("time_between_starts")
        << QStringList{"time-between-starts", "2:05"} << QStringList{} << 0
        << QStringList{"TD0205 ACK"} << QStringList{"TD0205"} << QString();
    QTest::newRow("send_refused") << QStringList{"send", "TG53"} << QStringList{"nak TG53"} << 1
                                  << QStringList{"TG53 NACK"} << QStringList{"TG53"} << QString();
    // The lines come in pieces; each is printed whole.
    QTest::newRow("start_times_in_pieces")
        << QStringList{"start-times", "--wait", "0.3"}
        << QStringList{"lines START  1   10:00:00.00\rSTA", "lines RT  2   10:00:30.00\r"} << 0
        << QStringList{"US ACK", "START  1   10:00:00.00", "START  2   10:00:30.00"}
        << QStringList{"US"} << QString();
    // Shown, never obeyed by a terminal: control characters as escapes.
    QTest::newRow("start_times_escapes")
        << QStringList{"start-times", "--wait", "0.3"}
        << QStringList{"lines \x1b]0;owned\x07START  1   10:00:00.00\x1b[2J\r"} << 0
        << QStringList{"US ACK", "\\x1b]0;owned\\x07START  1   10:00:00.00\\x1b[2J"}
        << QStringList{"US"} << QString();
    // CR LF ends one line; an empty line of the clock stays one.
    QTest::newRow("start_times_cr_lf")
        << QStringList{"start-times", "--wait", "0.3"}
        << QStringList{"lines START  1   10:00:00.00\r", "lines \nSTART  2   10:00:30.00\r\n\r\n"}
        << 0 << QStringList{"US ACK", "START  1   10:00:00.00", "START  2   10:00:30.00", ""}
        << QStringList{"US"} << QString();
    QTest::newRow("start_times_unanswered")
        << QStringList{"start-times", "--wait", "0.3"} << QStringList{"ignore US"} << 2
        << QStringList{"US none"} << QStringList{"US"} << QString();
}

void TestCliRun::run() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, clock);
    QFETCH(int, exitCode);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, written);
    QFETCH(QString, message);

    Tool tool(arguments);
    QVERIFY(tool.prepare());
    const auto script = [&clock](const QString &word) {
        QStringList found;
        for (const QString &step : clock) {
            if (step.section(QLatin1Char(' '), 0, 0) == word)
                found << step.section(QLatin1Char(' '), 1);
        }
        return found;
    };
    if (!script(QStringLiteral("refusewrites")).isEmpty())
        tool.port->refuseWrites(SerialError::WriteFailed);
    FakeFacility *port = tool.port;
    port->setAnswer(FakeFacility::Answer::Nothing);
    port->setFrameHandler([&script, port](const QByteArray &frame) {
        const QString text = FrameText(frame);
        if (script(QStringLiteral("hangup")).contains(text)) {
            port->unplug();
            return;
        }
        if (script(QStringLiteral("ignore")).contains(text))
            return;
        port->arrive(script(QStringLiteral("nak")).contains(text) ? "\x15" : "\x06");
        if (text == QLatin1String("US")) {
            for (const QString &lines : script(QStringLiteral("lines")))
                port->arrive(lines.toLatin1());
        }
    });

    QCOMPARE(tool.exec(), exitCode);
    QCOMPARE(tool.out.lines(), printed);
    QCOMPARE(tool.written(), written);
    const QString errors = QString::fromLocal8Bit(tool.errors.text());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    if (message.isEmpty())
        QCOMPARE(errors, QString());
}

// Interrupted (SIGINT, SIGTERM) in the pause after DY05: nothing more goes out, and the run
// counts as one without all its answers.
void TestCliRun::interruptedInPause() {
    Tool tool({QStringLiteral("send-all")});
    QVERIFY(tool.prepare());
    connect(&tool.session, &ClockSession::commandWritten, this, [&](const CommandResult &r) {
        if (r.command == QLatin1String("DY05"))
            QTimer::singleShot(10, tool.run.get(), &CliRun::interrupt);
    });
    QCOMPARE(tool.exec(), CliExit::Unanswered);
    QTest::qWait(200); // longer than a pause: a sequence still running would write again
    QCOMPARE(tool.written(), QStringList({"DR20", "DY05"}));
    QCOMPARE(tool.out.lines(), QStringList({"DR20 ACK", "DY05 ACK"}));
    QCOMPARE(tool.errors.lines(), QStringList({"startclock: interrupted"}));
}

// Output whose reader has gone (`startclock send-all | head -1`) ends the printing, never the
// work on the clock: every frame goes out and the status is the run's own.
void TestCliRun::outputGoneWorkGoesOn() {
    Tool tool({QStringLiteral("send-all")});
    QVERIFY(tool.prepare());
    // A stream that takes no writes, as a pipe without a reader.
    std::FILE *gone = std::fopen(qPrintable(QCoreApplication::applicationFilePath()), "rb");
    QVERIFY(gone);
    tool.run->setOutput(gone, tool.errors.file());
    QCOMPARE(tool.exec(), CliExit::Acknowledged);
    std::fclose(gone);
    QCOMPARE(tool.written(), DefaultSequence);
}

// A start line is printed only once the journal has its record on the disk; the lines after
// it wait too, so that the order stays the clock's.
void TestCliRun::startLineWaitsForItsCommit() {
    Tool tool({QStringLiteral("start-times"), QStringLiteral("--wait"), QStringLiteral("0.5")});
    QVERIFY(tool.prepare());
    QList<std::function<void()>> waiting;
    tool.run->setCommitGate({[&waiting](std::function<void()> done) {
        waiting << done;
    }});
    tool.port->setFrameHandler([&tool](const QByteArray &) {
        tool.port->arrive("START  1   10:00:00.00\rDIFF  + 0.10\r");
    });
    QSignalSpy finished(tool.run.get(), &CliRun::finished);
    QTimer::singleShot(0, tool.run.get(), &CliRun::start);
    QTRY_COMPARE(waiting.size(), 1);
    QTest::qWait(50);
    QCOMPARE(tool.out.lines(), QStringList({"US ACK"}));
    waiting.takeFirst()();
    QCOMPARE(tool.out.lines(), QStringList({"US ACK", "START  1   10:00:00.00", "DIFF  + 0.10"}));
    QVERIFY(finished.wait(3000));
    QCOMPARE(tool.run->exitCode(), CliExit::Acknowledged);
}

QTEST_GUILESS_MAIN(TestCliRun)
#include "tst_clirun.moc"
