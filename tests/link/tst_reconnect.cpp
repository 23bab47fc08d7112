#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "frmserialport.h"
#include "processcpu.h"
#include "ptyclock.h"
#include "unprivileged.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

// A clock that goes away and comes back: Com1 is bound to a link in a folder of the test's,
// serial/by-id, that leads to a pseudo-terminal, as /dev/serial/by-id leads to a USB adapter.
// The clock hangs up and its link goes; a new pseudo-terminal comes under the same link.
class TestReconnect : public QObject {
    Q_OBJECT

private slots:
    void backUnderSameLink_data();
    void backUnderSameLink();
    void staysQuietWhileAway();
    void ptyNumberIsNotWatched();
    void operatorChoiceEndsWait_data();
    void operatorChoiceEndsWait();

private:
    static QLabel *statusLabel(frmMain &w) {
        return w.findChild<QLabel *>(QStringLiteral("lblStatus"));
    }
    static bool clockMenusEnabled(frmMain &w) {
        return w.findChild<QMenu *>(QStringLiteral("mnuColorDisk"))->isEnabled() &&
               w.findChild<QAction *>(QStringLiteral("mnuSaveParams"))->isEnabled();
    }
    // The clock hangs up; the port is reported lost.
    static bool loseClock(frmMain &w, std::unique_ptr<PtyClock> &clock) {
        clock.reset();
        return QTest::qWaitFor(
            [&] { return statusLabel(w)->text() == QLatin1String(" >> PORT LOST <<"); });
    }
};

namespace {

// The link "clock" in `folder`, made to lead to the device (the folder made first if needed).
bool PlaceLink(const QString &folder, const QString &device) {
    QDir().mkpath(folder);
    return QFile::link(device, QDir(folder).filePath(QStringLiteral("clock")));
}

// The timers of the session, its link and its reconnect watch still running after a while: none
// while the program waits, or it looks again and again instead of being told.
QString TimersRunningAfterAWhile(const QObject &session) {
    QTest::qWait(100);
    QStringList running;
    const auto timers = session.findChildren<QTimer *>();
    for (const QTimer *timer : timers) {
        if (timer->isActive())
            running << QStringLiteral("%1's timer %2 (%3 ms)")
                           .arg(QLatin1String(timer->parent()->metaObject()->className()),
                                timer->objectName())
                           .arg(timer->interval());
    }
    return running.join(QLatin1String(", "));
}

} // namespace

void TestReconnect::backUnderSameLink_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("oneLevelAtATime");
    QTest::addColumn<bool>("duringSendAll");
    QTest::addColumn<bool>("openableLate");
    QTest::newRow("link_replaced") << QString() << false << false << false;
    // udev removes /dev/serial/by-id with the last device in it, and /dev/serial with it.
    QTest::newRow("folder_removed_and_back") << "serial/by-id" << false << false << false;
    QTest::newRow("folder_and_parent_removed_and_back") << "serial" << false << false << false;
    // Each folder seen and watched before the next one comes.
    QTest::newRow("folders_back_one_level_at_a_time") << "serial" << true << false << false;
    // Cut after its first command; once back, nothing more of it goes out.
    QTest::newRow("send_all_cut") << QString() << false << true << false;
    // The link is back before the device lets this user open it (udev still setting its
    // permissions): nothing changes in the watched folder when it does.
    QTest::newRow("permissions_set_after_link") << QString() << false << false << true;
}

void TestReconnect::backUnderSameLink() {
    QFETCH(QString, removed);
    QFETCH(bool, oneLevelAtATime);
    QFETCH(bool, duringSendAll);
    QFETCH(bool, openableLate);
    if (openableLate)
        RUN_ROW_UNPRIVILEGED_IF_ROOT(); // root opens a device whatever its mode
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("serial/by-id"));
    const QString link = QDir(folder).filePath(QStringLiteral("clock"));
    auto clock = std::make_unique<PtyClock>();
    QVERIFY(clock->isValid());
    QVERIFY(PlaceLink(folder, clock->slavePath()));
    ClockSession session;
    frmMain w(session);
    QCOMPARE(ConnectCom1(w, link), QStringLiteral("> OK <"));
    QVERIFY(clockMenusEnabled(w));

    if (duringSendAll) {
        QSignalSpy ended(&session, &ClockSession::sendAllEnded);
        connect(&session, &ClockSession::commandWritten, this, [&clock] { clock.reset(); });
        session.sendAll();
        QVERIFY(ended.wait(2000));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QCOMPARE(statusLabel(w)->text(), QStringLiteral(" >> PORT LOST <<"));
        disconnect(&session, &ClockSession::commandWritten, this, nullptr);
    } else {
        QVERIFY(loseClock(w, clock));
    }
    QVERIFY(!clockMenusEnabled(w));
    QVERIFY(QFile::remove(link));
    if (!removed.isEmpty())
        QVERIFY(QDir(dir.filePath(removed)).removeRecursively());
    // The watch sees the device gone and waits on, told of changes, never looking by itself.
    QCOMPARE(TimersRunningAfterAWhile(session), QString());
    QVERIFY(session.isWaitingForDevice());

    PtyClock back;
    QVERIFY(back.isValid());
    if (openableLate)
        QCOMPARE(::chmod(QFile::encodeName(back.slavePath()).constData(), 0), 0);
    if (oneLevelAtATime) {
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("serial"))));
        QCOMPARE(TimersRunningAfterAWhile(session), QString());
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(TimersRunningAfterAWhile(session), QString());
    }
    QElapsedTimer sinceBack;
    sinceBack.start();
    QVERIFY(PlaceLink(folder, back.slavePath()));
    if (openableLate) {
        QTest::qWait(50);
        QVERIFY(!clockMenusEnabled(w));
        QCOMPARE(::chmod(QFile::encodeName(back.slavePath()).constData(), 0620), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(clockMenusEnabled(w), 5000);
    qInfo("menus on %lld ms after the device came back", sinceBack.elapsed());
    // After a cut send-all the clock holds only part of the values: said, in the warning colour.
    QCOMPARE(statusLabel(w)->text(), duringSendAll ? QStringLiteral(" >> SEND AGAIN <<")
                                                   : QStringLiteral(" >> RECONNECTED <<"));
    QCOMPARE(statusLabel(w)->palette().color(statusLabel(w)->backgroundRole()),
             duringSendAll ? QColor(255, 255, 0) : QColor(0, 255, 0));
    QVERIFY(w.isPortOpen());
    QCOMPARE(back.read(1, 300), QByteArray()); // nothing re-sent by itself

    w.findChild<QAction *>(QStringLiteral("mnuGetStartTimes"))->trigger();
    QCOMPARE(back.read(BuildCommandFrame(QStringLiteral("US")).size()),
             BuildCommandFrame(QStringLiteral("US")));
    // The monitor is on again: the clock's answer shows.
    QVERIFY(back.write("\x06"));
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> ACK <<"));
}

// The clock never comes back: the program waits without spending anything, also when other
// devices come and go beside it.
void TestReconnect::staysQuietWhileAway() {
    QTemporaryDir dir;
    auto clock = std::make_unique<PtyClock>();
    QVERIFY(clock->isValid());
    QVERIFY(PlaceLink(dir.path(), clock->slavePath()));
    ClockSession session;
    frmMain w(session);
    QCOMPARE(ConnectCom1(w, dir.filePath(QStringLiteral("clock"))), QStringLiteral("> OK <"));
    QVERIFY(loseClock(w, clock));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("clock"))));
    QVERIFY(session.isWaitingForDevice());

    const double cpuBefore = ProcessCpuSeconds();
    QTest::qWait(2500);
    QFile other(dir.filePath(QStringLiteral("ttyUSB1")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QTest::qWait(2500);
    const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
    QVERIFY2(cpuUsed < 0.25, qPrintable(QStringLiteral("CPU %1 s").arg(cpuUsed)));
    QVERIFY(!clockMenusEnabled(w));
    QCOMPARE(statusLabel(w)->text(), QStringLiteral(" >> PORT LOST <<"));
    QVERIFY(session.isWaitingForDevice());
}

// A pseudo-terminal opened by its own name: the next program to ask for one gets that name, and
// the controller must not take its line for the clock.
void TestReconnect::ptyNumberIsNotWatched() {
    auto clock = std::make_unique<PtyClock>();
    QVERIFY(clock->isValid());
    const QString path = clock->slavePath();
    ClockSession session;
    frmMain w(session);
    QCOMPARE(ConnectCom1(w, path), QStringLiteral("> OK <"));
    QVERIFY(loseClock(w, clock));
    QVERIFY(!session.isWaitingForDevice());
}

void TestReconnect::operatorChoiceEndsWait_data() {
    QTest::addColumn<bool>("chooseCom2");
    QTest::newRow("disconnect") << false;
    QTest::newRow("another_com") << true;
}

// After the loss the operator goes to the port dialog: DISCONNECT, or Com2 and CONNECT. The
// clock coming back to Com1 afterwards changes nothing.
void TestReconnect::operatorChoiceEndsWait() {
    QFETCH(bool, chooseCom2);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("clock"));
    auto clock = std::make_unique<PtyClock>();
    PtyClock spare;
    QVERIFY(clock->isValid() && spare.isValid());
    QVERIFY(PlaceLink(dir.path(), clock->slavePath()));
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(2, spare.slavePath());
    QCOMPARE(ConnectCom1(w, link), QStringLiteral("> OK <"));
    QVERIFY(loseClock(w, clock));
    QVERIFY(QFile::remove(link));
    QVERIFY(session.isWaitingForDevice());

    QTimer::singleShot(0, &w, [chooseCom2] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d)
            return;
        if (chooseCom2)
            d->findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(1)->click();
        d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    w.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();
    QVERIFY(!session.isWaitingForDevice());
    QCOMPARE(clockMenusEnabled(w), chooseCom2);

    PtyClock back;
    QVERIFY(back.isValid());
    QVERIFY(PlaceLink(dir.path(), back.slavePath()));
    QTest::qWait(500);
    QVERIFY(statusLabel(w)->text() != QLatin1String(" >> RECONNECTED <<"));
    QCOMPARE(clockMenusEnabled(w), chooseCom2);
    QCOMPARE(w.isPortOpen(), chooseCom2);
    if (chooseCom2) { // Com2 it is: a command goes to the spare clock
        w.findChild<QAction *>(QStringLiteral("mnuGetStartTimes"))->trigger();
        QCOMPARE(spare.read(BuildCommandFrame(QStringLiteral("US")).size()),
                 BuildCommandFrame(QStringLiteral("US")));
    }
    QCOMPARE(back.read(1, 100), QByteArray());
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
