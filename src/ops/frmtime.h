#pragma once

#include <QDialog>

class frmMain;
class QButtonGroup;

namespace Ui {
class frmTime;
}

// Whether the clock is the GPS model, and its correction from GMT in whole hours. OK stores
// both; clearing the box switches GPS off at once, even if the dialog is then cancelled.
class frmTime : public QDialog {
    Q_OBJECT

public:
    explicit frmTime(frmMain &owner);
    ~frmTime() override;

private:
    void load();
    void setOffsetControlsEnabled(bool enabled);

    void check1Toggled(bool checked);
    void command2Clicked(int index);
    void command3Clicked();

    Ui::frmTime *m_ui;
    frmMain &m_owner;
    QButtonGroup *m_command2;
};
