#pragma once

#include <QDialog>

class frmMain;
class QColor;

namespace Ui {
class frmDisk;
}

// One of the three disk light times (red, yellow or green, as the menu item chose in
// DiskColorToSet), checked, stored and reported as "SETTED". Sends nothing.
class frmDisk : public QDialog {
    Q_OBJECT

public:
    explicit frmDisk(frmMain &owner);
    ~frmDisk() override;

    // The colour of the disk marker drawn over the picture's disk light.
    void setDiskMarkerColour(const QColor &colour);

private:
    void load();

    void cmdSetClicked();

    Ui::frmDisk *m_ui;
    frmMain &m_owner;
};
