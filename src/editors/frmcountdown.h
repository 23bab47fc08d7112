#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QLabel;
class QWidget;

namespace Ui {
class frmCountDown;
}

// The countdown time as the clock shows it: two seven-segment digits over the picture's
// display. Every digit button's change is handed on at once (digitsChanged), so the opener
// stores it then; Set only closes the dialog as accepted, and Cancel undoes nothing.
class frmCountDown : public QDialog {
    Q_OBJECT

public:
    frmCountDown(std::int16_t highDigit, std::int16_t lowDigit, QWidget *parent = nullptr);
    ~frmCountDown() override;

    std::int16_t highDigit() const { return m_high; }
    std::int16_t lowDigit() const { return m_low; }

    // Width of one digit cell of the strip: digit d starts 30 * d pixels from its left edge.
    static constexpr int DigitCellWidth = 30;

signals:
    void digitsChanged(std::int16_t highDigit, std::int16_t lowDigit);

private:
    // Slides the strip of viewport `index` (0 tens, 1 units) so that digit d shows.
    void showDigit(int index, int digit);
    void step(std::int16_t &digit, int index, int delta, int highest);

    void cmdUpHClicked();
    void cmdDownHClicked();
    void cmdUpLClicked();
    void cmdDownLClicked();

    Ui::frmCountDown *m_ui;
    std::int16_t m_high;
    std::int16_t m_low;
    std::array<QWidget *, 2> m_viewports{};
    std::array<QLabel *, 2> m_strips{};
};
