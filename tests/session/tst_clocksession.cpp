#include "clocksession.h"
#include "commandframe.h"
#include "ptyclock.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The session without any window, over a pseudo-terminal held by the test as the clock.
class TestClockSession : public QObject {
    Q_OBJECT

private slots:
    void sendAll_data();
    void sendAll();
    void nothingWrittenAfterStop();
};

namespace {

QByteArray Frames(const QStringList &texts) {
    QByteArray bytes;
    for (const QString &text : texts)
        bytes += BuildCommandFrame(text);
    return bytes;
}

} // namespace

void TestClockSession::sendAll_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("cut");  // "lost", "stop" or empty
    QTest::addColumn<int>("cutAfter"); // the step after which it is cut
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QList<int>>("digits");

    const QStringList plain{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
    QTest::newRow("whole") << false << 0 << QString() << 0 << plain
                           << QList<int>{6, 5, 4, 3, 2, 1, 0, -1};
    QTest::newRow("gps_plus_2") << true << 2 << QString() << 0
                                << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10",
                                               "BC05", "TG02", "TP05", "PS"}
                                << QList<int>{6, 5, 4, 3, 2, 1, 0, 0, -1};
    QTest::newRow("lost_after_first")
        << false << 0 << "lost" << 1 << QStringList{"DR20"} << QList<int>{6};
    QTest::newRow("gps_minus_3_lost_after_offset")
        << true << 53 << "lost" << 7
        << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TG53"}
        << QList<int>{6, 5, 4, 3, 2, 1, 0};
    QTest::newRow("stop_after_third")
        << false << 0 << "stop" << 3 << QStringList{"DR20", "DY05", "DG00"} << QList<int>{6, 5, 4};
    QTest::newRow("gps_stop_before_closing")
        << true << 5 << "stop" << 8
        << QStringList{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TG05", "TP05"}
        << QList<int>{6, 5, 4, 3, 2, 1, 0, 0};
}

void TestClockSession::sendAll() {
    QFETCH(bool, gps);
    QFETCH(int, offset);
    QFETCH(QString, cut);
    QFETCH(int, cutAfter);
    QFETCH(QStringList, written);
    QFETCH(QList<int>, digits);

    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    session.setComPortPath(1, clock.slavePath());
    QCOMPARE(session.openPort(1), 0);
    session.parameters().ClockIsGps = gps;
    session.parameters().GmtOffsetHours = std::int16_t(offset);

    QList<int> shown;
    connect(&session, &ClockSession::sendAllStep, this, [&shown](int digit) { shown << digit; });
    int commands = 0;
    QByteArray wire;
    connect(&session, &ClockSession::commandWritten, this, [&] {
        if (++commands != cutAfter)
            return;
        // Inside the pause after this command.
        QTimer::singleShot(0, this, [&] {
            if (cut == QLatin1String("lost")) {
                wire = clock.read(Frames(written).size());
                clock.close();
            } else {
                session.stop();
            }
        });
    });
    QSignalSpy ended(&session, &ClockSession::sendAllEnded);

    session.sendAll();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), cut.isEmpty());
    QCOMPARE(shown, digits);
    QCOMPARE(session.isSendAllRunning(), false);
    QCOMPARE(commands, written.size());
    if (cut == QLatin1String("lost")) {
        QCOMPARE(wire, Frames(written));
        QCOMPARE(session.isPortOpen(), false);
    } else {
        QCOMPARE(clock.read(Frames(written).size()), Frames(written));
        QCOMPARE(clock.read(1, 200), QByteArray());
    }
}

void TestClockSession::nothingWrittenAfterStop() {
    PtyClock clock;
    ClockSession session;
    session.setComPortPath(1, clock.slavePath());
    QCOMPARE(session.openPort(1), 0);
    session.stop();
    session.getStartTimes();
    session.setRacing(true);
    session.sendTimeBetweenStarts(1, 0);
    session.sendAll();
    QCOMPARE(clock.read(1, 200), QByteArray());
}

QTEST_MAIN(TestClockSession)
#include "tst_clocksession.moc"
