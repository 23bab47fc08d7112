/*
 * The port setup dialog gives each Com one combo box: a Default row, the present devices, a bound
 * device that is not listed, and an "Other device ..." row last. Each row but the last carries its
 * binding as a list of path and serial number, read back by binding(). setDevices and
 * setDeviceCheck rebuild every box from the current choices, so a choice survives a new list.
 * m_lastChoice holds the row to return to when the typed path is cancelled or refused.
 */
#include "frmportsetup.h"
#include "ui_frmportsetup.h"

#include "devicebinding.h"
#include "portstatustext.h"
#include "serialerror.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>

namespace {

enum Column {
    DeviceColumn,
    StableColumn,
    DescriptionColumn,
    MakerColumn,
    SerialColumn,
    UsbColumn
};

QString UsbIdText(const SerialDeviceInfo &device) {
    // A negative identifier leaves the column empty; vendor 0x1a and product 0x2b give
    // "001a:002b".
    if (device.vendorId < 0 || device.productId < 0)
        return {};
    return QStringLiteral("%1:%2")
        .arg(device.vendorId, 4, 16, QLatin1Char('0'))
        .arg(device.productId, 4, 16, QLatin1Char('0'));
}

// "ttyUSB0 - FT232R USB UART (A12345)": what the operator recognises a device by, under the
// name that stays with it where it has one.
QString ChoiceText(const SerialDeviceInfo &device) {
    QString text =
        device.stableLink.isEmpty() ? device.portName : QFileInfo(device.stableLink).fileName();
    if (!device.description.isEmpty())
        text += QStringLiteral(" - ") + device.description;
    if (!device.serialNumber.isEmpty())
        text += QStringLiteral(" (%1)").arg(device.serialNumber);
    return text;
}

QVariant BindingData(const DeviceBinding &binding) {
    // The item data binding() reads back.
    return QStringList{binding.path, binding.serialNumber};
}

// Read when the list is filled, so that it comes in the language loaded by then.
QString OtherDevice() {
    return frmPortSetup::tr("Other device ...");
}

} // namespace

frmPortSetup::frmPortSetup(const std::array<DeviceBinding, 4> &bindings, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmPortSetup) {
    m_ui->setupUi(this);
    m_cboCom = {m_ui->cboCom1, m_ui->cboCom2, m_ui->cboCom3, m_ui->cboCom4};
    for (int i = 0; i < 4; ++i) {
        m_cboCom[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        fillChoices(i, bindings[i]);
        // activated comes only from the operator's pick, also when the same row is picked again,
        // so fillChoices never brings up the prompt.
        connect(m_cboCom[i], &QComboBox::activated, this, [this, i](int row) {
            if (row == m_cboCom[i]->count() - 1)
                chooseOtherDevice(i);
            else
                m_lastChoice[i] = row;
        });
    }
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmPortSetup::~frmPortSetup() {
    delete m_ui;
}

void frmPortSetup::setDevices(const QList<SerialDeviceInfo> &devices) {
    // Read before anything changes, since fillChoices clears each box.
    std::array<DeviceBinding, 4> chosen;
    for (int i = 0; i < 4; ++i)
        chosen[i] = binding(i + 1);
    m_devices = devices;
    m_ui->lstDevices->clear();
    for (const SerialDeviceInfo &device : devices) {
        auto *row = new QTreeWidgetItem(m_ui->lstDevices);
        row->setText(DeviceColumn, device.systemLocation);
        row->setText(StableColumn, device.stableLink);
        row->setText(DescriptionColumn, device.description);
        row->setText(MakerColumn, device.manufacturer);
        row->setText(SerialColumn, device.serialNumber);
        row->setText(UsbColumn, UsbIdText(device));
    }
    for (int column = DeviceColumn; column <= UsbColumn; ++column)
        m_ui->lstDevices->resizeColumnToContents(column);
    for (int i = 0; i < 4; ++i)
        fillChoices(i, chosen[i]);
}

DeviceBinding frmPortSetup::binding(int comNumber) const {
    if (comNumber < 1 || comNumber > 4)
        return {};
    const QStringList data = m_cboCom[comNumber - 1]->currentData().toStringList();
    // Only a two-string list is a binding; the last row carries none and reads as the default.
    if (data.size() != 2)
        return {};
    return {data.at(0), data.at(1)};
}

void frmPortSetup::setDeviceCheck(std::function<int(const QString &)> check) {
    m_checkDevice = std::move(check);
    // Rebuilt so that an unlisted binding is shown as present or "not present" under the new
    // check.
    for (int i = 0; i < 4; ++i)
        fillChoices(i, binding(i + 1));
}

bool frmPortSetup::isThere(const QString &path) const {
    // Without a check, every unlisted binding shows as "not present".
    return m_checkDevice && m_checkDevice(path) == SerialError::None;
}

void frmPortSetup::fillChoices(int index, const DeviceBinding &chosen) {
    QComboBox *choices = m_cboCom[index];
    const QString usual = DefaultPortName(index + 1);
    choices->clear();
    // Row 0 binds two empty strings; current stays 0 until the chosen device is met.
    choices->addItem(tr("Default (%1)").arg(usual), BindingData({}));
    int current = 0;
    for (const SerialDeviceInfo &device : std::as_const(m_devices)) {
        // Only the first device that matches the binding is selected.
        const bool isChosen = current == 0 && BindingMatches(chosen, device);
        // The Com's usual device is its first choice already: listed once.
        if (!isChosen && (device.systemLocation == usual || device.portName == usual))
            continue;
        if (isChosen)
            current = choices->count();
        choices->addItem(ChoiceText(device), BindingData(BindingFor(device)));
    }
    // Bound to a device that is not listed: the binding stays until the operator changes it,
    // shown as it is when the device is there (a pseudo-terminal, a link, a Bluetooth line).
    if (!chosen.isDefault() && current == 0) {
        current = choices->count();
        choices->addItem(isThere(chosen.path) ? chosen.path
                                              : tr("%1 (not present)").arg(chosen.path),
                         BindingData(chosen));
    }
    // No data: the activated handler knows this row by its position, last.
    choices->addItem(OtherDevice());
    choices->setCurrentIndex(current);
    m_lastChoice[index] = current;
}

void frmPortSetup::chooseOtherDevice(int index) {
    QComboBox *choices = m_cboCom[index];
    // Read before the prompt, as the box already shows the Other row.
    const int before = m_lastChoice[index];
    QInputDialog prompt(this);
    prompt.setObjectName(QStringLiteral("dlgOtherDevice"));
    prompt.setWindowTitle(tr("Other device"));
    prompt.setLabelText(
        tr("The device Com%1 opens (a path, such as /dev/rfcomm0):").arg(index + 1));
    prompt.setTextValue(binding(index + 1).path);
    const QString path =
        prompt.exec() == QDialog::Accepted ? prompt.textValue().trimmed() : QString();
    if (path.isEmpty()) {
        choices->setCurrentIndex(before);
        return;
    }
    if (const int refused = m_checkDevice ? m_checkDevice(path) : SerialError::None;
        refused != SerialError::None) {
        // A path that is there but is no serial line is told as what it is, not as missing.
        const QString what =
            refused == SerialError::NoSuchPort ? NotSerialDeviceText(path) : QString();
        // Shown as "path: reason", the not-serial text where there is one, else the general text
        // for the error.
        m_ui->lblDeviceCheck->setText(
            QStringLiteral("%1: %2").arg(path, what.isEmpty() ? PortStatusText(refused) : what));
        choices->setCurrentIndex(before);
        return;
    }
    m_ui->lblDeviceCheck->clear();
    // A device listed already is chosen where it stands.
    int row = 0;
    // Stops before the Other row; when no row has this path, row ends on Other's index, the new
    // path goes in there and Other stays last.
    while (row < choices->count() - 1 && choices->itemData(row).toStringList().value(0) != path)
        ++row;
    if (row == choices->count() - 1)
        choices->insertItem(row, path, BindingData({path, {}}));
    choices->setCurrentIndex(row);
    m_lastChoice[index] = row;
}
