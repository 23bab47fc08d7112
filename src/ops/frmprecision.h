#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;

namespace Ui {
class frmPrecision;
}

// Time-measure mode and printing precision, shown on a sample of the printer paper. Works on
// its own copy of the code, handed back by precisionCode() once OK has accepted the dialog.
// Sends nothing.
class frmPrecision : public QDialog {
    Q_OBJECT

public:
    explicit frmPrecision(std::int16_t precisionCode, QWidget *parent = nullptr);
    ~frmPrecision() override;

    std::int16_t precisionCode() const { return m_pendingPrecisionCode; }

private:
    void load(std::int16_t code);
    // Writes the sample and the precision label for a code; any other code writes neither.
    void ShowPrecisionSample(int code);

    void timeModeToggled(int index, bool checked);
    void command2Clicked(int index);

    Ui::frmPrecision *m_ui;
    QButtonGroup *m_timeMode;
    QButtonGroup *m_command2;
    std::int16_t m_pendingPrecisionCode = 0;
};
