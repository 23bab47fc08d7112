/*
 * Builds each settings dialog on its own with a loaded value and drives it through Run with typed
 * text and button clicks. Run schedules that input with a zero-delay timer, so it happens inside
 * the dialog's exec loop. Each test checks how the dialog ended and which value it hands back
 * afterwards. The disk and acoustic tests also count system beeps, which must rise by one exactly
 * when a refused entry left the dialog open. The countdown and time-between-starts tests record
 * the signals emitted while the dialog is open, since those dialogs hand values on before Set or
 * Cancel.
 */
#include "clockparameters.h"
#include "frmacoustic.h"
#include "frmcountdown.h"
#include "frmdisk.h"
#include "frmprecision.h"
#include "frmtime.h"
#include "frmtimestarts.h"
#include "systembeep.h"
#include "typeinto.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

// Each dialog built on its own, with no main window: the value it is given, what the operator
// does, and what it hands back (or refuses with the beep).
class TestDialogsAlone : public QObject {
    Q_OBJECT

private slots:
    void disk_data();
    void disk();
    void acoustic_data();
    void acoustic();
    void countdown_data();
    void countdown();
    void timeBetweenStarts_data();
    void timeBetweenStarts();
    void gps_data();
    void gps();
    void precision_data();
    void precision();
};

namespace {

// How a dialog run ended: "accepted", "rejected", or "open" when it was still shown after the
// operator's last click (a refusal; it is rejected here afterwards).
QString Run(QDialog &dialog, const QString &typed, const QStringList &clicks) {
    QString ending;
    // Queued with zero delay, so the typing and clicks run from inside exec's event loop, after
    // the dialog has been shown.
    QTimer::singleShot(0, &dialog, [&] {
        // A null string means the box is left as loaded; an empty but non-null string would still
        // be typed.
        if (!typed.isNull())
            TypeInto(dialog.findChild<QLineEdit *>("txtSec"), typed);
        for (const QString &name : clicks)
            QTest::mouseClick(dialog.findChild<QAbstractButton *>(name), Qt::LeftButton, {},
                              QPoint(6, 6));
        // Still visible after the last click means the value was refused. Rejecting here ends exec
        // so the test cannot hang, and ending keeps "open" instead of being overwritten with
        // "rejected" below.
        if (dialog.isVisible()) {
            ending = QStringLiteral("open");
            dialog.reject();
        }
    });
    const int result = dialog.exec();
    if (ending.isEmpty())
        ending =
            result == QDialog::Accepted ? QStringLiteral("accepted") : QStringLiteral("rejected");
    return ending;
}

} // namespace

// loaded is the number of seconds the dialog starts with; value is what seconds() returns after
// the run. 0 and 30 are accepted, 31 and -1 are refused and keep the loaded value. 2.5 is stored
// as 2, so a half goes to the even whole number.
void TestDialogsAlone::disk_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("typed"); // null: left as loaded
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("value");
    // The colours travel through the data columns as int and are turned back with
    // DiskColour(colour) in disk().
    const int red = int(DiskColour::Red), yellow = int(DiskColour::Yellow);
    const int green = int(DiskColour::Green);
    QTest::newRow("loaded_kept") << red << 20 << QString() << "cmdSet"
                                 << "accepted" << 20;
    QTest::newRow("typed_seven") << yellow << 5 << "7"
                                 << "cmdSet"
                                 << "accepted" << 7;
    QTest::newRow("thirty") << green << 0 << "30"
                            << "cmdSet"
                            << "accepted" << 30;
    QTest::newRow("half_to_even") << red << 20 << "2.5"
                                  << "cmdSet"
                                  << "accepted" << 2;
    QTest::newRow("thirty_one_refused") << red << 20 << "31"
                                        << "cmdSet"
                                        << "open" << 20;
    QTest::newRow("minus_one_refused") << green << 4 << "-1"
                                       << "cmdSet"
                                       << "open" << 4;
    QTest::newRow("cancel") << yellow << 5 << "12"
                            << "cmdCancel"
                            << "rejected" << 5;
}

void TestDialogsAlone::disk() {
    QFETCH(int, colour);
    QFETCH(int, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, ending);
    QFETCH(int, value);
    frmDisk dialog{DiskColour(colour), std::int16_t(loaded)};
    // The box shows the loaded value padded to two digits, e.g. 5 as "05" and 0 as "00".
    QCOMPARE(dialog.findChild<QLineEdit *>("txtSec")->text(),
             QString::number(loaded).rightJustified(2, '0'));
    // Taken just before the run, so only this row's beeps are counted.
    const int beeps = SystemBeepCount();
    QCOMPARE(Run(dialog, typed, {button}), ending);
    QCOMPARE(SystemBeepCount() - beeps, ending == QLatin1String("open") ? 1 : 0);
    // After a refusal or Cancel the loaded value comes back, e.g. 20 after 31 was refused.
    QCOMPARE(int(dialog.seconds()), value);
}

// Accepted from 1 to 30: 0 and 31 are refused with the dialog left open, and the loaded value is
// kept.
void TestDialogsAlone::acoustic_data() {
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("value");
    QTest::newRow("loaded_kept") << 10 << QString() << "cmdSet"
                                 << "accepted" << 10;
    QTest::newRow("one") << 10 << "1"
                         << "cmdSet"
                         << "accepted" << 1;
    QTest::newRow("thirty") << 5 << "30"
                            << "cmdSet"
                            << "accepted" << 30;
    QTest::newRow("zero_refused") << 10 << "0"
                                  << "cmdSet"
                                  << "open" << 10;
    QTest::newRow("thirty_one_refused") << 5 << "31"
                                        << "cmdSet"
                                        << "open" << 5;
    QTest::newRow("cancel") << 5 << "25"
                            << "cmdCancel"
                            << "rejected" << 5;
}

void TestDialogsAlone::acoustic() {
    QFETCH(int, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, ending);
    QFETCH(int, value);
    frmAcoustic dialog{std::int16_t(loaded)};
    const int beeps = SystemBeepCount();
    QCOMPARE(Run(dialog, typed, {button}), ending);
    QCOMPARE(SystemBeepCount() - beeps, ending == QLatin1String("open") ? 1 : 0);
    QCOMPARE(int(dialog.seconds()), value);
}

// handedOn lists high, low pairs in the order digitsChanged emitted them; an empty list means no
// press changed a digit. From 12, two presses of cmdDownL give 1,1 then 1,0. At 59 with a tens
// digit of 5, neither up button changes anything, and at 00 neither down button does.
void TestDialogsAlone::countdown_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QList<int>>("handedOn"); // high and low after each change handed on
    QTest::newRow("tens_up") << 3 << 0 << QStringList{"cmdUpH", "cmdSet"} << "accepted"
                             << QList<int>{4, 0};
    QTest::newRow("tens_at_five_stays")
        << 5 << 9 << QStringList{"cmdUpH", "cmdUpL", "cmdSet"} << "accepted" << QList<int>{};
    QTest::newRow("units_down_twice") << 1 << 2 << QStringList{"cmdDownL", "cmdDownL", "cmdSet"}
                                      << "accepted" << QList<int>{1, 1, 1, 0};
    QTest::newRow("units_at_zero_stays")
        << 0 << 0 << QStringList{"cmdDownL", "cmdDownH", "cmdSet"} << "accepted" << QList<int>{};
    // Cancel undoes nothing: the change was handed on when the button was pressed.
    QTest::newRow("cancel_keeps_change")
        << 3 << 0 << QStringList{"cmdDownH", "cmdCancel"} << "rejected" << QList<int>{2, 0};
}

void TestDialogsAlone::countdown() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QStringList, clicks);
    QFETCH(QString, ending);
    QFETCH(QList<int>, handedOn);
    frmCountDown dialog{std::int16_t(high), std::int16_t(low)};
    QList<int> seen;
    // Records each digitsChanged pair while the dialog is still open, before Set or Cancel.
    connect(&dialog, &frmCountDown::digitsChanged, this,
            [&seen](std::int16_t h, std::int16_t l) { seen << h << l; });
    QCOMPARE(Run(dialog, QString(), clicks), ending);
    QCOMPARE(seen, handedOn);
    // After the run, the dialog's digits equal the last pair handed on, e.g. 1 and 0 for
    // units_down_twice.
    if (!handedOn.isEmpty()) {
        QCOMPARE(int(dialog.highDigit()), handedOn.at(handedOn.size() - 2));
        QCOMPARE(int(dialog.lowDigit()), handedOn.last());
    }
}

// set is the pair emitted by setClicked; it is empty when Command1 cancels. Command10 takes 9:30
// to 10:30 but leaves 30:00 as it is. Command13 leaves 0:59 unchanged, with no carry into the
// minutes, and Command12 takes 0:10 to 0:09.
void TestDialogsAlone::timeBetweenStarts_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QList<int>>("set"); // what Set handed on, if pressed
    QTest::newRow("as_loaded") << 0 << 30 << QStringList{"cmdSet"} << "accepted"
                               << QList<int>{0, 30};
    QTest::newRow("minutes_up") << 9 << 30 << QStringList{"Command10", "cmdSet"} << "accepted"
                                << QList<int>{10, 30};
    QTest::newRow("thirty_minutes_stays")
        << 30 << 0 << QStringList{"Command10", "cmdSet"} << "accepted" << QList<int>{30, 0};
    QTest::newRow("seconds_no_carry")
        << 0 << 59 << QStringList{"Command13", "cmdSet"} << "accepted" << QList<int>{0, 59};
    QTest::newRow("seconds_down") << 0 << 10 << QStringList{"Command12", "cmdSet"} << "accepted"
                                  << QList<int>{0, 9};
    QTest::newRow("cancel") << 0 << 30 << QStringList{"Command13", "Command1"} << "rejected"
                            << QList<int>{};
}

void TestDialogsAlone::timeBetweenStarts() {
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(QStringList, clicks);
    QFETCH(QString, ending);
    QFETCH(QList<int>, set);
    frmTimeStarts dialog(min, sec);
    QList<int> seen;
    // Records the pair handed on by Set, so the test can compare it with the dialog's getters
    // afterwards.
    connect(&dialog, &frmTimeStarts::setClicked, this, [&seen](int m, int s) { seen << m << s; });
    QCOMPARE(Run(dialog, QString(), clicks), ending);
    QCOMPARE(seen, set);
    // After Set, minutes() and seconds() equal the pair it handed on.
    if (!set.isEmpty()) {
        QCOMPARE(dialog.minutes(), set.at(0));
        QCOMPARE(dialog.seconds(), set.at(1));
    }
}

// offset is gmtOffsetHours() after the run, in the same form as the stored value. Command2_0 takes
// 2 to 1, Command2_1 takes 53 to 52, and Command2_0 leaves 62 as it is.
void TestDialogsAlone::gps_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("offset"); // handed back when accepted
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("plus_2_down") << true << 2 << QStringList{"Command2_0", "Command3"}
                                 << "accepted" << 1 << false;
    QTest::newRow("minus_3_up") << true << 53 << QStringList{"Command2_1", "Command3"}
                                << "accepted" << 52 << false;
    QTest::newRow("minus_12_stays")
        << true << 62 << QStringList{"Command2_0", "Command3"} << "accepted" << 62 << false;
    // Clearing the box switches GPS off at once; Cancel is then the way out.
    QTest::newRow("cleared_then_cancel")
        << true << 5 << QStringList{"Check1", "Command1"} << "rejected" << 5 << true;
}

void TestDialogsAlone::gps() {
    QFETCH(bool, gps);
    QFETCH(int, stored);
    QFETCH(QStringList, clicks);
    QFETCH(QString, ending);
    QFETCH(int, offset);
    QFETCH(bool, switchedOff);
    frmTime dialog{gps, std::int16_t(stored)};
    QSignalSpy off(&dialog, &frmTime::gpsSwitchedOff);
    QCOMPARE(Run(dialog, QString(), clicks), ending);
    // gpsSwitchedOff fires only in the row that clears Check1; Cancel afterwards still hands back
    // the stored 5.
    QCOMPARE(off.size(), switchedOff ? 1 : 0);
    QCOMPARE(int(dialog.gmtOffsetHours()), offset);
}

// handedBack is precisionCode() after the run. Command3 alone keeps 5. TimeMode_1 and then
// Command2_1 take 5 to 2, and Command2_0 takes 6 to 5.
void TestDialogsAlone::precision_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("handedBack");
    QTest::newRow("as_loaded") << 5 << QStringList{"Command3"} << "accepted" << 5;
    QTest::newRow("real_time_finer")
        << 5 << QStringList{"TimeMode_1", "Command2_1", "Command3"} << "accepted" << 2;
    QTest::newRow("net_time_coarser")
        << 6 << QStringList{"Command2_0", "Command3"} << "accepted" << 5;
}

void TestDialogsAlone::precision() {
    QFETCH(int, code);
    QFETCH(QStringList, clicks);
    QFETCH(QString, ending);
    QFETCH(int, handedBack);
    frmPrecision dialog{std::int16_t(code)};
    QCOMPARE(Run(dialog, QString(), clicks), ending);
    QCOMPARE(int(dialog.precisionCode()), handedBack);
}

// QTEST_MAIN rather than the GUI-less form, since the dialogs are widgets and need a QApplication.
QTEST_MAIN(TestDialogsAlone)
#include "tst_dialogsalone.moc"
