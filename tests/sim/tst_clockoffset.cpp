#include "clockoffsetestimator.h"
#include "printerstartline.h"
#include "simulatedclock.h"
#include "startline.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

// The offset the controller estimates from the simulated clock's start lines, against the
// offset and drift the clock was given, over a line whose delays vary.
class TestClockOffset : public QObject {
    Q_OBJECT

private slots:
    void estimateMatchesTheClock_data();
    void estimateMatchesTheClock();

private:
    // One start printed at the PC's time `pcMs` and received after its line's time on the wire
    // and a delay of up to `jitterMs`; false when the line was not a start line.
    bool receive(const SimulatedClock &clock, int number, qint64 pcMs, int jitterMs) {
        const QString line = PrinterStartLine(number, clock.timeAt(pcMs), 1);
        const PrinterLine read = ReadPrinterLine(line.toLatin1());
        if (read.kind != PrinterLine::Kind::Start)
            return false;
        const int bytes = line.size() + 1; // and its CR
        const qint64 onWire = (bytes * 10 * 1000 + 4800) / 9600;
        const int delay = jitterMs > 0 ? int(m_random.bounded(jitterMs + 1)) : 0;
        return m_estimator.addSample(pcMs + onWire + delay, read.value,
                                     ClockOffsetEstimator::StartLineBytes(number, read.value));
    }

    ClockOffsetEstimator m_estimator;
    QRandomGenerator m_random{20240310};
};

void TestClockOffset::estimateMatchesTheClock_data() {
    QTest::addColumn<QDateTime>("firstStart");
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<double>("driftPpm");
    QTest::addColumn<int>("jitterMs");

    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0));
    const QDateTime beforeMidnight(QDate(2024, 3, 9), QTime(23, 55));
    QTest::newRow("on_time_steady_line") << noon << qint64(0) << 0.0 << 0;
    QTest::newRow("ahead_steady_line") << noon << qint64(1234) << 0.0 << 0;
    QTest::newRow("behind_jittery_line") << noon << qint64(-2750) << 0.0 << 80;
    QTest::newRow("gaining_jittery_line") << noon << qint64(400) << 50.0 << 40;
    QTest::newRow("losing_fast_jittery_line") << noon << qint64(-90) << -200.0 << 40;
    QTest::newRow("over_midnight_ahead") << beforeMidnight << qint64(4321) << 20.0 << 30;
    QTest::newRow("over_midnight_behind") << beforeMidnight << qint64(-8765) << -20.0 << 30;
}

// After 20 starts half a minute apart the estimate is within 20 ms of the clock's offset then;
// the clock set forward or back by a second is warned of within two starts, and followed.
void TestClockOffset::estimateMatchesTheClock() {
    QFETCH(QDateTime, firstStart);
    QFETCH(qint64, offsetMs);
    QFETCH(double, driftPpm);
    QFETCH(int, jitterMs);
    m_estimator.reset();

    SimulatedClock clock;
    const qint64 since = firstStart.toMSecsSinceEpoch();
    clock.setTimeOffset(offsetMs, driftPpm, since);
    const auto truth = [&](qint64 pcMs, qint64 offset) {
        return double(offset) + driftPpm * 1e-6 * double(pcMs - since);
    };
    qint64 pcMs = since;
    int number = 0;
    for (; number < 20; ++number, pcMs += 30000) {
        QVERIFY(receive(clock, number + 1, pcMs, jitterMs));
        QCOMPARE(m_estimator.warning(), ClockOffsetEstimator::Warning::None);
    }
    const qint64 lastMs = pcMs - 30000;
    QVERIFY(m_estimator.hasEstimate());
    QVERIFY2(std::abs(double(m_estimator.offsetMs()) - truth(lastMs, offsetMs)) <= 20,
             qPrintable(QStringLiteral("estimate %1 ms, truth %2 ms")
                            .arg(m_estimator.offsetMs())
                            .arg(truth(lastMs, offsetMs))));
    QVERIFY(m_estimator.sampleCount() > 1);
    QVERIFY(m_estimator.driftPpm().has_value());

    for (const qint64 jump : {qint64(1000), qint64(-1000)}) {
        offsetMs += jump;
        clock.setTimeOffset(offsetMs, driftPpm, since);
        bool warned = false;
        for (int after = 0; after < 2 && !warned; ++after, ++number, pcMs += 30000) {
            QVERIFY(receive(clock, number + 1, pcMs, jitterMs));
            warned = m_estimator.warning() == ClockOffsetEstimator::Warning::Jump;
        }
        QVERIFY2(warned, qPrintable(QStringLiteral("no warning of a jump by %1 ms").arg(jump)));
        QVERIFY(std::abs(double(m_estimator.movedMs()) - double(jump)) <= jitterMs + 30);
        QVERIFY(std::abs(double(m_estimator.offsetMs()) - truth(pcMs - 30000, offsetMs)) <=
                jitterMs + 30);
    }
}

QTEST_GUILESS_MAIN(TestClockOffset)
#include "tst_clockoffset.moc"
