/*
 * A fixed-size dialog that edits the interval between starts in two read-only boxes, filled from
 * the constructor's minutes and seconds. Four buttons call step() to move minutes or seconds by
 * one, and step() refuses any move that would leave the range 0 to the matching maximum. Set emits
 * setClicked with the boxes' values and then accepts, while Command1 rejects. minutes() and
 * seconds() read the boxes again on each call, so they return what is shown, whether or not Set
 * was pressed.
 */
#include "frmtimestarts.h"
#include "ui_frmtimestarts.h"

#include "svgpicture.h"

#include "clockparameters.h"
#include "commandframe.h"
#include "widgetfonts.h"

frmTimeStarts::frmTimeStarts(int minutes, int seconds, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmTimeStarts) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture1->setPixmap(SvgPixmap(QStringLiteral(":/clock-dial-arrow.svg")));
    const QFont big = FixedPitchFont(27.75, true);
    // The label between the two boxes gets the same large font, so the line reads as one display.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->txtDMin), static_cast<QWidget *>(m_ui->Label4),
                       static_cast<QWidget *>(m_ui->txtDSec)})
        w->setFont(big);

    connect(m_ui->Command10, &QPushButton::clicked, this, &frmTimeStarts::command10Clicked);
    connect(m_ui->Command11, &QPushButton::clicked, this, &frmTimeStarts::command11Clicked);
    connect(m_ui->Command12, &QPushButton::clicked, this, &frmTimeStarts::command12Clicked);
    connect(m_ui->Command13, &QPushButton::clicked, this, &frmTimeStarts::command13Clicked);
    connect(m_ui->cmdSet, &QPushButton::clicked, this, &frmTimeStarts::cmdSetClicked);
    connect(m_ui->Command1, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->txtDMin->setText(TwoDigitField(minutes));
    m_ui->txtDSec->setText(TwoDigitField(seconds));
}

frmTimeStarts::~frmTimeStarts() {
    delete m_ui;
}

int frmTimeStarts::minutes() const {
    // toInt() gives 0 for text that is not a number.
    return m_ui->txtDMin->text().toInt();
}

int frmTimeStarts::seconds() const {
    return m_ui->txtDSec->text().toInt();
}

// The boxes are read-only: only these steps change them, always within their range and
// always written back with two digits. No wrap-around, no carry into the minutes.
void frmTimeStarts::step(QLineEdit *box, int delta, int lowest, int highest) {
    const int value = box->text().toInt();
    const int next = value + delta;
    // Example: seconds at 0 with a step of -1 gives -1, which is below the lowest value, so 0 is
    // written back unchanged.
    box->setText(TwoDigitField(next < lowest || next > highest ? value : next));
}

void frmTimeStarts::command10Clicked() {
    step(m_ui->txtDMin, +1, 0, MaxTimeBetweenStartsMinutes);
}

void frmTimeStarts::command11Clicked() {
    step(m_ui->txtDMin, -1, 0, MaxTimeBetweenStartsMinutes);
}

// Command12 lowers the seconds and Command13 raises them, the reverse of the order used for the
// minutes buttons.
void frmTimeStarts::command12Clicked() {
    step(m_ui->txtDSec, -1, 0, MaxTimeBetweenStartsSeconds);
}

void frmTimeStarts::command13Clicked() {
    step(m_ui->txtDSec, +1, 0, MaxTimeBetweenStartsSeconds);
}

void frmTimeStarts::cmdSetClicked() {
    // Emitted before accept(), so receivers get the values while the dialog is still open.
    emit setClicked(minutes(), seconds());
    accept();
}
