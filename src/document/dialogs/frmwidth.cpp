/*
 * Asks for a column width, offering the current one as decimal text; the answer is the text as
 * entered, which may be empty or not a number, so converting it is up to the caller.
 */
#include "document/dialogs/frmwidth.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/dialogs/dialogrows.h"

namespace tavix {

TfrmWidth::TfrmWidth(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("列幅"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    edtWidth = new QLineEdit(this);
    edtWidth->setObjectName("edtWidth");
    // The &C makes Alt+C jump to edtWidth, through the buddy that CaptionedRow sets.
    layout->addLayout(CaptionedRow(this, QStringLiteral("列幅(&C):"), edtWidth));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::string> TfrmWidth::Ask(int current) {
    edtWidth->setText(QString::number(current));
    return AskText(*this, edtWidth);
}

}  // namespace tavix
