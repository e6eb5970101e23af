#include "document/dialogs/frmcond.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/messagebox.h"
#include "engine/formatops.h"

namespace tavix {

TfrmCond::TfrmCond(std::function<bool(const std::string&)> check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setWindowTitle(QStringLiteral("計算式"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("式:"), this);
    edtCond = new QLineEdit(this);
    edtCond->setObjectName("edtCond");
    edtCond->setMinimumWidth(320);
    label->setBuddy(edtCond);
    row->addWidget(label);
    row->addWidget(edtCond, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnOk->setDefault(true);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCond::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCond::btnOkClick() {
    if (check_ && !check_(edtCond->text().toStdString())) {
        ShowMessage(this, QString::fromUtf8(FormulaErrorMessage), MsgIcon::Error);
        edtCond->setFocus();
        return;
    }
    accept();
}

std::optional<std::string> TfrmCond::Ask(const std::string& current) {
    edtCond->setText(QString::fromStdString(current));
    edtCond->selectAll();
    edtCond->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return edtCond->text().toStdString();
}

}  // namespace tavix
