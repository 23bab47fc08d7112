/*
 * Edits the race database's URI and station. OK trims both and runs the check set by setCheck
 * unless the URI is empty, then either shows the refusal and keeps the dialog open, or stores the
 * values and accepts.
 */
#include "frmracedb.h"
#include "ui_frmracedb.h"

frmRaceDb::frmRaceDb(const QString &uri, const QString &station, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmRaceDb)
    , m_uri(uri)
    , m_station(station) {
    m_ui->setupUi(this);
    m_ui->txtUri->setText(uri);
    m_ui->txtStation->setText(station);
    m_ui->lblProblem->hide();
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmRaceDb::cmdOKClicked);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmRaceDb::~frmRaceDb() {
    delete m_ui;
}

void frmRaceDb::setCheck(std::function<QString(const QString &, const QString &)> check) {
    m_check = std::move(check);
}

void frmRaceDb::showState(const QString &state, const QString &problem) {
    m_ui->lblState->setText(state);
    m_ui->lblState->setToolTip(problem);
}

void frmRaceDb::cmdOKClicked() {
    const QString uri = m_ui->txtUri->text().trimmed();
    const QString station = m_ui->txtStation->text().trimmed();
    // An empty URI, or a dialog with no check set, is never refused.
    const QString why = uri.isEmpty() || !m_check ? QString() : m_check(uri, station);
    if (!why.isEmpty()) {
        m_ui->lblProblem->setText(why);
        m_ui->lblProblem->show();
        m_ui->txtUri->setFocus();
        return;
    }
    m_uri = uri;
    // No station is kept without a database.
    m_station = uri.isEmpty() ? QString() : station;
    accept();
}
