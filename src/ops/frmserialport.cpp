#include "frmserialport.h"
#include "ui_frmserialport.h"

#include "portstatustext.h"
#include "svgpicture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QPixmap>

namespace {
// Read when shown, so that they come in the language loaded by then.
QString ConnectCaption() {
    return frmSerialPort::tr("CONNECT");
}
QString DisconnectCaption() {
    return frmSerialPort::tr("DISCONNECT");
}
} // namespace

frmSerialPort::frmSerialPort(const QStringList &devices, QWidget *parent)
    // No close box: the button is the way out (Escape still works and counts as no choice).
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(new Ui::frmSerialPort)
    , m_optPort(new QButtonGroup(this)) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/serial-connector.svg")));
    m_optPort->setObjectName(QStringLiteral("optPort"));
    m_optPort->addButton(m_ui->optPort0, 0);
    m_optPort->addButton(m_ui->optPort1, 1);
    m_optPort->addButton(m_ui->optPort2, 2);
    m_optPort->addButton(m_ui->optPort3, 3);

    // idToggled, not idClicked: a choice by keyboard or assistive tool opens the port too.
    connect(m_optPort, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            optPortClicked(index);
    });
    // Clicking the option already selected toggles nothing, yet the operator chose the port
    // again (say, after freeing it elsewhere): it is closed and opened again.
    connect(m_optPort, &QButtonGroup::idPressed, this,
            [this](int index) { m_pressedWasChosen = m_optPort->button(index)->isChecked(); });
    connect(m_optPort, &QButtonGroup::idClicked, this, [this](int index) {
        if (m_pressedWasChosen)
            optPortClicked(index);
        m_pressedWasChosen = false;
    });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSerialPort::cmdOKClicked);
    load(devices);
}

frmSerialPort::~frmSerialPort() {
    delete m_ui;
}

void frmSerialPort::load(const QStringList &devices) {
    m_ui->cmdOK->setText(DisconnectCaption());
    showDevicesInTooltips(devices);
}

// Which device each choice opens, by its bound name and (for a link) the device behind it.
void frmSerialPort::showDevicesInTooltips(const QStringList &devices) {
    for (int index = 0; index < 4; ++index) {
        const QString device = devices.value(index);
        if (device.isEmpty())
            continue;
        QString tip = tr("Opens %1").arg(device);
        const QString target = QFileInfo(device).canonicalFilePath();
        if (!target.isEmpty() && target != device)
            tip += QStringLiteral(" (%1)").arg(target);
        m_optPort->button(index)->setToolTip(tip);
    }
}

void frmSerialPort::optPortClicked(int index) {
    m_ui->cmdOK->setText(ConnectCaption());
    emit portChosen(index + 1);
}

void frmSerialPort::showPortResult(int errorNumber, bool portOpen) {
    m_ui->lblPortStatus->setToolTip(QString());
    // 8012 (the port was not open) leaves the status as it was.
    if (const QString text = PortStatusText(errorNumber); !text.isEmpty())
        m_ui->lblPortStatus->setText(text);
    m_ui->cmdOK->setText(portOpen ? ConnectCaption() : DisconnectCaption());
}

void frmSerialPort::showPortHolder(const QString &holder) {
    m_ui->lblPortStatus->setToolTip(holder.isEmpty() ? QString() : tr("In use by %1").arg(holder));
}

void frmSerialPort::markSimulated(int comNumber, const QString &device) {
    if (QAbstractButton *option = m_optPort->button(comNumber - 1))
        option->setToolTip(tr("Opens the simulated clock (%1)").arg(device));
}

void frmSerialPort::cmdOKClicked() {
    m_connectChosen = m_ui->cmdOK->text() == ConnectCaption();
    accept();
}
