/*
 * Tests the disk dialog opened from the red, yellow and green disk items of a main window over a
 * fresh session. setValue types into txtSec and presses Set or Cancel. It then checks each
 * colour's stored seconds, the system beeps counted around the run, whether the dialog stayed
 * open, the status label and the menu caption. preparedPerColour checks what the dialog shows for
 * each item. The last two tests cover the Enter key and the reset of the status label when the
 * dialog opens.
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

// The disk dialog, opened from the three disk items of a real main window.
class TestFrmDisk : public QObject {
    Q_OBJECT

private slots:
    void setValue_data();
    void setValue();
    void preparedPerColour_data();
    void preparedPerColour();
    void enterPressesSet();
    void openingResetsStatusLabel();
};

void TestFrmDisk::setValue_data() {
    QTest::addColumn<QString>("item");
    // A null string skips TypeInto, so the loaded text stays. An empty one replaces it and reads
    // as 0.
    QTest::addColumn<QString>("typed"); // null: left as loaded
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("yellow");
    QTest::addColumn<int>("green");
    // True when Set refuses the value and the dialog remains open.
    QTest::addColumn<bool>("stays");
    // System beeps expected during the run; each refusal gives one.
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("caption");

    // Start-up values: red 20, yellow 5, green 0.
    QTest::newRow("red_default") << "mnuDiskRed" << QString() << "cmdSet" << 20 << 5 << 0 << false
                                 << 0 << "Disk Red : 20";
    QTest::newRow("yellow_single_digit")
        << "mnuDiskYellow"
        << "7"
        << "cmdSet" << 20 << 7 << 0 << false << 0 << "Disk Yellow : 7";
    QTest::newRow("green_thirty") << "mnuDiskGreen"
                                  << "30"
                                  << "cmdSet" << 20 << 5 << 30 << false << 0 << "Disk Green : 30";
    QTest::newRow("red_zero") << "mnuDiskRed"
                              << "0"
                              << "cmdSet" << 0 << 5 << 0 << false << 0 << "Disk Red : 0";
    QTest::newRow("empty_reads_zero") << "mnuDiskRed"
                                      << ""
                                      << "cmdSet" << 0 << 5 << 0 << false << 0 << "Disk Red : 0";
    // Text that is not a number is stored as 0.
    QTest::newRow("letters_read_zero")
        << "mnuDiskYellow"
        << "ab"
        << "cmdSet" << 20 << 0 << 0 << false << 0 << "Disk Yellow : 0";
    // ".5" rounds half to even and gives 0, while ".9" in the next row gives 1.
    QTest::newRow("point_five_to_even") << "mnuDiskRed"
                                        << ".5"
                                        << "cmdSet" << 0 << 5 << 0 << false << 0 << "Disk Red : 0";
    QTest::newRow("point_nine_rounds_up")
        << "mnuDiskGreen"
        << ".9"
        << "cmdSet" << 20 << 5 << 1 << false << 0 << "Disk Green : 1";
    // Values above 30 or below 0 are refused: one beep, the dialog stays open, and the stored
    // value is unchanged.
    QTest::newRow("thirty_one_refused")
        << "mnuDiskRed"
        << "31"
        << "cmdSet" << 20 << 5 << 0 << true << 1 << "Disk Red : 20";
    QTest::newRow("ninety_nine_refused")
        << "mnuDiskYellow"
        << "99"
        << "cmdSet" << 20 << 5 << 0 << true << 1 << "Disk Yellow : 5";
    QTest::newRow("minus_one_refused")
        << "mnuDiskGreen"
        << "-1"
        << "cmdSet" << 20 << 5 << 0 << true << 1 << "Disk Green : 0";
    // maxLength 2 keeps only "12" of "123", which is then accepted.
    QTest::newRow("only_two_characters")
        << "mnuDiskRed"
        << "123"
        << "cmdSet" << 12 << 5 << 0 << false << 0 << "Disk Red : 12";
    // Cancel drops the typed 15 and the default 20 remains.
    QTest::newRow("cancel_after_typing")
        << "mnuDiskRed"
        << "15"
        << "cmdCancel" << 20 << 5 << 0 << false << 0 << "Disk Red : 20";
}

void TestFrmDisk::setValue() {
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, red);
    QFETCH(int, yellow);
    QFETCH(int, green);
    QFETCH(bool, stays);
    QFETCH(int, beeps);
    QFETCH(QString, caption);

    ClockSession session;
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    // The count is taken first, so only beeps from this run are compared.
    const int beepsBefore = SystemBeepCount();
    QString textAfterClick;
    QString statusWhileOpen;
    const DialogRun run = RunDialog(w, item, [&](QDialog &d) {
        auto *txtSec = d.findChild<QLineEdit *>("txtSec");
        if (!typed.isNull())
            TypeInto(txtSec, typed);
        const QString before = txtSec->text();
        QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        textAfterClick = txtSec->text();
        // The dialog is visible here only after a refused Set.
        if (d.isVisible())
            QCOMPARE(textAfterClick, before); // a refusal leaves the text as typed
        statusWhileOpen = StatusLabel(w)->text();
    });
    QVERIFY(run.opened);
    // A refused Set leaves the dialog open when the callback ends. RunDialog still destroys it, as
    // the next check shows.
    QCOMPARE(run.openAfterDrive, stays);
    QVERIFY(run.destroyed);
    QCOMPARE(SystemBeepCount() - beepsBefore, beeps);
    QCOMPARE(int(p.DiskRedSec), red);
    QCOMPARE(int(p.DiskYellowSec), yellow);
    QCOMPARE(int(p.DiskGreenSec), green);
    // Only an accepted Set reports "SETTED". Cancel and refusals leave the status empty.
    const bool stored = button == QLatin1String("cmdSet") && !stays;
    QCOMPARE(StatusLabel(w)->text(), stored ? QStringLiteral("SETTED") : QString());
    // The caption shows the stored value, so a refusal keeps the old one, for example "Disk Yellow
    // : 5".
    QCOMPARE(MenuAction(w, item)->text(), caption);
}

void TestFrmDisk::preparedPerColour_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QColor>("marker");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("info");
    // Values are shown with two digits, so 5 appears as "05".
    QTest::newRow("red") << "mnuDiskRed" << QColor(255, 0, 0) << "20"
                         << "Time before the red color comes again after an ideal start.";
    QTest::newRow("yellow") << "mnuDiskYellow" << QColor(255, 255, 0) << "05"
                            << "Time when comes the yellow color before the ideal start. When "
                               "setted to '0', the yellow is not used.";
    QTest::newRow("green") << "mnuDiskGreen" << QColor(0, 255, 0) << "00"
                           << "Time when comes the green color before the ideal start.";
}

void TestFrmDisk::preparedPerColour() {
    QFETCH(QString, item);
    QFETCH(QColor, marker);
    QFETCH(QString, shown);
    QFETCH(QString, info);

    ClockSession session;
    frmMain w(session);
    // A different item first: each opening starts afresh from the item chosen now.
    RunDialog(w, item == QLatin1String("mnuDiskRed") ? "mnuDiskGreen" : "mnuDiskRed",
              [](QDialog &) {});
    const DialogRun run = RunDialog(w, item, [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Select time for Disk"));
        QVERIFY(d.isModal());
        QCOMPARE(d.findChild<QLineEdit *>("txtSec")->text(), shown);
        QCOMPARE(d.findChild<QLineEdit *>("txtSec")->maxLength(), 2);
        QCOMPARE(d.findChild<QLabel *>("lblInfo")->text(), info);
        auto *picture = d.findChild<QLabel *>("Picture1");
        // The picture's pixmap size must equal the clock picture size.
        QCOMPARE(picture->pixmap().size(), ClockPicture::Size);
        // The marker lies exactly on the picture's disk light, the black rectangle on its
        // display.
        auto *disk = d.findChild<FilledShape *>("shaDisk");
        QCOMPARE(disk->parentWidget(), picture);
        QCOMPARE(disk->fillColour(), marker);
        QCOMPARE(disk->form(), FilledShape::Form::Circle);
        // The marker's centre and diameter must match the disk light drawn in the picture.
        QCOMPARE(QRectF(disk->geometry()).center(), ClockPicture::DiskCentre);
        QCOMPARE(qreal(disk->width()), 2 * ClockPicture::DiskRadius);
        auto *display = d.findChild<FilledShape *>("Shape1");
        QCOMPARE(display->parentWidget(), picture);
        QCOMPARE(display->geometry(), ClockPicture::Display);
        QCOMPARE(display->fillColour(), QColor(Qt::black));
        QVERIFY(!disk->accessibleName().isEmpty());
        QVERIFY(!picture->accessibleName().isEmpty());
    });
    QVERIFY(run.opened);
}

// Return in the line edit acts as Set. 12 lies within 0 to 30 and is stored.
void TestFrmDisk::enterPressesSet() {
    ClockSession session;
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    const DialogRun run = RunDialog(w, "mnuDiskYellow", [&](QDialog &d) {
        auto *txtSec = d.findChild<QLineEdit *>("txtSec");
        TypeInto(txtSec, "12");
        QTest::keyClick(txtSec, Qt::Key_Return);
    });
    QVERIFY(run.opened);
    QVERIFY(!run.openAfterDrive);
    QCOMPARE(int(p.DiskYellowSec), 12);
}

void TestFrmDisk::openingResetsStatusLabel() {
    ClockSession session;
    frmMain w(session);
    // The status is given text and a green palette first, so the reset on opening can be seen.
    w.setStatusCaption(QStringLiteral(" >> ACK <<"));
    QLabel *status = StatusLabel(w);
    status->setPalette(QPalette(Qt::green));
    QString statusWhileOpen;
    QColor colourWhileOpen;
    RunDialog(w, "mnuDiskGreen", [&](QDialog &d) {
        statusWhileOpen = status->text();
        colourWhileOpen = status->palette().color(QPalette::Window);
        QTest::mouseClick(d.findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
    });
    QCOMPARE(statusWhileOpen, QString());
    // While the dialog is open the status background is grey 192, 192, 192.
    QCOMPARE(colourWhileOpen, QColor(192, 192, 192));
    // Cancel leaves the cleared text in place.
    QCOMPARE(status->text(), QString());
}

QTEST_MAIN(TestFrmDisk)
#include "tst_frmdisk.moc"
