/*
 * Tests the port setup dialog in two ways. First it is built on its own, with a device list handed
 * in through setDevices, to check the device table, each Com's list of choices and the binding
 * each choice gives back. Then it is reached from the main window's "mnuPortSetup" menu, with a
 * pseudo-terminal from PtyClock, to check what DeviceBindings stores and what the connect dialog
 * then opens. Triggering a menu action blocks in the modal dialog's event loop, so each dialog is
 * driven by a zero-delay QTimer lambda queued before the trigger. Tests that store a binding clear
 * Com1's binding first and last, so rows do not leak into each other.
 */
#include "clocksession.h"
#include "devicebindings.h"
#include "frmmain.h"
#include "frmportsetup.h"
#include "frmserialport.h"
#include "ptyclock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>

// Port setup on its own with a device list handed in (QSerialPortInfo lists no pseudo-terminal),
// and from the menu through to the port dialog opening the device bound.
class TestFrmPortSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsDevices();
    void bindingChosen_data();
    void bindingChosen();
    void refreshKeepsChoices();
    void boundFromMenuOpensDevice();
    void otherDevice_data();
    void otherDevice();

private:
    // Looks the combo box up by object name, e.g. "cboCom3" for Com3, and returns null if the
    // dialog has none.
    static QComboBox *comChoice(QWidget &d, int comNumber) {
        return d.findChild<QComboBox *>(QStringLiteral("cboCom%1").arg(comNumber));
    }
    // Item texts in list order. The combo box must not be null.
    static QStringList choiceTexts(QComboBox *choices) {
        QStringList texts;
        for (int i = 0; i < choices->count(); ++i)
            texts << choices->itemText(i);
        return texts;
    }
};

// Lets DeviceBinding serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(DeviceBinding)

namespace {

// The stable link the fake USB adapter reports. Its choice text below is the link's last path
// part, then " - ", the description and the serial number in brackets.
const QString ById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0");
// Under the name that stays with it.
const QString FtdiChoice =
    QStringLiteral("usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0 - FT232R USB UART (A9XK3)");

// A USB adapter with every field filled in. Its vendor and product ids show in the table as
// "0403:6001".
SerialDeviceInfo Ftdi() {
    SerialDeviceInfo d;
    d.systemLocation = QStringLiteral("/dev/ttyUSB0");
    d.portName = QStringLiteral("ttyUSB0");
    d.description = QStringLiteral("FT232R USB UART");
    d.manufacturer = QStringLiteral("FTDI");
    d.serialNumber = QStringLiteral("A9XK3");
    d.vendorId = 0x0403;
    d.productId = 0x6001;
    d.stableLink = ById;
    return d;
}

// A built-in port with only a location and a port name, so its USB id column stays empty and it is
// offered by port name ("ttyS0").
SerialDeviceInfo BuiltIn() {
    SerialDeviceInfo d;
    d.systemLocation = QStringLiteral("/dev/ttyS0");
    d.portName = QStringLiteral("ttyS0");
    return d;
}

} // namespace

// Sends QStandardPaths' writable locations to test folders, so anything saved under them during
// the run stays out of the user's own.
void TestFrmPortSetup::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void TestFrmPortSetup::listsDevices() {
    // No Com has a binding.
    frmPortSetup d({});
    d.setDevices({BuiltIn(), Ftdi()});
    auto *list = d.findChild<QTreeWidget *>(QStringLiteral("lstDevices"));
    QCOMPARE(list->topLevelItemCount(), 2);
    // Rows follow the order of the handed-in list, so row 1 is the USB adapter.
    const QTreeWidgetItem *row = list->topLevelItem(1);
    QStringList columns;
    for (int c = 0; c < list->columnCount(); ++c)
        columns << row->text(c);
    QCOMPARE(columns,
             QStringList({"/dev/ttyUSB0", ById, "FT232R USB UART", "FTDI", "A9XK3", "0403:6001"}));
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(list->topLevelItem(0)->text(5), QString()); // no USB ids
    // Com3's default is /dev/ttyS2, so ttyS0 is offered too; after it comes the USB adapter under
    // its stable link's name, and "Other device ..." comes last.
    QCOMPARE(choiceTexts(comChoice(d, 3)),
             QStringList({"Default (/dev/ttyS2)", "ttyS0", FtdiChoice, "Other device ..."}));
    // Com1's usual device is its first choice, not listed a second time.
    QCOMPARE(choiceTexts(comChoice(d, 1)),
             QStringList({"Default (/dev/ttyS0)", FtdiChoice, "Other device ..."}));
    // An empty device list empties the table and leaves only the default and "Other device ..." in
    // each Com's list.
    d.setDevices({});
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(choiceTexts(comChoice(d, 3)),
             QStringList({"Default (/dev/ttyS2)", "Other device ..."}));
}

// Each row sets Com1's stored binding, optionally picks a list index, and checks the text shown
// and the binding handed back.
void TestFrmPortSetup::bindingChosen_data() {
    QTest::addColumn<DeviceBinding>("stored");
    QTest::addColumn<int>("choice"); // -1: left as shown
    QTest::addColumn<QString>("shown");
    QTest::addColumn<DeviceBinding>("handedBack");
    // A USB device is bound by its stable link together with its serial number.
    const DeviceBinding ftdi{ById, "A9XK3"};
    QTest::newRow("default_left") << DeviceBinding{} << -1 << "Default (/dev/ttyS0)"
                                  << DeviceBinding{};
    // Com1 omits ttyS0 because that is its default, so index 1 is the USB adapter.
    QTest::newRow("usb_device_chosen") << DeviceBinding{} << 1 << FtdiChoice << ftdi;
    // Bound by its name before: shown where it is listed.
    QTest::newRow("usual_device_bound_by_name")
        << DeviceBinding{"ttyS0", {}} << -1 << "ttyS0" << DeviceBinding{"ttyS0", {}};
    // Index 0, the default, hands back an empty binding.
    QTest::newRow("back_to_default") << ftdi << 0 << "Default (/dev/ttyS0)" << DeviceBinding{};
    QTest::newRow("stored_device_shown") << ftdi << -1 << FtdiChoice << ftdi;
    // Bound by port name and serial number elsewhere, plugged in under another name.
    QTest::newRow("stored_found_by_serial_number")
        << DeviceBinding{"ttyUSB3", "A9XK3"} << -1 << FtdiChoice << ftdi;
    // A stored device that is not listed is still offered, as "<path> (not present)", and is
    // handed back unchanged.
    QTest::newRow("stored_device_unplugged_kept")
        << DeviceBinding{"/dev/serial/by-id/usb-Prolific-if00", "P123"} << -1
        << "/dev/serial/by-id/usb-Prolific-if00 (not present)"
        << DeviceBinding{"/dev/serial/by-id/usb-Prolific-if00", "P123"};
}

void TestFrmPortSetup::bindingChosen() {
    QFETCH(DeviceBinding, stored);
    QFETCH(int, choice);
    QFETCH(QString, shown);
    QFETCH(DeviceBinding, handedBack);
    // Four bindings, Com1's first.
    frmPortSetup d({stored, {}, {}, {}});
    d.setDevices({BuiltIn(), Ftdi()});
    QComboBox *com1 = comChoice(d, 1);
    if (choice >= 0)
        com1->setCurrentIndex(choice);
    QCOMPARE(com1->currentText(), shown);
    QCOMPARE(d.binding(1), handedBack);
    // Com2 was given no binding and stays empty whatever Com1 shows.
    QCOMPARE(d.binding(2), DeviceBinding{});
}

// A device unplugged while the dialog is open keeps its Com's choice, and is chosen again when
// it is back.
void TestFrmPortSetup::refreshKeepsChoices() {
    // Com2's default is /dev/ttyS1, so its list is Default, ttyS0, the adapter and "Other device
    // ...". Index 2 is the adapter, and index 1 on Com4 is ttyS0.
    frmPortSetup d({});
    d.setDevices({BuiltIn(), Ftdi()});
    comChoice(d, 2)->setCurrentIndex(2);
    comChoice(d, 4)->setCurrentIndex(1);
    d.setDevices({BuiltIn()});
    QCOMPARE(comChoice(d, 2)->currentText(), ById + QStringLiteral(" (not present)"));
    QCOMPARE(d.binding(2), (DeviceBinding{ById, "A9XK3"}));
    QCOMPARE(comChoice(d, 4)->currentText(), QStringLiteral("ttyS0"));
    // The adapter comes back, and the list is handed in a different order.
    d.setDevices({Ftdi(), BuiltIn()});
    QCOMPARE(comChoice(d, 2)->currentText(), FtdiChoice);
    // Four entries (Default, the adapter, ttyS0, Other): the "(not present)" entry is gone now
    // that the device itself is listed again.
    QCOMPARE(comChoice(d, 2)->count(), 4);
    QCOMPARE(d.binding(4), (DeviceBinding{"ttyS0", {}}));
}

// Com1 bound from the menu to a device by its stable link: stored, named in the port dialog's
// tooltip, and what Com1 opens. Cancel changes nothing.
void TestFrmPortSetup::boundFromMenuOpensDevice() {
    // Starts from no stored binding for Com1.
    DeviceBindings::store(1, {});
    PtyClock clock;
    QVERIFY(clock.isValid());
    QTemporaryDir dir;
    // A symlink in a temporary folder plays the part of a /dev/serial/by-id link to the
    // pseudo-terminal.
    const QString link = dir.filePath(QStringLiteral("usb-clock-if00"));
    QVERIFY(QFile::link(clock.slavePath(), link));
    SerialDeviceInfo device;
    device.systemLocation = clock.slavePath();
    // The last path part, e.g. "3" for /dev/pts/3.
    device.portName = clock.slavePath().section(QLatin1Char('/'), -1);
    device.stableLink = link;

    ClockSession session;
    frmMain w(session);
    // The first pass cancels and the second accepts. After the cancel, nothing must be stored.
    for (const bool accept : {false, true}) {
        // Runs once the modal dialog's event loop spins. The dialog's own scan would not list the
        // pseudo-terminal, so the device is handed in here. Index 1 is the device, because it is
        // not Com1's default.
        QTimer::singleShot(0, &w, [&] {
            auto *d = qobject_cast<frmPortSetup *>(QApplication::activeModalWidget());
            if (!d)
                return;
            d->setDevices({device});
            comChoice(*d, 1)->setCurrentIndex(1);
            d->findChild<QPushButton *>(accept ? QStringLiteral("cmdOK")
                                               : QStringLiteral("cmdCancel"))
                ->click();
        });
        w.findChild<QAction *>(QStringLiteral("mnuPortSetup"))->trigger();
        // Bound by the link alone, because the device has no serial number.
        const DeviceBinding stored = accept ? DeviceBinding{link, {}} : DeviceBinding{};
        QCOMPARE(DeviceBindings::load(1), stored);
    }

    QString tooltip;
    QString status;
    // Reads Com1's tooltip before choosing it, then reads the status label after the click, which
    // shows whether opening worked.
    QTimer::singleShot(0, &w, [&] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d)
            return;
        QAbstractButton *com1 = d->findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(0);
        tooltip = com1->toolTip();
        com1->click();
        status = d->findChild<QLabel *>(QStringLiteral("lblPortStatus"))->text();
        d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    w.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();
    // The tooltip names the bound link and the device it points to.
    QCOMPARE(tooltip, QStringLiteral("Opens %1 (%2)").arg(link, clock.slavePath()));
    QCOMPARE(status, QStringLiteral("> OK <"));
    QVERIFY(w.isPortOpen());
    // Leaves no binding behind for other tests.
    DeviceBindings::store(1, {});
}

void TestFrmPortSetup::otherDevice_data() {
    // "pty": the test's pseudo-terminal; "dir": a folder; "file": a file in it
    QTest::addColumn<QString>("typed");
    // Empty means the path must be accepted; otherwise it is the text expected after "<path>: ".
    QTest::addColumn<QString>("refusal");
    QTest::newRow("pseudo_terminal") << "pty" << QString();
    // There, but no serial line: said as what it is, not as missing.
    QTest::newRow("own_terminal") << "/dev/tty"
                                  << "not a serial device";
    QTest::newRow("folder") << "dir"
                            << "a folder, not a serial device";
    QTest::newRow("file") << "file"
                          << "a file, not a serial device";
    // A path that does not exist gets the port dialog's own error words.
    QTest::newRow("missing") << "/dev/no-such-clock"
                             << ">ERR: NOT EXIST<";
}

// "Other device ..." takes a typed path through the same check as a Com's opening: refused with
// the port dialog's words and the choice before it kept, or bound, stored and opened by Com1.
void TestFrmPortSetup::otherDevice() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    DeviceBindings::store(1, {});
    PtyClock clock;
    QVERIFY(clock.isValid());
    QTemporaryDir dir;
    // Opening for writing creates the file, so the "file" row has a real file to name.
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Turns the row's placeholder word into a real path; any other text is used as typed.
    const QString path = typed == QLatin1String("pty")    ? clock.slavePath()
                         : typed == QLatin1String("dir")  ? dir.path()
                         : typed == QLatin1String("file") ? file.fileName()
                                                          : typed;

    ClockSession session;
    frmMain w(session);
    QString shown;
    QString said;
    // Choosing "Other device ..." opens a modal prompt that blocks this lambda too. So an inner
    // lambda is queued on the dialog before the choice is made, and it answers that prompt,
    // matched by its object name.
    QTimer::singleShot(0, &w, [&] {
        auto *d = qobject_cast<frmPortSetup *>(QApplication::activeModalWidget());
        if (!d)
            return;
        QComboBox *com1 = comChoice(*d, 1);
        // The prompt, answered as the operator would.
        QTimer::singleShot(0, d, [&path] {
            auto *prompt = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!prompt || prompt->objectName() != QLatin1String("dlgOtherDevice"))
                return;
            prompt->setTextValue(path);
            prompt->accept();
        });
        // setCurrentIndex does not emit activated, which Qt emits only for user interaction, so
        // the signal is emitted by hand to open the prompt.
        com1->setCurrentIndex(com1->count() - 1);
        emit com1->activated(com1->count() - 1);
        // Read after the prompt has closed. A refused path leaves the choice that was there
        // before, here the default.
        shown = com1->currentText();
        said = d->findChild<QLabel *>(QStringLiteral("lblDeviceCheck"))->text();
        d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    w.findChild<QAction *>(QStringLiteral("mnuPortSetup"))->trigger();

    if (!refusal.isEmpty()) {
        QCOMPARE(said, QStringLiteral("%1: %2").arg(path, refusal));
        QCOMPARE(shown, QStringLiteral("Default (/dev/ttyS0)"));
        QCOMPARE(DeviceBindings::load(1), DeviceBinding{});
        return;
    }
    QCOMPARE(said, QString());
    QCOMPARE(shown, path);
    QCOMPARE(DeviceBindings::load(1), (DeviceBinding{path, {}}));
    // With the path bound, opening Com1 through the session returns 0 and the main window shows
    // the port open.
    QCOMPARE(session.connectCom(1), 0);
    QVERIFY(w.isPortOpen());
    DeviceBindings::store(1, {});
}

QTEST_MAIN(TestFrmPortSetup)
#include "tst_frmportsetup.moc"
