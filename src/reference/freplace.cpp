/*
 * Adds a second column, a replacement text and an option to the common search dialog, and turns
 * its buttons into requests to the host. Prepare gathers a ReplaceRequest from the controls;
 * Replace and ReplaceAll pass it to host_, which does the finding and replacing. When Prepare
 * refuses, the host is not called.
 */
#include "reference/freplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "definitions/enginetext.h"
#include "reference/searchhost.h"

namespace tavix {

TReplace::TReplace(QWidget* parent) : SearchDialog(QStringLiteral("置換"), parent) {
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName("edtReplace");
    cmbReplace = new QComboBox(this);
    cmbReplace->setObjectName("cmbReplace");
    SetHiraganaInput(edtReplace);
    LayOutFields({{"検索列名:", cmbFields},
                  {"検索文字列:", edtSearch},
                  {"置換列名:", cmbReplace},
                  {"置換文字列:", edtReplace}});
    chkMatched = new QCheckBox(QStringLiteral("一致した部分だけ置換(&M)"), this);
    chkMatched->setObjectName("chkMatched");
    AddOption(chkMatched);
    // Only btnAll is a member of this class; the other four pointers come from SearchDialog.
    btnTop = new QPushButton(QStringLiteral("先頭を置換(&R)"), this);
    btnNext = new QPushButton(QStringLiteral("次へ(&F)"), this);
    btnPrev = new QPushButton(QStringLiteral("前へ(&P)"), this);
    btnAll = new QPushButton(QStringLiteral("すべて(&A)"), this);
    btnCancel = new QPushButton(QStringLiteral("閉じる"), this);
    LayOutButtons({btnTop, btnNext, btnPrev, btnAll, btnCancel});
    connect(btnTop, &QPushButton::clicked, this, &TReplace::btnTopClick);
    connect(btnNext, &QPushButton::clicked, this, &TReplace::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TReplace::btnPrevClick);
    connect(btnAll, &QPushButton::clicked, this, &TReplace::btnAllClick);
}

// Both lists come from the same catalogue, so the column searched and the column replaced may be
// the same.
void TReplace::FormShow() {
    FillColumnList(cmbFields, catalogue_, true);
    FillColumnList(cmbReplace, catalogue_, true);
}

// A false may leave request partly filled, so it is to be used only after true. An empty
// replacement text is accepted.
bool TReplace::Prepare(ReplaceRequest& request) const {
    const QString replaceName = ChosenColumn(cmbReplace);
    if (replaceName.isEmpty() || !PrepareSearch(request.Search)) return false;
    request.ReplaceColumn = replaceName.toStdString();
    request.ReplaceText = ToEngineText(edtReplace->text());
    request.MatchedOnly = chkMatched->isChecked();
    return true;
}

// The request is complete before pending events run, so it holds the controls' values as they were
// at the click. True means that the host was asked, not that a row was replaced.
bool TReplace::Replace(int mode) {
    ReplaceRequest request;
    if (!Prepare(request)) return false;
    // Whatever the last click left to paint is painted before the search.
    QCoreApplication::processEvents();
    host_->Replace(request, mode);
    return true;
}

bool TReplace::ReplaceAll() {
    ReplaceRequest request;
    if (!Prepare(request)) return false;
    QCoreApplication::processEvents();
    host_->ReplaceAll(request);
    return true;
}

}  // namespace tavix
