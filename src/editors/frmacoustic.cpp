#include "frmacoustic.h"
#include "ui_frmacoustic.h"

#include "svgpicture.h"

#include "clockpicture.h"
#include "numbertext.h"
#include "secondsentry.h"
#include "systembeep.h"
#include "widgetfonts.h"

#include <QPixmap>

frmAcoustic::frmAcoustic(std::int16_t seconds, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmAcoustic)
    , m_seconds(seconds) {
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
    m_ui->txtSec->setText(TwoDigitDisplay(QString::number(m_seconds)));
}

frmAcoustic::~frmAcoustic() {
    delete m_ui;
}

void frmAcoustic::cmdSetClicked() {
    const std::optional<std::int16_t> seconds = BeepSecondsFromText(m_ui->txtSec->text());
    if (!seconds) {
        // Refused with the beep alone; the operator corrects the text or cancels.
        SystemBeep();
        return;
    }
    m_seconds = *seconds;
    accept();
}
