/*
 * Tests the time-between-starts dialog. withDialog queues a zero-delay timer before triggering the
 * menu item, so the callback finds the dialog as the active modal widget and drives it. The data
 * shows Command10 and Command11 stepping minutes up and down, Command13 and Command12 stepping
 * seconds, and Command1 closing like Cancel. The set, cancel and enter tests connect a TestClock
 * to COM1 and read back the bytes the clock received, then check the stored parameters and the
 * menu caption.
 */
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "testclock.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The time-between-starts dialog, opened from "Time Between Starts" on a real main window: its
// step buttons, Set writing "TD" to the clock, Cancel and the Enter key.
class TestFrmTimeStarts : public QObject {
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void set_data();
    void set();
    void cancel();
    void enter_data();
    void enter();

private:
    // Opens the time-between-starts dialog and runs `drive` on it while it is shown.
    template <typename Drive> static void withDialog(frmMain &w, Drive drive) {
        // The timer is armed before trigger(), so the callback runs once the dialog is showing and
        // modal.
        QTimer::singleShot(0, &w, [drive] {
            QWidget *d = QApplication::activeModalWidget();
            // A failing QVERIFY returns only from this lambda; QtTest still records the failure.
            QVERIFY(d && d->objectName() == "frmTimeStarts");
            drive(d);
            // A dialog the callback left open is closed, so trigger() returns.
            if (d->isVisible())
                d->close();
        });
        MenuAction(w, "mnuTimeBetweenStarts")->trigger();
    }
};

void TestFrmTimeStarts::buttons_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("secText");
    // Minutes go up to 30 and no further, and down to 00 and no further, as the next row shows.
    QTest::newRow("min_30_plus_stays") << 30 << 0 << "Command10"
                                       << "30"
                                       << "00";
    QTest::newRow("min_00_minus_stays") << 0 << 30 << "Command11"
                                        << "00"
                                        << "30";
    // Fields are zero-padded to two digits, so 9 plus one shows "10".
    QTest::newRow("min_09_plus") << 9 << 30 << "Command10"
                                 << "10"
                                 << "30";
    // Seconds 59 plus one stay at 59 and do not carry into the minutes.
    QTest::newRow("sec_59_plus_no_carry") << 0 << 59 << "Command13"
                                          << "00"
                                          << "59";
    QTest::newRow("sec_00_minus_stays") << 0 << 0 << "Command12"
                                        << "00"
                                        << "00";
    QTest::newRow("sec_09_plus") << 0 << 9 << "Command13"
                                 << "00"
                                 << "10";
    // 10 minus one shows "09".
    QTest::newRow("sec_10_minus") << 0 << 10 << "Command12"
                                  << "00"
                                  << "09";
}

void TestFrmTimeStarts::buttons() {
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(QString, button);
    QFETCH(QString, minText);
    QFETCH(QString, secText);
    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    // The clock menus are enabled so the item can be triggered.
    w.setClockMenusEnabled(true);
    start.TimeBetweenStartsMin = std::int16_t(min);
    start.TimeBetweenStartsSec = std::int16_t(sec);
    session.setParameters(start);
    const ClockParameters &p = session.parameters();
    QString shownMin, shownSec;
    withDialog(w, [&](QWidget *d) {
        d->findChild<QPushButton *>(button)->click();
        shownMin = d->findChild<QLineEdit *>("txtDMin")->text();
        shownSec = d->findChild<QLineEdit *>("txtDSec")->text();
    });
    QCOMPARE(shownMin, minText);
    QCOMPARE(shownSec, secText);
    // Closed without Set: nothing stored.
    QCOMPARE(int(p.TimeBetweenStartsMin), min);
    QCOMPARE(int(p.TimeBetweenStartsSec), sec);
}

void TestFrmTimeStarts::set_data() {
    QTest::addColumn<int>("secondsDown");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("caption");
    // The default 0:30 is checked against literal bytes, independently of BuildCommandFrame.
    QTest::newRow("defaults") << 0 << QByteArray::fromHex("025444303033305B03")
                              << "Time Between Starts : 0:30";
    // Thirty presses of seconds-down from 0:30 give 0:0. The caption shows unpadded numbers.
    QTest::newRow("zero") << 30 << BuildCommandFrame("TD0000") << "Time Between Starts : 0:0";
}

void TestFrmTimeStarts::set() {
    QFETCH(int, secondsDown);
    QFETCH(QByteArray, frame);
    QFETCH(QString, caption);
    // The clock's device is joined to COM1 below, so what Set writes can be read back from the
    // clock.
    TestClock clock(TestClock::realestKind());
    ClockSession session(clock.facility());
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    withDialog(w, [secondsDown](QWidget *d) {
        for (int i = 0; i < secondsDown; ++i)
            d->findChild<QPushButton *>("Command12")->click();
        d->findChild<QPushButton *>("cmdSet")->click();
        QVERIFY(!d->isVisible());
    });
    // Exactly the frame's length is read back from the clock.
    QCOMPARE(clock.read(frame.size()), frame);
    QCOMPARE(int(p.TimeBetweenStartsSec), 30 - secondsDown);
    QCOMPARE(MenuAction(w, "mnuTimeBetweenStarts")->text(), caption);
    // The clock's answer shows once the dialog has gone.
    clock.write("\x06");
    // The status label is polled until the answer has been handled.
    QTRY_COMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> ACK <<"));
}

void TestFrmTimeStarts::cancel() {
    TestClock clock(TestClock::realestKind());
    ClockSession session(clock.facility());
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    withDialog(w, [](QWidget *d) {
        // The time becomes 1:31 in the fields, then Command1 closes without storing it.
        d->findChild<QPushButton *>("Command10")->click();
        d->findChild<QPushButton *>("Command13")->click();
        d->findChild<QPushButton *>("Command1")->click();
    });
    QCOMPARE(int(p.TimeBetweenStartsMin), 0);
    QCOMPARE(int(p.TimeBetweenStartsSec), 30);
    QCOMPARE(MenuAction(w, "mnuTimeBetweenStarts")->text(), "Time Between Starts : 0:30");
    // One byte is requested and none arrives, so Cancel sent nothing to the clock.
    QCOMPARE(clock.read(1, 200), QByteArray());
}

void TestFrmTimeStarts::enter_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QByteArray>("written");
    // Enter presses Set, also from a step button; a focused Cancel takes the key itself.
    QTest::newRow("as_opened") << QString() << BuildCommandFrame("TD0031");
    // Enter pressed with a step button focused still acts as Set.
    QTest::newRow("plus_focused") << "Command13" << BuildCommandFrame("TD0031");
    QTest::newRow("cancel_focused") << "Command1" << QByteArray();
}

void TestFrmTimeStarts::enter() {
    QFETCH(QString, focused);
    QFETCH(QByteArray, written);
    TestClock clock(TestClock::realestKind());
    ClockSession session(clock.facility());
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    // The main window is shown so the dialog can become the active window.
    w.show();
    bool closed = false;
    withDialog(w, [&](QWidget *d) {
        d->activateWindow();
        // The key only reaches the focused button once the dialog window is active.
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->findChild<QPushButton *>("Command13")->click(); // 00:31
        if (!focused.isEmpty())
            d->findChild<QPushButton *>(focused)->setFocus();
        // Return goes to the focus widget, which is the default when focused is empty.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        closed = !d->isVisible();
    });
    QVERIFY(closed);
    // One byte more than expected is requested, so any extra byte would fail the comparison. With
    // Cancel, a single byte is requested and none is expected.
    QCOMPARE(clock.read(written.size() + 1, 300), written);
    // Set stores the stepped 31. Cancel keeps the default 30.
    QCOMPARE(int(p.TimeBetweenStartsSec), written.isEmpty() ? 30 : 31);
}

QTEST_MAIN(TestFrmTimeStarts)
#include "tst_frmtimestarts.moc"
