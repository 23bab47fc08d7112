#pragma once

#include <QDialog>

class frmMain;
class QLineEdit;

namespace Ui {
class frmTimeStarts;
}

// The interval between two starts, minutes and seconds, set with "+" and "-" and sent to the
// clock at once by Set.
class frmTimeStarts : public QDialog {
    Q_OBJECT

public:
    explicit frmTimeStarts(frmMain &owner);
    ~frmTimeStarts() override;

private:
    void load();
    void step(QLineEdit *box, int delta, int lowest, int highest);

    void command10Clicked();
    void command11Clicked();
    void command12Clicked();
    void command13Clicked();
    void cmdSetClicked();

    Ui::frmTimeStarts *m_ui;
    frmMain &m_owner;
};
