#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "ptyclock.h"
#include "waitsendall.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The operations that write to the clock, through the real main window and a pseudo-terminal
// held by the test as the clock.
class TestSendAll : public QObject {
    Q_OBJECT

private slots:
    void defaultSequence();
    void gpsOffset_data();
    void gpsOffset();
    void countdown_data();
    void countdown();
    void getStartTimes();
    void racingMode();
    void timeStartsButtons_data();
    void timeStartsButtons();
    void timeStartsSet_data();
    void timeStartsSet();
    void timeStartsCancel();
    void timeStartsEnter_data();
    void timeStartsEnter();
    void quitDuringPause();
    void portLostDuringPause();
    void modalDialogDuringPause();

private:
    static QAction *action(frmMain &w, const char *name) {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }
    // Opens the time-between-starts dialog and runs `drive` on it while it is shown.
    template <typename Drive> static void withTimeStarts(frmMain &w, Drive drive) {
        QTimer::singleShot(0, &w, [drive] {
            QWidget *d = QApplication::activeModalWidget();
            QVERIFY(d && d->objectName() == "frmTimeStarts");
            drive(d);
            if (d->isVisible())
                d->close();
        });
        action(w, "mnuTimeBetweenStarts")->trigger();
    }
};

void TestSendAll::defaultSequence() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    QVERIFY(w.isPortOpen());
    p.TimeBetweenStartsMin = 5; // never part of the sequence
    p.TimeBetweenStartsSec = 7;

    const QByteArray expected = QByteArray::fromHex("0244523230F803"
                                                    "02445930350203"
                                                    "0244473030EB03"
                                                    "0254433330FA03"
                                                    "0242533130F603"
                                                    "0242433035EA03"
                                                    "02545030350903"
                                                    "025053A303");
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QCOMPARE(clock.read(expected.size()), expected);
    QCOMPARE(clock.read(1, 200), QByteArray());
    // Nobody answered: the label ends on the timeout of "PS".
    QTRY_COMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> TIMEOUT <<"));
}

void TestSendAll::gpsOffset_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("plus_2") << 2 << QByteArray::fromHex("0254473032FD03");
    QTest::newRow("minus_3") << 53 << QByteArray::fromHex("02544735330303");
}

void TestSendAll::gpsOffset() {
    QFETCH(int, stored);
    QFETCH(QByteArray, frame);
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    p.ClockIsGps = true;
    p.GmtOffsetHours = std::int16_t(stored);
    const QByteArray bc05 = QByteArray::fromHex("0242433035EA03");
    const QByteArray tp05 = QByteArray::fromHex("02545030350903");
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    const QByteArray wire = clock.read(7 * 7 + 7 + 5);
    QVERIFY2(wire.contains(bc05 + frame + tp05), wire.toHex(' ').constData());
}

void TestSendAll::countdown_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0_7") << 0 << 7 << QByteArray("TC07");
    QTest::newRow("1_0") << 1 << 0 << QByteArray("TC10");
    QTest::newRow("0_0") << 0 << 0 << QByteArray("TC00");
}

void TestSendAll::countdown() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QByteArray, text);
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    p.CountDownHighDigit = std::int16_t(high);
    p.CountDownLowDigit = std::int16_t(low);
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    const QByteArray wire = clock.read(7 * 7 + 5);
    QCOMPARE(wire.mid(3 * 7, 7).mid(1, 4), text); // the fourth frame
}

void TestSendAll::getStartTimes() {
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ConnectCom1(w, clock.slavePath());
    auto *box = w.findChild<QPlainTextEdit *>("txtRecBuf");
    box->setPlainText("earlier\r\n");
    box->moveCursor(QTextCursor::End);
    action(w, "mnuGetStartTimes")->trigger();
    action(w, "mnuGetStartTimes")->trigger();
    QCOMPARE(clock.read(10), QByteArray::fromHex("025553A803025553A803"));
    clock.write("\x06START  1    11:00:30.00\r");
    QTRY_COMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> ACK <<"));
    clock.write("\x06START  2    11:01:00.00\r");
    QTRY_COMPARE(box->toPlainText(),
                 QStringLiteral("earlier\nSTART  1    11:00:30.00\nSTART  2    11:01:00.00\n"));
}

void TestSendAll::racingMode() {
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ConnectCom1(w, clock.slavePath());
    QAction *racing = action(w, "mnuRaceIsRunning");
    racing->trigger();
    QVERIFY(racing->isChecked());
    QCOMPARE(clock.read(5), QByteArray::fromHex("0253459803"));
    // Disconnect and connect again: the check mark stays, the next click ends the race.
    QTimer::singleShot(0, &w, [] {
        QApplication::activeModalWidget()->findChild<QPushButton *>("cmdOK")->click();
    });
    action(w, "mnuConnected")->trigger();
    QVERIFY(!w.findChild<QMenu *>("mnuRacing")->isEnabled());
    QVERIFY(racing->isChecked());
    ConnectCom1(w, clock.slavePath());
    racing->trigger();
    QVERIFY(!racing->isChecked());
    QCOMPARE(clock.read(5), QByteArray::fromHex("0253449703"));
}

void TestSendAll::timeStartsButtons_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("secText");
    QTest::newRow("min_30_plus_stays") << 30 << 0 << "Command10"
                                       << "30"
                                       << "00";
    QTest::newRow("min_00_minus_stays") << 0 << 30 << "Command11"
                                        << "00"
                                        << "30";
    QTest::newRow("min_09_plus") << 9 << 30 << "Command10"
                                 << "10"
                                 << "30";
    QTest::newRow("sec_59_plus_no_carry") << 0 << 59 << "Command13"
                                          << "00"
                                          << "59";
    QTest::newRow("sec_00_minus_stays") << 0 << 0 << "Command12"
                                        << "00"
                                        << "00";
    QTest::newRow("sec_09_plus") << 0 << 9 << "Command13"
                                 << "00"
                                 << "10";
    QTest::newRow("sec_10_minus") << 0 << 10 << "Command12"
                                  << "00"
                                  << "09";
}

void TestSendAll::timeStartsButtons() {
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(QString, button);
    QFETCH(QString, minText);
    QFETCH(QString, secText);
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    w.setClockMenusEnabled(true);
    p.TimeBetweenStartsMin = std::int16_t(min);
    p.TimeBetweenStartsSec = std::int16_t(sec);
    QString shownMin, shownSec;
    withTimeStarts(w, [&](QWidget *d) {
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

void TestSendAll::timeStartsSet_data() {
    QTest::addColumn<int>("secondsDown");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("caption");
    QTest::newRow("defaults") << 0 << QByteArray::fromHex("025444303033305B03")
                              << "Time Between Starts : 0:30";
    QTest::newRow("zero") << 30 << BuildCommandFrame("TD0000") << "Time Between Starts : 0:0";
}

void TestSendAll::timeStartsSet() {
    QFETCH(int, secondsDown);
    QFETCH(QByteArray, frame);
    QFETCH(QString, caption);
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    withTimeStarts(w, [secondsDown](QWidget *d) {
        for (int i = 0; i < secondsDown; ++i)
            d->findChild<QPushButton *>("Command12")->click();
        d->findChild<QPushButton *>("cmdSet")->click();
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(clock.read(frame.size()), frame);
    QCOMPARE(int(p.TimeBetweenStartsSec), 30 - secondsDown);
    QCOMPARE(action(w, "mnuTimeBetweenStarts")->text(), caption);
    // The clock's answer shows once the dialog has gone.
    clock.write("\x06");
    QTRY_COMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> ACK <<"));
}

void TestSendAll::timeStartsCancel() {
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    withTimeStarts(w, [](QWidget *d) {
        d->findChild<QPushButton *>("Command10")->click();
        d->findChild<QPushButton *>("Command13")->click();
        d->findChild<QPushButton *>("Command1")->click();
    });
    QCOMPARE(int(p.TimeBetweenStartsMin), 0);
    QCOMPARE(int(p.TimeBetweenStartsSec), 30);
    QCOMPARE(action(w, "mnuTimeBetweenStarts")->text(), "Time Between Starts : 0:30");
    QCOMPARE(clock.read(1, 200), QByteArray());
}

void TestSendAll::timeStartsEnter_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QByteArray>("written");
    // Enter presses Set, also from a step button; a focused Cancel takes the key itself.
    QTest::newRow("as_opened") << QString() << BuildCommandFrame("TD0031");
    QTest::newRow("plus_focused") << "Command13" << BuildCommandFrame("TD0031");
    QTest::newRow("cancel_focused") << "Command1" << QByteArray();
}

void TestSendAll::timeStartsEnter() {
    QFETCH(QString, focused);
    QFETCH(QByteArray, written);
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ClockParameters &p = session.parameters();
    ConnectCom1(w, clock.slavePath());
    w.show();
    bool closed = false;
    withTimeStarts(w, [&](QWidget *d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->findChild<QPushButton *>("Command13")->click(); // 00:31
        if (!focused.isEmpty())
            d->findChild<QPushButton *>(focused)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        closed = !d->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(clock.read(written.size() + 1, 300), written);
    QCOMPARE(int(p.TimeBetweenStartsSec), written.isEmpty() ? 30 : 31);
}

void TestSendAll::quitDuringPause() {
    // "&Quit" while the sequence waits after its first command: nothing more is written, the
    // pointer is given back and nothing crashes (the sanitizer build runs this).
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ConnectCom1(w, clock.slavePath());
    w.show();
    QTimer quit;
    quit.setSingleShot(true);
    connect(&quit, &QTimer::timeout, &w, [&] { action(w, "mnuQuit")->trigger(); });
    quit.start(10);
    action(w, "mnuSaveParams")->trigger();
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!session.isSendAllRunning());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(clock.read(100, 300), BuildCommandFrame("DR20"));
}

void TestSendAll::portLostDuringPause() {
    // The clock is unplugged while the sequence waits after its first command: the rest of
    // the sequence is not tried on the closed port (each try would replace the loss report
    // with a failed write), and the pointer is given back.
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ConnectCom1(w, clock.slavePath());
    QTimer unplug;
    unplug.setSingleShot(true);
    connect(&unplug, &QTimer::timeout, &w, [&clock] { clock.close(); });
    unplug.start(10);
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> PORT LOST <<"));
    QVERIFY(!action(w, "mnuSaveParams")->isEnabled());
}

void TestSendAll::modalDialogDuringPause() {
    // The About box opened while the sequence waits after its first command: the sequence
    // runs to its end while the box is still open, and the clock gets every frame.
    PtyClock clock;
    ClockSession session;
    frmMain w(session);
    ConnectCom1(w, clock.slavePath());
    w.show();
    bool ranWhileOpen = false;
    QTimer::singleShot(10, &w, [&] { action(w, "mnuAbout")->trigger(); });
    QTimer::singleShot(30, &w, [&] {
        QWidget *about = QApplication::activeModalWidget();
        if (!about)
            return;
        ranWhileOpen = QTest::qWaitFor([&] { return !session.isSendAllRunning(); }, 3000) &&
                       QApplication::activeModalWidget() == about;
        about->close();
    });
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QVERIFY(ranWhileOpen);
    const QStringList all{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
    QByteArray expected;
    for (const QString &text : all)
        expected += BuildCommandFrame(text);
    QCOMPARE(clock.read(expected.size()), expected);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestSendAll)
#include "tst_sendall.moc"
