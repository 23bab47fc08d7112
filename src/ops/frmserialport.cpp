#include "frmserialport.h"
#include "ui_frmserialport.h"

#include "svgpicture.h"

#include "clocklink.h"
#include "serialfacility.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QPixmap>

namespace {
const QString ConnectCaption = QStringLiteral("CONNECT");
const QString DisconnectCaption = QStringLiteral("DISCONNECT");
} // namespace

frmSerialPort::frmSerialPort(ClockLink &link, QWidget *parent)
    // No close box: the button is the way out (Escape still works and counts as no choice).
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(new Ui::frmSerialPort)
    , m_optPort(new QButtonGroup(this))
    , m_link(link) {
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
    load();
}

frmSerialPort::~frmSerialPort() {
    delete m_ui;
}

void frmSerialPort::load() {
    m_ui->cmdOK->setText(DisconnectCaption);
    showDevicesInTooltips();
}

// Which device each choice opens, by its bound name and (for a link) the device behind it.
void frmSerialPort::showDevicesInTooltips() {
    for (int index = 0; index < 4; ++index) {
        const QString device = m_link.facility().deviceName(index + 1);
        if (device.isEmpty())
            continue;
        QString tip = QStringLiteral("Opens %1").arg(device);
        const QString target = QFileInfo(device).canonicalFilePath();
        if (!target.isEmpty() && target != device)
            tip += QStringLiteral(" (%1)").arg(target);
        m_optPort->button(index)->setToolTip(tip);
    }
}

void frmSerialPort::optPortClicked(int index) {
    // A choice of the operator's ends the wait for a lost port to come back.
    m_link.setReconnectEnabled(false);
    m_ui->cmdOK->setText(ConnectCaption);
    SerialFacility &port = m_link.facility();
    // Closing a port that is not open fails with 8012, which the choice simply steps over.
    const int closed = port.close();
    if (closed != SerialError::None && closed != SerialError::NotOpen) {
        showPortError(closed);
    } else {
        port.setPortNumber(index + 1);
        const int opened = port.open();
        if (opened == SerialError::None) {
            m_ui->lblPortStatus->setText(QStringLiteral("> OK <"));
            m_link.setMonitorEnabled(true);
        } else if (opened != SerialError::NotOpen) {
            showPortError(opened);
        }
    }
    m_ui->cmdOK->setText(port.isOpen() ? ConnectCaption : DisconnectCaption);
}

void frmSerialPort::showPortError(int errorNumber) {
    switch (errorNumber) {
    case SerialError::InUse:
        m_ui->lblPortStatus->setText(QStringLiteral(">ERR: OCCUPIED<"));
        break;
    case SerialError::NoSuchPort:
        m_ui->lblPortStatus->setText(QStringLiteral(">ERR: NOT EXIST<"));
        break;
    case SerialError::AccessRefused:
        m_ui->lblPortStatus->setText(QStringLiteral(">ERR: NO ACCESS<"));
        break;
    default:
        m_ui->lblPortStatus->setText(QStringLiteral("> ERROR: %1 <").arg(errorNumber));
        break;
    }
    m_link.setMonitorEnabled(false);
}

void frmSerialPort::cmdOKClicked() {
    m_connectChosen = m_ui->cmdOK->text() == ConnectCaption;
    accept();
}
