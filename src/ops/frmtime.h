#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;

namespace Ui {
class frmTime;
}

// Whether the clock is the GPS model, and its correction from GMT in whole hours. Accepted (OK)
// means GPS on with gmtOffsetHours(); clearing the box switches GPS off at once
// (gpsSwitchedOff), even if the dialog is then cancelled.
class frmTime : public QDialog {
    Q_OBJECT

public:
    // The stored offset is the clock's encoding (see gmtoffset.h).
    frmTime(bool clockIsGps, std::int16_t gmtOffsetHours, QWidget *parent = nullptr);
    ~frmTime() override;

    // The offset shown when OK was pressed, in the clock's encoding.
    std::int16_t gmtOffsetHours() const { return m_gmtOffsetHours; }

signals:
    void gpsSwitchedOff();

private:
    void load(bool clockIsGps);
    void setOffsetControlsEnabled(bool enabled);

    void check1Toggled(bool checked);
    void command2Clicked(int index);
    void command3Clicked();

    Ui::frmTime *m_ui;
    QButtonGroup *m_command2;
    std::int16_t m_gmtOffsetHours;
};
