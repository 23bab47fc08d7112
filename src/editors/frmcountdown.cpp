#include "frmcountdown.h"
#include "ui_frmcountdown.h"

#include "svgpicture.h"

#include "clockparameters.h"
#include "clockpicture.h"

#include <QPixmap>

frmCountDown::frmCountDown(std::int16_t highDigit, std::int16_t lowDigit, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmCountDown)
    , m_high(highDigit)
    , m_low(lowDigit) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->Picture2->setPixmap(SvgPixmap(QStringLiteral(":/clock-front.svg")));
    m_ui->Picture2->setFixedSize(ClockPicture::Size);
    m_viewports = {m_ui->Picture1_0, m_ui->Picture1_1};
    m_strips = {m_ui->Image1_0, m_ui->Image1_1};
    // Each viewport sits on its digit cell of the picture's display, a little narrower and
    // lower than a cell so that exactly one digit of the strip shows through it.
    const std::array<QRect, 2> cells{ClockPicture::TensCell, ClockPicture::UnitsCell};
    const QPixmap strip = SvgPixmap(QStringLiteral(":/digit-strip.svg"));
    for (std::size_t i = 0; i < m_viewports.size(); ++i) {
        m_viewports[i]->setGeometry(QRect(cells[i].topLeft(), QSize(29, 49)));
        m_strips[i]->setPixmap(strip);
        // The pixmap's own size counts device pixels; the strip slides by logical ones.
        m_strips[i]->setGeometry(QRect(QPoint(0, 0), strip.deviceIndependentSize().toSize()));
    }

    connect(m_ui->cmdUpH, &QPushButton::clicked, this, &frmCountDown::cmdUpHClicked);
    connect(m_ui->cmdDownH, &QPushButton::clicked, this, &frmCountDown::cmdDownHClicked);
    connect(m_ui->cmdUpL, &QPushButton::clicked, this, &frmCountDown::cmdUpLClicked);
    connect(m_ui->cmdDownL, &QPushButton::clicked, this, &frmCountDown::cmdDownLClicked);
    connect(m_ui->cmdSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    showDigit(0, m_high);
    showDigit(1, m_low);
}

frmCountDown::~frmCountDown() {
    delete m_ui;
}

void frmCountDown::showDigit(int index, int digit) {
    QLabel *strip = m_strips[static_cast<std::size_t>(index)];
    strip->move(-DigitCellWidth * digit, strip->y());
    strip->setAccessibleName(QString::number(digit));
}

// The digit changes and is handed on at once; at its limit the click does nothing. No carry.
void frmCountDown::step(std::int16_t &digit, int index, int delta, int highest) {
    const int next = digit + delta;
    if (next < 0 || next > highest)
        return;
    digit = static_cast<std::int16_t>(next);
    showDigit(index, digit);
    emit digitsChanged(m_high, m_low);
}

void frmCountDown::cmdUpHClicked() {
    step(m_high, 0, +1, MaxCountDownHighDigit);
}

void frmCountDown::cmdDownHClicked() {
    step(m_high, 0, -1, MaxCountDownHighDigit);
}

void frmCountDown::cmdUpLClicked() {
    step(m_low, 1, +1, MaxCountDownLowDigit);
}

void frmCountDown::cmdDownLClicked() {
    step(m_low, 1, -1, MaxCountDownLowDigit);
}
