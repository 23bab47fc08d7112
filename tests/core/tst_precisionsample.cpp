/*
 * Table-driven tests cover precision codes 0 to 2 and 4 to 6, which the rows name real-time and
 * net-time codes. Each code has its own printer paper sample, caption and mode.
 * PrecisionSampleText and PrecisionCaption return null strings for any other code, and
 * IsPrecisionCode has to agree with them. PrecisionAfterModeSwitch moves between the two groups,
 * and PrecisionAfterStep moves one code within the group of the selected mode.
 */
#include "precisionsample.h"

#include <QTest>

// The precision code: the printer paper sample and the label for each code, and how the mode
// buttons and the "-"/"+" steps move between codes.
class TestPrecisionSample : public QObject {
    Q_OBJECT

private slots:
    void sample_data();
    void sample();
    void modeSwitch_data();
    void modeSwitch();
    void step_data();
    void step();
};

void TestPrecisionSample::sample_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // The times in a sample keep the code's decimals in both modes. Codes 4 to 6 print the DIFF
    // line with one decimal fewer, so code 4 shows "+ 1" beside a start of 1.3 s late. The caption
    // depends only on the decimal count, so codes 0 and 4 share "1/10 sec.".
    QTest::newRow("real_tenths") << 0
                                 << "\r\nIDEAL TIME  11:00:30.0\r\n\r\nSTART  27   11:01:01.3"
                                    "\r\n\r\nDIFF             + 1.3"
                                 << "1/10 sec.";
    QTest::newRow("real_hundredths") << 1
                                     << "\r\nIDEAL TIME  11:00:30.00\r\n\r\nSTART  27   "
                                        "11:01:01.32\r\n\r\nDIFF             + 1.32"
                                     << "1/100 sec.";
    QTest::newRow("real_thousandths") << 2
                                      << "\r\nIDEAL TIME  11:00:30.000\r\n\r\nSTART  27   "
                                         "11:01:01.324\r\n\r\nDIFF             + 1.324"
                                      << "1/1000 sec.";
    QTest::newRow("net_tenths") << 4
                                << "\r\nIDEAL TIME  11:00:30.0\r\n\r\nSTART  27   11:01:01.3"
                                   "\r\n\r\nDIFF             + 1"
                                << "1/10 sec.";
    QTest::newRow("net_hundredths") << 5
                                    << "\r\nIDEAL TIME  11:00:30.00\r\n\r\nSTART  27   "
                                       "11:01:01.32\r\n\r\nDIFF             + 1.3"
                                    << "1/100 sec.";
    QTest::newRow("net_thousandths") << 6
                                     << "\r\nIDEAL TIME  11:00:30.000\r\n\r\nSTART  27   "
                                        "11:01:01.324\r\n\r\nDIFF             + 1.32"
                                     << "1/1000 sec.";
    // Code 3, negative codes and codes above 6 have no sample and no caption.
    QTest::newRow("unused_three") << 3 << QString() << QString();
    QTest::newRow("negative") << -1 << QString() << QString();
    QTest::newRow("seven") << 7 << QString() << QString();
}

void TestPrecisionSample::sample() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QCOMPARE(PrecisionSampleText(code), text);
    // This is checked separately because QCOMPARE treats a null QString and an empty one as equal.
    QCOMPARE(PrecisionSampleText(code).isNull(), text.isNull());
    QCOMPARE(PrecisionCaption(code), caption);
    // IsPrecisionCode must be true exactly where a sample exists, so the two cannot drift apart.
    QCOMPARE(IsPrecisionCode(code), !text.isNull());
}

void TestPrecisionSample::modeSwitch_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("netTime");
    QTest::addColumn<int>("expected");
    // Switching to net time adds 4 to a real code (1 gives 5), and switching back subtracts 4. A
    // code already in the chosen mode, and code 3, stay as they are.
    QTest::newRow("real_to_net") << 1 << true << 5;
    QTest::newRow("net_to_real") << 5 << false << 1;
    QTest::newRow("net_stays_net") << 6 << true << 6;
    QTest::newRow("real_stays_real") << 0 << false << 0;
    QTest::newRow("three_to_net") << 3 << true << 3;
    QTest::newRow("three_to_real") << 3 << false << 3;
}

void TestPrecisionSample::modeSwitch() {
    QFETCH(int, code);
    QFETCH(bool, netTime);
    QFETCH(int, expected);
    QCOMPARE(PrecisionAfterModeSwitch(code, netTime), expected);
}

void TestPrecisionSample::step_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("netTime");
    QTest::addColumn<bool>("finer");
    QTest::addColumn<int>("expected");
    // A finer step adds one and a coarser step subtracts one, clamped to 4..6 in net time and 0..2
    // in real time.
    QTest::newRow("net_finer") << 4 << true << true << 5;
    QTest::newRow("net_finer_limit") << 6 << true << true << 6;
    QTest::newRow("net_coarser") << 6 << true << false << 5;
    QTest::newRow("net_coarser_limit") << 4 << true << false << 4;
    QTest::newRow("real_finer") << 1 << false << true << 2;
    QTest::newRow("real_finer_limit") << 2 << false << true << 2;
    QTest::newRow("real_coarser") << 2 << false << false << 1;
    QTest::newRow("real_coarser_limit") << 0 << false << false << 0;
    // The limits follow the selected mode: code 3 opens in Real Time and can only go down.
    QTest::newRow("three_real_finer") << 3 << false << true << 3;
    // Code 3 lies above the real-time limit, so a finer step leaves it, while a coarser step lands
    // on 2.
    QTest::newRow("three_real_coarser") << 3 << false << false << 2;
}

void TestPrecisionSample::step() {
    QFETCH(int, code);
    QFETCH(bool, netTime);
    QFETCH(bool, finer);
    QFETCH(int, expected);
    QCOMPARE(PrecisionAfterStep(code, netTime, finer), expected);
}

QTEST_GUILESS_MAIN(TestPrecisionSample)
#include "tst_precisionsample.moc"
