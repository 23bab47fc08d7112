#pragma once

#include <QDialog>

class ClockLink;
class QButtonGroup;

namespace Ui {
class frmSerialPort;
}

// The port dialog: choosing Com1 to Com4 opens that port at once and starts the receive
// monitor; the button closes the dialog and tells the main window to connect ("CONNECT") or
// disconnect ("DISCONNECT"). The port itself is opened and closed only by a choice.
class frmSerialPort : public QDialog {
    Q_OBJECT

public:
    explicit frmSerialPort(ClockLink &link, QWidget *parent = nullptr);
    ~frmSerialPort() override;

    // What the button said when it was pressed; false after any other way of closing.
    bool connectChosen() const { return m_connectChosen; }

private:
    void load();
    void showDevicesInTooltips();
    void optPortClicked(int index);
    void cmdOKClicked();
    // The port facility's failure in the dialog's words; 8012 is not shown.
    void showPortError(int errorNumber);

    Ui::frmSerialPort *m_ui;
    QButtonGroup *m_optPort;
    ClockLink &m_link;
    bool m_connectChosen = false;
    // The option pressed was selected already: its click is a choice that toggles nothing.
    bool m_pressedWasChosen = false;
};
