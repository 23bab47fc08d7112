#include "frmportsetup.h"
#include "ui_frmportsetup.h"

#include "devicebinding.h"

#include <QFileInfo>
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
    if (device.vendorId < 0 || device.productId < 0)
        return {};
    return QStringLiteral("%1:%2")
        .arg(device.vendorId, 4, 16, QLatin1Char('0'))
        .arg(device.productId, 4, 16, QLatin1Char('0'));
}

// "ttyUSB0 - FT232R USB UART (A12345)": what the operator recognises a device by.
QString ChoiceText(const SerialDeviceInfo &device) {
    QString text = device.portName;
    if (!device.description.isEmpty())
        text += QStringLiteral(" - ") + device.description;
    if (!device.serialNumber.isEmpty())
        text += QStringLiteral(" (%1)").arg(device.serialNumber);
    return text;
}

QVariant BindingData(const DeviceBinding &binding) {
    return QStringList{binding.path, binding.serialNumber};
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
    }
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmPortSetup::~frmPortSetup() {
    delete m_ui;
}

void frmPortSetup::setDevices(const QList<SerialDeviceInfo> &devices) {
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
    if (data.size() != 2)
        return {};
    return {data.at(0), data.at(1)};
}

void frmPortSetup::fillChoices(int index, const DeviceBinding &chosen) {
    QComboBox *choices = m_cboCom[index];
    choices->clear();
    choices->addItem(QStringLiteral("Default (%1)").arg(DefaultPortName(index + 1)),
                     BindingData({}));
    int current = 0;
    for (const SerialDeviceInfo &device : std::as_const(m_devices)) {
        if (current == 0 && BindingMatches(chosen, device))
            current = choices->count();
        choices->addItem(ChoiceText(device), BindingData(BindingFor(device)));
    }
    // Bound to a device that is unplugged now: the binding stays until the operator changes it.
    if (!chosen.isDefault() && current == 0) {
        current = choices->count();
        choices->addItem(QStringLiteral("%1 (not present)").arg(chosen.path), BindingData(chosen));
    }
    choices->setCurrentIndex(current);
}
