#include "frmacoustic.h"
#include "ui_frmacoustic.h"

#include "svgpicture.h"

#include "clockparameters.h"
#include "clockpicture.h"
#include "frmmain.h"
#include "numbertext.h"
#include "secondsentry.h"
#include "systembeep.h"
#include "widgetfonts.h"

#include <QPixmap>

frmAcoustic::frmAcoustic(frmMain &owner)
    : QDialog(&owner)
    , m_ui(new Ui::frmAcoustic)
    , m_owner(owner) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/clock-front.svg")));
    m_ui->Picture1->setFixedSize(ClockPicture::Size);
    // The beeper has nothing to do with the light or the display: one black rectangle hides
    // both, from the top of the lamp to the bottom of the display window.
    m_ui->Shape1->setGeometry(ClockPicture::DiskBounds().united(ClockPicture::Display));
    m_ui->Shape1->setFillColour(Qt::black);
    m_ui->Image1->setPixmap(SvgPixmap(QStringLiteral(":/loudspeaker.svg")));
    m_ui->txtSec->setFont(FixedPitchFont(27.75, true));

    connect(m_ui->cmdSet, &QPushButton::clicked, this, &frmAcoustic::cmdSetClicked);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

frmAcoustic::~frmAcoustic() {
    delete m_ui;
}

void frmAcoustic::load() {
    const ClockParameters &p = m_owner.parameters();
    const std::int16_t seconds =
        p.AcousticMode == QLatin1String("CONTINUOUS") ? p.ContinuousBeepSec : p.SingleBeepSec;
    m_ui->txtSec->setText(TwoDigitDisplay(QString::number(seconds)));
}

void frmAcoustic::cmdSetClicked() {
    const std::optional<std::int16_t> seconds = BeepSecondsFromText(m_ui->txtSec->text());
    if (!seconds) {
        // Refused with the beep alone; the operator corrects the text or cancels.
        SystemBeep();
        return;
    }
    ClockParameters &p = m_owner.parameters();
    if (p.AcousticMode == QLatin1String("SINGLE"))
        p.SingleBeepSec = *seconds;
    else
        p.ContinuousBeepSec = *seconds;
    m_owner.setStatusCaption(QStringLiteral("SETTED"));
    m_owner.RefreshMenuSummary();
    accept();
}
