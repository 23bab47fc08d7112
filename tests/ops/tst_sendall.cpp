#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "testclock.h"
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

// The operations that write to the clock, through the real main window, with the test as the
// clock on a pseudo-terminal and again on the scripted port.
class TestSendAll : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestClock::addKindRows(); }
    void defaultSequence();
    void gpsOffset_data();
    void gpsOffset();
    void countdown_data();
    void countdown();
    void getStartTimes();
    void racingMode();
    void quitDuringPause();
    void portLostDuringPause();
    void modalDialogDuringPause();

private:
    static QAction *action(frmMain &w, const char *name) {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }
};

void TestSendAll::defaultSequence() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    QVERIFY(clock.isValid());
    ClockSession session(clock.facility());
    frmMain w(session);
    ClockParameters p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    QVERIFY(w.isPortOpen());
    p.TimeBetweenStartsMin = 5; // never part of the sequence
    p.TimeBetweenStartsSec = 7;
    session.setParameters(p);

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
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ClockParameters p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    p.ClockIsGps = true;
    p.GmtOffsetHours = std::int16_t(stored);
    session.setParameters(p);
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
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ClockParameters p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    p.CountDownHighDigit = std::int16_t(high);
    p.CountDownLowDigit = std::int16_t(low);
    session.setParameters(p);
    action(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    const QByteArray wire = clock.read(7 * 7 + 5);
    QCOMPARE(wire.mid(3 * 7, 7).mid(1, 4), text); // the fourth frame
}

void TestSendAll::getStartTimes() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
    auto *box = w.findChild<QPlainTextEdit *>("txtRecBuf");
    box->setPlainText("earlier\r\n");
    box->moveCursor(QTextCursor::End);
    action(w, "mnuGetStartTimes")->trigger();
    action(w, "mnuGetStartTimes")->trigger();
    QCOMPARE(clock.read(10), QByteArray::fromHex("025553A803025553A803"));
    // One answer for each US, in order: the label shows the last one's.
    clock.write("\x06START  1    11:00:30.00\r");
    QTRY_VERIFY(box->toPlainText().contains(QLatin1String("START  1")));
    clock.write("\x06START  2    11:01:00.00\r");
    QTRY_COMPARE(w.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> ACK <<"));
    QTRY_COMPARE(box->toPlainText(),
                 QStringLiteral("earlier\nSTART  1    11:00:30.00\nSTART  2    11:01:00.00\n"));
}

void TestSendAll::racingMode() {
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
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
    ConnectCom1(w, clock.devicePath());
    racing->trigger();
    QVERIFY(!racing->isChecked());
    QCOMPARE(clock.read(5), QByteArray::fromHex("0253449703"));
}

void TestSendAll::quitDuringPause() {
    // "&Quit" while the sequence waits after its first command: nothing more is written, the
    // pointer is given back and nothing crashes (the sanitizer build runs this).
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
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
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
    QTimer unplug;
    unplug.setSingleShot(true);
    connect(&unplug, &QTimer::timeout, &w, [&clock] { clock.unplug(); });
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
    QFETCH_GLOBAL(TestClock::Kind, port);
    TestClock clock(port);
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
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
