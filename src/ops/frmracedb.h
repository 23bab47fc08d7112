#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class frmRaceDb;
}

// Where the starts go beside this PC's journal: the race database's connection URI and the
// station's name (empty: the database user), with the connection's state as the window's
// forwarder tells it, live. OK hands the values back through uri() and station() once the
// check set has taken them; a refused URI keeps the dialog open and says why. An empty URI
// is no race database. Connects to nothing itself.
class frmRaceDb : public QDialog {
    Q_OBJECT

public:
    frmRaceDb(const QString &uri, const QString &station, QWidget *parent = nullptr);
    ~frmRaceDb() override;

    // Whether a URI and station may be stored: empty when they may, else why not.
    void setCheck(std::function<QString(const QString &uri, const QString &station)> check);
    // The connection's state, and the last reason it gave for a failure (a tooltip).
    void showState(const QString &state, const QString &problem = {});

    QString uri() const { return m_uri; }
    QString station() const { return m_station; }

private:
    void cmdOKClicked();

    Ui::frmRaceDb *m_ui;
    std::function<QString(const QString &, const QString &)> m_check;
    QString m_uri;
    QString m_station;
};
