/*
 * A modal dialog for one formula that is accepted only when the caller's check passes. Ask fills
 * the field and runs the dialog; btnOkClick stands between the OK button and accept, so a refused
 * formula keeps the dialog open.
 */
#include "document/dialogs/frmcond.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "definitions/enginetext.h"
#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"
#include "engine/formatops.h"

namespace tavix {

TfrmCond::TfrmCond(std::function<bool(const std::string&)> check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setWindowTitle(QStringLiteral("計算式"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    edtCond = new QLineEdit(this);
    edtCond->setObjectName("edtCond");
    edtCond->setMinimumWidth(320);
    layout->addLayout(CaptionedRow(this, QStringLiteral("式:"), edtCond));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    connect(btnOk, &QPushButton::clicked, this, &TfrmCond::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCond::btnOkClick() {
    // Without a check any text is accepted. A refused text stays in the field for correction, and
    // Ask returns only after a later OK passes or the user cancels.
    if (check_ && !check_(ToEngineText(edtCond->text()))) {
        ShowMessage(this, QString::fromUtf8(FormulaErrorMessage), MsgIcon::Error);
        edtCond->setFocus();
        return;
    }
    accept();
}

std::optional<std::string> TfrmCond::Ask(const std::string& current) {
    edtCond->setText(ToQString(current));
    return AskText(*this, edtCond);
}

}  // namespace tavix
