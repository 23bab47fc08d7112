/*
 * Lets the operator pick a time-measure mode and a printing precision, working on a copy of a
 * precision code and redrawing a sample printout after each change. The constructor loads the code
 * into the mode buttons and the sample before any handler is connected. After that, a mode switch
 * and each of the two step buttons derive a new code from m_pendingPrecisionCode and show it.
 */
#include "frmprecision.h"
#include "ui_frmprecision.h"

#include "precisionsample.h"
#include "widgetfonts.h"

#include <QButtonGroup>

frmPrecision::frmPrecision(std::int16_t precisionCode, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::frmPrecision)
    , m_timeMode(new QButtonGroup(this))
    , m_command2(new QButtonGroup(this)) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->txtPrinterPaper->setFont(FixedPitchFont(9.75));
    QFont heading = m_ui->Label1->font();
    heading.setPointSizeF(12);
    heading.setBold(true);
    m_ui->Label1->setFont(heading);
    QFont step = m_ui->Command2_0->font();
    step.setPointSizeF(13.5);
    step.setBold(true);
    m_ui->Command2_0->setFont(step);
    m_ui->Command2_1->setFont(step);
    m_timeMode->addButton(m_ui->TimeMode_0, 0);
    m_timeMode->addButton(m_ui->TimeMode_1, 1);
    m_command2->addButton(m_ui->Command2_0, 0);
    m_command2->addButton(m_ui->Command2_1, 1);

    // Loaded before the handlers are connected: selecting the mode here is not a switch.
    load(precisionCode);

    // Toggled, not clicked: selecting by keyboard or an assistive tool counts as well.
    connect(m_timeMode, &QButtonGroup::idToggled, this, &frmPrecision::timeModeToggled);
    connect(m_command2, &QButtonGroup::idClicked, this, &frmPrecision::command2Clicked);
    connect(m_ui->Command3, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Command1, &QPushButton::clicked, this, &QDialog::reject);
}

frmPrecision::~frmPrecision() {
    // m_ui is a plain object, not a child of the dialog, so it is deleted here; the button groups
    // go with the dialog as its children.
    delete m_ui;
}

void frmPrecision::load(std::int16_t code) {
    if (IsNetTimeCode(code))
        m_ui->TimeMode_0->setChecked(true);
    else
        m_ui->TimeMode_1->setChecked(true);
    ShowPrecisionSample(code);
    // Stored even when ShowPrecisionSample showed nothing for it, so later switches and steps
    // start from the code as given.
    m_pendingPrecisionCode = code;
}

void frmPrecision::ShowPrecisionSample(int code) {
    if (!IsPrecisionCode(code))
        return;
    // The paper's lines end in CR LF; the box breaks its lines at LF alone.
    m_ui->txtPrinterPaper->setPlainText(
        PrecisionSampleText(code).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_ui->lblPrecision->setText(PrecisionCaption(code));
}

void frmPrecision::timeModeToggled(int index, bool checked) {
    // A switch fires twice, once for the button cleared and once for the one chosen; only the
    // second converts, so the code changes once per switch.
    if (!checked)
        return;
    m_pendingPrecisionCode =
        static_cast<std::int16_t>(PrecisionAfterModeSwitch(m_pendingPrecisionCode, index == 0));
    ShowPrecisionSample(m_pendingPrecisionCode);
}

void frmPrecision::command2Clicked(int index) {
    // Index 1 is Command2_1, the step passed as true; the mode is read from the radio buttons, not
    // from the code.
    m_pendingPrecisionCode = static_cast<std::int16_t>(
        PrecisionAfterStep(m_pendingPrecisionCode, m_ui->TimeMode_0->isChecked(), index == 1));
    ShowPrecisionSample(m_pendingPrecisionCode);
}
