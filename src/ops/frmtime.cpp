#include "frmtime.h"
#include "ui_frmtime.h"

#include "svgpicture.h"

#include "gmtoffset.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QPixmap>

frmTime::frmTime(bool clockIsGps, std::int16_t gmtOffsetHours, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmTime)
    , m_command2(new QButtonGroup(this))
    , m_gmtOffsetHours(gmtOffsetHours) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/clock-front.svg")));
    QFont heading = m_ui->Label1->font();
    heading.setPointSizeF(8.25);
    heading.setBold(true);
    m_ui->Label1->setFont(heading);
    QFont offset = m_ui->lblTimeGPS->font();
    offset.setPointSizeF(24);
    m_ui->lblTimeGPS->setFont(offset);
    QFont step = m_ui->Command2_0->font();
    step.setPointSizeF(13.5);
    step.setBold(true);
    m_ui->Command2_0->setFont(step);
    m_ui->Command2_1->setFont(step);
    m_command2->addButton(m_ui->Command2_0, 0);
    m_command2->addButton(m_ui->Command2_1, 1);

    load(clockIsGps);

    // Toggled, so that ticking by keyboard or an assistive tool counts as a click.
    connect(m_ui->Check1, &QCheckBox::toggled, this, &frmTime::check1Toggled);
    connect(m_command2, &QButtonGroup::idClicked, this, &frmTime::command2Clicked);
    connect(m_ui->Command3, &QPushButton::clicked, this, &frmTime::command3Clicked);
    connect(m_ui->Command1, &QPushButton::clicked, this, &QDialog::reject);
}

frmTime::~frmTime() {
    delete m_ui;
}

void frmTime::load(bool clockIsGps) {
    QString text;
    if (clockIsGps) {
        m_ui->Check1->setChecked(true);
        setOffsetControlsEnabled(true);
        text = FormatGmtOffset(m_gmtOffsetHours);
    } else {
        // Only a starting point, greyed out until the box is ticked: the computer's own
        // offset from UTC is the likeliest correction for a clock standing next to it.
        const int seconds = QDateTime::currentDateTime().offsetFromUtc();
        text = GmtOffsetText(DefaultGmtOffsetHours(seconds));
    }
    m_ui->lblTimeGPS->setText(text);
}

void frmTime::setOffsetControlsEnabled(bool enabled) {
    m_ui->lblTimeGPS->setEnabled(enabled);
    m_ui->Command2_0->setEnabled(enabled);
    m_ui->Command2_1->setEnabled(enabled);
    m_ui->Command3->setEnabled(enabled);
}

// Clearing the box is how the operator switches GPS off: it holds even after Cancel, which is
// the only way out once OK is disabled.
void frmTime::check1Toggled(bool checked) {
    setOffsetControlsEnabled(checked);
    if (!checked)
        emit gpsSwitchedOff();
}

void frmTime::command2Clicked(int index) {
    const int hours = GmtOffsetHoursOfText(m_ui->lblTimeGPS->text());
    m_ui->lblTimeGPS->setText(GmtOffsetText(StepGmtOffset(hours, index == 1)));
}

void frmTime::command3Clicked() {
    m_gmtOffsetHours = EncodeGmtOffset(m_ui->lblTimeGPS->text());
    accept();
}
