#include "frmmain.h"
#include "ui_frmmain.h"

#include "commandframe.h"
#include "frmabout.h"
#include "frmacoustic.h"
#include "frmdisk.h"
#include "frmtimestarts.h"
#include "labelcolour.h"
#include "menusummary.h"
#include "sendall.h"
#include "widgetfonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QPixmap>
#include <QScreen>

frmMain::frmMain(ClockParameters &params, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_ui(new Ui::frmMain)
    , m_params(params) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/startclock.svg")));
    m_ui->Picture1->setPixmap(QPixmap(QStringLiteral(":/clock-front.svg")));
    m_ui->txtRecBuf->setFont(FixedPitchFont(9));
    m_ui->mnuRacing->menuAction()->setVisible(false);
    m_ui->mnuDeltaStart->menuAction()->setVisible(false);
    // The client area is fixed; the menu bar comes on top of it, as the window grows by it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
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
    Q_UNUSED(commandText) // written by the clock link
}

void frmMain::closeEvent(QCloseEvent *event) {
    m_closing = true;
    QMainWindow::closeEvent(event);
}

bool frmMain::isPortOpen() const {
    return true; // answered by the clock link
}

void frmMain::cmdClearClicked() {
    m_ui->txtRecBuf->clear();
}

void frmMain::mnuQuitClicked() {
    close();
}

// Filled in by the windows and operations behind them.
// Unlike the parameter items, the About item leaves the status label as it is.
void frmMain::mnuAboutClicked() {
    frmAbout about(this);
    about.exec();
}
void frmMain::mnuConnectedClicked() {}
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
void frmMain::mnuDiskRedClicked() {
    ResetCommandStatus();
    m_params.DiskColorToSet = QStringLiteral("RED");
    frmDisk dialog(*this);
    dialog.setDiskMarkerColour(QColor(255, 0, 0));
    dialog.exec();
}

void frmMain::mnuDiskGreenClicked() {
    ResetCommandStatus();
    m_params.DiskColorToSet = QStringLiteral("GREEN");
    frmDisk dialog(*this);
    dialog.setDiskMarkerColour(QColor(0, 255, 0));
    dialog.exec();
}

void frmMain::mnuDiskYellowClicked() {
    ResetCommandStatus();
    m_params.DiskColorToSet = QStringLiteral("YELLOW");
    frmDisk dialog(*this);
    dialog.setDiskMarkerColour(QColor(255, 255, 0));
    dialog.exec();
}

void frmMain::mnuTimeToCountDownClicked() {}
// The beep items store their mode before the dialog exists (its load step reads it) and
// caption it once it is there.
void frmMain::mnuContinuousBeepClicked() {
    ResetCommandStatus();
    m_params.AcousticMode = QStringLiteral("CONTINUOUS");
    frmAcoustic dialog(*this);
    dialog.setWindowTitle(QStringLiteral("Set Continuous Acoustic signal"));
    dialog.exec();
}

void frmMain::mnuSingleBeepClicked() {
    ResetCommandStatus();
    m_params.AcousticMode = QStringLiteral("SINGLE");
    frmAcoustic dialog(*this);
    dialog.setWindowTitle(QStringLiteral("Set Single Acoustic signal"));
    dialog.exec();
}

void frmMain::mnuMeasurePrecisionClicked() {}
void frmMain::mnuGPSCorrectionClicked() {}
