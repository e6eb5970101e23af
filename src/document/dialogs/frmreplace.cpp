#include "document/dialogs/frmreplace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavix {

TfrmReplace::TfrmReplace(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("値の変更"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblColName = new QLabel(this);
    lblColName->setObjectName("lblColName");
    layout->addWidget(lblColName);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("新しい値:"), this);
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName("edtReplace");
    edtReplace->setMinimumWidth(240);
    label->setBuddy(edtReplace);
    row->addWidget(label);
    row->addWidget(edtReplace, 1);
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
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::string> TfrmReplace::Ask(const std::string& caption) {
    lblColName->setText(QString::fromStdString(caption));
    edtReplace->selectAll();
    edtReplace->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return edtReplace->text().toStdString();
}

}  // namespace tavix
