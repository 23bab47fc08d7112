#include "commandframe.h"
#include "framereassembler.h"
#include "journal.h"
#include "pdftext.h"
#include "ptyclock.h"
#include "syncwatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>

// The built startclock, started as a script starts it, with the test as the clock at the other
// end of a pseudo-terminal.
class TestStartclock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void sigtermStopsSendAll();
    void sigintEndsStartTimes();
    void comOpensBoundDevice();
    void busyNamesHolder();
    void startsOnlyReads_data();
    void startsOnlyReads();
    void followFeed_data();
    void followFeed();
    void followEndsWhenReaderGoes();
    void followEndsAtOnceWhenReaderGoes_data();
    void followEndsAtOnceWhenReaderGoes();
    void followJournalMadeLater_data();
    void followJournalMadeLater();
    void followLateDifference_data();
    void followLateDifference();
    void followReplacedJournal_data();
    void followReplacedJournal();
    void sendAllToClosedOutput();
    void lineWithoutEnd();
    void startsPdf_data();
    void startsPdf();
};

namespace {

// How the test's clock behaves: ACK to every frame but those named here.
struct ClockScript {
    QByteArray refuse;      // answered with NAK
    QByteArray ignore;      // not answered at all
    QByteArray hangUpAfter; // heard, not answered, and then the clock goes away
    QByteArray startLines;  // what the clock prints after its ACK to US
    QByteArray signalAfter; // heard and answered, then `signal` goes to the tool
    int signal = 0;
};

ClockScript Refusing(const QByteArray &text) {
    ClockScript script;
    script.refuse = text;
    return script;
}

ClockScript Ignoring(const QByteArray &text) {
    ClockScript script;
    script.ignore = text;
    return script;
}

ClockScript HangingUpAfter(const QByteArray &text) {
    ClockScript script;
    script.hangUpAfter = text;
    return script;
}

// The clock, served by a thread of its own so that it answers while the test waits for the
// tool. It holds the device's far side open too, so that the line stays up before the tool
// opens it. Neither descriptor goes to the tool: a tool holding the clock's side would keep the
// line up after the clock hangs up.
class ScriptedClock {
public:
    explicit ScriptedClock(const ClockScript &script)
        : m_script(script) {
        m_holder = ::open(QFile::encodeName(m_pty.slavePath()).constData(),
                          O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~ScriptedClock() {
        stop();
        if (m_holder >= 0)
            ::close(m_holder);
    }
    ScriptedClock(const ScriptedClock &) = delete;
    ScriptedClock &operator=(const ScriptedClock &) = delete;

    bool isValid() const { return m_pty.isValid() && m_holder >= 0; }
    QString devicePath() const { return m_pty.slavePath(); }

    void start(qint64 toolPid) {
        m_toolPid = toolPid;
        m_thread = std::thread([this] { serve(); });
    }
    // Takes what is still on the line and stops; returns every byte the clock heard.
    QByteArray stop() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_heard;
    }

private:
    void serve() {
        FrameReassembler frames;
        while (m_pty.fd() >= 0) {
            const bool lastRound = m_done;
            const QByteArray chunk = m_pty.read(4096, lastRound ? 0 : 10);
            if (chunk.isEmpty() && lastRound)
                return;
            m_heard += chunk;
            for (const FrameReassembler::Piece &piece : frames.feed(chunk)) {
                if (!answer(piece.text))
                    return;
            }
        }
    }
    // False once the clock has gone away.
    bool answer(const QByteArray &text) {
        if (text == m_script.hangUpAfter) {
            m_pty.close();
            return false;
        }
        if (text == m_script.ignore)
            return true;
        m_pty.write(QByteArray(1, text == m_script.refuse ? '\x15' : '\x06'));
        if (text == "US" && !m_script.startLines.isEmpty())
            m_pty.write(m_script.startLines);
        if (text == m_script.signalAfter)
            ::kill(static_cast<pid_t>(m_toolPid), m_script.signal);
        return true;
    }

    ClockScript m_script;
    PtyClock m_pty;
    int m_holder = -1;
    qint64 m_toolPid = 0;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    QByteArray m_heard;
};

QByteArray Frames(const QStringList &texts) {
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += BuildCommandFrame(text);
    return bytes;
}

void StartTool(QProcess &tool, const QStringList &arguments) {
    tool.setProgram(QStringLiteral(STARTCLOCK_PATH));
    tool.setArguments(arguments);
    tool.start();
}

QStringList Lines(const QByteArray &output) {
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads the tool's output until it has printed `count` lines, or until nothing came for
// `waitMs`.
QStringList ReadLines(QProcess &tool, QByteArray &output, qsizetype count, int waitMs = 10000) {
    while (Lines(output).size() < count && tool.waitForReadyRead(waitMs))
        output += tool.readAllStandardOutput();
    return Lines(output);
}

const QStringList DefaultSequence{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};

QStringList Answered(const QStringList &texts, const QString &answer) {
    QStringList lines;
    for (const QString &text : texts)
        lines << text + QLatin1Char(' ') + answer;
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(ClockScript)

void TestStartclock::initTestCase() {
    SyncWatch::Install(); // the journals this test writes, on a disk as slow as a row asks
}

// One run per row: the exit code, what the tool printed and exactly what reached the clock.
void TestStartclock::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments"); // "PTY" stands for the clock's device
    QTest::addColumn<ClockScript>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("message"); // part of standard error

    QStringList refusedDy = Answered(DefaultSequence, "ACK");
    refusedDy[1] = "DY05 NACK";
    QStringList silentAtEnd = Answered(DefaultSequence, "ACK");
    silentAtEnd.last() = "PS none";

    QTest::newRow("all_acknowledged")
        << QStringList{"--port", "PTY", "send-all"} << ClockScript{} << 0
        << Answered(DefaultSequence, "ACK") << DefaultSequence << QString();
    QTest::newRow("dy05_refused_and_all_frames_out")
        << QStringList{"--port", "PTY", "send-all"} << Refusing("DY05") << 1 << refusedDy
        << DefaultSequence << QString();
    QTest::newRow("ps_unanswered") << QStringList{"--port", "PTY", "send-all"} << Ignoring("PS")
                                   << 2 << silentAtEnd << DefaultSequence << QString();
    QTest::newRow("clock_gone_after_dy05")
        << QStringList{"--port", "PTY", "send-all"} << HangingUpAfter("DY05") << 3
        << QStringList{"DR20 ACK", "DY05 none"} << QStringList{"DR20", "DY05"}
        << "the port was lost";
    QTest::newRow("not_a_serial_device")
        << QStringList{"--port", "/dev/null", "race", "on"} << ClockScript{} << 3 << QStringList{}
        << QStringList{} << "cannot open /dev/null";
    QTest::newRow("red_31") << QStringList{"--port", "PTY", "send-all", "--red", "31"}
                            << ClockScript{} << 64 << QStringList{} << QStringList{}
                            << "--red: \"31\"";
    QTest::newRow("single_beep_0")
        << QStringList{"--port", "PTY", "send-all", "--single-beep", "0"} << ClockScript{} << 64
        << QStringList{} << QStringList{} << "--single-beep: \"0\"";
    QTest::newRow("gps_13") << QStringList{"--port", "PTY", "send-all", "--gps", "13"}
                            << ClockScript{} << 64 << QStringList{} << QStringList{}
                            << "--gps: \"13\"";
    QTest::newRow("text_outside_catalogue")
        << QStringList{"--port", "PTY", "send", "DR31"} << ClockScript{} << 64 << QStringList{}
        << QStringList{} << "send: \"DR31\"";

    QTest::newRow("parameters_and_verbose")
        << QStringList{"--port", "PTY",   "--verbose", "send-all",    "--red",
                       "15",     "--gps", "-3",        "--precision", "real-1/1000"}
        << ClockScript{} << 0
        << Answered({"DR15", "DY05", "DG00", "TC30", "BS10", "BC05", "TG53", "TP02", "PS"}, "ACK")
        << QStringList{"DR15", "DY05", "DG00", "TC30", "BS10", "BC05", "TG53", "TP02", "PS"}
        << "> 02 44 59 30 35 02 03"; // DY05: its checksum is STX
    QTest::newRow("race_off") << QStringList{"--port", "PTY", "race", "off"} << ClockScript{} << 0
                              << QStringList{"SD ACK"} << QStringList{"SD"} << QString();
    QTest::newRow("time_between_starts")
        << QStringList{"--port", "PTY", "time-between-starts", "2:05"} << ClockScript{} << 0
        << QStringList{"TD0205 ACK"} << QStringList{"TD0205"} << QString();
    // The lines come in pieces; each is printed whole.
    ClockScript starts;
    starts.startLines = "START  1   10:00:00.00\rSTA";
    starts.startLines += "RT  2   10:00:30.00\r";
    QTest::newRow("start_times") << QStringList{"--port", "PTY", "start-times", "--wait", "0.5"}
                                 << starts << 0
                                 << QStringList{"US ACK", "START  1   10:00:00.00",
                                                "START  2   10:00:30.00"}
                                 << QStringList{"US"} << QString();
    // The clock's bytes are shown, never obeyed by the terminal: control characters as escapes.
    ClockScript escapes;
    escapes.startLines = "\x1b]0;owned\x07START  1   10:00:00.00\x1b[2J\r";
    QTest::newRow("start_times_escapes")
        << QStringList{"--port", "PTY", "start-times", "--wait", "0.5"} << escapes << 0
        << QStringList{"US ACK", "\\x1b]0;owned\\x07START  1   10:00:00.00\\x1b[2J"}
        << QStringList{"US"} << QString();
    // Lines ending in CR LF: one line each; an empty line of the clock stays one.
    ClockScript crlf;
    crlf.startLines = "START  1   10:00:00.00\r";
    crlf.startLines += "\nSTART  2   10:00:30.00\r\n\r\n";
    QTest::newRow("start_times_cr_lf")
        << QStringList{"--port", "PTY", "start-times", "--wait", "0.5"} << crlf << 0
        << QStringList{"US ACK", "START  1   10:00:00.00", "START  2   10:00:30.00", ""}
        << QStringList{"US"} << QString();
    // The clock inside the tool; nothing reaches the test's clock.
    QTest::newRow("simulated_clock") << QStringList{"--simulate", "send", "TG53"} << ClockScript{}
                                     << 0 << QStringList{"TG53 ACK"} << QStringList{} << QString();
}

void TestStartclock::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(ClockScript, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, written);
    QFETCH(QString, message);

    ScriptedClock clock(script);
    QVERIFY(clock.isValid());
    arguments.replaceInStrings(QStringLiteral("PTY"), clock.devicePath());
    QProcess tool;
    StartTool(tool, arguments);
    QVERIFY(tool.waitForStarted());
    clock.start(tool.processId());
    QVERIFY(tool.waitForFinished(15000));
    const QByteArray heard = clock.stop();

    const QByteArray errors = tool.readAllStandardError();
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == exitCode, errors.constData());
    QCOMPARE(Lines(tool.readAllStandardOutput()), printed);
    QCOMPARE(heard, Frames(written));
    QVERIFY2(errors.contains(message.toLocal8Bit()), errors.constData());
    if (exitCode == 64) // one line naming the option and what it takes
        QCOMPARE(errors.count('\n'), 1);
}

// Interrupted inside the pause after DG00: nothing more goes out, and the commands never
// written count as unanswered.
void TestStartclock::sigtermStopsSendAll() {
    ClockScript script;
    script.signalAfter = "DG00";
    script.signal = SIGTERM;
    ScriptedClock clock(script);
    QVERIFY(clock.isValid());
    QProcess tool;
    StartTool(tool, {"--port", clock.devicePath(), "send-all"});
    QVERIFY(tool.waitForStarted());
    clock.start(tool.processId());
    QVERIFY(tool.waitForFinished(15000));

    QCOMPARE(clock.stop(), Frames({"DR20", "DY05", "DG00"}));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    QCOMPARE(Lines(tool.readAllStandardOutput()),
             QStringList({"DR20 ACK", "DY05 ACK", "DG00 ACK"}));
    QVERIFY(tool.readAllStandardError().contains("interrupted"));
}

// Listening for start times ends on SIGINT after the lines that came, as a run cut short.
void TestStartclock::sigintEndsStartTimes() {
    ClockScript script;
    script.startLines = "START  1   10:00:00.00\r";
    ScriptedClock clock(script);
    QVERIFY(clock.isValid());
    QProcess tool;
    StartTool(tool, {"--port", clock.devicePath(), "start-times", "--wait", "600"});
    QVERIFY(tool.waitForStarted());
    clock.start(tool.processId());

    QByteArray output;
    while (Lines(output).size() < 2 && tool.waitForReadyRead(10000))
        output += tool.readAllStandardOutput();
    QCOMPARE(Lines(output), QStringList({"US ACK", "START  1   10:00:00.00"}));
    ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(15000));
    QCOMPARE(clock.stop(), Frames({"US"}));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    QCOMPARE(tool.readAllStandardOutput(), QByteArray());
}

// --com 1 opens the device the window's Port setup bound to Com1 (read from the user's
// configuration folder, here a temporary one).
void TestStartclock::comOpensBoundDevice() {
    ScriptedClock clock(ClockScript{});
    QVERIFY(clock.isValid());
    QTemporaryDir config;
    QVERIFY(config.isValid());
    {
        QSettings bindings(config.filePath(QStringLiteral("startclock-controller/ports.conf")),
                           QSettings::IniFormat);
        bindings.setValue(QStringLiteral("Com1/device"), clock.devicePath());
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    tool.setProcessEnvironment(environment);
    StartTool(tool, {"--com", "1", "race", "on"});
    QVERIFY(tool.waitForStarted());
    clock.start(tool.processId());
    QVERIFY(tool.waitForFinished(15000));
    QCOMPARE(clock.stop(), Frames({"SE"}));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(Lines(tool.readAllStandardOutput()), QStringList({"SE ACK"}));
}

// A port held by another startclock: refused (exit 3) with the holder's name and process id,
// as its lock file tells them; nothing written.
void TestStartclock::busyNamesHolder() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    QProcess holder;
    StartTool(holder,
              {"--no-journal", "--port", clock.slavePath(), "start-times", "--wait", "30"});
    QVERIFY(holder.waitForStarted());
    // Holding the port once its US is out.
    QCOMPARE(clock.read(BuildCommandFrame(QStringLiteral("US")).size(), 10000),
             BuildCommandFrame(QStringLiteral("US")));
    QProcess tool;
    StartTool(tool, {"--no-journal", "--port", clock.slavePath(), "race", "on"});
    QVERIFY(tool.waitForFinished(15000));
    const qint64 holderPid = holder.processId();
    holder.terminate();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 3);
    QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardError()),
             QStringLiteral("startclock: cannot open %1: in use by startclock (pid %2)\n")
                 .arg(clock.slavePath())
                 .arg(holderPid));
}

void TestStartclock::startsOnlyReads_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("journal") << "journal" << 0
                             << QStringList{"received_utc,start_number,clock_time,ideal_time,"
                                            "difference,device,simulated,clock_offset_ms\r",
                                            "LATER"};
    QTest::newRow("missing_folder") << "missing_folder" << 3 << QStringList{};
    QTest::newRow("missing_file") << "missing_file" << 3 << QStringList{};
    QTest::newRow("text_file") << "text_file" << 3 << QStringList{};
    QTest::newRow("foreign_database") << "foreign_database" << 3 << QStringList{};
    QTest::newRow("damaged_journal") << "damaged_journal" << 3 << QStringList{};
}

// `startclock starts` never creates, changes or moves anything: what was in the folder is
// there byte for byte afterwards, and nothing beside it.
void TestStartclock::startsOnlyReads() {
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QStringList, printed);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto sqlite = [&path](const QStringList &statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &statement : statements)
                QVERIFY2(q.exec(statement), qPrintable(statement));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
    };
    if (kind == QLatin1String("journal") || kind == QLatin1String("damaged_journal")) {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.addStart(since.addSecs(-60).toMSecsSinceEpoch(), {1, "09:00:00.00", {}, {}});
        journal.addStart(since.addSecs(60).toMSecsSinceEpoch(), {2, "10:00:00.00", {}, {}});
    }
    if (kind == QLatin1String("damaged_journal")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100); // past the header that marks it a journal
        file.write(QByteArray(400, '\x5a'));
    } else if (kind == QLatin1String("missing_folder")) {
        path = dir.filePath(QStringLiteral("no-folder/journal.sqlite"));
    } else if (kind == QLatin1String("text_file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Start list\n1, 10:00:00\n");
    } else if (kind == QLatin1String("foreign_database")) {
        sqlite({"CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)",
                "INSERT INTO notes VALUES(1, 'not a journal')"});
    }
    QByteArray before;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        before = file.readAll();
    const QStringList filesBefore =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcess tool;
    StartTool(tool, {"--journal", path, "starts", "--since", since.toString(Qt::ISODateWithMs)});
    QVERIFY(tool.waitForFinished(15000));
    const QByteArray errors = tool.readAllStandardError();
    QCOMPARE(tool.exitCode(), exitCode);
    QStringList lines = Lines(tool.readAllStandardOutput());
    if (exitCode == 0) {
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(QLatin1String(",2,10:00:00.00,,")), qPrintable(lines.at(1)));
        lines[1] = QStringLiteral("LATER");
        QCOMPARE(lines, printed);
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(lines, printed);
        // One line, naming the file.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.startsWith("startclock: journal: ") && errors.contains(path.toUtf8()),
                 errors.constData());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        QCOMPARE(file.readAll(), before);
    else
        QVERIFY(before.isEmpty());
}

void TestStartclock::followFeed_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected"); // what each line holds, in order
    QTest::newRow("csv") << "csv"
                         << QStringList{"received_utc,start_number", ",1,10:00:01.00,,",
                                        ",2,10:00:02.00,,", ",3,10:00:03.00,10:00:03.50,"};
    QTest::newRow("jsonl") << "jsonl"
                           << QStringList{"\"clock_time\":\"10:00:01.00\"",
                                          "\"clock_time\":\"10:00:02.00\"",
                                          "\"ideal_time\":\"10:00:03.50\""};
}

// `starts --follow`: the stored records, then each record another program commits, in order
// and once (a reprint is no new record), until SIGINT, which ends it as a normal end.
void TestStartclock::followFeed() {
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:01.00", {}, {}});
    QProcess tool;
    StartTool(tool, {"--journal", path, "starts", "--follow", "--format", format});
    QVERIFY(tool.waitForStarted());
    QByteArray output;
    const int stored = format == QLatin1String("csv") ? 2 : 1;
    while (Lines(output).size() < stored && tool.waitForReadyRead(10000))
        output += tool.readAllStandardOutput();

    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {2, "10:00:02.00", {}, {}});
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:01.00", {}, {}}); // again
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {3, "10:00:03.00", "10:00:03.50", {}});
    while (Lines(output).size() < expected.size() && tool.waitForReadyRead(5000))
        output += tool.readAllStandardOutput();
    QTest::qWait(300); // nothing more comes
    output += tool.readAllStandardOutput();
    const QStringList lines = Lines(output);
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).contains(expected.at(i)), qPrintable(lines.at(i)));

    ::kill(static_cast<pid_t>(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardError(), QByteArray());
}

// As `startclock starts --follow | head -1` while records come: once the reader has gone, the
// feed ends quietly, with 0.
void TestStartclock::followEndsWhenReaderGoes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    QProcess pipeline;
    pipeline.start(QStringLiteral("bash"),
                   {"-c", QStringLiteral("'%1' --journal '%2' starts --follow | head -1; "
                                         "echo \"exit ${PIPESTATUS[0]}\" >&2")
                              .arg(QStringLiteral(STARTCLOCK_PATH), path)});
    QVERIFY(pipeline.waitForReadyRead(10000)); // the header; head goes once it has printed it
    // A record written before head has gone still fits in the pipe: it ends by the next at the
    // latest.
    for (int n = 1; n <= 50 && !pipeline.waitForFinished(200); ++n)
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {n, "10:00:01.00", {}, {}});
    QCOMPARE(pipeline.state(), QProcess::NotRunning);
    QCOMPARE(pipeline.readAllStandardOutput(),
             QByteArray("received_utc,start_number,clock_time,ideal_time,difference,device,"
                        "simulated,clock_offset_ms,update\r\n"));
    QCOMPARE(pipeline.readAllStandardError(), QByteArray("exit 0\n"));
}

void TestStartclock::followEndsAtOnceWhenReaderGoes_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("stored");
    QTest::newRow("csv_empty_journal") << "csv" << 0;
    QTest::newRow("csv_stored_starts") << "csv" << 5;
    QTest::newRow("jsonl_stored_starts") << "jsonl" << 5;
}

// `timeout 8 startclock starts --follow | head -1` on a journal where nothing more comes: the
// feed ends with its reader, every time, not at the next record nor at the timeout (124).
void TestStartclock::followEndsAtOnceWhenReaderGoes() {
    QFETCH(QString, format);
    QFETCH(int, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    {
        Journal journal;
        QVERIFY(journal.open(path));
        for (int n = 1; n <= stored; ++n)
            journal.addStart(QDateTime::currentMSecsSinceEpoch(), {n, "10:00:01.00", {}, {}});
    }
    for (int run = 0; run < 20; ++run) {
        QProcess pipeline;
        pipeline.start(QStringLiteral("bash"),
                       {"-c", QStringLiteral("timeout 8 '%1' --journal '%2' starts --follow "
                                             "--format %3 | head -1 >/dev/null; "
                                             "echo \"exit ${PIPESTATUS[0]}\"")
                                  .arg(QStringLiteral(STARTCLOCK_PATH), path, format)});
        QVERIFY(pipeline.waitForFinished(20000));
        QCOMPARE(pipeline.readAllStandardOutput(), QByteArray("exit 0\n"));
        QCOMPARE(pipeline.readAllStandardError(), QByteArray());
    }
}

void TestStartclock::followJournalMadeLater_data() {
    QTest::addColumn<QString>("place");       // the journal's path in the test's folder
    QTest::addColumn<QStringList>("folders"); // made one after the other before the journal
    QTest::newRow("file_later") << "journal.sqlite" << QStringList{};
    QTest::newRow("folders_later") << "a/b/journal.sqlite" << QStringList{"a", "a/b"};
}

// `starts --follow` on a journal not made yet waits for it, as `tail -F` does, says so once,
// and prints its starts once it is there, whatever folders had to be made first.
void TestStartclock::followJournalMadeLater() {
    QFETCH(QString, place);
    QFETCH(QStringList, folders);
    QTemporaryDir dir;
    const QString path = dir.filePath(place);
    QProcess tool;
    StartTool(tool, {"--journal", path, "starts", "--follow"});
    QByteArray output;
    QCOMPARE(ReadLines(tool, output, 1), QStringList{"received_utc,start_number,clock_time,"
                                                     "ideal_time,difference,device,simulated,"
                                                     "clock_offset_ms,update\r"});
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += tool.readAllStandardError()).contains('\n'), 10000);
    QCOMPARE(tool.state(), QProcess::Running);
    QVERIFY2(errors.contains("waiting for it") && errors.contains(path.toUtf8()),
             errors.constData());

    for (const QString &folder : folders) {
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QTest::qWait(150); // the watch moves down before the next folder comes
    }
    Journal journal;
    QVERIFY(journal.open(path));
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {4, "10:00:04.00", {}, {}});
    const QStringList lines = ReadLines(tool, output, 2);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(1).contains(QLatin1String(",4,10:00:04.00,,,,")), qPrintable(lines.at(1)));

    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
    errors += tool.readAllStandardError();
    QCOMPARE(errors.count("waiting for it"), 1);
}

void TestStartclock::followLateDifference_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("syncMs");           // how long each sync of the journal takes
    QTest::addColumn<QStringList>("expected"); // what each line holds, in order
    const QStringList csv{"received_utc,start_number,clock_time,ideal_time,"
                          "difference,device,simulated,clock_offset_ms,update\r",
                          "RECEIVED,1,10:00:01.00,10:00:01.50,,,,OFFSET,\r",
                          "RECEIVED,1,10:00:01.00,10:00:01.50,+0.11,,,OFFSET,1\r",
                          ",2,10:00:02.00,,,,,OFFSET,\r"};
    const QStringList jsonl{"\"difference\":null,\"ideal_time\":\"10:00:01.50\","
                            "\"received_utc\":\"RECEIVED\",\"simulated\":null,"
                            "\"start_number\":1,\"update\":false}",
                            "\"difference\":\"+0.11\",\"ideal_time\":\"10:00:01.50\","
                            "\"received_utc\":\"RECEIVED\",\"simulated\":null,"
                            "\"start_number\":1,\"update\":true}",
                            "\"start_number\":2,\"update\":false}"};
    QTest::newRow("csv") << "csv" << 0 << csv;
    QTest::newRow("jsonl") << "jsonl" << 0 << jsonl;
    // A commit is readable only after its sync, well after its log was written.
    QTest::newRow("csv_slow_disk") << "csv" << 400 << csv;
    QTest::newRow("jsonl_slow_disk") << "jsonl" << 400 << jsonl;
}

// A DIFF committed after its START was printed: the start comes a second time, marked as an
// update and with the time of its first line, and a start after it is new again.
void TestStartclock::followLateDifference() {
    QFETCH(QString, format);
    QFETCH(int, syncMs);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    Journal journal;
    QVERIFY(journal.open(path));
    SyncWatch::g_syncDelayMs = syncMs;
    const auto restore = qScopeGuard([] { SyncWatch::g_syncDelayMs = 0; });
    QProcess tool;
    StartTool(tool, {"--journal", path, "starts", "--follow", "--format", format});
    QByteArray output;
    const qsizetype header = format == QLatin1String("csv") ? 1 : 0;
    if (header != 0)
        QCOMPARE(ReadLines(tool, output, 1).size(), 1);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:01.00", "10:00:01.50", {}});
    QCOMPARE(ReadLines(tool, output, header + 1).size(), header + 1);
    journal.setLastStartDifference(QStringLiteral("+0.11"));
    QCOMPARE(ReadLines(tool, output, header + 2).size(), header + 2);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(), {2, "10:00:02.00", {}, {}});
    ReadLines(tool, output, expected.size());
    QTest::qWait(300); // nothing more comes
    output += tool.readAllStandardOutput();
    const QStringList lines = Lines(output);
    QCOMPARE(lines.size(), expected.size());
    // The update names the start as its first line did.
    const QString received = format == QLatin1String("csv")
                                 ? lines.at(1).section(QLatin1Char(','), 0, 0)
                                 : lines.at(0)
                                       .section(QLatin1String("\"received_utc\":\""), 1)
                                       .section(QLatin1Char('"'), 0, 0);
    QVERIFY(!received.isEmpty());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The clock's offset: whatever these clock times say against the PC's time now.
        const QString offset = lines.at(i).section(QLatin1Char(','), 7, 7);
        bool isNumber = false;
        offset.toLongLong(&isNumber);
        QVERIFY2(!expected.at(i).contains(QLatin1String("OFFSET")) || isNumber,
                 qPrintable(lines.at(i)));
        const QString want = QString(expected.at(i))
                                 .replace(QLatin1String("RECEIVED"), received)
                                 .replace(QLatin1String("OFFSET"), offset);
        QVERIFY2(lines.at(i).endsWith(want), qPrintable(lines.at(i)));
    }
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardError(), QByteArray());
}

void TestStartclock::followReplacedJournal_data() {
    QTest::addColumn<bool>("deleted"); // else moved aside
    QTest::newRow("moved_aside") << false;
    QTest::newRow("deleted") << true;
}

// The journal is moved aside or deleted mid-race and a new one started at its path while the
// feed follows: it says so and goes on with the new journal's records. The starts fetched
// again into the new journal were printed already: they come no second time.
void TestStartclock::followReplacedJournal() {
    QFETCH(bool, deleted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const qint64 firstMs = QDateTime::currentMSecsSinceEpoch();
    {
        Journal journal;
        QVERIFY(journal.open(path));
        for (int n = 1; n <= 4; ++n)
            journal.addStart(firstMs + n, {n, QStringLiteral("10:00:0%1.00").arg(n), {}, {}});
    }
    QProcess tool;
    StartTool(tool, {"--journal", path, "starts", "--follow"});
    QByteArray output;
    QCOMPARE(ReadLines(tool, output, 5).size(), 5);

    if (deleted) {
        QVERIFY(QFile::remove(path));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    } else {
        QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
    }
    QTest::qWait(200);
    Journal fresh;
    QVERIFY(fresh.open(path));
    // The clock prints every start in its memory again, and then a new one.
    const qint64 againMs = QDateTime::currentMSecsSinceEpoch();
    for (int n = 1; n <= 4; ++n)
        fresh.addStart(againMs + n, {n, QStringLiteral("10:00:0%1.00").arg(n), {}, {}});
    fresh.addStart(againMs + 7, {7, "10:00:07.00", {}, {}});
    ReadLines(tool, output, 6, 5000);
    QTest::qWait(300); // nothing more comes
    output += tool.readAllStandardOutput();
    const QStringList lines = Lines(output);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines.at(5).contains(QLatin1String(",7,10:00:07.00,")), qPrintable(lines.at(5)));
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray errors = tool.readAllStandardError();
    QVERIFY2(errors.contains("following") && errors.contains(path.toUtf8()), errors.constData());
}

// `startclock send-all | head -1`: the reader goes after the first line; every frame still
// reaches the clock, and the exit status is the run's own.
void TestStartclock::sendAllToClosedOutput() {
    ScriptedClock clock(ClockScript{});
    QVERIFY(clock.isValid());
    QProcess pipeline;
    pipeline.start(QStringLiteral("bash"),
                   {"-c", QStringLiteral("'%1' --port '%2' --no-journal send-all | head -1; "
                                         "echo \"exit ${PIPESTATUS[0]}\" >&2")
                              .arg(QStringLiteral(STARTCLOCK_PATH), clock.devicePath())});
    QVERIFY(pipeline.waitForStarted());
    clock.start(0);
    QVERIFY(pipeline.waitForFinished(15000));
    QCOMPARE(clock.stop(), Frames(DefaultSequence));
    QCOMPARE(pipeline.readAllStandardOutput(), QByteArray("DR20 ACK\n"));
    QCOMPARE(pipeline.readAllStandardError(), QByteArray("exit 0\n"));
}

// Text that never ends its line (a wrong device or baud rate) comes out in pieces, each byte
// once, and a start line after it is still a line of its own.
void TestStartclock::lineWithoutEnd() {
    ClockScript script;
    script.startLines = QByteArray(100000, 'x') + "\rSTART  1   10:00:00.00\r";
    ScriptedClock clock(script);
    QVERIFY(clock.isValid());
    QProcess tool;
    StartTool(tool, {"--port", clock.devicePath(), "--no-journal", "start-times", "--wait", "1"});
    QVERIFY(tool.waitForStarted());
    clock.start(tool.processId());
    QVERIFY(tool.waitForFinished(20000));
    clock.stop();
    QCOMPARE(tool.exitCode(), 0);
    QStringList lines = Lines(tool.readAllStandardOutput());
    QVERIFY(lines.size() >= 4);
    QCOMPARE(lines.takeFirst(), QStringLiteral("US ACK"));
    QCOMPARE(lines.takeLast(), QStringLiteral("START  1   10:00:00.00"));
    for (const QString &piece : std::as_const(lines))
        QVERIFY(piece.size() <= 8192);
    QCOMPARE(lines.join(QString()), QString(100000, QLatin1Char('x')));
}

void TestStartclock::startsPdf_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pageSize");
    QTest::newRow("us_letter") << "en_US.UTF-8"
                               << "letter";
    QTest::newRow("german_a4") << "de_DE.UTF-8"
                               << "A4";
}

// `starts --format pdf --output FILE` without any display: the start list's pages of the
// journal's records in the order received, rehearsal starts left out, the page size of the
// locale; a file that cannot be written is said in one line.
void TestStartclock::startsPdf() {
    QFETCH(QString, locale);
    QFETCH(QString, pageSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    QStringList keys;
    {
        Journal journal;
        QVERIFY(journal.open(path));
        const QDateTime first(QDate(2026, 12, 13), QTime(10, 0, 0));
        for (int i = 0; i < 110; ++i) {
            const QString clockTime =
                QTime(11, 0, 0).addSecs(i * 7).toString(QStringLiteral("HH:mm:ss.25"));
            journal.addStart(first.addSecs(i * 7).toMSecsSinceEpoch(),
                             {(i * 37) % 127 + 1, clockTime, {}, {}}, {"/dev/ttyUSB0", false});
            keys << clockTime;
        }
        journal.addStart(first.addSecs(3).toMSecsSinceEpoch(), {999, "11:59:59.99", {}, {}},
                         {"/dev/pts/4", true});
    }
    const QString output = dir.filePath(QStringLiteral("starts.pdf"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_MEASUREMENT"));
    environment.remove(QStringLiteral("LC_PAPER"));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    StartTool(tool, {"--journal", path, "starts", "--format", "pdf", "--output", output});
    QVERIFY(tool.waitForFinished(30000));
    // Qt may warn of a missing runtime folder; the tool itself says nothing.
    const QByteArray said = tool.readAllStandardError();
    QVERIFY2(!said.contains("startclock:"), said.constData());
    QCOMPARE(tool.readAllStandardOutput(), QByteArray());
    QCOMPARE(tool.exitCode(), 0);
    const QStringList pages = PdfPages(output);
    VerifyRowsOnPages(pages, keys, QStringLiteral("Start number"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(pages.first().contains(QStringLiteral("Start times: 2026-12-13")));
    QVERIFY(pages.first().contains(QStringLiteral("Clock: /dev/ttyUSB0")));
    QVERIFY(!pages.join(QString()).contains(QStringLiteral("11:59:59.99")));
    QVERIFY2(PdfPageSize(output).contains(pageSize), qPrintable(PdfPageSize(output)));

    StartTool(tool, {"--journal", path, "starts", "--format", "pdf", "--output",
                     dir.filePath(QStringLiteral("no-folder/starts.pdf"))});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 3);
    const QByteArray errors = tool.readAllStandardError();
    QCOMPARE(errors.count("startclock:"), 1);
    QVERIFY2(errors.contains("no-folder/starts.pdf"), errors.constData());
}

QTEST_GUILESS_MAIN(TestStartclock)
#include "tst_startclock.moc"
