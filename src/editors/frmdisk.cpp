/*
 * A fixed-size dialog for the seconds of one disk colour. The constructor draws the clock picture,
 * lays a coloured circle over the lamp and a black rectangle over the display, and load() sets the
 * colour, the help text and the stored seconds. Set parses the box with DiskSecondsFromText: text
 * that does not parse only beeps and leaves the dialog open, while a valid value goes into
 * m_seconds and accepts. Cancel rejects and leaves m_seconds as the constructor received it.
 */
#include "frmdisk.h"
#include "ui_frmdisk.h"

#include "svgpicture.h"

#include "clockparameters.h"
#include "clockpicture.h"
#include "numbertext.h"
#include "secondsentry.h"
#include "systembeep.h"
#include "widgetfonts.h"

#include <QPixmap>

frmDisk::frmDisk(DiskColour colour, std::int16_t seconds, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmDisk)
    , m_seconds(seconds) {
    m_ui->setupUi(this);
    // Run after setupUi, so the size frozen is the one the designer layout gave.
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/clock-front.svg")));
    // The overlays below are placed in this picture's coordinates, so the picture must keep
    // exactly ClockPicture::Size.
    m_ui->Picture1->setFixedSize(ClockPicture::Size);
    // The marker covers the lamp exactly and the rectangle the whole display window, wherever
    // the drawing puts them.
    m_ui->shaDisk->setGeometry(ClockPicture::DiskBounds());
    m_ui->shaDisk->setForm(FilledShape::Form::Circle);
    m_ui->Shape1->setGeometry(ClockPicture::Display);
    m_ui->Shape1->setFillColour(Qt::black);
    m_ui->txtSec->setFont(FixedPitchFont(27.75, true));

    connect(m_ui->cmdSet, &QPushButton::clicked, this, &frmDisk::cmdSetClicked);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Needs m_seconds already set by the initialiser list, since load() shows it.
    load(colour);
}

frmDisk::~frmDisk() {
    delete m_ui;
}

// The marker over the picture's lamp shows the colour being edited.
void frmDisk::load(DiskColour colour) {
    switch (colour) {
    case DiskColour::Red:
        m_ui->shaDisk->setFillColour(QColor(255, 0, 0));
        m_ui->lblInfo->setText(tr("Time before the red color comes again after an ideal start."));
        break;
    case DiskColour::Yellow:
        m_ui->shaDisk->setFillColour(QColor(255, 255, 0));
        m_ui->lblInfo->setText(tr("Time when comes the yellow color before the ideal start. When "
                                  "setted to '0', the yellow is not used."));
        break;
    case DiskColour::Green:
        m_ui->shaDisk->setFillColour(QColor(0, 255, 0));
        m_ui->lblInfo->setText(tr("Time when comes the green color before the ideal start."));
        break;
    // Marker and help text stay as setupUi made them; only the seconds are shown.
    case DiskColour::None:
        break;
    }
    // The number is made into plain text first (5 gives "5"), then passed through TwoDigitDisplay.
    m_ui->txtSec->setText(TwoDigitDisplay(QString::number(m_seconds)));
}

void frmDisk::cmdSetClicked() {
    const std::optional<std::int16_t> seconds = DiskSecondsFromText(m_ui->txtSec->text());
    if (!seconds) {
        // Refused with the beep alone; the operator corrects the text or cancels.
        SystemBeep();
        return;
    }
    // The only place m_seconds changes, so a rejected dialog still reports the value it was opened
    // with.
    m_seconds = *seconds;
    accept();
}
