/*
 * Common ground of the modeless search dialogs: it builds the fields, options and buttons and
 * turns the input into a SearchRequest. LayOutFields must run before AddOption and LayOutButtons,
 * since it creates the layouts they add to. Each show runs FormShow first, and PrepareSearch later
 * reads the chosen column, the text and the options.
 */
#include "reference/searchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "definitions/enginetext.h"
#include "engine/catalogue.h"
#include "reference/searchhost.h"

namespace tavix {

SearchDialog::SearchDialog(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(title);
    setModal(false);
    cmbFields = new QComboBox(this);
    cmbFields->setObjectName("cmbFields");
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setMinimumWidth(220);
    SetHiraganaInput(edtSearch);
}

void SearchDialog::LayOutFields(std::initializer_list<FieldRow> rows) {
    outer_ = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fields = new QGridLayout;
    int r = 0;
    QWidget* previous = nullptr;
    for (const FieldRow& row : rows) {
        // Tab runs down the fields in the order they are shown, whenever each was made.
        if (previous) setTabOrder(previous, row.control);
        previous = row.control;
        auto* label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setBuddy(row.control);
        fields->addWidget(label, r, 0);
        fields->addWidget(row.control, r, 1);
        ++r;
    }
    left->addLayout(fields);
    // The option boxes exist only after Build, so they are placed after it.
    Options.Build(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(Options.chkRange);
    groups->addWidget(Options.chkFields);
    left->addLayout(groups);
    left->addWidget(Options.CheckBox1);
    left_ = left;
    outer_->addLayout(left, 1);
}

// The option goes below those already there and directly after CheckBox1 in the Tab order.
void SearchDialog::AddOption(QWidget* option) {
    left_->addWidget(option);
    setTabOrder(Options.CheckBox1, option);
}

// btnNext and btnCancel must have been created by now.
void SearchDialog::LayOutButtons(std::initializer_list<QPushButton*> buttons) {
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons) {
        // Without this a focused button would take over Enter from btnNext.
        b->setAutoDefault(false);
        column->addWidget(b);
    }
    // Enter in the text finds the next match.
    btnNext->setDefault(true);
    column->addStretch(1);
    outer_->addLayout(column);
    // Of a fixed size, so that no window manager offers to maximise it.
    outer_->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnCancel, &QPushButton::clicked, this, &SearchDialog::btnCancelClick);
}

void SearchDialog::Open() {
    show();
    raise();
    activateWindow();
    edtSearch->setFocus();
}

void SearchDialog::showEvent(QShowEvent* event) {
    FormShow();
    // Centred at the first show only, so a dialog the user has moved reopens where it was left.
    if (!placed_) {
        CentreOnScreen(this);
        placed_ = true;
    }
    QDialog::showEvent(event);
}

// Returns false and leaves request untouched when no column is chosen or there is no host or
// document. An empty search text is not refused here.
bool SearchDialog::PrepareSearch(SearchRequest& request) const {
    const QString name = ChosenColumn(cmbFields);
    if (name.isEmpty() || !host_ || !host_->HasDocument()) return false;
    request.Text = ToEngineText(edtSearch->text());
    // Without a catalogue the column index is 0.
    request.Column = catalogue_ ? ColumnIndex(*catalogue_, name.toStdString()) : 0;
    Options.Fill(request);
    return true;
}

}  // namespace tavix
