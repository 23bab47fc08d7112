#include "frmdisk.h"
#include "ui_frmdisk.h"

#include "svgpicture.h"

#include "clockparameters.h"
#include "clockpicture.h"
#include "frmmain.h"
#include "numbertext.h"
#include "secondsentry.h"
#include "systembeep.h"
#include "widgetfonts.h"

#include <QPixmap>

frmDisk::frmDisk(frmMain &owner)
    : QDialog(&owner)
    , m_ui(new Ui::frmDisk)
    , m_owner(owner) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/clock-front.svg")));
    m_ui->Picture1->setFixedSize(ClockPicture::Size);
    // The marker covers the lamp exactly and the rectangle the whole display window, wherever
    // the drawing puts them.
    m_ui->shaDisk->setGeometry(ClockPicture::DiskBounds());
    m_ui->shaDisk->setForm(FilledShape::Form::Circle);
    m_ui->shaDisk->setFillColour(QColor(255, 0, 0));
    m_ui->Shape1->setGeometry(ClockPicture::Display);
    m_ui->Shape1->setFillColour(Qt::black);
    m_ui->txtSec->setFont(FixedPitchFont(27.75, true));

    connect(m_ui->cmdSet, &QPushButton::clicked, this, &frmDisk::cmdSetClicked);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

frmDisk::~frmDisk() {
    delete m_ui;
}

void frmDisk::setDiskMarkerColour(const QColor &colour) {
    m_ui->shaDisk->setFillColour(colour);
}

void frmDisk::load() {
    const ClockParameters &p = m_owner.parameters();
    const QString &colour = p.DiskColorToSet;
    if (colour == QLatin1String("RED")) {
        m_ui->txtSec->setText(QString::number(p.DiskRedSec));
        m_ui->lblInfo->setText(
            QStringLiteral("Time before the red color comes again after an ideal start."));
    } else if (colour == QLatin1String("YELLOW")) {
        m_ui->txtSec->setText(QString::number(p.DiskYellowSec));
        m_ui->lblInfo->setText(
            QStringLiteral("Time when comes the yellow color before the ideal start. When "
                           "setted to '0', the yellow is not used."));
    } else if (colour == QLatin1String("GREEN")) {
        m_ui->txtSec->setText(QString::number(p.DiskGreenSec));
        m_ui->lblInfo->setText(
            QStringLiteral("Time when comes the green color before the ideal start."));
    }
    m_ui->txtSec->setText(TwoDigitDisplay(m_ui->txtSec->text()));
}

void frmDisk::cmdSetClicked() {
    const std::optional<std::int16_t> seconds = DiskSecondsFromText(m_ui->txtSec->text());
    if (!seconds) {
        // Refused with the beep alone; the operator corrects the text or cancels.
        SystemBeep();
        return;
    }
    ClockParameters &p = m_owner.parameters();
    if (p.DiskColorToSet == QLatin1String("RED"))
        p.DiskRedSec = *seconds;
    else if (p.DiskColorToSet == QLatin1String("YELLOW"))
        p.DiskYellowSec = *seconds;
    else if (p.DiskColorToSet == QLatin1String("GREEN"))
        p.DiskGreenSec = *seconds;
    m_owner.setStatusCaption(QStringLiteral("SETTED"));
    m_owner.RefreshMenuSummary();
    accept();
}
