/*
 * Checks MenuSummaryCaptions: the captions and their order for the start-up values, and how the
 * time between starts and the countdown are written for other values.
 */
#include "clockparameters.h"
#include "menusummary.h"

#include <QTest>

class TestMenuSummary : public QObject {
    Q_OBJECT

private slots:
    void startUpValues();
    void captions_data();
    void captions();
};

void TestMenuSummary::startUpValues() {
    ClockParameters p;
    SetStartUpValues(p);
    QStringList captions;
    for (const SummaryCaption &c : MenuSummaryCaptions(p))
        captions << c.caption;
    // This order differs from the send-all order, since time between starts and Disk Green come
    // first here.
    QCOMPARE(captions, QStringList({"Time Between Starts : 0:30", "Disk Green : 0",
                                    "Disk Red : 20", "Disk Yellow : 5", "Time to CountDown : 30",
                                    "Single Beep : 10", "Continuous Beep : 5"}));
    // Not among the start-up values: they keep their initial zero and empty values.
    QCOMPARE(p.GmtOffsetHours, 0);
    QCOMPARE(p.ClockIsGps, false);
}

void TestMenuSummary::captions_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("sec");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("countdown");
    // Seconds between starts are written without a leading zero (2:5), while the countdown always
    // shows both digits (00, 05).
    QTest::newRow("seconds_without_leading_zero")
        << 2 << 5 << 3 << 0 << "Time Between Starts : 2:5"
        << "Time to CountDown : 30";
    QTest::newRow("all_zero") << 0 << 0 << 0 << 0 << "Time Between Starts : 0:0"
                              << "Time to CountDown : 00";
    QTest::newRow("countdown_05") << 0 << 30 << 0 << 5 << "Time Between Starts : 0:30"
                                  << "Time to CountDown : 05";
    QTest::newRow("countdown_59") << 30 << 59 << 5 << 9 << "Time Between Starts : 30:59"
                                  << "Time to CountDown : 59";
}

void TestMenuSummary::captions() {
    QFETCH(int, min);
    QFETCH(int, sec);
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, between);
    QFETCH(QString, countdown);
    ClockParameters p;
    // The start-up values fill in the rest, so each row differs from them only in the four fields
    // set below.
    SetStartUpValues(p);
    p.TimeBetweenStartsMin = std::int16_t(min);
    p.TimeBetweenStartsSec = std::int16_t(sec);
    // High and low digit are set apart, and the countdown caption joins them, so 3 and 0 give 30.
    p.CountDownHighDigit = std::int16_t(high);
    p.CountDownLowDigit = std::int16_t(low);
    const auto captions = MenuSummaryCaptions(p);
    // Only the two items under test are checked; the other captions are not compared here.
    for (const SummaryCaption &c : captions) {
        if (c.item == SummaryItem::TimeBetweenStarts)
            QCOMPARE(c.caption, between);
        if (c.item == SummaryItem::TimeToCountDown)
            QCOMPARE(c.caption, countdown);
    }
}

QTEST_APPLESS_MAIN(TestMenuSummary)
#include "tst_menusummary.moc"
