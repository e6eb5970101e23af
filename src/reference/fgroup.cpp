/*
 * Shows the reference groups as a tree beside a form of four fields, and turns the buttons into
 * database changes. FormInit opens a transaction, which OK commits and which rejecting or
 * destroying the dialog rolls back. An edit goes to the database first and to the tree only when
 * that succeeded; otherwise Report passes the error on. The tree is loaded one level ahead of what
 * is visible, by FormInit at the start and by Outline1Expanding later. A node holds only its
 * caption and its group id, so the other fields are read from the database when it becomes
 * current.
 */
#include "reference/fgroup.h"
#include "reference/waitcursor.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavix {

namespace {

constexpr int IdRole = Qt::UserRole;

}  // namespace

// FormInit has to come last: making the first node current raises the change signal, which writes
// into the edits, so these must exist and be connected by then.
TFGroup::TFGroup(QSqlDatabase db, MessageSink messages, QWidget* parent)
    : QDialog(parent), groups_(std::move(db)), messages_(std::move(messages)) {
    setWindowTitle(QStringLiteral("テーブル参照グループ"));
    setObjectName(QStringLiteral("TFGroup"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);

    Outline1 = new QTreeWidget(this);
    Outline1->setObjectName(QStringLiteral("Outline1"));
    Outline1->setHeaderHidden(true);
    Outline1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    edtCaption = new QLineEdit(this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    pnlFilter = new QGroupBox(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    edtTable = new QLineEdit(pnlFilter);
    edtTable->setObjectName(QStringLiteral("edtTable"));
    edtField = new QLineEdit(pnlFilter);
    edtField->setObjectName(QStringLiteral("edtField"));
    edtFilter = new QLineEdit(pnlFilter);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    auto* filterForm = new QFormLayout(pnlFilter);
    filterForm->addRow(QStringLiteral("クエリー:"), edtTable);
    filterForm->addRow(QStringLiteral("フィールド:"), edtField);
    filterForm->addRow(QStringLiteral("値:"), edtFilter);

    // Both radio buttons have the dialog as parent, which makes them exclude each other.
    RadioButton1 = new QRadioButton(QStringLiteral("トップグループを選択"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("以下のグループを選択"), this);
    RadioButton1->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("追加(&A)"), this);
    Button5 = new QPushButton(QStringLiteral("挿入(&I)"), this);
    Button3 = new QPushButton(QStringLiteral("更新(&E)"), this);
    Button4 = new QPushButton(QStringLiteral("削除(&D)"), this);
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    // In a QDialog push buttons are auto-default, so Enter in one of the edits would otherwise
    // press one of them.
    for (QPushButton* b : {Button1, Button5, Button3, Button4, Button2, cmdCancel}) b->setAutoDefault(false);

    auto* captionForm = new QFormLayout;
    captionForm->addRow(QStringLiteral("グループ名:"), edtCaption);
    auto* right = new QVBoxLayout;
    right->addLayout(captionForm);
    right->addWidget(pnlFilter);
    right->addWidget(RadioButton1);
    right->addWidget(RadioButton2);
    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button5, Button3, Button4}) edits->addWidget(b);
    right->addLayout(edits);
    right->addStretch(1);
    auto* close = new QHBoxLayout;
    close->addStretch(1);
    close->addWidget(Button2);
    close->addWidget(cmdCancel);
    right->addLayout(close);
    auto* box = new QHBoxLayout(this);
    box->addWidget(Outline1, 1);
    box->addLayout(right, 1);
    resize(620, 360);

    connect(Outline1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { Outline1Change(n); });
    connect(Outline1, &QTreeWidget::itemExpanded, this, &TFGroup::Outline1Expanding);
    connect(Button1, &QPushButton::clicked, this, &TFGroup::Button1Click);
    connect(Button5, &QPushButton::clicked, this, &TFGroup::Button5Click);
    connect(Button3, &QPushButton::clicked, this, &TFGroup::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFGroup::Button4Click);
    connect(Button2, &QPushButton::clicked, this, &TFGroup::Button2Click);
    connect(cmdCancel, &QPushButton::clicked, this, &TFGroup::cmdCancelClick);

    FormInit();
}

TFGroup::~TFGroup() {
    // Destroyed without OK: nothing of it stays.
    if (groups_.InTransaction()) groups_.Rollback();
}

// Gives 0 for a null node.
int TFGroup::IdOf(const QTreeWidgetItem* node) { return node ? node->data(0, IdRole).toInt() : 0; }

void TFGroup::FormInit() {
    // The transaction is what キャンセル takes back; without one it cannot.
    if (!groups_.BeginTrans()) cmdCancel->setEnabled(false);
    // The top level comes first, then the first node is made current, which fills the edits. The
    // loop after that fetches the children of each top node, so that the nodes show whether they
    // can be expanded.
    SetTreeData(TopGroupId, nullptr);
    if (QTreeWidgetItem* first = Outline1->topLevelItem(0)) Outline1->setCurrentItem(first);
    for (int i = 0; i < Outline1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = Outline1->topLevelItem(i);
        SetTreeData(IdOf(top), top);
    }
    EnableEditing(Outline1->topLevelItemCount() > 0);
}

// The node has no owner until the caller puts it into the tree. Qt picks the open folder by itself
// while the node is selected, so no code has to swap icons.
QTreeWidgetItem* TFGroup::NewNode(int id, const QString& caption) {
    auto* node = new QTreeWidgetItem;
    node->setText(0, caption);
    node->setData(0, IdRole, id);
    QIcon icon;
    icon.addPixmap(style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    icon.addPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    node->setIcon(0, icon);
    return node;
}

// Hangs the children of parent under node, or at the top level when node is null. A node that
// already has children is left alone, or expanding it again would double them. A null node has no
// such guard, so the top level may be loaded only into an empty tree.
void TFGroup::SetTreeData(int parent, QTreeWidgetItem* node) {
    if (node && node->childCount() > 0) return;
    std::vector<TGroupRow> rows;
    if (!groups_.Children(parent, rows)) {
        Report();
        return;
    }
    for (const TGroupRow& r : rows) {
        QTreeWidgetItem* child = NewNode(r.Id, r.GroupName);
        if (node) node->addChild(child);
        else Outline1->addTopLevelItem(child);
    }
}

// The nodes that now come into view are loaded already; this fetches their children. If A holds B
// and C, opening A reads the groups below B and below C. Those found childless are asked again at
// the next expansion.
void TFGroup::Outline1Expanding(QTreeWidgetItem* node) {
    if (!node) return;
    WaitCursor wait;
    for (int i = 0; i < node->childCount(); ++i) SetTreeData(IdOf(node->child(i)), node->child(i));
}

// With no current node, or when the group cannot be read, the edits keep what they held. A false
// without an error text is passed over in silence.
void TFGroup::Outline1Change(QTreeWidgetItem* node) {
    if (!node) return;
    TGroupRow row;
    if (!groups_.Group(IdOf(node), row)) {
        if (!groups_.LastError().isEmpty()) Report();
        return;
    }
    edtTable->setText(row.QueryString);
    edtCaption->setText(row.GroupName);
    edtFilter->setText(row.Value);
    edtField->setText(row.FieldName);
}

// Filled by position: caption, query, field, value. The order has to follow TGroupFields.
TGroupFields TFGroup::Fields() const {
    return {edtCaption->text(), edtTable->text(), edtField->text(), edtFilter->text()};
}

// 追加 is left out because it also works on an empty tree, where it adds a top group.
void TFGroup::EnableEditing(bool treeHasNodes) {
    Button3->setEnabled(treeHasNodes);
    Button4->setEnabled(treeHasNodes);
    Button5->setEnabled(treeHasNodes);
}

void TFGroup::Report() {
    if (messages_) messages_(MsgIcon::Error, groups_.LastError());
}

// In the tree the new node goes to the end of the top level when the first radio button is checked
// or nothing is selected, else to the end of the selected node's children. The id that Add fills
// in is stored in the node, as later edits find the row by it.
void TFGroup::Button1Click() {
    QTreeWidgetItem* selected = Outline1->currentItem();
    const bool top = RadioButton1->isChecked() || !selected;
    const int parent = top ? TopGroupId : IdOf(selected);
    int id = 0;
    if (!groups_.Add(parent, Fields(), id)) {
        Report();
        return;
    }
    QTreeWidgetItem* node = NewNode(id, edtCaption->text());
    if (top) Outline1->addTopLevelItem(node);
    else selected->addChild(node);
    EnableEditing(true);
}

// Needs a selected node and makes a sibling of it; the radio buttons play no part.
void TFGroup::Button5Click() {
    QTreeWidgetItem* selected = Outline1->currentItem();
    if (!selected) return;
    int id = 0, index = 0;
    if (!groups_.Insert(IdOf(selected), Fields(), id, index)) {
        Report();
        return;
    }
    QTreeWidgetItem* node = NewNode(id, edtCaption->text());
    // Before the selected node; the table's order and the tree's agree.
    QTreeWidgetItem* parent = selected->parent();
    // Top nodes have no parent item, so the tree itself is asked for their index. If the selected
    // node is at 2, the new one takes 2 and the selected one moves to 3.
    const int at = parent ? parent->indexOfChild(selected) : Outline1->indexOfTopLevelItem(selected);
    if (parent) parent->insertChild(at, node);
    else Outline1->insertTopLevelItem(at, node);
    EnableEditing(true);
}

// Only the caption has to be refreshed here, as the item stores none of the other fields.
void TFGroup::Button3Click() {
    QTreeWidgetItem* selected = Outline1->currentItem();
    if (!selected) return;
    if (!groups_.Update(IdOf(selected), Fields())) {
        Report();
        return;
    }
    selected->setText(0, edtCaption->text());
}

void TFGroup::Button4Click() {
    QTreeWidgetItem* selected = Outline1->currentItem();
    if (!selected) return;
    if (!groups_.Delete(IdOf(selected))) {
        Report();
        return;
    }
    // Deleting the item takes it and its subtree out of the widget. The count below is read
    // afterwards, so removing the last top node disables the buttons.
    delete selected;
    EnableEditing(Outline1->topLevelItemCount() > 0);
}

// Without a transaction each change was final when it was made, and there is nothing to commit.
void TFGroup::Button2Click() {
    // A failing commit leaves nothing to do here (the database rolls back).
    if (groups_.InTransaction() && !groups_.CommitTrans()) Report();
    QDialog::accept();
}

void TFGroup::cmdCancelClick() { reject(); }

// QDialog sends Esc and the closing of the window through here as well, so the rollback belongs
// here and not in cmdCancelClick.
void TFGroup::reject() {
    if (groups_.InTransaction()) groups_.Rollback();
    QDialog::reject();
}

// Only the first showing centres the dialog, so a place the user chose is kept. A 620 x 360 dialog
// has its centre at (309, 179); on a free area of 1920 x 1040 from the origin, with centre (959,
// 519), it moves to (650, 340).
void TFGroup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace tavix
