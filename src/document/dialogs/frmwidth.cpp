#include "document/dialogs/frmwidth.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavix {

TfrmWidth::TfrmWidth(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("列幅"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("列幅(&C):"), this);
    edtWidth = new QLineEdit(this);
    edtWidth->setObjectName("edtWidth");
    label->setBuddy(edtWidth);
    row->addWidget(label);
    row->addWidget(edtWidth, 1);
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

std::optional<std::string> TfrmWidth::Ask(int current) {
    edtWidth->setText(QString::number(current));
    edtWidth->selectAll();
    edtWidth->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return edtWidth->text().toStdString();
}

}  // namespace tavix
