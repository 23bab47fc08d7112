/*
 * Tests the real main window over a ClockSession whose clock is a pseudo-terminal held by the
 * test, covering the serial port dialog, the status label, the receive box and the clock menus.
 * Each test builds its own session and window and maps a Com number to a device path with
 * setComPortPath. The modal port dialog is worked through runPortDialog, which queues a callback
 * before opening the dialog so the callback runs inside the dialog's own event loop. Widgets are
 * found by object name, so renaming one in a form breaks these lookups. Asynchronous effects are
 * awaited with the QTRY macros, which poll up to their timeout.
 */
#include "clockparameters.h"
#include "clocksession.h"
#include "fakefacility.h"
#include "frmmain.h"
#include "frmserialport.h"
#include "processcpu.h"
#include "ptyclock.h"
#include "receivebox.h"
#include "serialfacility.h"
#include "unprivileged.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

// The port dialog, the status label and the receive box of the real main window, over a
// pseudo-terminal that the test holds as the clock.
class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void dialogAsDescribed();
    void connectEnablesMenusAndAnswersShow();
    void receiveBoxText();
    void otherErrorNumberShown();
    void portStatusTexts_data();
    void portStatusTexts();
    void choosingChosenPortAgainReopens();
    void disconnectStopsMonitorKeepsPort();
    void closedWithoutButton_data();
    void closedWithoutButton();
    void portLostReportedOnce();
    void refusedWriteShown();
    void floodArrivesWhole();
    void oldestLinesGoPastTheLimit();

private:
    using Driver = std::function<void(frmSerialPort &)>;

    // Opens "Connected ..." and lets `drive` work the modal dialog; false if it stayed open.
    static bool runPortDialog(frmMain &w, const Driver &drive) {
        // Stays false unless the queued callback finds the dialog and the drive leaves it closed.
        bool driven = false;
        // The zero-delay call is queued before the trigger below. It can only run while the
        // trigger is still on the stack, inside the event loop the modal dialog spins, so `driven`
        // is set before this function returns.
        QTimer::singleShot(0, &w, [&] {
            auto *dialog = qobject_cast<frmSerialPort *>(QApplication::activeModalWidget());
            // No modal frmSerialPort is up, so nothing is driven and the result stays false.
            if (!dialog)
                return;
            driven = true;
            drive(*dialog);
            // If the drive left the dialog open, rejecting it ends the modal loop so the trigger
            // returns and the test cannot hang; the result is then false.
            if (dialog->isVisible()) {
                driven = false;
                dialog->reject();
            }
        });
        w.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();
        return driven;
    }
    static void choosePort(frmSerialPort &d, int index) {
        QAbstractButton *option =
            d.findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(index);
        // Clicks 6 pixels in from the left edge at half height, so the click lands inside the
        // option whatever its width or text.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }
    static QString portStatus(frmSerialPort &d) {
        return d.findChild<QLabel *>(QStringLiteral("lblPortStatus"))->text();
    }
    static QPushButton *okButton(frmSerialPort &d) {
        return d.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    }
    // Chooses Com1 and presses the button; the port status it showed.
    static QString connectCom1(frmMain &w) {
        // The status is read before the button is pressed, because pressing it closes the dialog.
        QString status;
        runPortDialog(w, [&](frmSerialPort &d) {
            choosePort(d, 0);
            status = portStatus(d);
            QTest::mouseClick(okButton(d), Qt::LeftButton);
        });
        return status;
    }
    static QLabel *statusLabel(frmMain &w) {
        return w.findChild<QLabel *>(QStringLiteral("lblStatus"));
    }
    static QColor statusColour(frmMain &w) {
        // The colour the label shows is the palette entry for its background role.
        return statusLabel(w)->palette().color(statusLabel(w)->backgroundRole());
    }
    static QPlainTextEdit *receiveBox(frmMain &w) {
        return w.findChild<QPlainTextEdit *>(QStringLiteral("txtRecBuf"));
    }
    static bool clockMenusEnabled(frmMain &w) {
        // `all` stays true only if every menu is enabled, and `none` only if none is enabled.
        bool all = true;
        bool none = true;
        for (const char *name :
             {"mnuAcousticSignal", "mnuColorDisk", "mnuCountDown", "mnuDeltaStart", "mnuRacing",
              "mnuGetStarts", "mnuTimeGPS", "mnuTimeMeasure"}) {
            const bool on = w.findChild<QMenu *>(QLatin1String(name))->isEnabled();
            all = all && on;
            none = none && !on;
        }
        const bool save = w.findChild<QAction *>(QStringLiteral("mnuSaveParams"))->isEnabled();
        // A mixed state, or a save action out of step with the menus, fails this assertion, but
        // only in builds where Q_ASSERT is active.
        Q_ASSERT(all == !none && save == all); // switched together
        return all;
    }
};

// With no port chosen, the dialog shows four unchecked options, an empty status and a DISCONNECT
// default button. Return presses that button, so the clock menus stay disabled.
void TestConnection::dialogAsDescribed() {
    ClockSession session;
    frmMain w(session);
    w.show();
    QVERIFY(runPortDialog(w, [](frmSerialPort &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Serial Port selection"));
        QVERIFY(d.isModal());
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(d.findChild<QGroupBox *>(QStringLiteral("Frame1"))->title(),
                 QStringLiteral("Serial Port Choice"));
        const QList<QAbstractButton *> options =
            d.findChild<QButtonGroup *>(QStringLiteral("optPort"))->buttons();
        QCOMPARE(options.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QAbstractButton *option =
                d.findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(i);
            QCOMPARE(option->text(), QStringLiteral("Com%1").arg(i + 1));
            QVERIFY(!option->isChecked());
        }
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Port Status"));
        QVERIFY(portStatus(d).isEmpty());
        auto *picture = d.findChild<QLabel *>(QStringLiteral("Picture1"));
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(!picture->accessibleName().isEmpty());
        QCOMPARE(okButton(d)->text(), QStringLiteral("DISCONNECT"));
        QVERIFY(okButton(d)->isDefault());
        // Return activates the default button, so the dialog closes through it.
        QTest::keyClick(&d, Qt::Key_Return);
    }));
    QVERIFY(!clockMenusEnabled(w));
}

void TestConnection::connectEnablesMenusAndAnswersShow() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    // Com1 now opens the pseudo-terminal's slave side, which the test reads and writes from the
    // master side.
    w.setComPortPath(1, clock.slavePath());
    w.show();
    QVERIFY(runPortDialog(w, [&](frmSerialPort &d) {
        choosePort(d, 0);
        // Choosing the option opens the port at once; the button only then reads CONNECT.
        QCOMPARE(portStatus(d), QStringLiteral("> OK <"));
        QCOMPARE(okButton(d)->text(), QStringLiteral("CONNECT"));
        // The monitor runs from the choice on, under the still open dialog.
        QVERIFY(clock.write("\x06"));
        // QTRY_COMPARE polls, because the answer arrives through the event loop.
        QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> ACK <<"));
        QTest::mouseClick(okButton(d), Qt::LeftButton);
    }));
    QVERIFY(clockMenusEnabled(w));
    QVERIFY(statusLabel(w)->text().isEmpty());
    QCOMPARE(statusColour(w), QColor(0, 255, 0)); // the button clears the caption only

    // Clears the caption left by the dialog before the first command.
    w.ResetCommandStatus();
    session.sendCommand(QStringLiteral("TP02"));
    // Reads exactly seven bytes from the clock side, the whole frame that sendCommand wrote for
    // this command.
    QCOMPARE(clock.read(7), QByteArray::fromHex("02 54 50 30 32 06 03"));
    QVERIFY(receiveBox(w)->toPlainText().isEmpty()); // the frame is never echoed
    QVERIFY(clock.write("\x06"));
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> ACK <<"));
    QCOMPARE(statusColour(w), QColor(0, 255, 0));

    session.sendCommand(QStringLiteral("DR20"));
    // Sending a command clears the previous caption at once, before any answer.
    QVERIFY(statusLabel(w)->text().isEmpty());
    QVERIFY(clock.write("\x15"));
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> NACK <<"));
    QCOMPARE(statusColour(w), QColor(255, 0, 0));

    // Times the wait: the timeout caption must not appear sooner than about 490 ms after sending,
    // and must appear within 3000 ms.
    QElapsedTimer silence;
    silence.start();
    session.sendCommand(QStringLiteral("PS"));
    QTRY_COMPARE_WITH_TIMEOUT(statusLabel(w)->text(), QStringLiteral(" >> TIMEOUT <<"), 3000);
    QVERIFY(silence.elapsed() >= 490);
    QCOMPARE(statusColour(w), QColor(255, 255, 0));
    // An answer that comes after the timeout still turns the caption to ACK and the colour back to
    // green.
    QVERIFY(clock.write("\x06"));
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> ACK <<"));
    QCOMPARE(statusColour(w), QColor(0, 255, 0));
}

void TestConnection::receiveBoxText() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    QPlainTextEdit *box = receiveBox(w);

    // A lone carriage return becomes a line break.
    QVERIFY(clock.write("A\rB"));
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("A\nB"));
    // Here "\r\n" gives two breaks. Byte 0xe9 shows as QChar(0xe9), while 0x18 and 0xff leave
    // nothing, which gives "A\nB\n\nC" followed by that character.
    QVERIFY(clock.write("\r\nC\xe9\x18\xff"));
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("A\nB\n\nC") + QChar(0xe9));

    // The chunk goes in at the caret and takes the place of the selection.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    // The NUL is dropped, so "Z\0z" inserts "Zz" in place of the selected "A".
    QVERIFY(clock.write(QByteArray("Z\0z", 3)));
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("Zz\nB\n\nC") + QChar(0xe9));
    // An answer alone replaces the selection by nothing.
    cursor = box->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    // The answer byte adds no text, but the selected "Zz" is still removed and the caption turns
    // to ACK.
    QVERIFY(clock.write("\x06"));
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> ACK <<"));
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("\nB\n\nC") + QChar(0xe9));

    // The clear button empties the box, so later text starts at the top.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdClear")), Qt::LeftButton);
    QVERIFY(clock.write("next"));
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("next"));
}

// Uses a standalone dialog over a scripted facility. The test connects portChosen to
// showPortResult itself, passing connectCom's result and whether the port is now open.
void TestConnection::otherErrorNumberShown() {
    // No real port fails with a number of its own on demand; the scripted one does.
    auto *port = new FakeFacility;
    port->refuseOpen(380);
    ClockSession session(port);
    frmSerialPort d({});
    connect(&d, &frmSerialPort::portChosen, &d, [&](int comNumber) {
        d.showPortResult(session.connectCom(comNumber), session.isPortOpen());
    });
    d.show();
    // Index 2 is Com3; the refused open shows its number and leaves the button at DISCONNECT.
    choosePort(d, 2);
    QCOMPARE(portStatus(d), QStringLiteral("> ERROR: 380 <"));
    QCOMPARE(okButton(d)->text(), QStringLiteral("DISCONNECT"));
}

// A device is either a real path or a marker word that portStatusTexts turns into a prepared path
// before the window is built.
void TestConnection::portStatusTexts_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing") << "/dev/startclock-no-such-port"
                             << ">ERR: NOT EXIST<";
    QTest::newRow("occupied") << "OCCUPIED"
                              << ">ERR: OCCUPIED<";
    // A character device that is no terminal is never opened.
    QTest::newRow("not_a_terminal") << "/dev/null"
                                    << ">ERR: NOT EXIST<";
    // A terminal, but not a line to a clock: the operator's own terminal.
    QTest::newRow("own_terminal") << "/dev/tty"
                                  << ">ERR: NOT EXIST<";
    QTest::newRow("longer_than_the_system_allows") << "LONG"
                                                   << ">ERR: NOT EXIST<";
    // Held by another program under its own name, chosen through a link to it.
    QTest::newRow("occupied_under_another_name") << "OCCUPIED_LINK"
                                                 << ">ERR: OCCUPIED<";
    // The system refuses this user the device; nobody else holds it.
    QTest::newRow("no_access") << "NO_ACCESS"
                               << ">ERR: NO ACCESS<";
}

// Com1 is connected first, so each row also shows that a failed choice of Com2 gives up the port
// already open.
void TestConnection::portStatusTexts() {
    QFETCH(QString, device);
    QFETCH(QString, status);
    PtyClock clock;
    PtyClock heldElsewhere;
    QVERIFY(clock.isValid() && heldElsewhere.isValid());
    // This second handle is opened only for the OCCUPIED rows, and stands for another program
    // holding the line.
    QSerialPort otherProgram(heldElsewhere.slavePath());
    QTemporaryDir dir;
    // Both OCCUPIED and OCCUPIED_LINK start with this prefix, so both open the other handle and
    // take its slave path.
    if (device.startsWith(QLatin1String("OCCUPIED"))) {
        QVERIFY(otherProgram.open(QIODevice::ReadWrite));
        device = heldElsewhere.slavePath();
    }
    if (device == QLatin1String("OCCUPIED_LINK")) {
        device = dir.filePath(QStringLiteral("clock"));
        QVERIFY(QFile::link(heldElsewhere.slavePath(), device));
    }
    if (device == QLatin1String("LONG"))
        device = dir.filePath(QString(5000, QLatin1Char('x')));
    if (device == QLatin1String("NO_ACCESS")) {
        RUN_ROW_UNPRIVILEGED_IF_ROOT();
        device = heldElsewhere.slavePath();
        // Strips every permission from the slave device, so opening it is refused.
        QVERIFY(QFile::setPermissions(device, {}));
    }
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    w.setComPortPath(2, device);
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    QVERIFY(clockMenusEnabled(w));

    QVERIFY(runPortDialog(w, [&](frmSerialPort &d) {
        choosePort(d, 1);
        QCOMPARE(portStatus(d), status);
        // Who holds it, as its lock file tells (here the test's own port, a program of Qt's).
        const QString holder =
            device.startsWith(QLatin1String("OCCUPIED")) || otherProgram.isOpen()
                ? QStringLiteral("In use by %1 (pid %2)")
                      .arg(QCoreApplication::applicationName())
                      .arg(QCoreApplication::applicationPid())
                : QString();
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblPortStatus"))->toolTip(), holder);
        QCOMPARE(okButton(d)->text(), QStringLiteral("DISCONNECT"));
        // The failed choice gave up the port that was open; the menus wait for the button.
        QVERIFY(!w.isPortOpen());
        QVERIFY(clockMenusEnabled(w));
        QTest::mouseClick(okButton(d), Qt::LeftButton);
    }));
    // Pressing DISCONNECT after the failed choice is what disables the menus.
    QVERIFY(!clockMenusEnabled(w));
}

// The option already selected is chosen again in the same visit: no new selection, but the
// port is closed and opened again, by mouse and by keyboard alike.
void TestConnection::choosingChosenPortAgainReopens() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    // Holds the clock's own port, so the first choice fails as occupied.
    QSerialPort otherProgram(clock.slavePath());
    QVERIFY(otherProgram.open(QIODevice::ReadWrite));
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    QVERIFY(runPortDialog(w, [&](frmSerialPort &d) {
        choosePort(d, 0);
        QCOMPARE(portStatus(d), QStringLiteral(">ERR: OCCUPIED<"));
        otherProgram.close(); // the operator frees the port and tries again
        choosePort(d, 0);
        QCOMPARE(portStatus(d), QStringLiteral("> OK <"));
        QCOMPARE(okButton(d)->text(), QStringLiteral("CONNECT"));
        // Points Com1 at a missing device; Space on the focused, already checked option still
        // reopens, now failing.
        w.setComPortPath(1, QStringLiteral("/dev/startclock-no-such-port"));
        QAbstractButton *com1 = d.findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(0);
        com1->setFocus();
        QTest::keyClick(com1, Qt::Key_Space);
        QCOMPARE(portStatus(d), QStringLiteral(">ERR: NOT EXIST<"));
        QCOMPARE(okButton(d)->text(), QStringLiteral("DISCONNECT"));
        QTest::mouseClick(okButton(d), Qt::LeftButton);
    }));
    // The last failed choice closed the port, and the button then disabled the menus.
    QVERIFY(!w.isPortOpen());
    QVERIFY(!clockMenusEnabled(w));
}

// DISCONNECT on a working connection keeps the port open but stops the monitor, so neither the
// answer byte nor the text reaches the window.
void TestConnection::disconnectStopsMonitorKeepsPort() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    QVERIFY(runPortDialog(w, [](frmSerialPort &d) {
        QCOMPARE(okButton(d)->text(), QStringLiteral("DISCONNECT"));
        QTest::mouseClick(okButton(d), Qt::LeftButton);
    }));
    QVERIFY(!clockMenusEnabled(w));
    QVERIFY(w.isPortOpen());
    QVERIFY(clock.write("\x06text"));
    // A fixed wait, because the check is that nothing arrives.
    QTest::qWait(200);
    QVERIFY(statusLabel(w)->text().isEmpty());
    QVERIFY(receiveBox(w)->toPlainText().isEmpty());
}

// menusAfter is also the expected port state: a failed choice closes the port, and closing without
// any choice keeps the connection.
void TestConnection::closedWithoutButton_data() {
    QTest::addColumn<bool>("failedChoice");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("menusAfter");
    QTest::newRow("escape_after_failed_choice") << true << true << false;
    QTest::newRow("window_manager_after_failed_choice") << true << false << false;
    QTest::newRow("escape_without_choice_keeps_connection") << false << true << true;
}

// Closes the dialog by Escape or by close() instead of the button, optionally after a failed
// choice of Com2.
void TestConnection::closedWithoutButton() {
    QFETCH(bool, failedChoice);
    QFETCH(bool, byEscape);
    QFETCH(bool, menusAfter);
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    w.setComPortPath(2, QStringLiteral("/dev/startclock-no-such-port"));
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    bool closed = false;
    QVERIFY(runPortDialog(w, [&](frmSerialPort &d) {
        if (failedChoice)
            choosePort(d, 1);
        if (byEscape)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        // Read inside the callback, since the dialog no longer exists once runPortDialog returns.
        closed = !d.isVisible();
    }));
    QVERIFY(closed);
    QCOMPARE(clockMenusEnabled(w), menusAfter);
    QCOMPARE(w.isPortOpen(), menusAfter);
}

void TestConnection::portLostReportedOnce() {
    auto clock = std::make_unique<PtyClock>();
    QVERIFY(clock->isValid());
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock->slavePath());
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    // Counts every portLost emission from here on.
    QSignalSpy lost(&session, &ClockSession::portLost);

    // Closing the master side takes the line away from under the open port.
    clock->close();
    QTRY_COMPARE(statusLabel(w)->text(), QStringLiteral(" >> PORT LOST <<"));
    QVERIFY(!clockMenusEnabled(w));
    QVERIFY(!w.isPortOpen());
    // After the caption is cleared, one idle second must bring no second signal or caption. The
    // process must also use under 0.2 s of CPU time in that second.
    w.ResetCommandStatus();
    const double cpuBefore = ProcessCpuSeconds();
    QTest::qWait(1000);
    const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
    QCOMPARE(lost.size(), 1);
    QVERIFY(statusLabel(w)->text().isEmpty()); // no second report
    QVERIFY2(cpuUsed < 0.2, qPrintable(QStringLiteral("CPU %1 s").arg(cpuUsed)));

    // The clock is back (on a new line): the dialog connects again.
    PtyClock back;
    QVERIFY(back.isValid());
    w.setComPortPath(1, back.slavePath());
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    QVERIFY(clockMenusEnabled(w));
}

void TestConnection::refusedWriteShown() {
    ClockSession session;
    frmMain w(session);
    // No port open: what a sequence still running after a lost port would meet.
    session.sendCommand(QStringLiteral("US"));
    QCOMPARE(statusLabel(w)->text(), QStringLiteral(" >> WRITE FAILED <<"));
    QCOMPARE(statusColour(w), QColor(255, 0, 0));
    // The session's timer named Timer2 is left stopped after the refused write.
    QVERIFY(!session.findChild<QTimer *>(QStringLiteral("Timer2"))->isActive());
}

void TestConnection::floodArrivesWhole() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    w.setComPortPath(1, clock.slavePath());
    w.show();
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));

    // Each line is 28 bytes: 8 digits and 20 more characters. The loop stops at the first size of
    // at least 1 MiB, which is 37450 lines or 1048600 bytes.
    QByteArray flood;
    for (int line = 0; flood.size() < 1024 * 1024; ++line)
        flood += QByteArray::number(line).rightJustified(8, '0') + " 12:34:56.789 start\n";
    // Far faster than the line: the writer blocks whenever the pseudo-terminal is full.
    bool written = false;
    // The write runs on its own thread: it blocks whenever the pseudo-terminal is full, and the
    // GUI thread must keep reading for it to finish.
    std::thread writer([&] { written = clock.write(flood); });
    // characterCount counts one more than the plain text, so 1048600 bytes are complete at
    // 1048601. The 60 s timeout allows for the line rate.
    QTRY_COMPARE_WITH_TIMEOUT(receiveBox(w)->document()->characterCount(), flood.size() + 1,
                              60000);
    // Joined before `written` is read, so the flag is no longer being set by the other thread.
    writer.join();
    QVERIFY(written);
    // Every byte is in the box, in order, with nothing lost or doubled.
    QCOMPARE(receiveBox(w)->toPlainText(), QString::fromLatin1(flood));
}

void TestConnection::oldestLinesGoPastTheLimit() {
    PtyClock clock;
    QVERIFY(clock.isValid());
    ClockSession session;
    frmMain w(session);
    // Sets a 1000-character limit on the receive box before any text arrives.
    w.findChild<ReceiveBox *>(QStringLiteral("txtRecBuf"))->setLimit(1000);
    w.setComPortPath(1, clock.slavePath());
    QCOMPARE(connectCom1(w), QStringLiteral("> OK <"));
    QString expected;
    for (int line = 0; line < 100; ++line) {
        const QByteArray text = "line " + QByteArray::number(line) + "\n";
        expected += QString::fromLatin1(text);
        QVERIFY(clock.write(text));
        // Each line is awaited before the next is written, so the box gets the text one line at a
        // time.
        QTRY_VERIFY(receiveBox(w)->toPlainText().endsWith(QString::fromLatin1(text)));
    }
    const QString kept = receiveBox(w)->toPlainText();
    // What is kept must lie between 700 and 1000 characters, be a tail of all text sent, and begin
    // at the start of a line.
    QVERIFY2(kept.size() <= 1000 && kept.size() >= 700, qPrintable(QString::number(kept.size())));
    QVERIFY(expected.endsWith(kept));
    QVERIFY(kept.startsWith(QStringLiteral("line "))); // whole lines went
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
