/*
 * Pins down the GMT offset helpers. Hours 0..12 are stored as they are, and -1..-12 as 51..62.
 * Text is read with rounding and clamped to -12..+12, and the up/down step stops at those limits.
 * The default is the computer's offset in seconds, rounded to whole hours and clamped the same
 * way.
 */
#include "gmtoffset.h"

#include <QTest>

// The GPS clock's offset from GMT: the text the dialog shows, the clock's encoding, the
// step limits and the default taken from the computer's own offset.
class TestGmtOffset : public QObject {
    Q_OBJECT

private slots:
    void formatAndEncode_data();
    void formatAndEncode();
    void encodeReadsTheText_data();
    void encodeReadsTheText();
    void step_data();
    void step();
    void defaultFromComputerOffset_data();
    void defaultFromComputerOffset();
};

void TestGmtOffset::formatAndEncode_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("text");
    // Zero is shown with a plus sign. Each row is checked in both directions, so the text and the
    // stored value must round-trip.
    QTest::newRow("zero") << 0 << "+0";
    QTest::newRow("plus_two") << 2 << "+2";
    QTest::newRow("plus_twelve") << 12 << "+12";
    QTest::newRow("minus_one") << 51 << "-1";
    QTest::newRow("minus_two") << 52 << "-2";
    QTest::newRow("minus_three") << 53 << "-3";
    QTest::newRow("minus_twelve") << 62 << "-12";
}

void TestGmtOffset::formatAndEncode() {
    QFETCH(int, stored);
    QFETCH(QString, text);
    QCOMPARE(FormatGmtOffset(std::int16_t(stored)), text);
    QCOMPARE(EncodeGmtOffset(text), stored);
}

void TestGmtOffset::encodeReadsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("stored");
    QTest::newRow("no_sign") << "5" << 5 << 5;
    // Reading rounds halves to even, so -2.5 gives -2. -0.4 gives 0 and is stored as 0, not in the
    // 51..62 range.
    QTest::newRow("half_to_even") << "-2.5" << -2 << 52;
    QTest::newRow("minus_below_half") << "-0.4" << 0 << 0;
    // Beyond -12..+12 the reading stops at the limit before it becomes an int: 1e10 hours has
    // no int to become.
    QTest::newRow("beyond_plus_twelve") << "+13" << 12 << 12;
    QTest::newRow("beyond_minus_twelve") << "-13" << -12 << 62;
    QTest::newRow("ten_billion") << "10000000000" << 12 << 12;
    QTest::newRow("minus_ten_billion") << "-10000000000" << -12 << 62;
    // 400 nines is more than a double can hold, and it still ends at +12.
    QTest::newRow("beyond_a_double") << QString(400, QLatin1Char('9')) << 12 << 12;
}

void TestGmtOffset::encodeReadsTheText() {
    QFETCH(QString, text);
    QFETCH(int, hours);
    QFETCH(int, stored);
    QCOMPARE(GmtOffsetHoursOfText(text), hours);
    QCOMPARE(EncodeGmtOffset(text), stored);
}

void TestGmtOffset::step_data() {
    QTest::addColumn<int>("hours");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("text");
    // Each row also turns the result into text and back, so GmtOffsetText and GmtOffsetHoursOfText
    // must agree on every value stepped to.
    QTest::newRow("zero_down") << 0 << false << -1 << "-1";
    QTest::newRow("minus_one_up") << -1 << true << 0 << "+0";
    QTest::newRow("one_up") << 1 << true << 2 << "+2";
    QTest::newRow("upper_limit") << 12 << true << 12 << "+12";
    QTest::newRow("lower_limit") << -12 << false << -12 << "-12";
    QTest::newRow("below_upper_limit") << 11 << true << 12 << "+12";
}

void TestGmtOffset::step() {
    QFETCH(int, hours);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QFETCH(QString, text);
    QCOMPARE(StepGmtOffset(hours, up), expected);
    QCOMPARE(GmtOffsetText(expected), text);
    QCOMPARE(GmtOffsetHoursOfText(text), expected);
}

void TestGmtOffset::defaultFromComputerOffset_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("hours");
    QTest::newRow("utc") << 0 << 0;
    QTest::newRow("central_europe_summer") << 7200 << 2;
    QTest::newRow("new_york_winter") << -18000 << -5;
    // Here halves round away from zero, unlike the text reader. 1800 s gives 1, 19800 s (5.5 h)
    // gives 6, and -12600 s (-3.5 h) gives -4.
    QTest::newRow("just_under_half_hour") << 1799 << 0;
    QTest::newRow("half_hour_east") << 1800 << 1;
    QTest::newRow("india") << 19800 << 6;
    // 20700 s is 5.75 h, and the nearest whole hour is 6.
    QTest::newRow("nepal") << 20700 << 6;
    QTest::newRow("newfoundland") << -12600 << -4;
    QTest::newRow("marquesas") << -34200 << -10;
    // Offsets past 12 hours either way stop at the limit, so 49500 s (13.75 h) and 50400 s (14 h)
    // both give 12.
    QTest::newRow("chatham_summer") << 49500 << 12;
    QTest::newRow("tonga") << 46800 << 12;
    QTest::newRow("kiribati_line") << 50400 << 12;
    QTest::newRow("baker_island") << -43200 << -12;
}

void TestGmtOffset::defaultFromComputerOffset() {
    QFETCH(int, seconds);
    QFETCH(int, hours);
    QCOMPARE(DefaultGmtOffsetHours(seconds), hours);
}

QTEST_GUILESS_MAIN(TestGmtOffset)
#include "tst_gmtoffset.moc"
