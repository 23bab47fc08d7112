/*
 * Checks how a serial device is bound to a COM slot and found again. BindingFor picks what is
 * stored for a device, and BindingMatches and BoundDevice lead from a binding back to a device.
 * StableLinkFor finds a device's link in a folder, and DeviceBindings keeps one binding per slot
 * with load, store and forRun. initTestCase turns on QStandardPaths test mode, and init clears
 * slots 1 to 4 before each test function, so one test's stored bindings never show up in the next.
 */
#include "devicebindings.h"
#include "serialdevices.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The bindings of Com1 to Com4: the name stored for a device, the store between runs, the
// command line over it, and the device a binding finds again.
class TestDeviceBindings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void storedName_data();
    void storedName();
    void storedAndReadBack();
    void commandLineWins_data();
    void commandLineWins();
    void boundDevice_data();
    void boundDevice();
    void stableLinkLeadsToDevice();
};

// These declarations let both types serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(SerialDeviceInfo)
Q_DECLARE_METATYPE(DeviceBinding)

namespace {

// Builds a device as the port list would report it: systemLocation is always /dev/ plus the port
// name, e.g. /dev/ttyUSB0, and an empty stableLink means the device has no by-id link.
SerialDeviceInfo Device(const QString &portName, const QString &serialNumber,
                        const QString &stableLink = {}) {
    SerialDeviceInfo device;
    device.portName = portName;
    device.systemLocation = QStringLiteral("/dev/") + portName;
    device.serialNumber = serialNumber;
    device.stableLink = stableLink;
    return device;
}

const QString ById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK3-if00-port0");

} // namespace

void TestDeviceBindings::initTestCase() {
    // This runs before any store call, so the standard locations the code looks up are the test
    // ones.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDeviceBindings::init() {
    // Storing an empty binding resets a slot; storedAndReadBack shows that such a slot reads back
    // as DeviceBinding{}.
    for (int n = 1; n <= 4; ++n)
        DeviceBindings::store(n, {});
}

void TestDeviceBindings::storedName_data() {
    QTest::addColumn<SerialDeviceInfo>("device");
    QTest::addColumn<DeviceBinding>("stored");
    // A stable link, when given, is stored instead of the port name; the serial number is stored
    // as well, or left empty when the device has none.
    QTest::newRow("by_id_preferred")
        << Device("ttyUSB0", "A9XK3", ById) << DeviceBinding{ById, "A9XK3"};
    QTest::newRow("serial_number_without_by_id")
        << Device("cu.usbserial-A9XK3", "A9XK3") << DeviceBinding{"cu.usbserial-A9XK3", "A9XK3"};
    QTest::newRow("windows_port") << Device("COM7", "A9XK3") << DeviceBinding{"COM7", "A9XK3"};
    QTest::newRow("built_in_port_has_neither")
        << Device("ttyS0", QString()) << DeviceBinding{"ttyS0", QString()};
}

void TestDeviceBindings::storedName() {
    QFETCH(SerialDeviceInfo, device);
    QFETCH(DeviceBinding, stored);
    // The binding made for a device must also match that same device, or a stored binding could
    // never find it again.
    QCOMPARE(BindingFor(device), stored);
    QVERIFY(BindingMatches(stored, device));
}

void TestDeviceBindings::storedAndReadBack() {
    const DeviceBinding com1{ById, "A9XK3"};
    const DeviceBinding com3{"COM7", QString()};
    DeviceBindings::store(1, com1);
    DeviceBindings::store(3, com3);
    QCOMPARE(DeviceBindings::load(1), com1);
    // Slot 2 was never stored after init, so it reads back empty.
    QCOMPARE(DeviceBindings::load(2), DeviceBinding{});
    QCOMPARE(DeviceBindings::load(3), com3);
    // Back to the default: nothing of the old binding is left, not even its serial number.
    DeviceBindings::store(1, {});
    QCOMPARE(DeviceBindings::load(1), DeviceBinding{});
    QCOMPARE(DeviceBindings::load(3), com3);
}

void TestDeviceBindings::commandLineWins_data() {
    QTest::addColumn<DeviceBinding>("stored");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<DeviceBinding>("forRun");
    // A command-line path replaces the stored path for the run and drops the serial number, so
    // nothing else is searched for.
    QTest::newRow("path_over_binding")
        << DeviceBinding{ById, "A9XK3"} << "/dev/ttyACM0" << DeviceBinding{"/dev/ttyACM0", {}};
    QTest::newRow("binding_without_path")
        << DeviceBinding{ById, "A9XK3"} << QString() << DeviceBinding{ById, "A9XK3"};
    QTest::newRow("neither") << DeviceBinding{} << QString() << DeviceBinding{};
}

void TestDeviceBindings::commandLineWins() {
    QFETCH(DeviceBinding, stored);
    QFETCH(QString, commandLine);
    QFETCH(DeviceBinding, forRun);
    DeviceBindings::store(2, stored);
    QCOMPARE(DeviceBindings::forRun(2, commandLine), forRun);
    QCOMPARE(DeviceBindings::load(2), stored); // the run's path is not stored
}

void TestDeviceBindings::boundDevice_data() {
    QTest::addColumn<bool>("pathPresent");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QString>("opened"); // "PATH" for the bound path
    // The bound path wins while it exists. Otherwise a present device with the same serial number
    // is chosen, here ttyUSB3 at /dev/ttyUSB3; with no or an unknown serial number the bound path
    // is kept.
    QTest::newRow("bound_path_present") << true << "A9XK3"
                                        << "PATH";
    QTest::newRow("replugged_found_by_serial_number") << false << "A9XK3"
                                                      << "/dev/ttyUSB3";
    QTest::newRow("gone_no_serial_number") << false << ""
                                           << "PATH";
    QTest::newRow("gone_other_serial_number") << false << "ZZ999"
                                              << "PATH";
}

void TestDeviceBindings::boundDevice() {
    QFETCH(bool, pathPresent);
    QFETCH(QString, serialNumber);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clock"));
    // Creating the file is what makes the bound path present.
    if (pathPresent) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Only ttyUSB3 carries A9XK3; ttyS0 has no serial number.
    const QList<SerialDeviceInfo> present{Device("ttyS0", QString()), Device("ttyUSB3", "A9XK3")};
    // PATH becomes the temporary path, which is not known while the rows are built.
    opened.replace(QStringLiteral("PATH"), path);
    QCOMPARE(BoundDevice({path, serialNumber}, present), opened);
}

void TestDeviceBindings::stableLinkLeadsToDevice() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("by-id")));
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString other = dir.filePath(QStringLiteral("ttyUSB1"));
    for (const QString &name : {device, other}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString link = dir.filePath(QStringLiteral("by-id/usb-FTDI_A9XK3-if00-port0"));
    QVERIFY(QFile::link(device, link));
    // The link leading to the device is returned. A device with no link, or a folder that does not
    // exist, gives an empty string rather than an error.
    QCOMPARE(StableLinkFor(device, dir.filePath(QStringLiteral("by-id"))), link);
    QCOMPARE(StableLinkFor(other, dir.filePath(QStringLiteral("by-id"))), QString());
    QCOMPARE(StableLinkFor(device, dir.filePath(QStringLiteral("no-such-folder"))), QString());
}

QTEST_GUILESS_MAIN(TestDeviceBindings)
#include "tst_devicebindings.moc"
