/*
 * Connects the main window to a TestClock and edits the disk red, GPS and precision values through
 * their dialogs. It then triggers the send-all menu item and compares every byte the clock
 * received with frames built from the expected command texts. A further one-byte read with a 200
 * ms limit must come back empty, so nothing beyond those frames was sent.
 */
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "testclock.h"
#include "waitsendall.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>

// What the editors store is what "Send parameters to Clock" writes: the real program, its
// dialogs and the test as the clock (on a pseudo-terminal where the build has them).
class TestEditorSendAll : public QObject {
    Q_OBJECT

private slots:
    void editedValuesReachTheClock();
};

void TestEditorSendAll::editedValuesReachTheClock() {
    qputenv("TZ", "UTC0"); // the GPS dialog offers +0 to start from
    // tzset makes the C library read TZ again; the same pair at the end puts the zone back.
    tzset();
    TestClock clock(TestClock::realestKind());
    QVERIFY(clock.isValid());
    ClockSession session(clock.facility());
    frmMain w(session);

    QCOMPARE(ConnectCom1(w, clock.devicePath()), QStringLiteral("> OK <"));
    QVERIFY(w.isPortOpen());

    RunDialog(w, "mnuDiskRed", [](QDialog &d) {
        TypeInto(d.findChild<QLineEdit *>("txtSec"), "15");
        QTest::mouseClick(d.findChild<QPushButton *>("cmdSet"), Qt::LeftButton);
    });
    RunDialog(w, "mnuGPSCorrection", [](QDialog &d) {
        auto *box = d.findChild<QCheckBox *>("Check1");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QTest::mouseClick(d.findChild<QPushButton *>("Command2_0"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("Command2_0"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("Command3"), Qt::LeftButton);
    });
    RunDialog(w, "mnuMeasurePrecision", [](QDialog &d) {
        QTest::mouseClick(d.findChild<QAbstractButton *>("TimeMode_1"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("Command2_1"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("Command3"), Qt::LeftButton);
    });

    QByteArray expected;
    // The frames in the order the clock must receive them. DR15, TG52 and TP02 follow from the
    // three dialogs above, and PS comes last.
    for (const char *text : {"DR15", "DY05", "DG00", "TC30", "BS10", "BC05", "TG52", "TP02", "PS"})
        expected += BuildCommandFrame(QLatin1String(text));
    MenuAction(w, "mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QCOMPARE(clock.read(expected.size()), expected);
    // Nothing after the expected bytes, so no frame was sent twice.
    QCOMPARE(clock.read(1, 200), QByteArray());

    qunsetenv("TZ");
    tzset();
}

QTEST_MAIN(TestEditorSendAll)
#include "tst_editorsendall.moc"
