/*
 * Lets the user pair one column of the catalogue with a formula, and hands the pair back only
 * after both have been checked. The field list is filled once, when the dialog is built; Prepare
 * then loads one pair, and OK compiles the formula against the same definitions before it accepts.
 * Execute replaces the caller's strings only after acceptance, so a cancelled dialog leaves them
 * as they were.
 */
#include "shell/fmask.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"
#include "engine/catalogue.h"
#include "engine/formula.h"

namespace tavix {

TfrmMask::TfrmMask(const Definitions& defs, QWidget* parent) : QDialog(parent), defs_(defs) {
    setWindowTitle(QStringLiteral("マスク条件"));
    setModal(true);
    resize(360, 87);
    auto* grid = new QGridLayout(this);
    cmbField = new QComboBox(this);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    edtCondition = new QLineEdit(this);
    edtCondition->setObjectName(QStringLiteral("edtCondition"));
    auto* fieldLabel = new QLabel(QStringLiteral("フィールド名:"), this);
    fieldLabel->setBuddy(cmbField);
    auto* conditionLabel = new QLabel(QStringLiteral("条件:"), this);
    conditionLabel->setBuddy(edtCondition);
    grid->addWidget(fieldLabel, 0, 0);
    grid->addWidget(cmbField, 0, 1);
    grid->addWidget(conditionLabel, 1, 0);
    grid->addWidget(edtCondition, 1, 1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    grid->addLayout(ButtonRow({btnOk, btnCancel}), 2, 0, 1, 2);
    btnCancel->setAutoDefault(true);  // Enter on a focused キャンセル cancels
    grid->setColumnStretch(1, 1);
    connect(btnOk, &QPushButton::clicked, this, &TfrmMask::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TfrmMask::FormCreate() {
    // Columns without a field name are left out, so a position in the combo box need not be a
    // position in Columns. The choice is therefore passed on by name.
    for (const TClass& c : defs_.ClassDef.Columns)
        if (!c.FieldName.empty()) cmbField->addItem(QString::fromStdString(c.FieldName));
}

void TfrmMask::Prepare(const QString& field, const QString& condition) {
    // findText gives -1 for a name that no entry has, which clears the choice just as an empty
    // name does.
    cmbField->setCurrentIndex(field.isEmpty() ? -1 : cmbField->findText(field, Qt::MatchExactly));
    edtCondition->setText(condition);
    cmbField->setFocus();
}

bool TfrmMask::Execute(QString& field, QString& condition) {
    Prepare(field, condition);
    if (ExecDialog(*this) != QDialog::Accepted) return false;
    field = Field();
    condition = Condition();
    return true;
}

QString TfrmMask::Field() const { return cmbField->currentIndex() < 0 ? QString() : cmbField->currentText(); }
QString TfrmMask::Condition() const { return edtCondition->text(); }

void TfrmMask::btnOkClick() {
    const QString condition = edtCondition->text();
    Program program;
    // Compiled only as a check; the program is thrown away. Blank text skips the compiler and is
    // refused by the test below, whatever Result holds.
    if (!condition.trimmed().isEmpty()) FormulaEngine::Compile(defs_, condition.toStdString(), program);
    if (condition.trimmed().isEmpty() || program.Result == -1) {
        ShowMessage(this, QString::fromUtf8(BadConditionMessage), MsgIcon::Error);
        edtCondition->setFocus();
        return;
    }
    if (cmbField->currentIndex() < 0) {
        ShowMessage(this, QString::fromUtf8(NoFieldMessage), MsgIcon::Error);
        cmbField->setFocus();
        return;
    }
    accept();
}

}  // namespace tavix
