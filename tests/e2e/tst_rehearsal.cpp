#include "clockparameters.h"
#include "clocksession.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "frmstartlist.h"
#include "journal.h"
#include "journalrecorder.h"
#include "simulatedclock.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The operator's run of a day, with the simulated clock on Com1: connect, send the parameters,
// fetch the start times.
class TestRehearsal : public QObject {
    Q_OBJECT

private slots:
    void connectSendAllAndGetStartTimes();
    void clockHangingUpEndsTheConnection();
    void raceRecordedOnce();
};

void TestRehearsal::connectSendAllAndGetStartTimes() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    QSignalSpy judged(&clock, &SimulatedClock::frameJudged);
    ClockSession session;
    frmMain window(session);
    window.show();
    auto *status = window.findChild<QLabel *>("lblStatus");
    auto *received = window.findChild<QPlainTextEdit *>("txtRecBuf");

    QCOMPARE(ConnectCom1(window, clock.devicePath()), QStringLiteral("> OK <"));
    QVERIFY(window.findChild<QAction *>("mnuSaveParams")->isEnabled());

    // One value off the start-up set; the clock keeps every value of the sequence.
    session.parameters().DiskRedSec = 15;
    window.findChild<QAction *>("mnuSaveParams")->trigger();
    QTRY_COMPARE(judged.size(), 8);
    for (const auto &args : judged)
        QCOMPARE(args.at(1).value<SimulatedClock::Answer>(), SimulatedClock::Answer::Ack);
    QCOMPARE(clock.parameters().DiskRedSec, 15);
    QCOMPARE(clock.parameters().DiskYellowSec, 5);
    QCOMPARE(clock.parameters().CountDownHighDigit, 3);
    QCOMPARE(clock.parameters().PrecisionCode, 5);
    QTRY_COMPARE(status->text(), QStringLiteral(" >> ACK <<"));

    clock.recordStart();
    clock.recordStart();
    window.findChild<QAction *>("mnuGetStartTimes")->trigger();
    QTRY_COMPARE(judged.size(), 9);
    const QRegularExpression lines(
        QStringLiteral("^START   1   \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\n"
                       "START   2   \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\n$"));
    QTRY_VERIFY2(lines.match(received->toPlainText()).hasMatch(),
                 qPrintable(received->toPlainText()));
    QCOMPARE(status->text(), QStringLiteral(" >> ACK <<"));
}

void TestRehearsal::clockHangingUpEndsTheConnection() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ClockSession session;
    frmMain window(session);
    window.show();
    QCOMPARE(ConnectCom1(window, clock.devicePath()), QStringLiteral("> OK <"));
    QAction *sendAll = window.findChild<QAction *>("mnuSaveParams");
    QVERIFY(sendAll->isEnabled());

    clock.hangUp();
    // Seen without any command being sent: the menus that would write go off.
    QTRY_VERIFY(!sendAll->isEnabled());
    QVERIFY(!window.findChild<QMenu *>("mnuGetStarts")->isEnabled());
}

// A race of 20 starts fetched three times from the window and twice by startclock: 20 records,
// in the list (opened again with no clock) and from `startclock starts`; a feed started before
// the race printed each once.
void TestRehearsal::raceRecordedOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    SimulatedClock clock;
    QVERIFY(clock.open());
    QProcess feed;
    feed.start(QStringLiteral(STARTCLOCK_PATH), {"--journal", path, "starts", "--follow"});
    QVERIFY(feed.waitForStarted());
    {
        Journal journal;
        QVERIFY(journal.open(path));
        JournalRecorder recorder(journal);
        ClockSession session;
        RecordSession(session, recorder);
        frmMain window(session);
        window.setJournal(&journal, QString());
        window.show();
        QCOMPARE(ConnectCom1(window, clock.devicePath()), QStringLiteral("> OK <"));
        auto *received = window.findChild<QPlainTextEdit *>("txtRecBuf");
        for (int n = 1; n <= 20; ++n)
            clock.recordStart();
        for (int fetch = 1; fetch <= 3; ++fetch) {
            window.findChild<QAction *>("mnuGetStartTimes")->trigger();
            QTRY_COMPARE(received->toPlainText().count(QStringLiteral("START")), 20 * fetch);
        }
        session.closePort();
        for (int fetch = 1; fetch <= 2; ++fetch) {
            QProcess tool;
            tool.start(QStringLiteral(STARTCLOCK_PATH), {"--port", clock.devicePath(), "--journal",
                                                         path, "start-times", "--wait", "0.5"});
            // The clock lives in this process: it answers while the test waits.
            QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 20000);
            QCOMPARE(tool.exitCode(), 0);
            QCOMPARE(tool.readAllStandardOutput().count("START"), 20);
        }
    }

    // The next day's start: no clock, the list from the journal alone.
    Journal journal;
    QVERIFY(journal.open(path));
    ClockSession session;
    frmMain window(session);
    window.setJournal(&journal, QString());
    QVERIFY(!window.isPortOpen());
    window.findChild<QAction *>("mnuStartTimesList")->trigger();
    auto *list = window.findChild<frmStartList *>("frmStartList");
    QVERIFY(list);
    QCOMPARE(list->findChild<QTableWidget *>("tblStarts")->rowCount(), 20);
    QCOMPARE(list->findChild<QLabel *>("lblCount")->text(), QStringLiteral("20 starts"));

    QProcess starts;
    starts.start(QStringLiteral(STARTCLOCK_PATH), {"--journal", path, "starts"});
    QVERIFY(starts.waitForFinished(10000));
    QCOMPARE(starts.readAllStandardOutput().count('\n'), 1 + 20);

    QByteArray fed;
    while (fed.count('\n') < 21 && feed.waitForReadyRead(5000))
        fed += feed.readAllStandardOutput();
    QTest::qWait(300);
    fed += feed.readAllStandardOutput();
    feed.terminate();
    QVERIFY(feed.waitForFinished(10000));
    QCOMPARE(feed.exitCode(), 0);
    QCOMPARE(fed.count('\n'), 1 + 20);
    for (int n = 1; n <= 20; ++n)
        QVERIFY2(fed.contains(QStringLiteral(",%1,").arg(n).toLatin1()), fed.constData());
}

QTEST_MAIN(TestRehearsal)
#include "tst_rehearsal.moc"
