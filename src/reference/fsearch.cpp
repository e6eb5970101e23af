#include "reference/fsearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/catalogue.h"
#include "reference/searchhost.h"

namespace tavix {

TSearch::TSearch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fields = new QGridLayout;
    cmbFields = new QComboBox(this);
    cmbFields->setObjectName("cmbFields");
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setMinimumWidth(220);
    SetHiraganaInput(edtSearch);
    auto* l1 = new QLabel(QStringLiteral("項目名:"), this);
    auto* l2 = new QLabel(QStringLiteral("検索文字列:"), this);
    l1->setBuddy(cmbFields);
    l2->setBuddy(edtSearch);
    fields->addWidget(l1, 0, 0);
    fields->addWidget(cmbFields, 0, 1);
    fields->addWidget(l2, 1, 0);
    fields->addWidget(edtSearch, 1, 1);
    left->addLayout(fields);
    Options.Build(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(Options.chkRange);
    groups->addWidget(Options.chkFields);
    left->addLayout(groups);
    left->addWidget(Options.CheckBox1);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    btnTop = new QPushButton(QStringLiteral("先頭を検索(&S)"), this);
    btnNext = new QPushButton(QStringLiteral("次へ(&F)"), this);
    btnPrev = new QPushButton(QStringLiteral("前へ(&P)"), this);
    btnCancel = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton* b : {btnTop, btnNext, btnPrev, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Enter in the text finds the next match.
    btnNext->setDefault(true);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(btnTop, &QPushButton::clicked, this, &TSearch::btnTopClick);
    connect(btnNext, &QPushButton::clicked, this, &TSearch::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TSearch::btnPrevClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSearch::btnCancelClick);
}

void TSearch::Open() {
    show();
    raise();
    activateWindow();
    edtSearch->setFocus();
}

void TSearch::showEvent(QShowEvent* event) {
    FormShow();
    if (!placed_) {
        CentreOnScreen(this);
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void TSearch::FormShow() { FillColumnList(cmbFields, catalogue_, false); }

bool TSearch::Prepare(SearchRequest& request) const {
    const QString name = ChosenColumn(cmbFields);
    if (name.isEmpty() || !host_ || !host_->HasDocument()) return false;
    request.Text = edtSearch->text().toStdString();
    request.Column = catalogue_ ? ColumnIndex(*catalogue_, name.toStdString()) : 0;
    Options.Fill(request);
    return true;
}

bool TSearch::Search(int mode) {
    SearchRequest request;
    if (!Prepare(request)) return false;
    host_->Find(request, mode);
    return true;
}

}  // namespace tavix
