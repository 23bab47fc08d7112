/*
 * Table-driven tests fix the rules for four number helpers. ReadLeadingNumber reads a double from
 * the start of a text, RoundHalfToEven makes a value whole, and TwoDigitDisplay pads a shown
 * value. DiskSecondsFromText and BeepSecondsFromText read, round and range-check a text, giving an
 * empty optional when the text is refused. Each *_data slot builds rows that its twin slot fetches
 * by column name, so the column names and types in the two must agree.
 */
#include "numbertext.h"
#include "secondsentry.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <optional>

// QTest columns need a registered metatype; without this, addColumn and QFETCH for the optional
// column do not compile.
Q_DECLARE_METATYPE(std::optional<std::int16_t>)

// The rules behind the editors' value boxes: reading a typed number, making it whole, and
// the range each dialog accepts.
class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void readLeadingNumber_data();
    void readLeadingNumber();
    void readIgnoresRegionalSettings();
    void roundHalfToEven_data();
    void roundHalfToEven();
    void twoDigitDisplay_data();
    void twoDigitDisplay();
    void secondsEntry_data();
    void secondsEntry();
};

void TestNumberText::readLeadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Any text without a readable number reads as 0.0, never as an error.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "ab" << 0.0;
    QTest::newRow("blanks_only") << "  " << 0.0;
    QTest::newRow("plain") << "20" << 20.0;
    QTest::newRow("single_digit") << "7" << 7.0;
    QTest::newRow("leading_zero") << "05" << 5.0;
    // Blanks and tabs are skipped only before the number; a blank after the first digit ends it,
    // so "1 2" reads 1.
    QTest::newRow("leading_blank") << " 7" << 7.0;
    QTest::newRow("leading_tab") << "\t12" << 12.0;
    QTest::newRow("stops_at_letter") << "1a" << 1.0;
    QTest::newRow("stops_at_inner_blank") << "1 2" << 1.0;
    QTest::newRow("point_first") << ".5" << 0.5;
    QTest::newRow("point_last") << "3." << 3.0;
    // Only one decimal point is taken; the second one ends the reading, so "1.2.3" reads 1.2.
    QTest::newRow("second_point_ends") << "1.2.3" << 1.2;
    QTest::newRow("comma_ends") << "1,5" << 1.0;
    QTest::newRow("minus") << "-5" << -5.0;
    QTest::newRow("plus") << "+9" << 9.0;
    // A sign or point with no digit reads 0, and so does a blank between the sign and the digit:
    // skipping blanks happens only before the sign.
    QTest::newRow("sign_alone") << "-" << 0.0;
    QTest::newRow("point_alone") << "." << 0.0;
    QTest::newRow("sign_point") << "-." << 0.0;
    QTest::newRow("blank_after_sign") << "- 5" << 0.0;
    QTest::newRow("double_sign") << "+-3" << 0.0;
    QTest::newRow("letter_first") << "a1" << 0.0;
    // No exponent and no hex prefix are recognised: "2e3" stops at 'e' and reads 2, and "0x1F"
    // stops at 'x' and reads 0.
    QTest::newRow("no_exponent") << "2e3" << 2.0;
    QTest::newRow("no_hex") << "0x1F" << 0.0;
    QTest::newRow("gmt_text_plus") << "+12" << 12.0;
    QTest::newRow("gmt_text_minus") << "-12" << -12.0;
    // Too small for a double: the nearest double is 0, not an infinity.
    const QString tiny = "0." + QString(400, QLatin1Char('0')) + "1";
    // A 1 after 400 zeros lies below the smallest double, so it reads as zero; -0.0 equals 0.0, so
    // the negative row passes with either sign of zero.
    QTest::newRow("underflow_reads_zero") << tiny << 0.0;
    QTest::newRow("negative_underflow_reads_zero") << "-" + tiny << 0.0;
    // Leading zeros do not count toward the size: 400 nines after them still exceed the double
    // range and read as +infinity.
    QTest::newRow("overflow_after_zeros")
        << "000" + QString(400, QLatin1Char('9')) + ".5" << qInf();
}

void TestNumberText::readLeadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ReadLeadingNumber(text), expected);
}

void TestNumberText::readIgnoresRegionalSettings() {
    // The full stop is the decimal point even where the comma is.
    const QLocale saved;
    // The default-constructed QLocale on the line above holds the default in force before this
    // change, so it can be put back afterwards.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(ReadLeadingNumber(QStringLiteral("2.5")), 2.5);
    QCOMPARE(ReadLeadingNumber(QStringLiteral("2,5")), 2.0);
    // The default locale is process-wide, so it is restored here to keep the later slots in this
    // run unaffected.
    QLocale::setDefault(saved);

    // A run of digits beyond a double's range still compares as out of every range.
    const QString huge(400, QLatin1Char('9'));
    // The sign is kept on overflow, giving +infinity and -infinity, so a range check on the result
    // refuses both.
    QVERIFY(std::isinf(ReadLeadingNumber(huge)) && ReadLeadingNumber(huge) > 0);
    QVERIFY(std::isinf(ReadLeadingNumber(QLatin1Char('-') + huge)));
    QVERIFY(ReadLeadingNumber(QLatin1Char('-') + huge) < 0);
}

void TestNumberText::roundHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Exact halves go to the even neighbour (0.5 to 0, 1.5 to 2, 2.5 to 2, 30.5 to 30); other
    // values go to the nearest whole number.
    QTest::newRow("half_to_zero") << 0.5 << 0.0;
    QTest::newRow("below_half") << 0.4 << 0.0;
    QTest::newRow("above_half") << 0.6 << 1.0;
    QTest::newRow("one_and_half") << 1.5 << 2.0;
    QTest::newRow("two_and_half") << 2.5 << 2.0;
    QTest::newRow("twenty_nine_and_half") << 29.5 << 30.0;
    QTest::newRow("thirty_and_half") << 30.5 << 30.0;
    QTest::newRow("whole") << 7.0 << 7.0;
    // Negative halves follow the same rule: -2.5 gives -2, where std::round would give -3.
    QTest::newRow("negative_half") << -2.5 << -2.0;
    QTest::newRow("negative_odd_half") << -3.5 << -4.0;
}

void TestNumberText::roundHalfToEven() {
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfToEven(value), expected);
}

void TestNumberText::twoDigitDisplay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Text shorter than two characters gets a single '0' in front: "" becomes "0", not "00".
    // Longer text is never cut.
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("one_digit") << "5"
                               << "05";
    QTest::newRow("two_digits") << "30"
                                << "30";
    QTest::newRow("never_shortened") << "123"
                                     << "123";
    QTest::newRow("padded_once") << "."
                                 << "0.";
}

void TestNumberText::twoDigitDisplay() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TwoDigitDisplay(text), shown);
}

void TestNumberText::secondsEntry_data() {
    using Entry = std::optional<std::int16_t>;
    // A default optional is the refused outcome. The disk column takes 0 to 30 and the beep column
    // 1 to 30, both checked after rounding.
    const Entry refused;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entry>("disk");
    QTest::addColumn<Entry>("beep");
    QTest::newRow("empty") << "" << Entry(0) << refused;
    QTest::newRow("letters") << "ab" << Entry(0) << refused;
    QTest::newRow("zero") << "0" << Entry(0) << refused;
    // "-0" reads -0.0, which is not below zero, so it passes the disk check as 0.
    QTest::newRow("minus_zero") << "-0" << Entry(0) << refused;
    QTest::newRow("one") << "1" << Entry(1) << Entry(1);
    QTest::newRow("single_digit") << "7" << Entry(7) << Entry(7);
    QTest::newRow("thirty") << "30" << Entry(30) << Entry(30);
    // At 31 and above, both columns refuse the text.
    QTest::newRow("thirty_one") << "31" << refused << refused;
    QTest::newRow("ninety_nine") << "99" << refused << refused;
    QTest::newRow("minus_one") << "-1" << refused << refused;
    QTest::newRow("minus_five") << "-5" << refused << refused;
    // A beep time must be 1 to 30 once made whole: .4 and .5 would be stored as 0.
    QTest::newRow("point_four") << ".4" << Entry(0) << refused;
    QTest::newRow("point_five") << ".5" << Entry(0) << refused;
    QTest::newRow("point_six") << ".6" << Entry(1) << Entry(1);
    QTest::newRow("point_nine") << ".9" << Entry(1) << Entry(1);
    // 30.5 rounds to the even 30 and is accepted; 30.6 rounds to 31 and is refused.
    QTest::newRow("thirty_point_five") << "30.5" << Entry(30) << Entry(30);
    // Below 31 as read, 31 once made whole.
    QTest::newRow("thirty_point_six") << "30.6" << refused << refused;
    QTest::newRow("underflow") << "0." + QString(400, QLatin1Char('0')) + "1" << Entry(0)
                               << refused;
    QTest::newRow("digit_point") << "9." << Entry(9) << Entry(9);
    // "-.4" is refused, although it would round to zero like the accepted "-0". So the sign is
    // checked on the value as read.
    QTest::newRow("minus_point_digit") << "-.4" << refused << refused;
    QTest::newRow("blank_digit") << " 8" << Entry(8) << Entry(8);
    // Text after the number is ignored, as in ReadLeadingNumber: "2x" reads 2.
    QTest::newRow("digit_letter") << "2x" << Entry(2) << Entry(2);
}

void TestNumberText::secondsEntry() {
    QFETCH(QString, text);
    QFETCH(std::optional<std::int16_t>, disk);
    QFETCH(std::optional<std::int16_t>, beep);
    // The same text goes through both functions, so each row states both outcomes.
    QCOMPARE(DiskSecondsFromText(text), disk);
    QCOMPARE(BeepSecondsFromText(text), beep);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
