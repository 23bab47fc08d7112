#pragma once

#include "clockparameters.h"

#include <QDialog>

#include <cstdint>

namespace Ui {
class frmDisk;
}

// One of the three disk light times (red, yellow or green), shown as stored and checked when
// Set is pressed; seconds() holds the accepted value once the dialog has been accepted. Sends
// nothing.
class frmDisk : public QDialog {
    Q_OBJECT

public:
    frmDisk(DiskColour colour, std::int16_t seconds, QWidget *parent = nullptr);
    ~frmDisk() override;

    std::int16_t seconds() const { return m_seconds; }

private:
    void load(DiskColour colour);

    void cmdSetClicked();

    Ui::frmDisk *m_ui;
    std::int16_t m_seconds;
};
