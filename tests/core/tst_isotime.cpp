/*
 * Checks ReadIsoInstant on the accepted forms. These are a date alone, or a date with hours and
 * minutes or seconds after T or a space, an optional fraction of a second, and an optional Z or
 * ±hh:mm offset; without an offset the time is local. Every other text must give no value,
 * including out-of-range fields, digits from another script and stray blanks or line ends.
 */
#include "isotime.h"

#include <QTest>
#include <QTimeZone>

// The `--since` reader: exactly the accepted forms, each to the instant it names.
class TestIsoTime : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestIsoTime::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("instant"); // invalid: refused

    const QDate day(2026, 12, 13);
    const QTimeZone utc = QTimeZone::utc();
    QTest::newRow("date") << "2026-12-13" << day.startOfDay();
    // With no offset, the time is read in the computer's local time, like the expected QDateTime
    // built without a zone.
    QTest::newRow("minutes_local") << "2026-12-13T09:05" << QDateTime(day, QTime(9, 5));
    QTest::newRow("space") << "2026-12-13 09:05:15" << QDateTime(day, QTime(9, 5, 15));
    QTest::newRow("fraction_z") << "2026-12-13T09:05:15.5Z"
                                << QDateTime(day, QTime(9, 5, 15, 500), utc);
    // Only milliseconds are kept, so .123456 becomes 123 ms.
    QTest::newRow("long_fraction")
        << "2026-12-13T09:05:15.123456Z" << QDateTime(day, QTime(9, 5, 15, 123), utc);
    QTest::newRow("plus_offset") << "2026-12-13T10:00+01:00" << QDateTime(day, QTime(9, 0), utc);
    // 23:30 at -03:30 is 03:00 UTC on the next day.
    QTest::newRow("minus_offset") << "2026-12-13T23:30:00-03:30"
                                  << QDateTime(QDate(2026, 12, 14), QTime(3, 0), utc);
    QTest::newRow("leap_day") << "2028-02-29" << QDate(2028, 2, 29).startOfDay();

    // A default QDateTime is invalid, and it marks a text that must be refused.
    const QDateTime refused;
    QTest::newRow("hour_25") << "2026-12-13T25:00" << refused;
    QTest::newRow("one_digit_hour") << "2026-12-13T9:05:15" << refused;
    QTest::newRow("trailing_text") << "2026-12-13xyz" << refused;
    QTest::newRow("minute_60") << "2026-12-13T09:60" << refused;
    QTest::newRow("second_60") << "2026-12-13T09:05:60" << refused;
    QTest::newRow("no_such_day") << "2026-02-30" << refused;
    QTest::newRow("month_13") << "2026-13-01" << refused;
    QTest::newRow("empty_fraction") << "2026-12-13T09:05:15." << refused;
    QTest::newRow("fraction_without_seconds") << "2026-12-13T09:05.5" << refused;
    QTest::newRow("offset_15_hours") << "2026-12-13T09:05+15:00" << refused;
    QTest::newRow("offset_minute_60") << "2026-12-13T09:05+01:60" << refused;
    QTest::newRow("offset_without_colon") << "2026-12-13T09:05+0100" << refused;
    QTest::newRow("lower_z") << "2026-12-13T09:05z" << refused;
    QTest::newRow("short_year") << "26-12-13" << refused;
    QTest::newRow("leading_blank") << " 2026-12-13" << refused;
    QTest::newRow("trailing_line_end") << "2026-12-13T09:05\n" << refused;
    QTest::newRow("other_digits") << QString::fromUtf8("2026-12-1\u0663") << refused;
    QTest::newRow("empty") << "" << refused;
}

void TestIsoTime::read() {
    QFETCH(QString, text);
    QFETCH(QDateTime, instant);
    const std::optional<QDateTime> read = ReadIsoInstant(text);
    QCOMPARE(read.has_value(), instant.isValid());
    // Instants are compared as milliseconds since the epoch, so a result in another zone passes if
    // it names the same moment.
    if (read)
        QCOMPARE(read->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestIsoTime)
#include "tst_isotime.moc"
