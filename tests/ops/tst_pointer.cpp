#include "clockparameters.h"
#include "clocksession.h"
#include "connectcom1.h"
#include "countdownpointer.h"
#include "frmmain.h"
#include "testclock.h"
#include "waitsendall.h"

#include <QAction>
#include <QBitmap>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// What the screen pointer showed, one entry per change: a digit, "busy" or "default".
QStringList g_shown;

QString Describe(const QCursor *cursor) {
    if (!cursor)
        return QStringLiteral("default");
    if (cursor->shape() == Qt::WaitCursor)
        return QStringLiteral("busy");
    for (int digit = 0; digit <= 9; ++digit) {
        if (cursor->bitmap().toImage() == CountdownPointer(digit).bitmap().toImage())
            return QString::number(digit);
    }
    return QStringLiteral("?");
}

void Record(const QCursor *cursor) {
    g_shown << Describe(cursor);
}

} // namespace

class TestPointer : public QObject {
    Q_OBJECT

private slots:
    void init() {
        g_shown.clear();
        ScreenPointer::setObserver(Record);
    }
    void cleanup() { ScreenPointer::setObserver(nullptr); }

    void pictures();
    void countsDown_data();
    void countsDown();
    void nestedSequenceKeepsCounting();
};

void TestPointer::pictures() {
    // Every digit its own picture, 32 x 32, hot spot at the arrow's tip.
    QSet<QByteArray> seen;
    for (int digit = 0; digit <= 6; ++digit) {
        const QCursor c = CountdownPointer(digit);
        QCOMPARE(c.bitmap().size(), QSize(32, 32));
        QCOMPARE(c.hotSpot(), QPoint(0, 0));
        QImage image = c.bitmap().toImage();
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                               int(image.sizeInBytes())));
        // The tip is drawn and the lower right quarter holds the digit.
        QVERIFY(c.mask().toImage().pixelIndex(0, 0) != c.mask().toImage().pixelIndex(31, 0));
    }
    QCOMPARE(seen.size(), 7);
}

void TestPointer::countsDown_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no_gps") << false
                            << QStringList{"6", "5", "4", "3", "2", "1", "0", "busy", "default"};
    QTest::newRow("gps") << true
                         << QStringList{"6", "5", "4", "3", "2", "1", "0", "0", "busy", "default"};
}

void TestPointer::countsDown() {
    QFETCH(bool, gps);
    QFETCH(QStringList, expected);
    TestClock clock(TestClock::realestKind());
    ClockSession session(clock.facility());
    frmMain w(session);
    ClockParameters p = session.parameters();
    ConnectCom1(w, clock.devicePath());
    p.ClockIsGps = gps;
    session.setParameters(p);
    w.findChild<QAction *>("mnuSaveParams")->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QCOMPARE(g_shown, expected);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestPointer::nestedSequenceKeepsCounting() {
    // A second send-all started during a pause runs whole inside it; afterwards the first
    // one's digit is back and it goes on counting down.
    TestClock clock(TestClock::realestKind());
    ClockSession session(clock.facility());
    frmMain w(session);
    ConnectCom1(w, clock.devicePath());
    QAction *send = w.findChild<QAction *>("mnuSaveParams");
    bool nested = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, &w, [&] {
        if (!nested && g_shown.size() == 2) { // the first sequence is pausing after DY
            nested = true;
            send->trigger();
        }
    });
    // When the inner sequence ends, the outer one's digit is back at once.
    bool innerEnded = false;
    bool outerDigitBack = false;
    connect(&session, &ClockSession::sendAllEnded, &w, [&] {
        if (std::exchange(innerEnded, true))
            return;
        const QCursor *shown = QGuiApplication::overrideCursor();
        outerDigitBack =
            shown && shown->bitmap().toImage() == CountdownPointer(5).bitmap().toImage();
    });
    timer.start();
    send->trigger();
    QVERIFY(WaitSendAllEnded(session));
    QVERIFY(nested);
    QVERIFY(outerDigitBack);
    const QStringList inner{"6", "5", "4", "3", "2", "1", "0", "busy", "default"};
    const QStringList outerRest{"4", "3", "2", "1", "0", "busy", "default"};
    QCOMPARE(g_shown, QStringList({"6", "5"}) + inner + outerRest);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
