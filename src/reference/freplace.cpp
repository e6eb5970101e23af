#include "reference/freplace.h"

#include <QCoreApplication>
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

TReplace::TReplace(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("置換"));
    setModal(false);
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fields = new QGridLayout;
    cmbFields = new QComboBox(this);
    cmbFields->setObjectName("cmbFields");
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName("edtReplace");
    cmbReplace = new QComboBox(this);
    cmbReplace->setObjectName("cmbReplace");
    edtSearch->setMinimumWidth(220);
    SetHiraganaInput(edtSearch);
    SetHiraganaInput(edtReplace);
    const struct {
        const char* caption;
        QWidget* control;
    } rows[] = {{"検索列名:", cmbFields}, {"検索文字列:", edtSearch}, {"置換列名:", cmbReplace}, {"置換文字列:", edtReplace}};
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setBuddy(row.control);
        fields->addWidget(label, r, 0);
        fields->addWidget(row.control, r, 1);
        ++r;
    }
    left->addLayout(fields);
    Options.Build(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(Options.chkRange);
    groups->addWidget(Options.chkFields);
    left->addLayout(groups);
    left->addWidget(Options.CheckBox1);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    btnTop = new QPushButton(QStringLiteral("先頭を置換(&R)"), this);
    btnNext = new QPushButton(QStringLiteral("次へ(&F)"), this);
    btnPrev = new QPushButton(QStringLiteral("前へ(&P)"), this);
    btnAll = new QPushButton(QStringLiteral("すべて(&A)"), this);
    btnCancel = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton* b : {btnTop, btnNext, btnPrev, btnAll, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnNext->setDefault(true);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(btnTop, &QPushButton::clicked, this, &TReplace::btnTopClick);
    connect(btnNext, &QPushButton::clicked, this, &TReplace::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TReplace::btnPrevClick);
    connect(btnAll, &QPushButton::clicked, this, &TReplace::btnAllClick);
    connect(btnCancel, &QPushButton::clicked, this, &TReplace::btnCancelClick);
}

void TReplace::Open() {
    show();
    raise();
    activateWindow();
    edtSearch->setFocus();
}

void TReplace::showEvent(QShowEvent* event) {
    FormShow();
    if (!placed_) {
        CentreOnScreen(this);
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void TReplace::FormShow() {
    FillColumnList(cmbFields, catalogue_, true);
    FillColumnList(cmbReplace, catalogue_, true);
}

bool TReplace::Prepare(ReplaceRequest& request) const {
    const QString name = ChosenColumn(cmbFields);
    const QString replaceName = ChosenColumn(cmbReplace);
    if (name.isEmpty() || replaceName.isEmpty() || !host_ || !host_->HasDocument()) return false;
    request.Search.Text = edtSearch->text().toStdString();
    request.Search.Column = catalogue_ ? ColumnIndex(*catalogue_, name.toStdString()) : 0;
    Options.Fill(request.Search);
    request.ReplaceColumn = replaceName.toStdString();
    request.ReplaceText = edtReplace->text().toStdString();
    return true;
}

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
