#pragma once

#include <QDialog>

#include <cstdint>

class frmMain;
class QButtonGroup;

namespace Ui {
class frmPrecision;
}

// Time-measure mode and printing precision, shown on a sample of the printer paper. Works on
// its own copy of the code; only OK stores it. Sends nothing.
class frmPrecision : public QDialog {
    Q_OBJECT

public:
    explicit frmPrecision(frmMain &owner);
    ~frmPrecision() override;

private:
    void load();
    // Writes the sample and the precision label for a code; any other code writes neither.
    void ShowPrecisionSample(int code);

    void timeModeToggled(int index, bool checked);
    void command2Clicked(int index);
    void command3Clicked();

    Ui::frmPrecision *m_ui;
    frmMain &m_owner;
    QButtonGroup *m_timeMode;
    QButtonGroup *m_command2;
    std::int16_t m_pendingPrecisionCode = 0;
};
