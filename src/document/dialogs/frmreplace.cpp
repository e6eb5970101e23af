/*
 * Asks for a replacement value under a heading set anew by each call; OK and cancel go straight to
 * accept and reject, so an accepted text is returned just as it was typed, even when empty.
 */
#include "document/dialogs/frmreplace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/dialogs/dialogrows.h"

namespace tavix {

TfrmReplace::TfrmReplace(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("値の変更"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblColName = new QLabel(this);
    lblColName->setObjectName("lblColName");
    layout->addWidget(lblColName);
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName("edtReplace");
    edtReplace->setMinimumWidth(240);
    layout->addLayout(CaptionedRow(this, QStringLiteral("新しい値:"), edtReplace));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::string> TfrmReplace::Ask(const std::string& caption) {
    lblColName->setText(QString::fromStdString(caption));
    // edtReplace is not reset, so the earlier text comes back, even one typed before a cancel;
    // AskText selects it all, and typing replaces it.
    return AskText(*this, edtReplace);
}

}  // namespace tavix
