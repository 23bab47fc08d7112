#pragma once

#include <QDialog>
#include <QTimer>
#include <array>

class QLabel;

namespace Ui {
class frmAbout;
}

// The program's information window: pictures of the clock and the makers' logos, product and
// version, a note on the precision feature, and a contact notice scrolling through a strip at
// the bottom while the product label changes colour. Opened modally, a fresh box each time.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // The notice's left edge in twips, as the animation counts it.
    int messageLeftTwips() const { return m_messageLeftTwips; }

private:
    void loadPictures();
    void timer1Timeout();
    void command1Clicked();

    Ui::frmAbout *m_ui;
    // Image1(0) the clock, Image1(1) the square logo, Image1(2) the banner.
    std::array<QLabel *, 3> m_image1{};
    QTimer m_timer1;
    int m_messageLeftTwips = 0;
};
