/*
 * Checks the About box animation's arithmetic. NextNoticeLeft moves a notice 100 to the left per
 * step; once it is at or past -8000, it puts the notice back at the strip width less 100.
 * LabelColourValue and RandomLabelColour must give a colour number from 1 to 16777215.
 */
#include "aboutanimation.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

class TestAboutAnimation : public QObject {
    Q_OBJECT

private slots:
    void step_data();
    void step();
    void stepsFromTheStart_data();
    void stepsFromTheStart();
    void colourRule_data();
    void colourRule();
    void colourIsNeverBlack();
};

// Strip width as designed: 3495 twips.
void TestAboutAnimation::step_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<int>("next");

    QTest::newRow("firstStep") << 0 << 3495 << -100;
    QTest::newRow("oneBeforeTheLimit") << -7900 << 3495 << -8000;
    QTest::newRow("exactlyAtTheLimit") << -8000 << 3495 << 3395;
    QTest::newRow("pastTheLimit") << -8050 << 3495 << 3395;
    // -7999 is not yet at the limit, so it takes a normal step to -8099, and only the step after
    // that jumps.
    QTest::newRow("justInsideTheLimit") << -7999 << 3495 << -8099;
    QTest::newRow("reentryFollowsTheWidth") << -8000 << 2000 << 1900;
    QTest::newRow("fromTheRightEdge") << 3395 << 3495 << 3295;
}

void TestAboutAnimation::step() {
    QFETCH(int, left);
    QFETCH(int, stripWidth);
    QFETCH(int, next);
    QCOMPARE(NextNoticeLeft(left, stripWidth), next);
}

void TestAboutAnimation::stepsFromTheStart_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("left");

    QTest::newRow("80") << 80 << -8000;
    QTest::newRow("81_firstJump") << 81 << 3395;
    // After the jump to 3395, the notice needs 114 steps to reach -8005, the first value at or
    // below -8000, so the count is 81 + 114 = 195.
    QTest::newRow("195_beforeSecondJump") << 195 << -8005;
    QTest::newRow("196_secondJump") << 196 << 3395; // 115 steps after the first
}

void TestAboutAnimation::stepsFromTheStart() {
    QFETCH(int, steps);
    QFETCH(int, left);
    int at = 0;
    for (int i = 0; i < steps; ++i)
        at = NextNoticeLeft(at, 3495);
    QCOMPARE(at, left);
}

void TestAboutAnimation::colourRule_data() {
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("colour");

    QTest::newRow("zero") << 0.0 << 1;
    QTest::newRow("half") << 0.5 << 8388608;
    // The largest double below 1 must still give 16777215, the top of the range, and not run past
    // it.
    QTest::newRow("largestBelowOne") << std::nextafter(1.0, 0.0) << 16777215;
}

void TestAboutAnimation::colourRule() {
    QFETCH(double, r);
    QFETCH(int, colour);
    QCOMPARE(LabelColourValue(r), colour);
}

void TestAboutAnimation::colourIsNeverBlack() {
    // A fixed seed makes the 100000 draws the same on every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (int i = 0; i < 100000; ++i) {
        const int colour = RandomLabelColour(generator);
        QVERIFY(colour >= 1 && colour <= 16777215);
    }
}

QTEST_GUILESS_MAIN(TestAboutAnimation)
#include "tst_aboutanimation.moc"
