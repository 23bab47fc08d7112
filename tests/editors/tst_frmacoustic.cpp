/*
 * Opens the acoustic dialog through RunDialog from the main window's single and continuous beep
 * items. It checks what each run leaves behind: the values in the session's parameters, the status
 * caption, the item's text, and one beep for a refusal. A second test opens the other item first.
 * It then checks that the dialog for the chosen item gets its own title and value, that the status
 * caption is cleared, and that the clock picture has the black shape over it.
 */
#include "clockparameters.h"
#include "clockpicture.h"
#include "clocksession.h"
#include "dialogdriver.h"
#include "filledshape.h"
#include "frmmain.h"
#include "systembeep.h"

#include <QLineEdit>
#include <QPushButton>

// The acoustic dialog, opened from the single and the continuous beep items.
class TestFrmAcoustic : public QObject {
    Q_OBJECT

private slots:
    void setValue_data();
    void setValue();
    void preparedPerItem_data();
    void preparedPerItem();
};

void TestFrmAcoustic::setValue_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed"); // null: left as loaded
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("single");
    QTest::addColumn<int>("continuous");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("caption");

    // Start-up values: single 10, continuous 5. A refusal is the only case that keeps the
    // dialog open, and it always beeps.
    QTest::newRow("single_default")
        << "mnuSingleBeep" << QString() << "cmdSet" << 10 << 5 << false << "Single Beep : 10";
    QTest::newRow("continuous_default") << "mnuContinuousBeep" << QString() << "cmdSet" << 10 << 5
                                        << false << "Continuous Beep : 5";
    QTest::newRow("single_one") << "mnuSingleBeep"
                                << "1"
                                << "cmdSet" << 1 << 5 << false << "Single Beep : 1";
    QTest::newRow("continuous_thirty") << "mnuContinuousBeep"
                                       << "30"
                                       << "cmdSet" << 10 << 30 << false << "Continuous Beep : 30";
    QTest::newRow("zero_refused") << "mnuSingleBeep"
                                  << "0"
                                  << "cmdSet" << 10 << 5 << true << "Single Beep : 10";
    // An empty box is refused like a value outside the range.
    QTest::newRow("empty_refused") << "mnuContinuousBeep"
                                   << ""
                                   << "cmdSet" << 10 << 5 << true << "Continuous Beep : 5";
    QTest::newRow("letters_refused") << "mnuSingleBeep"
                                     << "ab"
                                     << "cmdSet" << 10 << 5 << true << "Single Beep : 10";
    QTest::newRow("thirty_one_refused") << "mnuContinuousBeep"
                                        << "31"
                                        << "cmdSet" << 10 << 5 << true << "Continuous Beep : 5";
    QTest::newRow("minus_five_refused") << "mnuSingleBeep"
                                        << "-5"
                                        << "cmdSet" << 10 << 5 << true << "Single Beep : 10";
    // Checked as read and once made whole: .4 is more than 0 but would be stored as 0.
    QTest::newRow("point_four_refused") << "mnuSingleBeep"
                                        << ".4"
                                        << "cmdSet" << 10 << 5 << true << "Single Beep : 10";
    // .6 is more than 0, and becomes 1 once made whole, so it is accepted and stored as 1.
    QTest::newRow("point_six_stores_one") << "mnuContinuousBeep"
                                          << ".6"
                                          << "cmdSet" << 10 << 1 << false << "Continuous Beep : 1";
    QTest::newRow("cancel_after_typing") << "mnuSingleBeep"
                                         << "25"
                                         << "cmdCancel" << 10 << 5 << false << "Single Beep : 10";
}

void TestFrmAcoustic::setValue() {
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, single);
    QFETCH(int, continuous);
    QFETCH(bool, stays);
    QFETCH(QString, caption);

    ClockSession session;
    frmMain w(session);
    // A reference, so after the run it shows what the dialog stored into the session.
    const ClockParameters &p = session.parameters();
    const int beepsBefore = SystemBeepCount();
    const DialogRun run = RunDialog(w, item, [&](QDialog &d) {
        auto *txtSec = d.findChild<QLineEdit *>("txtSec");
        if (!typed.isNull())
            TypeInto(txtSec, typed);
        // When the click leaves the dialog open, the refused text must still be in the box,
        // unchanged.
        const QString before = txtSec->text();
        QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        if (d.isVisible())
            QCOMPARE(txtSec->text(), before);
    });
    QVERIFY(run.opened);
    // openAfterDrive is true exactly in the refused rows, which also must beep once.
    QCOMPARE(run.openAfterDrive, stays);
    QVERIFY(run.destroyed);
    QCOMPARE(SystemBeepCount() - beepsBefore, stays ? 1 : 0);
    QCOMPARE(int(p.SingleBeepSec), single);
    QCOMPARE(int(p.ContinuousBeepSec), continuous);
    // SETTED appears only after an accepted Set. Cancel and refusals leave the status empty; e.g.
    // cancel_after_typing keeps single at 10 with no caption.
    const bool stored = button == QLatin1String("cmdSet") && !stays;
    QCOMPARE(StatusLabel(w)->text(), stored ? QStringLiteral("SETTED") : QString());
    // The item's text carries the stored value, e.g. "Continuous Beep : 1" after .6 was accepted.
    QCOMPARE(MenuAction(w, item)->text(), caption);
}

void TestFrmAcoustic::preparedPerItem_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("single") << "mnuSingleBeep"
                            << "Set Single Acoustic signal"
                            << "10";
    QTest::newRow("continuous") << "mnuContinuousBeep"
                                << "Set Continuous Acoustic signal"
                                << "05";
}

void TestFrmAcoustic::preparedPerItem() {
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, shown);

    ClockSession session;
    frmMain w(session);
    // The other item first: the same dialog, prepared afresh.
    RunDialog(w, item == QLatin1String("mnuSingleBeep") ? "mnuContinuousBeep" : "mnuSingleBeep",
              [](QDialog &) {});
    // Set before opening, so the check inside the dialog shows that opening it clears the status.
    w.setStatusCaption(QStringLiteral(" >> NACK <<"));
    const DialogRun run = RunDialog(w, item, [&](QDialog &d) {
        QCOMPARE(StatusLabel(w)->text(), QString());
        QCOMPARE(d.windowTitle(), title);
        QVERIFY(d.isModal());
        // The loaded value shown two digits wide: 10 for single, "05" for continuous 5.
        QCOMPARE(d.findChild<QLineEdit *>("txtSec")->text(), shown);
        QCOMPARE(d.findChild<QLineEdit *>("txtSec")->maxLength(), 2);
        auto *picture = d.findChild<QLabel *>("Picture1");
        QCOMPARE(picture->pixmap().size(), ClockPicture::Size);
        // The black rectangle hides both the disk light and the display.
        auto *shape = d.findChild<FilledShape *>("Shape1");
        QCOMPARE(shape->parentWidget(), picture);
        QCOMPARE(shape->fillColour(), QColor(Qt::black));
        QVERIFY(shape->geometry().contains(ClockPicture::Display));
        QVERIFY(shape->geometry().contains(ClockPicture::DiskCentre.toPoint()));
        const int r = int(ClockPicture::DiskRadius);
        // The shape's top is at or above the top of the disk circle, so the whole upper part of
        // the disk light is covered, not just its centre.
        QVERIFY(shape->geometry().top() <= int(ClockPicture::DiskCentre.y()) - r);
        auto *icon = d.findChild<QLabel *>("Image1");
        QCOMPARE(icon->pixmap().size(), QSize(32, 32));
        // The icon must have an accessible name, so it is not silent to a screen reader.
        QVERIFY(!icon->accessibleName().isEmpty());
    });
    QVERIFY(run.opened);
}

QTEST_MAIN(TestFrmAcoustic)
#include "tst_frmacoustic.moc"
