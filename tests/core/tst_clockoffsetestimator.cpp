#include "clockoffsetestimator.h"

#include <QDateTime>
#include <QTest>

// The clock's offset from its start lines: a clock time of day put on the right day around the
// PC's (midnight either way), the line's time on the wire, a late line, and the warnings.
class TestClockOffsetEstimator : public QObject {
    Q_OBJECT

private slots:
    void oneSample_data();
    void oneSample();
    void lateLineIsNotAJump();
    void clockDateRolled();
};

namespace {
qint64 Local(int day, int hours, int minutes, int seconds, int ms = 0) {
    return QDateTime(QDate(2024, 3, day), QTime(hours, minutes, seconds, ms)).toMSecsSinceEpoch();
}
} // namespace

void TestClockOffsetEstimator::oneSample_data() {
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("clockTime");
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("offsetMs");

    QTest::newRow("ahead") << Local(9, 10, 0, 5) << "10:00:06.23" << 0 << true << qint64(1230);
    QTest::newRow("behind_tenths")
        << Local(9, 10, 0, 5) << "10:00:03.5" << 0 << true << qint64(-1500);
    QTest::newRow("thousandths") << Local(9, 10, 0, 5) << "10:00:05.007" << 0 << true << qint64(7);
    // 24 bytes take 25 ms at 9600 baud: the clock began the line then.
    QTest::newRow("line_on_the_wire")
        << Local(9, 10, 0, 5, 25) << "10:00:05.00" << 24 << true << qint64(0);
    QTest::newRow("printed_before_midnight_received_after")
        << Local(10, 0, 0, 1) << "23:59:59.00" << 0 << true << qint64(-2000);
    QTest::newRow("printed_after_midnight_received_before")
        << Local(9, 23, 59, 59, 500) << "00:00:00.50" << 0 << true << qint64(1000);
    QTest::newRow("no_time_of_day")
        << Local(9, 10, 0, 5) << "25:00:00.00" << 0 << false << qint64(0);
    QTest::newRow("no_time") << Local(9, 10, 0, 5) << "10:00" << 0 << false << qint64(0);
}

void TestClockOffsetEstimator::oneSample() {
    QFETCH(qint64, received);
    QFETCH(QString, clockTime);
    QFETCH(int, lineBytes);
    QFETCH(bool, read);
    QFETCH(qint64, offsetMs);
    ClockOffsetEstimator estimator;
    QCOMPARE(estimator.addSample(received, clockTime, lineBytes), read);
    QCOMPARE(estimator.hasEstimate(), read);
    if (!read)
        return;
    QCOMPARE(estimator.offsetMs(), offsetMs);
    QCOMPARE(estimator.sampleCount(), 1);
    QCOMPARE(estimator.warning(), ClockOffsetEstimator::Warning::None);
    // The same line given again counts once.
    QVERIFY(estimator.addSample(received, clockTime, lineBytes));
    QCOMPARE(estimator.sampleCount(), 1);
}

// One line held up for seconds is a late line, not the clock set back: the estimate keeps to
// the lines with the least delay, and no warning comes.
void TestClockOffsetEstimator::lateLineIsNotAJump() {
    ClockOffsetEstimator estimator;
    QVERIFY(estimator.addSample(Local(9, 10, 0, 0, 40), "10:00:01.00", 0));
    QVERIFY(estimator.addSample(Local(9, 10, 0, 10), "10:00:11.00", 0));
    QVERIFY(estimator.addSample(Local(9, 10, 0, 25), "10:00:21.00", 0));
    QCOMPARE(estimator.warning(), ClockOffsetEstimator::Warning::None);
    QVERIFY(estimator.addSample(Local(9, 10, 0, 30, 50), "10:00:31.00", 0));
    QCOMPARE(estimator.offsetMs(), qint64(1000));
    QCOMPARE(estimator.sampleCount(), 3);
    QCOMPARE(estimator.warning(), ClockOffsetEstimator::Warning::None);
    QVERIFY(!estimator.driftPpm().has_value());
}

// A clock half a day ahead of the PC, set 30 s forward: its time of day now reads as half a day
// behind, a jump by a day less 30 s, which is told as its date rolling where the PC's did not;
// the estimate starts afresh.
void TestClockOffsetEstimator::clockDateRolled() {
    ClockOffsetEstimator estimator;
    QVERIFY(estimator.addSample(Local(9, 12, 0, 0), "23:59:50.00", 0));
    QCOMPARE(estimator.offsetMs(), qint64((11 * 3600 + 59 * 60 + 50) * 1000));
    QVERIFY(estimator.addSample(Local(9, 12, 0, 10), "00:00:20.00", 0));
    QCOMPARE(estimator.warning(), ClockOffsetEstimator::Warning::DateRoll);
    QCOMPARE(estimator.offsetMs(), -qint64((11 * 3600 + 59 * 60 + 50) * 1000));
    QCOMPARE(estimator.sampleCount(), 1);
}

QTEST_GUILESS_MAIN(TestClockOffsetEstimator)
#include "tst_clockoffsetestimator.moc"
