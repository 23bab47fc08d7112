#include "frmmain.h"
#include "ui_frmmain.h"

#include "clocksession.h"
#include "compactmenubarstyle.h"
#include "countdownpointer.h"
#include "frmabout.h"
#include "frmacoustic.h"
#include "frmcountdown.h"
#include "frmdisk.h"
#include "frmportsetup.h"
#include "frmprecision.h"
#include "frmracedb.h"
#include "frmserialport.h"
#include "frmstartlist.h"
#include "frmtime.h"
#include "frmtimestarts.h"
#include "journal.h"
#include "labelcolour.h"
#include "menusummary.h"
#include "racedbaddress.h"
#include "racedbforwarder.h"
#include "racedbschema.h"
#include "receivebox.h"
#include "serialerror.h"
#include "svgpicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <functional>

namespace {

// The session's parameter set with one change made to it, stored through the session.
void ChangeParameters(ClockSession &session,
                      const std::function<void(ClockParameters &)> &change) {
    ClockParameters params = session.parameters();
    change(params);
    session.setParameters(params);
}

template <typename Params> auto &DiskSeconds(Params &p, DiskColour colour) {
    return colour == DiskColour::Red      ? p.DiskRedSec
           : colour == DiskColour::Yellow ? p.DiskYellowSec
                                          : p.DiskGreenSec;
}

template <typename Params> auto &BeepSeconds(Params &p, BeepKind kind) {
    return kind == BeepKind::Continuous ? p.ContinuousBeepSec : p.SingleBeepSec;
}

} // namespace

frmMain::frmMain(ClockSession &session, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_ui(new Ui::frmMain)
    , m_session(session) {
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
    m_ui->txtRecBuf->setFixedPitchPointSize(9);
    m_ui->mnuRacing->menuAction()->setVisible(false);
    m_ui->mnuDeltaStart->menuAction()->setVisible(false);
    // Eight menus share 520 pixels: tight items keep the last ones out of the overflow button.
    CompactMenuBarStyle::applyTo(m_ui->menuBar);
    // The client area is fixed; the menu bar comes on top of it, as the window grows by it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connectSession();
    connectMenus();
    load();
    m_raceDb = RaceDbSettings::load();
}

// The forwarder's thread ends before the journal it reads goes.
frmMain::~frmMain() {
    m_forwarder.reset();
    delete m_ui;
}

// The session has set the start-up values and a clock that is not GPS-controlled.
void frmMain::load() {
    setClockMenusEnabled(false);
    RefreshMenuSummary();
    ResetCommandStatus();
}

void frmMain::connectMenus() {
    connect(m_ui->cmdClear, &QPushButton::clicked, this, &frmMain::cmdClearClicked);
    connect(m_ui->mnuQuit, &QAction::triggered, this, &frmMain::mnuQuitClicked);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &frmMain::mnuAboutClicked);
    connect(m_ui->mnuConnected, &QAction::triggered, this, &frmMain::mnuConnectedClicked);
    connect(m_ui->mnuPortSetup, &QAction::triggered, this, &frmMain::mnuPortSetupClicked);
    connect(m_ui->mnuSaveParams, &QAction::triggered, this, &frmMain::mnuSaveParamsClicked);
    connect(m_ui->mnuRaceIsRunning, &QAction::triggered, this, &frmMain::mnuRaceIsRunningClicked);
    connect(m_ui->mnuGetStartTimes, &QAction::triggered, this, &frmMain::mnuGetStartTimesClicked);
    connect(m_ui->mnuStartTimesList, &QAction::triggered, this,
            &frmMain::mnuStartTimesListClicked);
    connect(m_ui->mnuRaceDb, &QAction::triggered, this, &frmMain::mnuRaceDbClicked);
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
    for (const SummaryCaption &entry : MenuSummaryCaptions(m_session.parameters())) {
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
    m_ui->lblStatus->setToolTip(QString());
}

void frmMain::setStatusCaption(const QString &caption) {
    m_ui->lblStatus->setText(caption);
    m_ui->lblStatus->setToolTip(QString());
}

void frmMain::setComPortPath(int comNumber, const QString &devicePath) {
    m_session.setComPortPath(comNumber, devicePath);
}

void frmMain::setSimulatedCom(int comNumber) {
    m_simulatedCom = comNumber;
    showCaption();
}

// A simulated clock is never taken for the real one.
void frmMain::showCaption() {
    setWindowTitle(m_simulatedCom != 0 && m_simulatedCom == m_chosenCom
                       ? tr("Lumo - controller (simulated clock)")
                       : tr("Lumo - controller"));
}

void frmMain::connectSession() {
    // The summary follows the parameter set whoever changes it: a dialog, or "TD" storing the
    // time between starts.
    connect(&m_session, &ClockSession::parametersChanged, this, &frmMain::RefreshMenuSummary);
    connect(&m_session, &ClockSession::statusChanged, this, &frmMain::sessionStatusChanged);
    connect(&m_session, &ClockSession::textReceived, m_ui->txtRecBuf, &ReceiveBox::appendReceived);
    connect(&m_session, &ClockSession::portLost, this, &frmMain::sessionPortLost);
    connect(&m_session, &ClockSession::portReconnected, this, &frmMain::sessionPortReconnected);
    connect(&m_session, &ClockSession::sendAllStarted, this, &frmMain::sendAllStarted);
    connect(&m_session, &ClockSession::sendAllStep, this, &frmMain::sendAllStep);
    connect(&m_session, &ClockSession::sendAllEnded, this, &frmMain::sendAllEnded);
}

void frmMain::sessionStatusChanged(CommandStatus status) {
    setStatusCaption(StatusCaption(status));
    // The caption is short enough for the label; the tooltip tells the whole story.
    if (status == CommandStatus::ReconnectedSendAgain)
        m_ui->lblStatus->setToolTip(
            tr("The port is back after a loss that cut \"Send parameters to Clock\" "
               "short: the clock holds only part of the values."));
    switch (status) {
    case CommandStatus::Sent:
        break; // the colour stays as the last reset or answer left it
    case CommandStatus::Neutral:
        SetLabelBackColour(m_ui->lblStatus, StatusColour::Neutral);
        break;
    case CommandStatus::Ack:
    case CommandStatus::Reconnected:
        SetLabelBackColour(m_ui->lblStatus, StatusColour::Ack);
        break;
    // Not green: the clock may hold only part of the values.
    case CommandStatus::Timeout:
    case CommandStatus::ReconnectedSendAgain:
        SetLabelBackColour(m_ui->lblStatus, StatusColour::Timeout);
        break;
    case CommandStatus::Nack:
    case CommandStatus::PortLost:
    case CommandStatus::WriteFailed:
        SetLabelBackColour(m_ui->lblStatus, StatusColour::Nack);
        break;
    }
}

// The port is closed already; the clock menus must not offer commands that cannot go out.
void frmMain::sessionPortLost() {
    setClockMenusEnabled(false);
}

void frmMain::sessionPortReconnected() {
    setClockMenusEnabled(true);
}

// Each sequence pushes its own pointer and pops it at its end: one started inside another's
// pause runs whole, and the outer one's digit comes back after it.
void frmMain::sendAllStarted() {
    m_pointerPending = true;
}

void frmMain::sendAllStep(int digit) {
    const QCursor pointer =
        digit == ClockSession::ClosingStep ? QCursor(Qt::WaitCursor) : CountdownPointer(digit);
    if (m_pointerPending) {
        ScreenPointer::begin(pointer);
        m_pointerPending = false;
    } else {
        ScreenPointer::change(pointer);
    }
}

// Every sequence that starts writes at least its first step, so a pointer was pushed.
void frmMain::sendAllEnded() {
    ScreenPointer::end();
}

// A send-all waiting in a pause writes nothing more once the window is closing.
void frmMain::closeEvent(QCloseEvent *event) {
    m_session.stop();
    QMainWindow::closeEvent(event);
}

bool frmMain::isPortOpen() const {
    return m_session.isPortOpen();
}

void frmMain::cmdClearClicked() {
    m_ui->txtRecBuf->clearReceived();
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
    QStringList devices;
    for (int n = 1; n <= 4; ++n)
        devices.append(m_session.deviceName(n));
    frmSerialPort dialog(devices, this);
    if (m_simulatedCom != 0)
        dialog.markSimulated(m_simulatedCom, devices.value(m_simulatedCom - 1));
    connect(&dialog, &frmSerialPort::portChosen, this, [this, &dialog](int comNumber) {
        const int error = m_session.connectCom(comNumber);
        m_chosenCom = comNumber;
        showCaption();
        dialog.showPortResult(error, m_session.isPortOpen());
        if (error == SerialError::InUse)
            dialog.showPortHolder(m_session.deviceHolder(comNumber));
    });
    if (dialog.exec() == QDialog::Accepted) {
        setStatusCaption(QString());
        // A port lost while the dialog was still open cannot be connected.
        const bool connected = dialog.connectChosen() && m_session.confirmConnection();
        if (!connected)
            m_session.disconnectPort();
        setClockMenusEnabled(connected);
    } else if (!m_session.isPortOpen()) {
        // Closed without its button after a choice that left no port open.
        setClockMenusEnabled(false);
    }
}

// A binding changed here takes effect at once, also over a --comN of this run; the others are
// left as the command line set them.
void frmMain::mnuPortSetupClicked() {
    std::array<DeviceBinding, 4> stored;
    for (int n = 1; n <= 4; ++n)
        stored[n - 1] = m_session.storedBinding(n);
    frmPortSetup dialog(stored, this);
    dialog.setDeviceCheck([this](const QString &path) { return m_session.checkDevice(path); });
    dialog.setDevices(m_session.presentDevices());
    connect(&m_session, &ClockSession::deviceListChanged, &dialog,
            [this, &dialog] { dialog.setDevices(m_session.presentDevices()); });
    m_session.setDeviceListWatched(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_session.setDeviceListWatched(false);
    if (!accepted)
        return;
    for (int n = 1; n <= 4; ++n) {
        const DeviceBinding chosen = dialog.binding(n);
        if (chosen != stored[n - 1])
            m_session.storeBinding(n, chosen);
    }
}

void frmMain::mnuSaveParamsClicked() {
    m_session.sendAll();
}

// The action flips its own check mark before it reports the click, so `checked` is already
// the new state: checked announces a running race.
void frmMain::mnuRaceIsRunningClicked(bool checked) {
    m_session.setRacing(checked);
}

void frmMain::mnuGetStartTimesClicked() {
    m_session.getStartTimes();
}

void frmMain::setJournal(Journal *journal, const QString &problem) {
    m_journal = journal;
    m_journalProblem = problem;
    if (m_journal) {
        connect(m_journal, &Journal::failed, this, &frmMain::showJournalProblem);
        connect(m_journal, &Journal::noticed, this, &frmMain::showJournalNotice);
        // Opened in the background: what it found is told then.
        connect(m_journal, &Journal::opened, this, [this] {
            m_journalProblem = m_journal->problem();
            if (!m_journalProblem.isEmpty())
                showJournalProblem(m_journalProblem);
            startForwarder();
        });
        // Each commit of a start goes on at once, rather than when the file's watch tells.
        const auto poke = [this] {
            if (m_forwarder)
                m_forwarder->poke();
        };
        connect(m_journal, &Journal::startAdded, this, poke);
        connect(m_journal, &Journal::startChanged, this, poke);
    }
    if (!problem.isEmpty())
        showJournalProblem(problem);
    startForwarder();
}

void frmMain::startForwarder() {
    m_forwarder.reset();
    m_raceDbProblem.clear();
    if (!m_raceDb.isSet() || !m_journal || !m_journal->isOpen())
        return;
    QString why;
    const std::optional<RaceDbAddress> address = RaceDbAddress::parse(m_raceDb.uri, why);
    if (!address)
        return;
    m_forwarder = std::make_unique<RaceDbForwarder>(*address, m_journal->path(), m_raceDb.station);
    connect(m_forwarder.get(), &RaceDbForwarder::problem, this,
            [this](const QString &problem) { m_raceDbProblem = problem; });
    m_forwarder->start();
}

QString frmMain::raceDbState() const {
    return m_forwarder ? m_forwarder->state() : QString();
}

// What the dialog shows of the connection: the forwarder's state, else why nothing is sent.
void frmMain::mnuRaceDbClicked() {
    frmRaceDb dialog(m_raceDb.uri, m_raceDb.station, this);
    dialog.setCheck([](const QString &uri, const QString &station) {
        QString why;
        if (RaceDbAddress::holdsPassword(uri))
            return tr("A password does not go into the URI, nor into the settings: give it "
                      "through ~/.pgpass, PGPASSFILE, PGPASSWORD or a service file.");
        if (!RaceDbAddress::parse(uri, why))
            return why.section(QStringLiteral(": "), 1);
        if (!station.isEmpty() && !RaceDbSchema::isStationName(station))
            return tr("The station is a database user's name: lower-case letters, digits and "
                      "_, at most 63.");
        return QString();
    });
    const auto showState = [this, &dialog] {
        if (!m_raceDb.isSet())
            dialog.showState(tr("not set"));
        else if (!m_forwarder)
            dialog.showState(tr("nothing is sent without the journal"));
        else
            dialog.showState(m_forwarder->state().isEmpty() ? tr("connecting ...")
                                                            : m_forwarder->state(),
                             m_raceDbProblem);
    };
    showState();
    if (m_forwarder) {
        connect(m_forwarder.get(), &RaceDbForwarder::stateChanged, &dialog, showState);
        connect(m_forwarder.get(), &RaceDbForwarder::problem, &dialog, showState);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RaceDbSettings chosen{dialog.uri(), dialog.station()};
    if (chosen.uri == m_raceDb.uri && chosen.station == m_raceDb.station)
        return;
    m_raceDb = chosen;
    RaceDbSettings::store(chosen);
    startForwarder();
    if (m_startList)
        m_startList->setRaceDatabase(m_raceDb.uri);
}

void frmMain::showJournalProblem(const QString &problem) {
    m_journalProblem = problem;
    if (m_journalProblemShown)
        return;
    m_journalProblemShown = true;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Race journal"),
                                tr("The race journal: %1.\nThe controller works on; "
                                   "the start times list tells the state.")
                                    .arg(problem),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("msgJournal"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// The journal goes on after something worth knowing (its file moved or damaged, another program
// holding it); each is said once, in a box of its own that waits for nobody.
void frmMain::showJournalNotice(const QString &notice) {
    auto *box = new QMessageBox(QMessageBox::Information, tr("Race journal"),
                                tr("The race journal: %1.").arg(notice), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("msgJournalNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// One window at a time; choosing the item again brings it to the front.
void frmMain::mnuStartTimesListClicked() {
    if (!m_startList) {
        m_startList = new frmStartList(m_journal, m_journalProblem, this);
        m_startList->setObjectName(QStringLiteral("frmStartList"));
        m_startList->setRaceDatabase(m_raceDb.uri);
        m_startList->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_startList->show();
    m_startList->raise();
    m_startList->activateWindow();
}

void frmMain::showValueStored() {
    setStatusCaption(tr("SETTED"));
}

// Set writes TD while the dialog is still open, and the session stores the values; the clock's
// answer shows once the dialog has gone.
void frmMain::mnuTimeBetweenStartsClicked() {
    ResetCommandStatus();
    const ClockParameters &p = m_session.parameters();
    frmTimeStarts dialog(p.TimeBetweenStartsMin, p.TimeBetweenStartsSec, this);
    connect(&dialog, &frmTimeStarts::setClicked, &m_session, &ClockSession::sendTimeBetweenStarts);
    dialog.exec();
}

void frmMain::openDiskDialog(DiskColour colour) {
    ResetCommandStatus();
    frmDisk dialog(colour, DiskSeconds(m_session.parameters(), colour), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ChangeParameters(m_session,
                     [&](ClockParameters &p) { DiskSeconds(p, colour) = dialog.seconds(); });
    showValueStored();
}

void frmMain::mnuDiskRedClicked() {
    openDiskDialog(DiskColour::Red);
}

void frmMain::mnuDiskGreenClicked() {
    openDiskDialog(DiskColour::Green);
}

void frmMain::mnuDiskYellowClicked() {
    openDiskDialog(DiskColour::Yellow);
}

// Each digit is stored as soon as a button changes it, so Cancel keeps what was stepped to; the
// summary follows each digit, and shows the countdown that "Send parameters to Clock" sends.
void frmMain::mnuTimeToCountDownClicked() {
    ResetCommandStatus();
    const ClockParameters &p = m_session.parameters();
    frmCountDown dialog(p.CountDownHighDigit, p.CountDownLowDigit, this);
    connect(&dialog, &frmCountDown::digitsChanged, this,
            [this](std::int16_t high, std::int16_t low) {
                ChangeParameters(m_session, [&](ClockParameters &changed) {
                    changed.CountDownHighDigit = high;
                    changed.CountDownLowDigit = low;
                });
            });
    if (dialog.exec() == QDialog::Accepted)
        showValueStored();
}

// The caption is set once the dialog has loaded its value.
void frmMain::openAcousticDialog(BeepKind kind, const QString &caption) {
    ResetCommandStatus();
    frmAcoustic dialog(BeepSeconds(m_session.parameters(), kind), this);
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ChangeParameters(m_session,
                     [&](ClockParameters &p) { BeepSeconds(p, kind) = dialog.seconds(); });
    showValueStored();
}

void frmMain::mnuContinuousBeepClicked() {
    openAcousticDialog(BeepKind::Continuous, tr("Set Continuous Acoustic signal"));
}

void frmMain::mnuSingleBeepClicked() {
    openAcousticDialog(BeepKind::Single, tr("Set Single Acoustic signal"));
}

// The precision is not part of the menu summary: no "SETTED".
void frmMain::mnuMeasurePrecisionClicked() {
    ResetCommandStatus();
    frmPrecision dialog(m_session.parameters().PrecisionCode, this);
    if (dialog.exec() == QDialog::Accepted)
        ChangeParameters(m_session,
                         [&](ClockParameters &p) { p.PrecisionCode = dialog.precisionCode(); });
}

// Clearing the box switches GPS off at once, even when the dialog is then cancelled.
void frmMain::mnuGPSCorrectionClicked() {
    ResetCommandStatus();
    const ClockParameters &p = m_session.parameters();
    frmTime dialog(p.ClockIsGps, p.GmtOffsetHours, this);
    connect(&dialog, &frmTime::gpsSwitchedOff, this, [this] {
        ChangeParameters(m_session, [](ClockParameters &changed) { changed.ClockIsGps = false; });
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    ChangeParameters(m_session, [&](ClockParameters &changed) {
        changed.ClockIsGps = true;
        changed.GmtOffsetHours = dialog.gmtOffsetHours();
    });
}
