#include "frmmain.h"
#include "ui_frmmain.h"

#include "boxtext.h"
#include "clocklink.h"
#include "commandframe.h"
#include "frmabout.h"
#include "frmacoustic.h"
#include "frmcountdown.h"
#include "frmdisk.h"
#include "frmprecision.h"
#include "frmserialport.h"
#include "frmtime.h"
#include "frmtimestarts.h"
#include "labelcolour.h"
#include "menusummary.h"
#include "sendall.h"
#include "serialfacility.h"
#include "svgpicture.h"
#include "widgetfonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

frmMain::frmMain(ClockParameters &params, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_ui(new Ui::frmMain)
    , m_params(params) {
    m_ui->setupUi(this);
    // Designer leaves separators unnamed; the File menu's two go by their names like any item.
    QList<QAction *> separators;
    for (QAction *item : m_ui->mnuFile->actions()) {
        if (item->isSeparator())
            separators.append(item);
    }
    separators.at(0)->setObjectName(QStringLiteral("tag2"));
    separators.at(1)->setObjectName(QStringLiteral("tag0"));
    setWindowIcon(QIcon(SvgPixmap(QStringLiteral(":/startclock.svg"), QSize(64, 64))));
    m_ui->Picture1->setPixmap(
        SvgPixmap(QStringLiteral(":/clock-front.svg"), m_ui->Picture1->size()));
    m_ui->txtRecBuf->setFont(FixedPitchFont(9));
    m_ui->mnuRacing->menuAction()->setVisible(false);
    m_ui->mnuDeltaStart->menuAction()->setVisible(false);
    // Eight menus share 520 pixels: tight item padding keeps the last ones out of the
    // overflow button.
    m_ui->menuBar->setStyleSheet(
        QStringLiteral("QMenuBar { spacing: 0px; } QMenuBar::item { padding: 2px 4px; }"));
    // The client area is fixed; the menu bar comes on top of it, as the window grows by it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_link = new ClockLink(this);
    connectLink();
    connectMenus();
    load();
}

frmMain::~frmMain() {
    delete m_ui;
}

void frmMain::load() {
    setClockMenusEnabled(false);
    SetStartUpValues(m_params);
    RefreshMenuSummary();
    m_params.ClockIsGps = false;
    ResetCommandStatus();
}

void frmMain::connectMenus() {
    connect(m_ui->cmdClear, &QPushButton::clicked, this, &frmMain::cmdClearClicked);
    connect(m_ui->mnuQuit, &QAction::triggered, this, &frmMain::mnuQuitClicked);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &frmMain::mnuAboutClicked);
    connect(m_ui->mnuConnected, &QAction::triggered, this, &frmMain::mnuConnectedClicked);
    connect(m_ui->mnuSaveParams, &QAction::triggered, this, &frmMain::mnuSaveParamsClicked);
    connect(m_ui->mnuRaceIsRunning, &QAction::triggered, this, &frmMain::mnuRaceIsRunningClicked);
    connect(m_ui->mnuGetStartTimes, &QAction::triggered, this, &frmMain::mnuGetStartTimesClicked);
    connect(m_ui->mnuTimeBetweenStarts, &QAction::triggered, this,
            &frmMain::mnuTimeBetweenStartsClicked);
    connect(m_ui->mnuDiskRed, &QAction::triggered, this, &frmMain::mnuDiskRedClicked);
    connect(m_ui->mnuDiskGreen, &QAction::triggered, this, &frmMain::mnuDiskGreenClicked);
    connect(m_ui->mnuDiskYellow, &QAction::triggered, this, &frmMain::mnuDiskYellowClicked);
    connect(m_ui->mnuTimeToCountDown, &QAction::triggered, this,
            &frmMain::mnuTimeToCountDownClicked);
    connect(m_ui->mnuContinuousBeep, &QAction::triggered, this,
            &frmMain::mnuContinuousBeepClicked);
    connect(m_ui->mnuSingleBeep, &QAction::triggered, this, &frmMain::mnuSingleBeepClicked);
    connect(m_ui->mnuMeasurePrecision, &QAction::triggered, this,
            &frmMain::mnuMeasurePrecisionClicked);
    connect(m_ui->mnuGPSCorrection, &QAction::triggered, this, &frmMain::mnuGPSCorrectionClicked);
}

QList<QMenu *> frmMain::clockMenus() const {
    return {m_ui->mnuAcousticSignal, m_ui->mnuColorDisk, m_ui->mnuCountDown, m_ui->mnuDeltaStart,
            m_ui->mnuRacing,         m_ui->mnuGetStarts, m_ui->mnuTimeGPS,   m_ui->mnuTimeMeasure};
}

void frmMain::setClockMenusEnabled(bool enabled) {
    // The menu widget holds the state: a hidden menu's own action cannot be enabled in Qt,
    // and the widget passes its state on to the action of every visible menu.
    for (QMenu *menu : clockMenus())
        menu->setEnabled(enabled);
    m_ui->mnuSaveParams->setEnabled(enabled);
}

void frmMain::RefreshMenuSummary() {
    for (const SummaryCaption &entry : MenuSummaryCaptions(m_params)) {
        QAction *action = nullptr;
        switch (entry.item) {
        case SummaryItem::TimeBetweenStarts:
            action = m_ui->mnuTimeBetweenStarts;
            break;
        case SummaryItem::DiskGreen:
            action = m_ui->mnuDiskGreen;
            break;
        case SummaryItem::DiskRed:
            action = m_ui->mnuDiskRed;
            break;
        case SummaryItem::DiskYellow:
            action = m_ui->mnuDiskYellow;
            break;
        case SummaryItem::TimeToCountDown:
            action = m_ui->mnuTimeToCountDown;
            break;
        case SummaryItem::SingleBeep:
            action = m_ui->mnuSingleBeep;
            break;
        case SummaryItem::ContinuousBeep:
            action = m_ui->mnuContinuousBeep;
            break;
        }
        action->setText(entry.caption);
    }
}

void frmMain::ResetCommandStatus() {
    SetLabelBackColour(m_ui->lblStatus, StatusColour::Neutral);
    m_ui->lblStatus->clear();
}

void frmMain::setStatusCaption(const QString &caption) {
    m_ui->lblStatus->setText(caption);
}

void frmMain::SendClockCommand(const QString &commandText) {
    // A failed write has put its own report into the status label; that one stays.
    if (m_link->sendCommand(commandText))
        setStatusCaption(QString());
}

void frmMain::setComPortPath(int comNumber, const QString &devicePath) {
    m_link->facility().setPortPath(comNumber, devicePath);
}

namespace {
// Text reaches the receive box at most this late; the status label is not delayed.
constexpr int BoxFlushMs = 10;
} // namespace

void frmMain::connectLink() {
    m_boxFlush = new QTimer(this);
    m_boxFlush->setSingleShot(true);
    m_boxFlush->setInterval(BoxFlushMs);
    connect(m_boxFlush, &QTimer::timeout, this, &frmMain::boxFlushTimeout);
    connect(m_link, &ClockLink::ackReceived, this, &frmMain::clockAckReceived);
    connect(m_link, &ClockLink::nakReceived, this, &frmMain::clockNakReceived);
    connect(m_link, &ClockLink::answerTimedOut, this, &frmMain::timer2Timeout);
    connect(m_link, &ClockLink::textReceived, this, &frmMain::clockTextReceived);
    connect(m_link, &ClockLink::portLost, this, &frmMain::clockPortLost);
    connect(m_link, &ClockLink::writeFailed, this, &frmMain::clockWriteFailed);
}

void frmMain::showStatus(const QString &caption, const QColor &colour) {
    setStatusCaption(caption);
    SetLabelBackColour(m_ui->lblStatus, colour);
}

void frmMain::clockAckReceived() {
    showStatus(QStringLiteral(" >> ACK <<"), StatusColour::Ack);
}

void frmMain::clockNakReceived() {
    showStatus(QStringLiteral(" >> NACK <<"), StatusColour::Nack);
}

void frmMain::timer2Timeout() {
    showStatus(QStringLiteral(" >> TIMEOUT <<"), StatusColour::Timeout);
}

// At the caret, replacing any selection; the end stays in view while the caret is there.
void frmMain::clockTextReceived(const QString &text) {
    // Even an empty text replaces the selection, so a pending flush is what counts, not text.
    m_pendingText += text;
    if (!m_boxFlush->isActive())
        m_boxFlush->start();
}

namespace {
// Received lines per paragraph of the box's document (see WithSoftLineBreaks).
constexpr int LinesPerParagraph = 64;
} // namespace

void frmMain::boxFlushTimeout() {
    m_ui->txtRecBuf->insertPlainText(
        WithSoftLineBreaks(m_pendingText, m_linesInParagraph, LinesPerParagraph));
    m_pendingText.clear();
    trimReceiveBox();
    m_ui->txtRecBuf->ensureCursorVisible();
}

// A clock (or a faulty line) that never stops talking must not fill the memory: past the
// limit the oldest whole lines go, cut back to three quarters of it so that trimming is rare.
void frmMain::trimReceiveBox() {
    QTextDocument *document = m_ui->txtRecBuf->document();
    const qsizetype count = document->characterCount();
    if (count <= m_receiveBoxLimit)
        return;
    const qsizetype cut = count - m_receiveBoxLimit * 3 / 4;
    qsizetype end = document->findBlock(static_cast<int>(cut)).position();
    if (count - end > m_receiveBoxLimit)
        end = cut; // one endless line: cut inside it
    QTextCursor cursor(document);
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// The port is closed already; the clock menus must not offer commands that cannot go out.
void frmMain::clockPortLost() {
    setClockMenusEnabled(false);
    showStatus(QStringLiteral(" >> PORT LOST <<"), StatusColour::Nack);
}

void frmMain::clockWriteFailed() {
    showStatus(QStringLiteral(" >> WRITE FAILED <<"), StatusColour::Nack);
}

void frmMain::closeEvent(QCloseEvent *event) {
    m_closing = true;
    QMainWindow::closeEvent(event);
}

bool frmMain::isPortOpen() const {
    return m_link->isPortOpen();
}

void frmMain::cmdClearClicked() {
    m_ui->txtRecBuf->clear();
}

void frmMain::mnuQuitClicked() {
    close();
}

// Unlike the parameter items, the About item leaves the status label as it is.
void frmMain::mnuAboutClicked() {
    frmAbout about(this);
    about.exec();
}

void frmMain::mnuConnectedClicked() {
    frmSerialPort dialog(*m_link, this);
    if (dialog.exec() == QDialog::Accepted) {
        setStatusCaption(QString());
        // A port lost while the dialog was still open cannot be connected.
        const bool connected = dialog.connectChosen() && m_link->isPortOpen();
        setClockMenusEnabled(connected);
        m_link->setMonitorEnabled(connected);
    } else if (!m_link->isPortOpen()) {
        // Closed without its button after a choice that left no port open.
        setClockMenusEnabled(false);
    }
}

void frmMain::mnuSaveParamsClicked() {
    RunSendAllSequence(*this);
}

// The action flips its own check mark before it reports the click, so `checked` is already
// the new state: checked announces a running race.
void frmMain::mnuRaceIsRunningClicked(bool checked) {
    ResetCommandStatus();
    SendClockCommand(CommandRacing(checked));
}

void frmMain::mnuGetStartTimesClicked() {
    ResetCommandStatus();
    SendClockCommand(CommandGetStartTimes());
}

void frmMain::mnuTimeBetweenStartsClicked() {
    ResetCommandStatus();
    frmTimeStarts dialog(*this);
    dialog.exec();
}

// The disk items store their colour before the dialog exists: its load step reads it.
void frmMain::openDiskDialog(const QString &colourName, const QColor &marker) {
    ResetCommandStatus();
    m_params.DiskColorToSet = colourName;
    frmDisk dialog(*this);
    dialog.setDiskMarkerColour(marker);
    dialog.exec();
}

void frmMain::mnuDiskRedClicked() {
    openDiskDialog(QStringLiteral("RED"), QColor(255, 0, 0));
}

void frmMain::mnuDiskGreenClicked() {
    openDiskDialog(QStringLiteral("GREEN"), QColor(0, 255, 0));
}

void frmMain::mnuDiskYellowClicked() {
    openDiskDialog(QStringLiteral("YELLOW"), QColor(255, 255, 0));
}

void frmMain::mnuTimeToCountDownClicked() {
    ResetCommandStatus();
    frmCountDown dialog(*this);
    dialog.exec();
}

// The beep items store their mode before the dialog exists (its load step reads it) and
// caption it once it is there.
void frmMain::openAcousticDialog(const QString &mode, const QString &caption) {
    ResetCommandStatus();
    m_params.AcousticMode = mode;
    frmAcoustic dialog(*this);
    dialog.setWindowTitle(caption);
    dialog.exec();
}

void frmMain::mnuContinuousBeepClicked() {
    openAcousticDialog(QStringLiteral("CONTINUOUS"),
                       QStringLiteral("Set Continuous Acoustic signal"));
}

void frmMain::mnuSingleBeepClicked() {
    openAcousticDialog(QStringLiteral("SINGLE"), QStringLiteral("Set Single Acoustic signal"));
}

void frmMain::mnuMeasurePrecisionClicked() {
    ResetCommandStatus();
    frmPrecision dialog(*this);
    dialog.exec();
}

void frmMain::mnuGPSCorrectionClicked() {
    ResetCommandStatus();
    frmTime dialog(*this);
    dialog.exec();
}
