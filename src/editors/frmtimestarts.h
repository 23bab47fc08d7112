#pragma once

#include <QDialog>

class QLineEdit;

namespace Ui {
class frmTimeStarts;
}

// The interval between two starts, minutes and seconds, set with "+" and "-". Set hands the
// values on at once (setClicked: the opener writes them to the clock) and closes the dialog as
// accepted; minutes() and seconds() hold what the boxes show.
class frmTimeStarts : public QDialog {
    Q_OBJECT

public:
    frmTimeStarts(int minutes, int seconds, QWidget *parent = nullptr);
    ~frmTimeStarts() override;

    int minutes() const;
    int seconds() const;

signals:
    void setClicked(int minutes, int seconds);

private:
    void step(QLineEdit *box, int delta, int lowest, int highest);

    void command10Clicked();
    void command11Clicked();
    void command12Clicked();
    void command13Clicked();
    void cmdSetClicked();

    Ui::frmTimeStarts *m_ui;
};
