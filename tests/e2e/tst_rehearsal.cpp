#include "clockparameters.h"
#include "clocksession.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "simulatedclock.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The operator's run of a day, with the simulated clock on Com1: connect, send the parameters,
// fetch the start times.
class TestRehearsal : public QObject {
    Q_OBJECT

private slots:
    void connectSendAllAndGetStartTimes();
    void clockHangingUpEndsTheConnection();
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

QTEST_MAIN(TestRehearsal)
#include "tst_rehearsal.moc"
