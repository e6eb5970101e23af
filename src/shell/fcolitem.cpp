/*
 * Edits one column set in memory and stores it when the user saves. PrepareAdd and PrepareEdit
 * load set_, and FormShow copies it into the controls; from then on the rows of lstItems are the
 * working copy. Selecting a row loads the fields above, and the add, insert and set buttons write
 * the fields back into rows through MakeItem. Saving rebuilds a set from the rows, checks it,
 * writes it to the database and only then replaces set_. A dialog can be used again, since each
 * Prepare call resets what the last use left.
 */
#include "shell/fcolitem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "definitions/imemode.h"
#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"
#include "engine/catalogue.h"
#include "shell/enterastab.h"

namespace tavix {

namespace {

// The three roles share one number without clashing, because each is used in a different column of
// the row.
constexpr int ClassRole = Qt::UserRole;     // column 0: the stored column name
constexpr int WidthRole = Qt::UserRole;     // column 2: the width
constexpr int ImeRole = Qt::UserRole;       // column 3: the mode's position
constexpr int HiraganaMode = 6;

void Hiragana(QWidget* w) {
    const ImeHints h = ImeModeHints(HiraganaMode);
    w->setAttribute(Qt::WA_InputMethodEnabled, h.Enabled);
    w->setInputMethodHints(h.Hints);
}

}  // namespace

// classDef is held by reference and must outlive the dialog. Its columns fill cmbField once, here,
// so later changes to the catalogue do not reach the list.
TColItem::TColItem(const QSqlDatabase& systemDb, const TClassDef& classDef, QWidget* parent)
    : QDialog(parent), db_(systemDb), classDef_(classDef) {
    setWindowTitle(QStringLiteral("表示列の設定"));
    setModal(true);
    resize(595, 413);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* form = new QGridLayout;
    edtGroup = new QLineEdit(this);
    edtGroup->setObjectName(QStringLiteral("edtGroup"));
    cmbField = new QComboBox(this);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setMaxVisibleItems(16);
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtWidth = new QLineEdit(this);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    cmbIme = new QComboBox(this);
    cmbIme->setObjectName(QStringLiteral("cmbIme"));
    cmbIme->addItems(ImeModeCaptions());
    Hiragana(edtGroup);
    Hiragana(edtTitle);
    const struct {
        const char* caption;
        QWidget* control;
    } rows[] = {{"グループ名:", edtGroup}, {"フィールド名:", cmbField}, {"タイタル:", edtTitle},
                {"幅:", edtWidth},        {"IMEモード:", cmbIme}};
    auto* enter = new EnterAsTab(this);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromUtf8(rows[i].caption), this);
        label->setBuddy(rows[i].control);
        form->addWidget(label, i, 0);
        form->addWidget(rows[i].control, i, 1);
        enter->Watch(rows[i].control);
    }
    form->setColumnStretch(1, 1);
    top->addLayout(form, 1);
    auto* itemButtons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("追加"), this);
    btnInsert = new QPushButton(QStringLiteral("挿入"), this);
    btnSet = new QPushButton(QStringLiteral("設定"), this);
    btnDelete = new QPushButton(QStringLiteral("削除"), this);
    for (QPushButton* b : {btnAdd, btnInsert, btnSet, btnDelete}) {
        // A QPushButton in a dialog is auto-default unless told otherwise, and Enter could then
        // press one of these while the user is moving through the fields.
        b->setAutoDefault(false);
        itemButtons->addWidget(b);
    }
    itemButtons->addStretch();
    top->addLayout(itemButtons);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("設定列:"), this));
    lstItems = new QTreeWidget(this);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    lstItems->setHeaderLabels(
        {QStringLiteral("フィールド名"), QStringLiteral("タイトル"), QStringLiteral("幅"), QStringLiteral("IMEモード")});
    lstItems->header()->resizeSection(0, 90);
    lstItems->header()->resizeSection(1, 90);
    lstItems->header()->resizeSection(2, 50);
    lstItems->header()->resizeSection(3, 120);
    lstItems->setRootIsDecorated(false);
    lstItems->setItemsExpandable(false);
    lstItems->setUniformRowHeights(true);
    lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows change only through ShowItem, which keeps the visible text and the stored data in step;
    // editing in place would change the text alone.
    lstItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lstItems, 1);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnSave, btnCancel}));
    btnSave->setDefault(false);  // Enter moves between the fields here, it saves nothing

    // Catalogue entries without a field name are left out, so positions in cmbField need not match
    // positions in Columns. Look entries up by text, not by index.
    for (const TClass& c : classDef_.Columns)
        if (!c.FieldName.empty()) cmbField->addItem(QString::fromStdString(c.FieldName));

    connect(lstItems, &QTreeWidget::itemSelectionChanged, this, &TColItem::lstItemsSelect);
    connect(cmbField, &QComboBox::activated, this, &TColItem::cmbFieldActivated);
    connect(btnAdd, &QPushButton::clicked, this, &TColItem::btnAddClick);
    connect(btnInsert, &QPushButton::clicked, this, &TColItem::btnInsertClick);
    connect(btnSet, &QPushButton::clicked, this, &TColItem::btnSetClick);
    connect(btnDelete, &QPushButton::clicked, this, &TColItem::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TColItem::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TColItem::PrepareAdd() {
    add_ = true;
    // Clears what an earlier use left; it must precede FormShow, which reads set_.
    set_ = TColumnSet{};
    FormShow();
}

void TColItem::PrepareEdit(const TColumnSet& set) {
    add_ = false;
    set_ = set;
    FormShow();
}

bool TColItem::ExecAdd(TColumnSet& set) {
    PrepareAdd();
    if (ExecDialog(*this) != QDialog::Accepted) return false;
    set = set_;
    return true;
}

bool TColItem::ExecEdit(TColumnSet& set) {
    // The dialog works on its own copy, so a cancelled edit leaves the caller's set as it was.
    PrepareEdit(set);
    if (ExecDialog(*this) != QDialog::Accepted) return false;
    set = set_;
    return true;
}

void TColItem::FormShow() {
    edtGroup->setText(set_.Name);
    {
        // Keeps lstItemsSelect from running while rows are being removed and added; the selection
        // is handled once, below.
        const QSignalBlocker block(lstItems);
        lstItems->clear();
        for (const TColumnSetItem& item : set_.Items) AddItem(lstItems->topLevelItemCount(), item);
    }
    if (lstItems->topLevelItemCount() > 0) {
        lstItems->setCurrentItem(lstItems->topLevelItem(0));
        lstItemsSelect();
    } else {
        // With no rows the fields start blank on the first catalogue field, or on none when the
        // catalogue gave no names. Only adding and inserting are open then.
        cmbField->setCurrentIndex(cmbField->count() > 0 ? 0 : -1);
        edtTitle->clear();
        edtWidth->clear();
        cmbIme->setCurrentIndex(0);
        SetButtons(false);
    }
    edtGroup->setFocus();
}

void TColItem::ShowItem(QTreeWidgetItem* item, const TColumnSetItem& value) {
    item->setText(0, value.Class);
    item->setData(0, ClassRole, value.Class);
    item->setText(1, value.Title);
    item->setText(2, QString::number(value.Width));
    // The width is stored as a number beside its text, and the IME mode as a position beside its
    // caption, so ItemOf need not parse what is displayed.
    item->setData(2, WidthRole, value.Width);
    item->setText(3, ImeModeCaption(value.ImePosition));
    item->setData(3, ImeRole, value.ImePosition);
}

void TColItem::AddItem(int at, const TColumnSetItem& item) {
    auto* row = new QTreeWidgetItem;
    ShowItem(row, item);
    lstItems->insertTopLevelItem(at, row);
}

// The reverse of ShowItem: the title comes from the visible text, the other three values from the
// stored data. A value added to one of the two methods needs its counterpart in the other.
TColumnSetItem TColItem::ItemOf(const QTreeWidgetItem* item) const {
    TColumnSetItem v;
    v.Class = item->data(0, ClassRole).toString();
    v.Title = item->text(1);
    v.Width = item->data(2, WidthRole).toInt();
    v.ImePosition = item->data(3, ImeRole).toInt();
    return v;
}

// The two pairs of buttons exclude each other. False does not mean that the list has no selection:
// cmbFieldActivated passes it while a row may still be selected.
void TColItem::SetButtons(bool itemChosen) {
    btnAdd->setEnabled(!itemChosen);
    btnInsert->setEnabled(!itemChosen);
    btnSet->setEnabled(itemChosen);
    btnDelete->setEnabled(itemChosen);
}

void TColItem::lstItemsSelect() {
    QTreeWidgetItem* item = lstItems->currentItem();
    // Qt tracks the current row and the selected row separately, so a current row may be
    // unselected. The fields and buttons then stay as they are.
    if (!item || !item->isSelected()) return;
    const TColumnSetItem v = ItemOf(item);
    // A stored column name the catalogue does not know leaves the list unchosen.
    cmbField->setCurrentIndex(cmbField->findText(v.Class, Qt::MatchExactly));
    edtTitle->setText(v.Title);
    edtWidth->setText(QString::number(v.Width));
    cmbIme->setCurrentIndex(v.ImePosition);
    SetButtons(true);
}

// QComboBox emits activated for the user's choice and not for setCurrentIndex, so lstItemsSelect
// can set the list without coming back here. A field that already has a row leads to that row; a
// new one opens adding and inserting.
void TColItem::cmbFieldActivated(int index) {
    const QString field = cmbField->itemText(index);
    for (int i = 0; i < lstItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstItems->topLevelItem(i);
        if (item->data(0, ClassRole).toString() != field) continue;
        lstItems->setCurrentItem(item);
        item->setSelected(true);
        // Called directly because selecting a row that is already selected emits no signal. Its
        // stored values are loaded again either way, replacing unsaved text in the fields.
        lstItemsSelect();
        return;
    }
    // The row selected before stays selected, and btnInsertClick uses it as the place to insert.
    SetButtons(false);
}

bool TColItem::ReadWidth(int& width) {
    if (ParseColumnWidth(edtWidth->text(), width)) return true;
    ShowMessage(this, QString::fromUtf8(BadWidthMessage), MsgIcon::Error);
    edtWidth->setFocus();
    return false;
}

// The item the controls describe; false (after the message) when the width
// or the title will not do.
bool TColItem::MakeItem(TColumnSetItem& item, const char* noTitleMessage, bool trim) {
    // The width is checked before the title, so only one message appears when both are bad. On
    // failure item is left unchanged.
    int width = 0;
    if (!ReadWidth(width)) return false;
    if (edtTitle->text().trimmed().isEmpty()) {
        ShowMessage(this, QString::fromUtf8(noTitleMessage), MsgIcon::Error);
        edtTitle->setFocus();
        return false;
    }
    // With no field chosen, the class passed in survives. A row whose stored name is not in the
    // catalogue therefore keeps that name when it is set, and a new item stays without a class,
    // which the callers reject.
    item.Class = cmbField->currentIndex() >= 0 ? cmbField->currentText() : item.Class;
    // The blank check trims in both cases, but the stored title is trimmed only on request: " Name
    // " keeps its spaces when added or inserted and becomes "Name" when set.
    item.Title = trim ? edtTitle->text().trimmed() : edtTitle->text();
    item.Width = width;
    // An unchosen mode has index -1 and is stored as position 0.
    item.ImePosition = std::max(cmbIme->currentIndex(), 0);
    return true;
}

void TColItem::btnAddClick() {
    TColumnSetItem item;
    if (!MakeItem(item, BadTitleMessage, false)) return;
    if (item.Class.isEmpty()) return;
    // Checked before the row is made, so a full list stays as it was and the fields keep their
    // text.
    if (lstItems->topLevelItemCount() >= MaxViewItems) {
        ShowMessage(this, TooManyItemsMessage(), MsgIcon::Warning);
        return;
    }
    AddItem(lstItems->topLevelItemCount(), item);
    // The new item is chosen, so the same field cannot be added twice.
    QTreeWidgetItem* added = lstItems->topLevelItem(lstItems->topLevelItemCount() - 1);
    lstItems->setCurrentItem(added);
    added->setSelected(true);
    lstItemsSelect();
}

void TColItem::btnInsertClick() {
    TColumnSetItem item;
    if (!MakeItem(item, NoTitleMessage, false)) return;
    if (item.Class.isEmpty()) return;
    if (lstItems->topLevelItemCount() >= MaxViewItems) {
        ShowMessage(this, TooManyItemsMessage(), MsgIcon::Warning);
        return;
    }
    QTreeWidgetItem* selected = lstItems->currentItem();
    // The new row goes in front of the selected one, or at the end without a selection. With rows
    // A, B, C and B selected, choosing the new field D and inserting gives at = 1 and A, D, B, C;
    // adding would give A, B, C, D.
    const int at = selected && selected->isSelected() ? lstItems->indexOfTopLevelItem(selected)
                                                      : lstItems->topLevelItemCount();
    AddItem(at, item);
    QTreeWidgetItem* inserted = lstItems->topLevelItem(at);
    lstItems->setCurrentItem(inserted);
    inserted->setSelected(true);
    lstItemsSelect();
}

void TColItem::btnSetClick() {
    QTreeWidgetItem* selected = lstItems->currentItem();
    if (!selected || !selected->isSelected()) {
        int width = 0;
        ReadWidth(width);
        return;
    }
    // Starts from the row's own values, so that MakeItem has a class to keep when cmbField shows
    // none.
    TColumnSetItem item = ItemOf(selected);
    if (!MakeItem(item, NoTitleMessage, true)) return;
    // Rewrites the row in place, so its position and selection stay.
    ShowItem(selected, item);
}

void TColItem::btnDeleteClick() {
    int width = 0;
    if (!ReadWidth(width)) return;
    QTreeWidgetItem* selected = lstItems->currentItem();
    if (!selected || !selected->isSelected()) return;
    // Deleting a QTreeWidgetItem also takes it out of its tree, so the count and the current row
    // below already describe the remaining rows.
    delete selected;
    if (lstItems->topLevelItemCount() == 0) {
        SetButtons(false);
    } else if (QTreeWidgetItem* now = lstItems->currentItem()) {
        // Selects the row that became current, so the fields show it and another deletion can
        // follow at once.
        now->setSelected(true);
        lstItemsSelect();
    }
}

void TColItem::btnSaveClick() {
    // Works on a copy that keeps what the dialog does not show, such as Seq. If a check or the
    // save fails, set_ is unchanged and the dialog stays open.
    TColumnSet set = set_;
    set.Name = edtGroup->text();
    set.Items.clear();
    // Only the rows count: text typed in the fields but not yet added, inserted or set is not
    // saved.
    for (int i = 0; i < lstItems->topLevelItemCount(); ++i) set.Items.append(ItemOf(lstItems->topLevelItem(i)));
    int duplicate = -1;
    switch (CheckColumnSet(set, &duplicate)) {
        case ColumnSetProblem::EmptyName:
            ShowMessage(this, QString::fromUtf8(BadGroupNameMessage), MsgIcon::Error);
            edtGroup->setFocus();
            return;
        case ColumnSetProblem::DuplicateTitle:
            ShowMessage(this, QString::fromUtf8(DuplicateTitleMessage), MsgIcon::Error);
            edtTitle->setFocus();
            return;
        case ColumnSetProblem::None:
            break;
    }
    // A new set goes to SaveColumnSet with Seq 0; an edited one keeps the number it came with
    // through PrepareEdit.
    if (add_) set.Seq = 0;
    QString error;
    if (!SaveColumnSet(db_, set, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    // Must precede accept(), because ExecAdd and ExecEdit copy set_ to the caller once the dialog
    // has closed.
    set_ = set;
    accept();
}

}  // namespace tavix
