/*
 * Drives the precision dialog through the main window's "mnuMeasurePrecision" menu with RunDialog.
 * Each row sets a starting PrecisionCode, clicks buttons by object name, and checks the mode
 * radios, the sample paper text and the label. It then checks the code is stored only when the
 * dialog closes with Command3 (OK) and is kept through Command1 (Cancel). From the rows: codes 4
 * to 6 are the TimeMode_0 mode, 0 to 2 are Real Time (TimeMode_1), and switching mode moves the
 * code by 4. Command2_0 and Command2_1 step it one coarser or finer and stop at each mode's ends.
 */
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "precisionsample.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// The precision dialog, opened from "Measure Precision" on a real main window. It works on a
// copy of the code: only OK stores it.
class TestFrmPrecision : public QObject {
    Q_OBJECT

private slots:
    void editCode_data();
    void editCode();
    void keyboardSelectsMode();

private:
    // The sample text uses CRLF line ends, while the plain text edit gives back LF.
    static QString paperText(int code) { return PrecisionSampleText(code).replace("\r\n", "\n"); }
};

// Columns: the starting code, the buttons clicked, the closing button, the mode after the clicks,
// the code whose sample is expected, and the code stored after closing.
void TestFrmPrecision::editCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("netSelected"); // after the clicks
    QTest::addColumn<int>("shownCode");    // whose sample and label show; -1: as designed
    QTest::addColumn<int>("stored");

    QTest::newRow("default_ok") << 5 << QStringList() << "Command3" << true << 5 << 5;
    // Switching from 5 to Real Time gives 1 (5 − 4).
    QTest::newRow("to_real_time") << 5 << QStringList{"TimeMode_1"} << "Command3" << false << 1
                                  << 1;
    QTest::newRow("to_real_and_back")
        << 5 << QStringList{"TimeMode_1", "TimeMode_0"} << "Command3" << true << 5 << 5;
    QTest::newRow("selected_mode_again")
        << 6 << QStringList{"TimeMode_0"} << "Command3" << true << 6 << 6;
    // 4 is the coarsest code in this mode, so stepping coarser keeps it.
    QTest::newRow("coarser_at_4") << 4 << QStringList{"Command2_0"} << "Command3" << true << 4
                                  << 4;
    QTest::newRow("coarser_at_0") << 0 << QStringList{"Command2_0"} << "Command3" << false << 0
                                  << 0;
    QTest::newRow("finer_at_6") << 6 << QStringList{"Command2_1"} << "Command3" << true << 6 << 6;
    QTest::newRow("finer_at_2") << 2 << QStringList{"Command2_1"} << "Command3" << false << 2 << 2;
    // 4 → 5 → 6, and the third step stops at 6.
    QTest::newRow("three_finer_from_4")
        << 4 << QStringList{"Command2_1", "Command2_1", "Command2_1"} << "Command3" << true << 6
        << 6;
    QTest::newRow("three_coarser_from_2")
        << 2 << QStringList{"Command2_0", "Command2_0", "Command2_0"} << "Command3" << false << 0
        << 0;
    // 6 becomes 2 in Real Time.
    QTest::newRow("real_time_thousandths")
        << 6 << QStringList{"TimeMode_1"} << "Command3" << false << 2 << 2;
    // The dialog shows 2 (5 → 1 → 2), but Cancel leaves 5 stored.
    QTest::newRow("cancel_keeps_code")
        << 5 << QStringList{"TimeMode_1", "Command2_1"} << "Command1" << false << 2 << 5;
    // 3 is never produced: it opens in Real Time with the designed sample and label.
    QTest::newRow("unused_three") << 3 << QStringList() << "Command3" << false << -1 << 3;
    // From the unused 3, stepping coarser goes to 2.
    QTest::newRow("three_coarser")
        << 3 << QStringList{"Command2_0"} << "Command3" << false << 2 << 2;
}

void TestFrmPrecision::editCode() {
    QFETCH(int, code);
    QFETCH(QStringList, clicks);
    QFETCH(QString, close);
    QFETCH(bool, netSelected);
    QFETCH(int, shownCode);
    QFETCH(int, stored);

    ClockSession session;
    frmMain w(session);
    ClockParameters start = session.parameters();
    start.PrecisionCode = std::int16_t(code);
    // A known DiskRedSec lets the menu summary be checked afterwards.
    start.DiskRedSec = 7;
    session.setParameters(start);
    const ClockParameters &p = session.parameters();
    // A status caption is set so the test can see that opening the dialog clears it.
    w.setStatusCaption(QStringLiteral(" >> ACK <<"));
    bool closed = false;
    const DialogRun run = RunDialog(w, "mnuMeasurePrecision", [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Time measure precision"));
        QVERIFY(d.isModal());
        QCOMPARE(StatusLabel(w)->text(), QString());
        // The TimeMode_0 radio is checked exactly when the code is above 3.
        QCOMPARE(d.findChild<QRadioButton *>("TimeMode_0")->isChecked(), code > 3);
        for (const QString &name : clicks)
            QTest::mouseClick(d.findChild<QAbstractButton *>(name), Qt::LeftButton);
        QCOMPARE(d.findChild<QRadioButton *>("TimeMode_0")->isChecked(), netSelected);
        QCOMPARE(d.findChild<QRadioButton *>("TimeMode_1")->isChecked(), !netSelected);
        const QString paper = d.findChild<QPlainTextEdit *>("txtPrinterPaper")->toPlainText();
        const QString label = d.findChild<QLabel *>("lblPrecision")->text();
        // The dialog's designed sample and label, for code 3.
        if (shownCode < 0) {
            QCOMPARE(paper, QStringLiteral("IDEAL TIME  11:00:30.00\n \n11:01:01.52\n \n"
                                           "DIFF             + 1.5\n"));
            QCOMPARE(label, QStringLiteral("1/100 sec."));
        } else {
            QCOMPARE(paper, paperText(shownCode));
            QCOMPARE(label, PrecisionCaption(shownCode));
        }
        // Nothing is stored before OK.
        QCOMPARE(int(p.PrecisionCode), code);
        QTest::mouseClick(d.findChild<QPushButton *>(close), Qt::LeftButton);
        // The closing button must hide the dialog.
        closed = !d.isVisible();
    });
    QVERIFY(run.opened);
    QVERIFY(closed);
    QCOMPARE(int(p.PrecisionCode), stored);
    // The clock command is "TP0" followed by the stored code, e.g. "TP05".
    QCOMPARE(CommandPrecision(p), QStringLiteral("TP0") + QString::number(stored));
    // No status report; the summary shows the set as it is.
    QCOMPARE(StatusLabel(w)->text(), QString());
    QCOMPARE(MenuAction(w, "mnuDiskRed")->text(), QStringLiteral("Disk Red : 7"));
}

// With the window active so key events arrive, Down on the TimeMode_0 radio moves the check to
// Real Time, which shows code 1. Return then presses the default button, and code 1 is stored.
void TestFrmPrecision::keyboardSelectsMode() {
    ClockSession session;
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    const DialogRun run = RunDialog(w, "mnuMeasurePrecision", [&](QDialog &d) {
        auto *net = d.findChild<QRadioButton *>("TimeMode_0");
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        net->setFocus();
        QTest::keyClick(net, Qt::Key_Down);
        QVERIFY(d.findChild<QRadioButton *>("TimeMode_1")->isChecked());
        QCOMPARE(d.findChild<QLabel *>("lblPrecision")->text(), QStringLiteral("1/100 sec."));
        QCOMPARE(d.findChild<QPlainTextEdit *>("txtPrinterPaper")->toPlainText(), paperText(1));
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QVERIFY(run.opened);
    QCOMPARE(int(p.PrecisionCode), 1);
}

QTEST_MAIN(TestFrmPrecision)
#include "tst_frmprecision.moc"
