#pragma once

#include <QDialog>

class frmMain;

namespace Ui {
class frmAcoustic;
}

// One of the two beep times (single or continuous, as the menu item chose in AcousticMode),
// checked, stored and reported as "SETTED". Sends nothing.
class frmAcoustic : public QDialog {
    Q_OBJECT

public:
    explicit frmAcoustic(frmMain &owner);
    ~frmAcoustic() override;

private:
    void load();

    void cmdSetClicked();

    Ui::frmAcoustic *m_ui;
    frmMain &m_owner;
};
