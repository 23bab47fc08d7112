#pragma once

#include <QMainWindow>

struct ClockParameters;
class QAction;
class QColor;
class QMenu;
class ClockLink;
class QTimer;

namespace Ui {
class frmMain;
}

// The program's only non-modal window: the menu bar every operation starts from, the receive
// box, the command status label and a picture of the clock.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(ClockParameters &params, QWidget *parent = nullptr);
    ~frmMain() override;

    ClockParameters &parameters() { return m_params; }

    // Writes the current parameter values into the captions of the seven summary items.
    void RefreshMenuSummary();
    // The neutral status: empty caption on light grey.
    void ResetCommandStatus();
    // Caption only; the colour stays as the last reset or answer left it.
    void setStatusCaption(const QString &caption);

    // Writes the frame of one command text in one write, clears the status caption and starts
    // the answer timeout. Does not wait for the clock.
    void SendClockCommand(const QString &commandText);

    // True once the window has been asked to close: a running sequence stops writing.
    bool isClosing() const { return m_closing; }
    bool isPortOpen() const;

    // The eight top-level clock menus and "Send parameters to Clock", switched together.
    void setClockMenusEnabled(bool enabled);

    // Com n (1 to 4) opens this device instead of its usual name.
    void setComPortPath(int comNumber, const QString &devicePath);
    // The receive box keeps at least this many characters; beyond it the oldest lines go.
    void setReceiveBoxLimit(qsizetype characters) { m_receiveBoxLimit = characters; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void connectMenus();

    void cmdClearClicked();
    void mnuQuitClicked();
    void mnuAboutClicked();
    void mnuConnectedClicked();
    void mnuSaveParamsClicked();
    void mnuRaceIsRunningClicked(bool checked);
    void mnuGetStartTimesClicked();
    void mnuTimeBetweenStartsClicked();
    void mnuDiskRedClicked();
    void mnuDiskGreenClicked();
    void mnuDiskYellowClicked();
    void mnuTimeToCountDownClicked();
    void mnuContinuousBeepClicked();
    void mnuSingleBeepClicked();
    void mnuMeasurePrecisionClicked();
    void mnuGPSCorrectionClicked();
    void openDiskDialog(const QString &colourName, const QColor &marker);
    void openAcousticDialog(const QString &mode, const QString &caption);

    QList<QMenu *> clockMenus() const;

    void connectLink();
    void showStatus(const QString &caption, const QColor &colour);
    void clockAckReceived();
    void clockNakReceived();
    void timer2Timeout();
    void clockTextReceived(const QString &text);
    void clockPortLost();
    void clockWriteFailed();
    void boxFlushTimeout();
    void trimReceiveBox();

    Ui::frmMain *m_ui;
    ClockParameters &m_params;
    bool m_closing = false;
    ClockLink *m_link = nullptr;
    // Far above the 10 MB a day of racing could ever bring.
    qsizetype m_receiveBoxLimit = 32 * 1024 * 1024;
    // Received text waiting for the receive box: a flood arrives in chunks of a few KiB, and
    // the box takes them far faster together than one by one.
    QString m_pendingText;
    int m_linesInParagraph = 0;
    QTimer *m_boxFlush = nullptr;
};
