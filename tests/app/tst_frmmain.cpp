#include "clockparameters.h"
#include "clocksession.h"
#include "commandstatus.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "receivebox.h"
#include "widgetfonts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// The main window right after start-up, found by the controls' names.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void windowFrame();
    void topLevelMenus_data();
    void topLevelMenus();
    void fileMenu();
    void serialPortMenu();
    void summaryCaptions();
    void summaryFollowsSession_data();
    void summaryFollowsSession();
    void statusAndReceiveBoxStartEmpty();
    void clearKeepsStatusLabel();
    void statusCaptionsFitLabel_data();
    void statusCaptionsFitLabel();
    void clockMenusSwitchTogether();
    void quitClosesWindow();

private:
    static QAction *action(frmMain &w, const char *name) {
        auto *a = w.findChild<QAction *>(QString::fromLatin1(name));
        Q_ASSERT(a);
        return a;
    }
    static QMenu *menu(frmMain &w, const char *name) {
        auto *m = w.findChild<QMenu *>(QString::fromLatin1(name));
        Q_ASSERT(m);
        return m;
    }
};

void TestFrmMain::windowFrame() {
    ClockSession session;
    frmMain w(session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumo - controller"));
    QCOMPARE(w.centralWidget()->size(), QSize(520, 168));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!w.windowIcon().isNull());
    auto *picture = w.findChild<QLabel *>("Picture1");
    QVERIFY(picture && picture->pixmap().width() > 0);
}

void TestFrmMain::topLevelMenus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("file") << "mnuFile"
                          << "File" << true << true;
    QTest::newRow("serial") << "mnuSerialPort"
                            << "Serial Port" << true << true;
    QTest::newRow("racing") << "mnuRacing"
                            << "Racing Mode" << false << false;
    QTest::newRow("delta") << "mnuDeltaStart"
                           << "Delta Start" << false << false;
    QTest::newRow("disk") << "mnuColorDisk"
                          << "Color Disk" << true << false;
    QTest::newRow("countdown") << "mnuCountDown"
                               << "Count Down" << true << false;
    QTest::newRow("acoustic") << "mnuAcousticSignal"
                              << "Acoustic Signal" << true << false;
    QTest::newRow("starts") << "mnuGetStarts"
                            << "Get Starts" << true << false;
    QTest::newRow("measure") << "mnuTimeMeasure"
                             << "Time Measure" << true << false;
    QTest::newRow("gps") << "mnuTimeGPS"
                         << "GPS Time" << true << false;
}

void TestFrmMain::topLevelMenus() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    ClockSession session;
    frmMain w(session);
    auto *m = w.findChild<QMenu *>(name);
    QVERIFY(m);
    QCOMPARE(m->title(), title);
    QCOMPARE(m->menuAction()->isVisible(), visible);
    QCOMPARE(m->isEnabled(), enabled);
    if (visible)
        QCOMPARE(m->menuAction()->isEnabled(), enabled);
    QVERIFY(w.menuBar()->actions().contains(m->menuAction()));
}

void TestFrmMain::fileMenu() {
    ClockSession session;
    frmMain w(session);
    const QList<QAction *> items = menu(w, "mnuFile")->actions();
    QStringList texts;
    for (QAction *a : items)
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"Get parameters from Clock", "Send parameters to Clock",
                                 "Start times list ...", "Race database ...", "-",
                                 "About Lumo controller ...", "-", "&Quit"}));
    // The separators are items with names of their own.
    QCOMPARE(items.at(4)->objectName(), QStringLiteral("tag2"));
    QCOMPARE(items.at(6)->objectName(), QStringLiteral("tag0"));
    // The journal's list is always there; it needs no clock.
    QVERIFY(action(w, "mnuStartTimesList")->isEnabled());
    QVERIFY(action(w, "mnuRaceDb")->isEnabled());
    QVERIFY(!action(w, "mnuGetParams")->isVisible());
    QVERIFY(!action(w, "mnuGetParams")->isEnabled());
    QVERIFY(!action(w, "mnuSaveParams")->isEnabled());
    QVERIFY(action(w, "mnuAbout")->isEnabled());
    // On every platform they stay in the File menu: no menu role moves them elsewhere.
    QCOMPARE(action(w, "mnuAbout")->menuRole(), QAction::NoRole);
    QCOMPARE(action(w, "mnuQuit")->menuRole(), QAction::NoRole);
    QCOMPARE(action(w, "mnuConnected")->text(), QStringLiteral("Connected ..."));
    QCOMPARE(action(w, "mnuRaceIsRunning")->text(), QStringLiteral("&Race is Running"));
    QVERIFY(action(w, "mnuRaceIsRunning")->isCheckable());
    QVERIFY(!action(w, "mnuRaceIsRunning")->isChecked());
}

void TestFrmMain::serialPortMenu() {
    ClockSession session;
    frmMain w(session);
    QStringList texts;
    for (QAction *a : menu(w, "mnuSerialPort")->actions())
        texts << a->text();
    QCOMPARE(texts, QStringList({"Connected ...", "Port setup ..."}));
    // "setup" in its text would move it to the application menu on macOS.
    QCOMPARE(action(w, "mnuPortSetup")->menuRole(), QAction::NoRole);
    // Needs no clock: on with the clock menus off and on.
    QVERIFY(action(w, "mnuPortSetup")->isEnabled());
    w.setClockMenusEnabled(true);
    w.setClockMenusEnabled(false);
    QVERIFY(action(w, "mnuPortSetup")->isEnabled());
}

void TestFrmMain::summaryCaptions() {
    ClockSession session;
    frmMain w(session);
    const ClockParameters &p = session.parameters();
    QCOMPARE(action(w, "mnuTimeBetweenStarts")->text(), "Time Between Starts : 0:30");
    QCOMPARE(action(w, "mnuDiskGreen")->text(), "Disk Green : 0");
    QCOMPARE(action(w, "mnuDiskRed")->text(), "Disk Red : 20");
    QCOMPARE(action(w, "mnuDiskYellow")->text(), "Disk Yellow : 5");
    QCOMPARE(action(w, "mnuTimeToCountDown")->text(), "Time to CountDown : 30");
    QCOMPARE(action(w, "mnuSingleBeep")->text(), "Single Beep : 10");
    QCOMPARE(action(w, "mnuContinuousBeep")->text(), "Continuous Beep : 5");
    // Items without a summary keep their design captions.
    QCOMPARE(action(w, "mnuGetStartTimes")->text(), "Get Start Times");
    QCOMPARE(action(w, "mnuMeasurePrecision")->text(), "Measure Precision");
    QCOMPARE(action(w, "mnuGPSCorrection")->text(), "GPS correction");
    QCOMPARE(p.DiskRedSec, 20);
    QCOMPARE(p.PrecisionCode, 5);
}

// Whoever changes the parameter set, the summary follows the session's parametersChanged: a
// dialog's value stored through the session, "TD" storing the time between starts, or a set
// handed over whole (as the command line does).
void TestFrmMain::summaryFollowsSession_data() {
    QTest::addColumn<QString>("change"); // dialog, td or set
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::newRow("disk_dialog") << "dialog"
                                 << "mnuDiskRed"
                                 << "Disk Red : 15";
    QTest::newRow("beep_dialog") << "dialog"
                                 << "mnuSingleBeep"
                                 << "Single Beep : 15";
    QTest::newRow("td_written") << "td"
                                << "mnuTimeBetweenStarts"
                                << "Time Between Starts : 2:5";
    QTest::newRow("set_whole") << "set"
                               << "mnuTimeToCountDown"
                               << "Time to CountDown : 05";
}

void TestFrmMain::summaryFollowsSession() {
    QFETCH(QString, change);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    ClockSession session;
    frmMain w(session);
    QSignalSpy changed(&session, &ClockSession::parametersChanged);
    if (change == QLatin1String("dialog")) {
        const DialogRun run = RunDialog(w, item, [](QDialog &d) {
            TypeInto(d.findChild<QLineEdit *>("txtSec"), QStringLiteral("15"));
            QTest::mouseClick(d.findChild<QPushButton *>("cmdSet"), Qt::LeftButton);
        });
        QVERIFY(run.opened && !run.openAfterDrive);
    } else if (change == QLatin1String("td")) {
        session.sendTimeBetweenStarts(2, 5); // no port: the write fails, the values are kept
    } else {
        ClockParameters params = session.parameters();
        params.CountDownHighDigit = 0;
        params.CountDownLowDigit = 5;
        session.setParameters(params);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(action(w, item.toLatin1().constData())->text(), caption);
    // Storing the same values again changes nothing and says nothing.
    session.setParameters(ClockParameters(session.parameters()));
    QCOMPARE(changed.count(), 1);
}

void TestFrmMain::statusAndReceiveBoxStartEmpty() {
    ClockSession session;
    frmMain w(session);
    auto *status = w.findChild<QLabel *>("lblStatus");
    auto *box = w.findChild<QPlainTextEdit *>("txtRecBuf");
    QVERIFY(status && box);
    QVERIFY(status->text().isEmpty());
    QCOMPARE(status->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(status->autoFillBackground());
    QVERIFY(box->toPlainText().isEmpty());
    QVERIFY(box->isReadOnly());
    // The fixed-pitch font comes with the first text, or once the empty box has been drawn.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(box->font().fixedPitch() || QFontInfo(box->font()).fixedPitch());
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(w.findChild<QLabel *>("lblRecBuf0")->text(), "Receive Buffer :");
    QCOMPARE(w.findChild<QLabel *>("lblcs")->text(), "Command Status : ");
}

void TestFrmMain::clearKeepsStatusLabel() {
    ClockSession session;
    frmMain w(session);
    auto *status = w.findChild<QLabel *>("lblStatus");
    auto *box = w.findChild<ReceiveBox *>("txtRecBuf");
    box->setPlainText("START  1   11:01:01.32\r\n");
    QPalette green = status->palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    status->setPalette(green);
    w.setStatusCaption(" >> ACK <<");
    // Received a moment ago and still waiting to be shown: "clear" drops it too.
    box->appendReceived("START  2   11:01:31.07\r\n");
    QTest::mouseClick(w.findChild<QPushButton *>("cmdClear"), Qt::LeftButton);
    QVERIFY(box->toPlainText().isEmpty());
    QTest::qWait(50);
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(status->text(), " >> ACK <<");
    QCOMPARE(status->palette().color(QPalette::Window), QColor(0, 255, 0));
}

void TestFrmMain::statusCaptionsFitLabel_data() {
    QTest::addColumn<CommandStatus>("status");
    QTest::addColumn<bool>("explained"); // a tooltip says more than the caption can
    QTest::newRow("ack") << CommandStatus::Ack << false;
    QTest::newRow("nack") << CommandStatus::Nack << false;
    QTest::newRow("timeout") << CommandStatus::Timeout << false;
    QTest::newRow("port_lost") << CommandStatus::PortLost << false;
    QTest::newRow("write_failed") << CommandStatus::WriteFailed << false;
    QTest::newRow("reconnected") << CommandStatus::Reconnected << false;
    QTest::newRow("send_again") << CommandStatus::ReconnectedSendAgain << true;
}

// Every caption is read whole at the label's size, in the label's own font.
void TestFrmMain::statusCaptionsFitLabel() {
    QFETCH(CommandStatus, status);
    QFETCH(bool, explained);
    // In the program's own font, as main() sets it.
    const QFont before = QApplication::font();
    QApplication::setFont(ProgramFont());
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    ClockSession session;
    frmMain w(session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *label = w.findChild<QLabel *>("lblStatus");
    emit session.statusChanged(status);
    QCOMPARE(label->text(), StatusCaption(status));
    QVERIFY(!label->text().trimmed().isEmpty());
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    QVERIFY2(needed <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 needs %2 px of %3")
                            .arg(label->text())
                            .arg(needed)
                            .arg(label->contentsRect().width())));
    QCOMPARE(!label->toolTip().isEmpty(), explained);
    // The next state's caption takes the explanation away with the old caption.
    w.ResetCommandStatus();
    QVERIFY(label->toolTip().isEmpty());
}

void TestFrmMain::clockMenusSwitchTogether() {
    ClockSession session;
    frmMain w(session);
    w.setClockMenusEnabled(true);
    for (const char *name : {"mnuAcousticSignal", "mnuColorDisk", "mnuCountDown", "mnuDeltaStart",
                             "mnuRacing", "mnuGetStarts", "mnuTimeGPS", "mnuTimeMeasure"})
        QVERIFY2(menu(w, name)->isEnabled(), name);
    QVERIFY(action(w, "mnuSaveParams")->isEnabled());
    QVERIFY(!menu(w, "mnuRacing")->menuAction()->isVisible());
    w.setClockMenusEnabled(false);
    QVERIFY(!menu(w, "mnuColorDisk")->menuAction()->isEnabled());
    QVERIFY(!menu(w, "mnuRacing")->isEnabled());
    QVERIFY(!action(w, "mnuSaveParams")->isEnabled());
    QVERIFY(menu(w, "mnuSerialPort")->menuAction()->isEnabled());
}

void TestFrmMain::quitClosesWindow() {
    ClockSession session;
    frmMain w(session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    action(w, "mnuQuit")->trigger();
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
