/*
 * Tests the countdown dialog opened from the main window's "mnuTimeToCountDown" item. Each test
 * first seeds the session's two countdown digits, then opens the dialog through RunDialog and
 * drives it inside the callback while the modal dialog is shown. Results are read from the session
 * parameters, from the horizontal offset of each digit strip (a digit d sits at x = -30 * d), from
 * the status label and from the menu caption. The reference p is read after the clicks and again
 * after the dialog is gone, so it follows the session's stored values.
 */
#include "clockparameters.h"
#include "clockpicture.h"
#include "clocksession.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "svgpicture.h"

#include <QImage>
#include <QPushButton>

// The countdown dialog: the digit buttons change the parameter set at once and slide the
// digit strips; Set reports and refreshes, Cancel keeps the digits and the caption shows them.
class TestFrmCountDown : public QObject {
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void viewportsOverDisplay();
    void viewportShowsItsDigitCell_data();
    void viewportShowsItsDigitCell();
    void reopeningAfterCancelShowsStoredDigits();

private:
    // The horizontal offset of the strip in viewport 0 (tens) or 1 (units).
    static int stripX(QDialog &d, int index) {
        // The strip is looked up by object name on each call, so the position is read after any
        // clicks. Digit 4 gives -120.
        return d.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(index))->x();
    }
};

void TestFrmCountDown::buttons_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("newHigh");
    QTest::addColumn<int>("newLow");
    QTest::addColumn<QString>("caption");

    // Digits 3 and 0, with no clicks, give the caption "30".
    QTest::newRow("defaults") << 3 << 0 << QStringList() << "cmdSet" << 3 << 0
                              << "Time to CountDown : 30";
    // Tens go up to 5 and no further, so Up at 5 leaves 5.
    QTest::newRow("tens_at_limit")
        << 5 << 0 << QStringList{"cmdUpH"} << "cmdSet" << 5 << 0 << "Time to CountDown : 50";
    // Up on units 9 stays at 9 and does not carry into the tens.
    QTest::newRow("units_at_limit_no_carry")
        << 4 << 9 << QStringList{"cmdUpL"} << "cmdSet" << 4 << 9 << "Time to CountDown : 49";
    // Units go 8 to 9 and then stay at 9, and tens stay at 5, so the largest time is 59.
    QTest::newRow("largest") << 5 << 8 << QStringList{"cmdUpL", "cmdUpL", "cmdUpH"} << "cmdSet"
                             << 5 << 9 << "Time to CountDown : 59";
    QTest::newRow("both_zero_down") << 0 << 0 << QStringList{"cmdDownH", "cmdDownL"} << "cmdSet"
                                    << 0 << 0 << "Time to CountDown : 00";
    QTest::newRow("units_zero_no_borrow")
        << 2 << 0 << QStringList{"cmdDownL"} << "cmdSet" << 2 << 0 << "Time to CountDown : 20";
    // Tens go 3 to 2, and units go 0, 1, 2, 3, then back to 2, giving 22.
    QTest::newRow("mixed_steps") << 3 << 0
                                 << QStringList{"cmdDownH", "cmdUpL", "cmdUpL", "cmdUpL",
                                                "cmdDownL"}
                                 << "cmdSet" << 2 << 2 << "Time to CountDown : 22";
    // Cancel keeps the changed digit, and the caption shows what the next send-all sends.
    QTest::newRow("cancel_keeps_digits")
        << 3 << 0 << QStringList{"cmdUpH"} << "cmdCancel" << 4 << 0 << "Time to CountDown : 40";
    // Escape behaves like Cancel: tens 3 to 2 and units 0 to 1 stay stored, giving 21.
    QTest::newRow("escape_keeps_digits") << 3 << 0 << QStringList{"cmdDownH", "cmdUpL"} << "Escape"
                                         << 2 << 1 << "Time to CountDown : 21";
}

void TestFrmCountDown::buttons() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QStringList, clicks);
    QFETCH(QString, close);
    QFETCH(int, newHigh);
    QFETCH(int, newLow);
    QFETCH(QString, caption);

    // The digits are set before the dialog opens, so it loads them and places its strips from
    // them.
    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    start.CountDownHighDigit = std::int16_t(high);
    start.CountDownLowDigit = std::int16_t(low);
    session.setParameters(start);
    const ClockParameters &p = session.parameters();
    const DialogRun run = RunDialog(w, "mnuTimeToCountDown", [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Set the time to Countdown"));
        QVERIFY(d.isModal());
        // Before any click the strips match the seeded digits, for example high 3 gives -90.
        QCOMPARE(stripX(d, 0), -30 * high);
        QCOMPARE(stripX(d, 1), -30 * low);
        for (const QString &button : clicks)
            QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        // Stored at once, before Set, and shown by sliding the strips only sideways.
        QCOMPARE(int(p.CountDownHighDigit), newHigh);
        QCOMPARE(int(p.CountDownLowDigit), newLow);
        QCOMPARE(stripX(d, 0), -30 * newHigh);
        QCOMPARE(stripX(d, 1), -30 * newLow);
        // y stays 0, so each viewport shows the top edge of its cell.
        QCOMPARE(d.findChild<QLabel *>("Image1_0")->y(), 0);
        QCOMPARE(d.findChild<QLabel *>("Image1_1")->y(), 0);
        if (close == QLatin1String("Escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            QTest::mouseClick(d.findChild<QPushButton *>(close), Qt::LeftButton);
    });
    QVERIFY(run.opened);
    // No closing control here leaves the dialog open after the callback.
    QVERIFY(!run.openAfterDrive);
    QVERIFY(run.destroyed);
    QCOMPARE(int(p.CountDownHighDigit), newHigh);
    QCOMPARE(int(p.CountDownLowDigit), newLow);
    // Only Set writes "SETTED". Cancel and Escape leave the status empty.
    QCOMPARE(StatusLabel(w)->text(),
             close == QLatin1String("cmdSet") ? QStringLiteral("SETTED") : QString());
    // The caption is rebuilt from the stored digits whatever button closed the dialog.
    QCOMPARE(MenuAction(w, "mnuTimeToCountDown")->text(), caption);
}

void TestFrmCountDown::viewportsOverDisplay() {
    ClockSession session;
    frmMain w(session);
    const DialogRun run = RunDialog(w, "mnuTimeToCountDown", [&](QDialog &d) {
        auto *picture = d.findChild<QLabel *>("Picture2");
        // The logical size is compared, so the check holds at any device pixel ratio.
        QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), ClockPicture::Size);
        QVERIFY(!picture->accessibleName().isEmpty());
        const QRect cells[] = {ClockPicture::TensCell, ClockPicture::UnitsCell};
        for (int i = 0; i < 2; ++i) {
            auto *viewport = d.findChild<QWidget *>(QStringLiteral("Picture1_%1").arg(i));
            auto *strip = d.findChild<QLabel *>(QStringLiteral("Image1_%1").arg(i));
            // Widgets are nested picture, then viewport, then strip, so the viewport clips the
            // strip.
            QCOMPARE(viewport->parentWidget(), picture);
            QCOMPARE(strip->parentWidget(), viewport);
            // 440 x 735 twips: one pixel narrower than a cell, so one digit shows.
            QCOMPARE(viewport->size(), QSize(29, 49));
            QCOMPARE(viewport->pos(), cells[i].topLeft());
            QVERIFY(ClockPicture::Display.contains(viewport->geometry()));
            // The strip is 51 pixels tall against a 49-pixel viewport, so only its top shows.
            QCOMPARE(strip->pixmap().deviceIndependentSize().toSize(), QSize(299, 51));
            QVERIFY(!viewport->accessibleName().isEmpty());
        }
        // The units viewport stands just right of the tens viewport.
        QVERIFY(d.findChild<QWidget *>("Picture1_1")->x() >
                d.findChild<QWidget *>("Picture1_0")->geometry().right());
    });
    QVERIFY(run.opened);
}

void TestFrmCountDown::viewportShowsItsDigitCell_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::newRow("defaults") << 3 << 0;
    // Units 9 show the strip's last cell, which starts at x 270.
    QTest::newRow("largest_last_cell") << 5 << 9;
    QTest::newRow("zeros") << 0 << 0;
}

// What the operator sees through each viewport is the strip's cell for the digit, from its
// top edge, on a screen of any pixel density (the suite also runs at twice the density).
void TestFrmCountDown::viewportShowsItsDigitCell() {
    QFETCH(int, high);
    QFETCH(int, low);
    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    start.CountDownHighDigit = std::int16_t(high);
    start.CountDownLowDigit = std::int16_t(low);
    session.setParameters(start);
    // The strip comes from the same SVG resource the dialog uses. Both images are made RGB32 so
    // that only pixels are compared.
    const QImage strip = SvgPixmap(QStringLiteral(":/digit-strip.svg"))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // At ratio 2, units 9 give a cell starting at qRound(30 * 9 * 2) = 540, sized 58 x 98 device
    // pixels.
    const qreal ratio = strip.devicePixelRatio();
    const DialogRun run = RunDialog(w, "mnuTimeToCountDown", [&](QDialog &d) {
        const int digits[] = {high, low};
        for (int i = 0; i < 2; ++i) {
            auto *viewport = d.findChild<QWidget *>(QStringLiteral("Picture1_%1").arg(i));
            const QImage shown = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect cell(QPoint(qRound(30 * digits[i] * ratio), 0), viewport->size() * ratio);
            QCOMPARE(shown.size(), cell.size());
            // The message names the viewport that differs.
            QVERIFY2(shown == strip.copy(cell), qPrintable(QStringLiteral("viewport %1").arg(i)));
        }
    });
    QVERIFY(run.opened);
}

// The default tens digit 3 goes to 4 before Cancel. Reopening must show 4 (x -120), not the value
// from before the click.
void TestFrmCountDown::reopeningAfterCancelShowsStoredDigits() {
    ClockSession session;
    frmMain w(session);
    RunDialog(w, "mnuTimeToCountDown", [](QDialog &d) {
        QTest::mouseClick(d.findChild<QPushButton *>("cmdUpH"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    int tensShown = 0;
    RunDialog(w, "mnuTimeToCountDown", [&](QDialog &d) { tensShown = stripX(d, 0); });
    QCOMPARE(tensShown, -30 * 4);
    QCOMPARE(MenuAction(w, "mnuTimeToCountDown")->text(),
             QStringLiteral("Time to CountDown : 40"));
}

QTEST_MAIN(TestFrmCountDown)
#include "tst_frmcountdown.moc"
