#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class frmMain;
class QLabel;
class QWidget;

namespace Ui {
class frmCountDown;
}

// The countdown time as the clock shows it: two seven-segment digits over the picture's
// display. The digit buttons change the parameter set at once; Set only reports and
// refreshes the menu summary, and Cancel undoes nothing.
class frmCountDown : public QDialog {
    Q_OBJECT

public:
    explicit frmCountDown(frmMain &owner);
    ~frmCountDown() override;

    // Width of one digit cell of the strip: digit d starts 30 * d pixels from its left edge.
    static constexpr int DigitCellWidth = 30;

private:
    void load();
    // Slides the strip of viewport `index` (0 tens, 1 units) so that digit d shows.
    void showDigit(int index, int digit);
    void step(std::int16_t &digit, int index, int delta, int highest);

    void cmdUpHClicked();
    void cmdDownHClicked();
    void cmdUpLClicked();
    void cmdDownLClicked();
    void cmdSetClicked();

    Ui::frmCountDown *m_ui;
    frmMain &m_owner;
    std::array<QWidget *, 2> m_viewports{};
    std::array<QLabel *, 2> m_strips{};
};
