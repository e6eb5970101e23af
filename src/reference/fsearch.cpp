/*
 * Offers one column and one text and passes each search to host_ with a mode for first, next or
 * previous. FormShow fills the column list from catalogue_.
 */
#include "reference/fsearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "reference/searchhost.h"

namespace tavix {

TSearch::TSearch(QWidget* parent) : SearchDialog(QStringLiteral("検索"), parent) {
    LayOutFields({{"項目名:", cmbFields}, {"検索文字列:", edtSearch}});
    btnTop = new QPushButton(QStringLiteral("先頭を検索(&S)"), this);
    btnNext = new QPushButton(QStringLiteral("次へ(&F)"), this);
    btnPrev = new QPushButton(QStringLiteral("前へ(&P)"), this);
    btnCancel = new QPushButton(QStringLiteral("閉じる"), this);
    LayOutButtons({btnTop, btnNext, btnPrev, btnCancel});
    connect(btnTop, &QPushButton::clicked, this, &TSearch::btnTopClick);
    connect(btnNext, &QPushButton::clicked, this, &TSearch::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TSearch::btnPrevClick);
}

void TSearch::FormShow() { FillColumnList(cmbFields, catalogue_, false); }

bool TSearch::Search(int mode) {
    SearchRequest request;
    // Returns before host_ is used when the request is incomplete. True means that the host was
    // asked, not that a row was found.
    if (!Prepare(request)) return false;
    host_->Find(request, mode);
    return true;
}

}  // namespace tavix
