/*
 * Drives the GMT correction dialog through the main window's "mnuGPSCorrection" menu. Check1 marks
 * the clock as GPS, Command2_0 and Command2_1 step the offset down and up within ±12, Command3 is
 * OK and Command1 is Cancel. From the rows, the stored offset keeps 0 to 12 as they are and stores
 * −n as 50 + n, so 51 is −1 and 62 is −12. When the clock is not yet GPS, the shown default is the
 * computer's own offset. Each test sets TZ to fix that default, and cleanup restores the zone
 * after every row.
 */
#include "clockparameters.h"
#include "clocksession.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "gmtoffset.h"

#include <QCheckBox>
#include <QPushButton>
#include <ctime>

// The GPS correction dialog, opened from "GPS correction" on a real main window.
class TestFrmTime : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void edit_data();
    void edit();
    void defaultFollowsComputerOffset_data();
    void defaultFollowsComputerOffset();
    void enterOnTheBox_data();
    void enterOnTheBox();

private:
    // Clicks a button by object name. A check box is clicked 6 pixels in from its left edge, half
    // way down.
    static void click(QDialog &d, const QString &name) {
        auto *button = d.findChild<QAbstractButton *>(name);
        // On the check box's indicator, not in the empty space right of its text.
        const QPoint at = qobject_cast<QCheckBox *>(button) ? QPoint(6, button->height() / 2)
                                                            : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }
    // tzset makes the C library re-read TZ, so the computer's offset follows the new zone at once.
    static void setComputerZone(const char *tz) {
        qputenv("TZ", tz);
        tzset();
    }
};

// Runs after every row, so a zone set by one row does not carry into the next.
void TestFrmTime::cleanup() {
    qunsetenv("TZ");
    tzset();
}

void TestFrmTime::edit_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown"); // at opening
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<bool>("gpsAfter");
    QTest::addColumn<int>("storedAfter");

    // Thirteen steps is one more than the range allows, so the last step must stop at the limit.
    const QStringList thirteenUp(13, QStringLiteral("Command2_1"));
    const QStringList thirteenDown(13, QStringLiteral("Command2_0"));
    // +1 → 0 → −1 → −2, stored as 52.
    QTest::newRow("three_down_from_plus_one")
        << true << 1 << "+1" << QStringList{"Command2_0", "Command2_0", "Command2_0"} << "Command3"
        << "-2" << true << 52;
    QTest::newRow("minus_one_up_to_zero")
        << true << 51 << "-1" << QStringList{"Command2_1"} << "Command3"
        << "+0" << true << 0;
    QTest::newRow("up_to_limit") << true << 0 << "+0" << thirteenUp << "Command3"
                                 << "+12" << true << 12;
    QTest::newRow("down_to_limit") << true << 0 << "+0" << thirteenDown << "Command3"
                                   << "-12" << true << 62;
    QTest::newRow("stored_53_opens_minus_3") << true << 53 << "-3" << QStringList() << "Command3"
                                             << "-3" << true << 53;
    // The dialog shows +3, but Cancel keeps 2.
    QTest::newRow("change_then_cancel")
        << true << 2 << "+2" << QStringList{"Command2_1"} << "Command1"
        << "+3" << true << 2;
    // Clearing the box takes effect at once and Cancel does not undo it; the offset stays 5.
    QTest::newRow("clear_then_cancel") << true << 5 << "+5" << QStringList{"Check1"} << "Command1"
                                       << "+5" << false << 5;
    // Ticking the box again goes back to the stored +5, and one step up gives +6.
    QTest::newRow("clear_and_tick_again")
        << true << 5 << "+5" << QStringList{"Check1", "Check1", "Command2_1"} << "Command3"
        << "+6" << true << 6;
    // Not yet GPS: the default (the computer's offset, UTC here) is stored only by OK.
    QTest::newRow("tick_and_ok") << false << 0 << "+0" << QStringList{"Check1", "Command2_0"}
                                 << "Command3"
                                 << "-1" << true << 51;
    // Not GPS: the UTC default +0 shows, and Cancel leaves the stored 7 alone.
    QTest::newRow("not_gps_cancel") << false << 7 << "+0" << QStringList() << "Command1"
                                    << "+0" << false << 7;
}

void TestFrmTime::edit() {
    QFETCH(bool, gps);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, clicks);
    QFETCH(QString, close);
    QFETCH(QString, shownAfter);
    QFETCH(bool, gpsAfter);
    QFETCH(int, storedAfter);

    setComputerZone("UTC0");
    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    start.ClockIsGps = gps;
    start.GmtOffsetHours = std::int16_t(stored);
    start.DiskRedSec = 7;
    session.setParameters(start);
    const ClockParameters &p = session.parameters();
    // A status caption is set so the test can see that opening the dialog clears it.
    w.setStatusCaption(QStringLiteral(" >> TIMEOUT <<"));
    bool gpsWhileOpen = gps;
    const DialogRun run = RunDialog(w, "mnuGPSCorrection", [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Time Zone (GMT correction)"));
        QVERIFY(d.isModal());
        QCOMPARE(StatusLabel(w)->text(), QString());
        auto *lbl = d.findChild<QLabel *>("lblTimeGPS");
        auto *box = d.findChild<QCheckBox *>("Check1");
        QCOMPARE(box->text(), QStringLiteral("Clock is Tesk  (GPS controlled)"));
        QCOMPARE(box->isChecked(), gps);
        QCOMPARE(lbl->text(), shown);
        for (const QString &name : clicks)
            click(d, name);
        QCOMPARE(lbl->text(), shownAfter);
        // The offset controls follow the box; Cancel and the box always respond.
        for (const char *name : {"lblTimeGPS", "Command2_0", "Command2_1", "Command3"})
            QCOMPARE(d.findChild<QWidget *>(name)->isEnabled(), box->isChecked());
        QVERIFY(box->isEnabled());
        QVERIFY(d.findChild<QWidget *>("Command1")->isEnabled());
        // Taken just before closing, to show that clearing the box stores GPS off before Cancel.
        gpsWhileOpen = p.ClockIsGps;
        click(d, close);
    });
    QVERIFY(run.opened);
    // The closing click must have closed and destroyed the dialog.
    QVERIFY(!run.openAfterDrive);
    QVERIFY(run.destroyed);
    QCOMPARE(p.ClockIsGps, gpsAfter);
    QCOMPARE(int(p.GmtOffsetHours), storedAfter);
    const bool ok = close == QLatin1String("Command3");
    if (!ok)
        QCOMPARE(gpsWhileOpen, gpsAfter); // cleared at once, not by Cancel
    // The summary shows the set as it is, however the dialog closed.
    QCOMPARE(MenuAction(w, "mnuDiskRed")->text(), QStringLiteral("Disk Red : 7"));
    QCOMPARE(StatusLabel(w)->text(), QString());

    // The next opening starts from what is stored now, without asking the computer.
    setComputerZone("XYZ-7");
    QString next;
    bool nextTicked = false;
    RunDialog(w, "mnuGPSCorrection", [&](QDialog &d) {
        next = d.findChild<QLabel *>("lblTimeGPS")->text();
        nextTicked = d.findChild<QCheckBox *>("Check1")->isChecked();
    });
    QCOMPARE(nextTicked, gpsAfter);
    if (gpsAfter)
        QCOMPARE(next, FormatGmtOffset(std::int16_t(storedAfter)));
    else
        QCOMPARE(next, QStringLiteral("+7"));
}

void TestFrmTime::defaultFollowsComputerOffset_data() {
    // POSIX zone strings count west as positive: "XYZ-2" is two hours east of UTC.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("shown");
    QTest::newRow("utc") << QByteArray("UTC0") << "+0";
    QTest::newRow("two_east") << QByteArray("XYZ-2") << "+2";
    QTest::newRow("five_west") << QByteArray("XYZ5") << "-5";
    QTest::newRow("half_hour_east") << QByteArray("XYZ-5:30") << "+6";
    QTest::newRow("half_hour_west") << QByteArray("XYZ3:30") << "-4";
    QTest::newRow("beyond_twelve_east") << QByteArray("XYZ-14") << "+12";
}

void TestFrmTime::defaultFollowsComputerOffset() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, shown);
    setComputerZone(zone.constData());
    ClockSession session;
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    const DialogRun run = RunDialog(w, "mnuGPSCorrection", [&](QDialog &d) {
        QCOMPARE(d.findChild<QLabel *>("lblTimeGPS")->text(), shown);
        QVERIFY(!d.findChild<QWidget *>("lblTimeGPS")->isEnabled());
        QVERIFY(!d.findChild<QCheckBox *>("Check1")->isChecked());
    });
    QVERIFY(run.opened);
    // The default that is only shown is not stored, and the clock stays non-GPS.
    QCOMPARE(p.ClockIsGps, false);
    QCOMPARE(int(p.GmtOffsetHours), 0);
}

// With the box focused, Return presses OK. For a GPS clock this closes the dialog. With the box
// clear, OK is disabled, so the dialog stays open, and in either case the stored offset of 2 is
// unchanged.
void TestFrmTime::enterOnTheBox_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<bool>("stays");
    // Enter presses OK, never a step button; with the box clear OK is disabled.
    QTest::newRow("gps_ok") << true << false;
    QTest::newRow("not_gps_nothing") << false << true;
}

void TestFrmTime::enterOnTheBox() {
    QFETCH(bool, gps);
    QFETCH(bool, stays);
    setComputerZone("UTC0");
    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    start.ClockIsGps = gps;
    start.GmtOffsetHours = 2;
    session.setParameters(start);
    const ClockParameters &p = session.parameters();
    QString shown;
    const DialogRun run = RunDialog(w, "mnuGPSCorrection", [&](QDialog &d) {
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *box = d.findChild<QCheckBox *>("Check1");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        shown = d.findChild<QLabel *>("lblTimeGPS")->text();
    });
    QVERIFY(run.opened);
    QCOMPARE(run.openAfterDrive, stays);
    // A GPS clock shows its stored +2, while a non-GPS clock shows the UTC default +0.
    QCOMPARE(shown, gps ? QStringLiteral("+2") : QStringLiteral("+0"));
    QCOMPARE(int(p.GmtOffsetHours), 2);
    QCOMPARE(p.ClockIsGps, gps);
}

QTEST_MAIN(TestFrmTime)
#include "tst_frmtime.moc"
