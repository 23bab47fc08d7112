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
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The operator's run of a day, with the simulated clock on Com1: connect, send the parameters,
// fetch the start times.
class TestRehearsal : public QObject {
    Q_OBJECT

private slots:
    void connectSendAllAndGetStartTimes();
    void receiveBoxFollowsThreeFetches();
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
    ClockParameters params = session.parameters();
    params.DiskRedSec = 15;
    session.setParameters(params);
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

// Whether the last line of the box's text is wholly in its view.
static bool EndInView(const QPlainTextEdit &box) {
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    const QRect line = box.cursorRect(end);
    return line.top() >= 0 && line.bottom() < box.viewport()->height();
}

// The start times fetched three times into a fresh window: each time the box shows the newest
// line with its scroll bar at the end, and the bar reaches the first line.
void TestRehearsal::receiveBoxFollowsThreeFetches() {
    SimulatedClock clock;
    QVERIFY(clock.open());
    ClockSession session;
    frmMain window(session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ConnectCom1(window, clock.devicePath()), QStringLiteral("> OK <"));
    auto *received = window.findChild<QPlainTextEdit *>("txtRecBuf");
    QScrollBar *bar = received->verticalScrollBar();
    for (int n = 1; n <= 15; ++n)
        clock.recordStart();
    for (int fetch = 1; fetch <= 3; ++fetch) {
        window.findChild<QAction *>("mnuGetStartTimes")->trigger();
        QTRY_COMPARE(received->toPlainText().count(QStringLiteral("START")), 15 * fetch);
        QVERIFY2(EndInView(*received), qPrintable(QStringLiteral("fetch %1").arg(fetch)));
        QCOMPARE(bar->value(), bar->maximum());
    }
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(received->cursorForPosition(QPoint(0, 0)).position(), 0);
    QTest::keyClick(received, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(EndInView(*received));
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

// A rehearsal of 20 starts on the simulated clock fetched three times from the window and twice
// by startclock: 20 records, in the list (opened again with no clock) and from `startclock
// starts` once rehearsal starts are asked for; a feed started before the race printed each once.
void TestRehearsal::raceRecordedOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    SimulatedClock clock;
    QVERIFY(clock.open());
    QProcess feed;
    feed.start(QStringLiteral(STARTCLOCK_PATH),
               {"--journal", path, "starts", "--follow", "--include-simulated"});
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
    // A rehearsal is no race: shown only when asked for.
    QCOMPARE(list->findChild<QTableView *>("tblStarts")->model()->rowCount(), 0);
    list->findChild<QCheckBox *>("chkRehearsal")->setChecked(true);
    QCOMPARE(list->findChild<QTableView *>("tblStarts")->model()->rowCount(), 20);
    QCOMPARE(list->findChild<QLabel *>("lblCount")->text(), QStringLiteral("20 starts"));

    QProcess starts;
    starts.start(QStringLiteral(STARTCLOCK_PATH),
                 {"--journal", path, "starts", "--include-simulated"});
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
