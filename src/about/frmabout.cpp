/*
 * Sets up the information dialog (fonts, version text, pictures) and then runs a 100 ms timer.
 * Each tick moves the scrolling notice one step and gives the product label a new random colour.
 * The notice's position is kept in twips, the animation's own unit, and turned into pixels only
 * when the label is placed. The single button closes the dialog as accepted.
 */
#include "frmabout.h"
#include "ui_frmabout.h"

#include "svgpicture.h"

#include "aboutanimation.h"
#include "startclockversion.h"
#include "widgetfonts.h"

#include <QPixmap>
#include <QRandomGenerator>

namespace {

// At 1440 twips per inch and 96 pixels per inch, one pixel is 15 twips.
constexpr int TwipsPerPixel = 15;

int TwipsToPixels(int twips) {
    // Rounds to the nearest pixel: 22 twips is 1.47 and gives 1 pixel, 23 twips is 1.53 and gives
    // 2.
    return qRound(static_cast<double>(twips) / TwipsPerPixel);
}

// &HBBGGRR, the colour form the animation draws from, as a colour.
QColor ColourFromBgr(int value) {
    // The lowest byte is red, the middle byte green and the third blue, so 0x0000FF is pure red
    // and 0xFF0000 pure blue.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmAbout) {
    m_ui->setupUi(this);
    setFixedSize(372, 215);
    m_image1 = {m_ui->Image1_0, m_ui->Image1_1, m_ui->Image1_2};

    QFont productFont = font();
    productFont.setPointSizeF(13.5);
    productFont.setBold(true);
    m_ui->Label1->setFont(productFont);
    QFont versionFont = font();
    versionFont.setPointSizeF(8.25);
    versionFont.setBold(true);
    m_ui->Label2->setFont(versionFont);
    m_ui->Label2->setText(QStringLiteral("V- " STARTCLOCK_VERSION_TEXT));
    m_ui->message->setFont(FixedPitchFont(8.25));
    // The label is sized to its text before the first tick, so the whole notice scrolls; it starts
    // at the strip's left edge.
    m_ui->message->adjustSize();
    m_ui->message->move(0, 0);
    loadPictures();

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(100);
    connect(&m_timer1, &QTimer::timeout, this, &frmAbout::timer1Timeout);
    connect(m_ui->Command1, &QPushButton::clicked, this, &frmAbout::command1Clicked);
    // Started only after the timeout is connected, so no tick is lost; the timer is a member and
    // ends with the dialog.
    m_timer1.start();
}

frmAbout::~frmAbout() {
    // The generated form is owned through a raw pointer and freed here.
    delete m_ui;
}

void frmAbout::loadPictures() {
    static const char *const files[] = {":/clock-front.svg", ":/logo-square.svg",
                                        ":/logo-banner.svg"};
    // Drawn at each frame's own size: the pictures are stretched to their frames, and an SVG
    // drawn at that size stays sharp.
    for (std::size_t i = 0; i < m_image1.size(); ++i)
        m_image1[i]->setPixmap(SvgPixmap(QString::fromLatin1(files[i]), m_image1[i]->size()));
}

void frmAbout::timer1Timeout() {
    // The strip's width goes to the animation in twips, the same unit as the left edge it is
    // compared with.
    m_messageLeftTwips =
        NextNoticeLeft(m_messageLeftTwips, m_ui->picContainer->width() * TwipsPerPixel);
    QPalette palette = m_ui->Label1->palette();
    palette.setColor(QPalette::WindowText,
                     ColourFromBgr(RandomLabelColour(*QRandomGenerator::global())));
    m_ui->Label1->setPalette(palette);
    // Only the pixel position is rounded; the twips value stays exact, so rounding errors do not
    // add up from tick to tick.
    m_ui->message->move(TwipsToPixels(m_messageLeftTwips), 0);
}

void frmAbout::command1Clicked() {
    accept();
}
