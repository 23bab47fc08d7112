#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;

namespace Ui {
class frmSerialPort;
}

// The port dialog: choosing Com1 to Com4 asks for that port to be opened at once (portChosen)
// and shows the outcome it is given; the button closes the dialog and tells the main window to
// connect ("CONNECT") or disconnect ("DISCONNECT"). The port itself is opened and closed only by
// a choice.
class frmSerialPort : public QDialog {
    Q_OBJECT

public:
    // `devices`: what Com1 to Com4 open now, shown in each option's tooltip (empty: no tip).
    explicit frmSerialPort(const QStringList &devices, QWidget *parent = nullptr);
    ~frmSerialPort() override;

    // The outcome of the last choice: 0 or the port's error number, and whether a port is open
    // now.
    void showPortResult(int errorNumber, bool portOpen);
    // Who holds the port the last choice found in use, in the status's tooltip.
    void showPortHolder(const QString &holder);
    // Com n (1 to 4) opens the simulated clock inside the program, at `device`.
    void markSimulated(int comNumber, const QString &device);

    // What the button said when it was pressed; false after any other way of closing.
    bool connectChosen() const { return m_connectChosen; }

signals:
    // The operator chose Com n (1 to 4), also the one chosen already.
    void portChosen(int comNumber);

private:
    void load(const QStringList &devices);
    void showDevicesInTooltips(const QStringList &devices);
    void optPortClicked(int index);
    void cmdOKClicked();

    Ui::frmSerialPort *m_ui;
    QButtonGroup *m_optPort;
    bool m_connectChosen = false;
    // The option pressed was selected already: its click is a choice that toggles nothing.
    bool m_pressedWasChosen = false;
};
