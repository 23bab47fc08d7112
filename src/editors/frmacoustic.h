#pragma once

#include <QDialog>

#include <cstdint>

namespace Ui {
class frmAcoustic;
}

// One of the two beep times (single or continuous; the opener captions the dialog), shown as
// stored and checked when Set is pressed; seconds() holds the accepted value once the dialog
// has been accepted. Sends nothing.
class frmAcoustic : public QDialog {
    Q_OBJECT

public:
    explicit frmAcoustic(std::int16_t seconds, QWidget *parent = nullptr);
    ~frmAcoustic() override;

    std::int16_t seconds() const { return m_seconds; }

private:
    void cmdSetClicked();

    Ui::frmAcoustic *m_ui;
    std::int16_t m_seconds;
};
