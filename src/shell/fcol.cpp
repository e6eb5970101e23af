/*
 * Keeps sets_ and lstGroup in step, so that row n of the list is sets_[n]; each handler that
 * changes one changes the other in the same call. The database is written first, by the item
 * dialog for an added or edited set and by btnDeleteClick for a deleted one, and memory follows
 * only on success. changed_ is set on each such success and is not reset, not even by FormShow.
 */
#include "shell/fcol.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/messagebox.h"
#include "engine/catalogue.h"
#include "shell/fcolitem.h"

namespace tavix {

TCol::TCol(const QSqlDatabase& systemDb, const TClassDef& classDef, QWidget* parent)
    : QDialog(parent), db_(systemDb) {
    setWindowTitle(QStringLiteral("表示列グループの管理"));
    setModal(true);
    resize(366, 214);
    auto* grid = new QGridLayout(this);
    lstGroup = new QListWidget(this);
    lstGroup->setObjectName(QStringLiteral("lstGroup"));
    grid->addWidget(lstGroup, 0, 0, 1, 2);
    auto* nameLabel = new QLabel(QStringLiteral("グループ名:"), this);
    edtName = new QLineEdit(this);
    edtName->setReadOnly(true);
    edtName->setFrame(false);
    edtName->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(edtName, 1, 1);
    auto* buttons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("追加(&A)"), this);
    btnEdit = new QPushButton(QStringLiteral("設定(&E)"), this);
    btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
    btnRows = new QPushButton(QStringLiteral("行編集(&R)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(C)"), this);
    // Without this, Qt would let Enter in the dialog press one of these buttons.
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnRows, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    connect(lstGroup, &QListWidget::itemSelectionChanged, this, &TCol::lstGroupSelect);
    connect(lstGroup, &QListWidget::itemDoubleClicked, this, &TCol::btnEditClick);
    connect(btnAdd, &QPushButton::clicked, this, &TCol::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TCol::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TCol::btnDeleteClick);
    // Both buttons finish with Accepted, so the result of exec() does not tell them apart.
    connect(btnRows, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // One editor serves every add and edit; it is a child of this dialog and is destroyed with it.
    item_ = new TColItem(db_, classDef, this);
    FormShow();
}

void TCol::FormShow() {
    QString error;
    // If reading fails the dialog still opens, with an empty list rather than a partial one.
    if (!ReadColumnSets(db_, sets_, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        sets_.clear();
    }
    // Stops lstGroupSelect from running while the list is rebuilt; the name line is cleared by
    // hand at the end instead.
    const QSignalBlocker block(lstGroup);
    lstGroup->clear();
    for (const TColumnSet& s : sets_) lstGroup->addItem(s.Name);
    lstGroup->setCurrentRow(-1);
    lstGroup->clearSelection();
    edtName->clear();
}

// The name line follows the selected entry; the list's cursor alone does not count.
int TCol::SelectedRow() const {
    const QList<QListWidgetItem*> selected = lstGroup->selectedItems();
    return selected.isEmpty() ? -1 : lstGroup->row(selected.first());
}

void TCol::lstGroupSelect() {
    const int row = SelectedRow();
    edtName->setText(row >= 0 && row < sets_.size() ? sets_[row].Name : QString());
}

void TCol::btnAddClick() {
    if (sets_.size() >= MaxViews) {
        ShowMessage(this, TooManySetsMessage(), MsgIcon::Warning);
        return;
    }
    TColumnSet set;
    // By the time this returns true the set is already stored, so only the lists here remain to be
    // updated.
    if (!item_->ExecAdd(set)) return;
    changed_ = true;
    sets_.append(set);
    lstGroup->addItem(set.Name);
    lstGroup->setCurrentRow(static_cast<int>(sets_.size() - 1));
    edtName->setText(set.Name);
}

void TCol::btnEditClick() {
    const int row = SelectedRow();
    if (row < 0 || row >= sets_.size()) return;
    // The editor gets a copy, and sets_[row] is replaced only after a save.
    TColumnSet set = sets_[row];
    if (!item_->ExecEdit(set)) return;
    changed_ = true;
    sets_[row] = set;
    lstGroup->item(row)->setText(set.Name);
    edtName->setText(set.Name);
}

void TCol::btnDeleteClick() {
    const int row = SelectedRow();
    if (row < 0 || row >= sets_.size() || edtName->text().isEmpty()) return;
    if (ShowMessage(this, DeleteColumnSetQuestion(edtName->text()), MsgIcon::Information, MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return;
    QString error;
    // Deleting from the database comes first: on an error the list and sets_ still show the set.
    if (!DeleteColumnSet(db_, sets_[row].Seq, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    changed_ = true;
    sets_.removeAt(row);
    // Closes the gap in the numbering, which starts at 1: after the second of three sets is
    // removed, the former third goes from 3 to 2.
    for (qsizetype i = 0; i < sets_.size(); ++i) sets_[i].Serial = static_cast<int>(i + 1);
    // Removing the current row makes the list move to a neighbour. The block hides that step, and
    // the dialog ends with nothing selected and no name.
    const QSignalBlocker block(lstGroup);
    delete lstGroup->takeItem(row);
    lstGroup->setCurrentRow(-1);
    lstGroup->clearSelection();
    edtName->clear();
}

}  // namespace tavix
