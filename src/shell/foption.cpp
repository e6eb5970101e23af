/*
 * Shows the settings and the print masks in one tabbed dialog and writes them back on OK. The
 * constructor builds all three pages, then FormShow loads the values and hides the tabs that the
 * mode does not use. The mask list is a working copy: adding, editing and deleting change only its
 * items, each of which carries the number of its line in file_. OK turns the items into a new mask
 * file, checks it, stores the settings, writes the file and only then replaces file_, so those
 * line numbers stay valid while the dialog is open.
 */
#include "shell/foption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "definitions/settings.h"
#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"
#include "engine/catalogue.h"
#include "shell/fmask.h"

namespace tavix {

namespace {

// Positions in the tab widget; they must follow the order of the addTab calls in the constructor.
constexpr int EditTab = 0;
constexpr int OutputTab = 1;
constexpr int DataSourceTab = 2;
// Each list item remembers the line of the mask file it came from (-1 for a
// new mask), so that its other values are written back with it.
constexpr int LineRole = Qt::UserRole;

}  // namespace

TfrmOption::TfrmOption(TSettings& settings, const Definitions& defs, Mode mode, QWidget* parent)
    : QDialog(parent), settings_(settings), defs_(defs), mode_(mode) {
    setWindowTitle(mode == Mode::Options ? QStringLiteral("オプション") : QStringLiteral("データソースの設定"));
    setModal(true);
    resize(393, 270);
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->addTab(MakeEditTab(), QStringLiteral("編集"));
    tabs->addTab(MakeOutputTab(), QStringLiteral("出力"));
    tabs->addTab(MakeDataSourceTab(), QStringLiteral("データ ソース"));
    layout->addWidget(tabs);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    btnCancel->setAutoDefault(true);  // Enter on a focused キャンセル cancels
    connect(btnOk, &QPushButton::clicked, this, &TfrmOption::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    mask_ = new TfrmMask(defs_, this);
    // Comes last because it fills the controls and the button group that the three page functions
    // create.
    FormShow();
}

QWidget* TfrmOption::MakeEditTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("セルの移動"), page);
    auto* inner = new QVBoxLayout(group);
    rdoDown = new QRadioButton(QStringLiteral("下へ移動する"), group);
    rdoRight = new QRadioButton(QStringLiteral("横へ移動する"), group);
    inner->addWidget(rdoDown);
    inner->addWidget(rdoRight);
    auto* move = new QButtonGroup(page);
    move->addButton(rdoDown, 0);
    move->addButton(rdoRight, 1);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget* TfrmOption::MakeOutputTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    chkCover = new QCheckBox(QStringLiteral("表紙を印刷する"), page);
    chkSamePage = new QCheckBox(QStringLiteral("同一ページﾞ印刷"), page);
    auto* firstLabel = new QLabel(QStringLiteral("ページ初期値:"), page);
    edtFirstPage = new QLineEdit(page);
    edtFirstPage->setObjectName(QStringLiteral("edtFirstPage"));
    edtFirstPage->setMaximumWidth(60);
    firstLabel->setBuddy(edtFirstPage);
    top->addWidget(chkCover, 0, 0);
    top->addWidget(chkSamePage, 1, 0);
    top->addWidget(firstLabel, 0, 1);
    top->addWidget(edtFirstPage, 0, 2);
    top->setColumnStretch(3, 1);
    layout->addLayout(top);

    // Stored and written back; nothing prints by it.
    grpRange = new QGroupBox(QStringLiteral("範囲"), page);
    auto* rangeLayout = new QVBoxLayout(grpRange);
    range_ = new QButtonGroup(page);
    const char* const captions[] = {"全印刷", "表示ｼｰﾄ", "表示ｼｰﾄ以下の内訳"};
    // The id of each button is the value kept in PrintRange, so the order of the captions fixes
    // the meaning of the stored numbers 0 to 2.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(captions[i]), grpRange);
        range_->addButton(b, i);
        rangeLayout->addWidget(b);
    }
    grpRange->hide();
    layout->addWidget(grpRange);

    auto* masks = new QGroupBox(QStringLiteral("マスク設定"), page);
    auto* maskLayout = new QHBoxLayout(masks);
    lstMask = new QTreeWidget(masks);
    lstMask->setObjectName(QStringLiteral("lstMask"));
    lstMask->setHeaderLabels({QStringLiteral("フィールド名"), QStringLiteral("条件")});
    lstMask->header()->resizeSection(0, 90);
    lstMask->header()->resizeSection(1, 230);
    lstMask->setRootIsDecorated(false);
    lstMask->setItemsExpandable(false);
    lstMask->setUniformRowHeights(true);
    lstMask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMask->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMask->setEditTriggers(QAbstractItemView::NoEditTriggers);
    maskLayout->addWidget(lstMask, 1);
    auto* maskButtons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("追加"), masks);
    btnEdit = new QPushButton(QStringLiteral("編集"), masks);
    btnDelete = new QPushButton(QStringLiteral("削除"), masks);
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete}) {
        // A push button inside a dialog is an auto-default button unless told otherwise, and Enter
        // could then press one of these instead of OK.
        b->setAutoDefault(false);
        maskButtons->addWidget(b);
    }
    maskButtons->addStretch();
    maskLayout->addLayout(maskButtons);
    layout->addWidget(masks, 1);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmOption::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOption::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmOption::btnDeleteClick);
    connect(lstMask, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    return page;
}

QWidget* TfrmOption::MakeDataSourceTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("接続オプション"), page);
    auto* inner = new QVBoxLayout(group);
    chkConnect = new QCheckBox(QStringLiteral("データソースに接続する"), group);
    inner->addWidget(chkConnect);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// Loads every page in both modes, the hidden ones too. The masks come first, from the file or from
// the catalogue, and the plain settings follow.
void TfrmOption::FormShow() {
    maskPath_ = settings_.ProgramFile(QString::fromLatin1(MaskFileName));
    if (!ReadMaskFile(maskPath_, file_)) {
        // What the program uses stands in for a file it cannot read.
        file_ = TMaskFile{};
        file_.Header = {MaskClassColumn, ConditionColumn};
        for (const TMaskClass& m : defs_.Masks) file_.Lines.push_back(TMaskLine{{m.MaskClass, m.Condition}});
    }
    // The index stored with an item is its line in file_, not its place in the list, and it is not
    // renumbered when other items are deleted.
    for (size_t i = 0; i < file_.Lines.size(); ++i) {
        const TMaskClass m = file_.MaskOf(i);
        AddMaskItem(QString::fromStdString(m.MaskClass), QString::fromStdString(m.Condition), static_cast<int>(i));
    }
    if (lstMask->topLevelItemCount() > 0) lstMask->setCurrentItem(lstMask->topLevelItem(0));
    UpdateMaskButtons();

    (settings_.MoveRight ? rdoRight : rdoDown)->setChecked(true);
    // An unknown stored value finds no button and leaves the group unchecked. With a stored 7, for
    // instance, checkedId is -1 on OK and PrintRange stays 7.
    if (QAbstractButton* b = range_->button(settings_.PrintRange)) b->setChecked(true);
    chkCover->setChecked(settings_.PrintCover);
    chkSamePage->setChecked(settings_.SamePage);
    edtFirstPage->setText(QString::number(settings_.FirstPage));
    chkConnect->setChecked(settings_.UseDataSource);

    // The two modes show complementary tabs, and the current tab has to be one of the visible
    // ones.
    const bool options = mode_ == Mode::Options;
    tabs->setTabVisible(EditTab, options);
    tabs->setTabVisible(OutputTab, options);
    tabs->setTabVisible(DataSourceTab, !options);
    tabs->setCurrentIndex(options ? EditTab : DataSourceTab);
}

void TfrmOption::AddMaskItem(const QString& field, const QString& condition, int line) {
    // Giving the tree as parent appends the item at the end and makes the tree its owner. The list
    // order is the order in which OK collects the masks.
    auto* item = new QTreeWidgetItem(lstMask, {field, condition});
    item->setData(0, LineRole, line);
}

QTreeWidgetItem* TfrmOption::SelectedMask() const {
    // The first selected item in list order, as a report list's selection.
    for (int i = 0; i < lstMask->topLevelItemCount(); ++i)
        if (lstMask->topLevelItem(i)->isSelected()) return lstMask->topLevelItem(i);
    return nullptr;
}

void TfrmOption::UpdateMaskButtons() {
    const bool any = lstMask->topLevelItemCount() > 0;
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
}

bool TfrmOption::ConnectChecked() const { return chkConnect->isChecked(); }

void TfrmOption::btnAddClick() {
    // Tested before the mask dialog opens, so at the limit no condition is typed in vain.
    if (lstMask->topLevelItemCount() >= MaxMasks) {
        ShowMessage(this, TooManyMasksMessage(), MsgIcon::Warning);
        return;
    }
    QString field, condition;
    if (!mask_->Execute(field, condition)) return;
    AddMaskItem(field, condition, -1);
    UpdateMaskButtons();
}

void TfrmOption::btnEditClick() {
    QTreeWidgetItem* item = SelectedMask();
    if (!item) return;
    QString field = item->text(0), condition = item->text(1);
    if (!mask_->Execute(field, condition)) return;
    // Only the texts change. The line number stays on the item, so an edited mask still keeps the
    // other values of its file line.
    item->setText(0, field);
    item->setText(1, condition);
}

void TfrmOption::btnDeleteClick() {
    QTreeWidgetItem* item = SelectedMask();
    if (!item) return;
    // Deleting an item also takes it out of its tree, so the count that UpdateMaskButtons reads is
    // already the new one.
    delete item;
    UpdateMaskButtons();
}

// Works in the order check, store settings, write masks. A failure on the way shows its message
// and leaves the dialog open with the list as the user edited it.
void TfrmOption::btnOkClick() {
    // In this mode nothing is written here; the caller reads ConnectChecked after the dialog is
    // accepted.
    if (mode_ == Mode::DataSource) {
        accept();
        return;
    }
    // Both vectors run in step: keep[i] is the file line of list[i]. With three masks read, the
    // second deleted and one added, keep is 0, 2, -1.
    std::vector<TMaskClass> list;
    std::vector<int> keep;
    for (int i = 0; i < lstMask->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstMask->topLevelItem(i);
        list.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
        keep.push_back(item->data(0, LineRole).toInt());
    }
    // The changes go into a copy. If file_ itself were changed and a later step failed, the next
    // OK would apply the items' line numbers to lines that had already moved.
    TMaskFile next = file_;
    next.SetMasks(list, keep);
    // A mask the file cannot hold is refused before anything is written.
    std::string bytes;
    QString error;
    if (!MaskFileBytes(next, bytes, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }

    settings_.MoveRight = rdoRight->isChecked();
    // The id is -1 when no button is checked, and the stored value is then kept.
    if (range_->checkedId() >= 0) settings_.PrintRange = range_->checkedId();
    settings_.PrintCover = chkCover->isChecked();
    settings_.SamePage = chkSamePage->isChecked();
    bool whole = false;
    // Blanks around the number are allowed, but the rest must be a whole number: " 12 " gives 12,
    // while "12a" or an empty field leaves FirstPage unchanged without a message.
    const int first = edtFirstPage->text().trimmed().toInt(&whole);
    if (whole) settings_.FirstPage = first;
    settings_.WriteOptions();

    if (!WriteMaskFile(maskPath_, next, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    // Only now do MaskHeader and Masks report the new list, since it is on disk.
    file_ = std::move(next);
    accept();
}

}  // namespace tavix
