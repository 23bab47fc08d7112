#pragma once

#include "clockparameters.h"
#include "commandstatus.h"

#include "racedbsettings.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class ClockSession;
class Journal;
class RaceDbForwarder;
class frmStartList;
class QMenu;

namespace Ui {
class frmMain;
}

// The program's only non-modal window: the menu bar every operation starts from, the receive
// box, the command status label and a picture of the clock. The operations themselves are the
// session's; the window opens the dialogs, stores what they hand back and shows what the
// session reports.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(ClockSession &session, QWidget *parent = nullptr);
    ~frmMain() override;

    ClockSession &session() { return m_session; }

    // Writes the current parameter values into the captions of the seven summary items: at the
    // start and at each parametersChanged() of the session.
    void RefreshMenuSummary();
    // The neutral status: empty caption on light grey.
    void ResetCommandStatus();
    // Caption only; the colour stays as the last reset or answer left it.
    void setStatusCaption(const QString &caption);

    bool isPortOpen() const;
    // The eight top-level clock menus and "Send parameters to Clock", switched together.
    void setClockMenusEnabled(bool enabled);
    // Com n (1 to 4) opens this device instead of its usual name.
    void setComPortPath(int comNumber, const QString &devicePath);
    // Com n is the simulated clock inside the program: while it is the Com chosen (Com1 until
    // the operator chooses), the caption says so, and the port dialog names it.
    void setSimulatedCom(int comNumber);

    // The journal the start-times window shows (none: the window says the journal is off),
    // and why it is off or what became of a damaged file. A problem is told once, in a
    // message that does not block the window; so is a journal that fails later.
    void setJournal(Journal *journal, const QString &problem);

    // The connection to the race database as the forwarder last told it; empty while none
    // forwards (no race database set, or no journal to forward from).
    QString raceDbState() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void showCaption();
    void connectMenus();
    void connectSession();

    void cmdClearClicked();
    void mnuQuitClicked();
    void mnuAboutClicked();
    void mnuConnectedClicked();
    void mnuPortSetupClicked();
    void mnuSaveParamsClicked();
    void mnuRaceIsRunningClicked(bool checked);
    void mnuGetStartTimesClicked();
    void mnuStartTimesListClicked();
    void mnuRaceDbClicked();
    // The forwarder of the journal's starts to the race database set, started again for a
    // new setting or journal; none without either.
    void startForwarder();
    void showJournalProblem(const QString &problem);
    void showJournalNotice(const QString &notice);
    void mnuTimeBetweenStartsClicked();
    void mnuDiskRedClicked();
    void mnuDiskGreenClicked();
    void mnuDiskYellowClicked();
    void mnuTimeToCountDownClicked();
    void mnuContinuousBeepClicked();
    void mnuSingleBeepClicked();
    void mnuMeasurePrecisionClicked();
    void mnuGPSCorrectionClicked();
    void openDiskDialog(DiskColour colour);
    void openAcousticDialog(BeepKind kind, const QString &caption);
    // What the disk, countdown and acoustic editors show once a value is stored.
    void showValueStored();

    QList<QMenu *> clockMenus() const;

    void sessionStatusChanged(CommandStatus status);
    void sessionPortLost();
    void sessionPortReconnected();
    void sendAllStarted();
    void sendAllStep(int digit);
    void sendAllEnded();

    Ui::frmMain *m_ui;
    ClockSession &m_session;
    // A send-all has started and its first pointer is still to be pushed.
    bool m_pointerPending = false;
    Journal *m_journal = nullptr;
    QString m_journalProblem;
    bool m_journalProblemShown = false;
    int m_simulatedCom = 0;
    // The Com the port dialog chose last; Com1 until then.
    int m_chosenCom = 1;
    QPointer<frmStartList> m_startList;
    // Where the starts go beside the journal (File / Race database ...), as stored.
    RaceDbSettings m_raceDb;
    std::unique_ptr<RaceDbForwarder> m_forwarder;
    QString m_raceDbProblem;
};
