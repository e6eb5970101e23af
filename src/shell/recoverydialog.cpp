/*
 * Shows the recovery copies a store still holds and lets the user restore or discard them one at a
 * time. OfferRecoveryCopies fetches the entries, runs the dialog and returns the ones picked for
 * restoring; opening them is left to its caller. Discarding goes to the store at once, while
 * restoring only collects the entry. Row n of the list stands for entries_[n], so both handlers
 * drop an entry through Taken, which rebuilds the rows.
 */
#include "shell/recoverydialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/messagebox.h"

namespace tavix {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Falls back from the document name to the file name of the path, then to a fixed text. For
// "/a/b.x" the last slash is at 2, so the name starts at 3; without a slash, npos + 1 wraps to 0
// and the whole path is shown.
QString Shown(const RecoveryEntry& e) {
    if (!e.Info.DocName.empty()) return Q(e.Info.DocName);
    if (!e.Info.OriginalPath.empty()) return Q(e.Info.OriginalPath.substr(e.Info.OriginalPath.find_last_of('/') + 1));
    return QStringLiteral("（名前なし）");
}

}  // namespace

TRecoveryDialog::TRecoveryDialog(RecoveryStore& store, std::vector<RecoveryEntry> entries, QWidget* parent)
    : QDialog(parent), store_(store), entries_(std::move(entries)) {
    setObjectName("frmRecovery");
    setWindowTitle(QStringLiteral("文書の復元"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* lblMessage = new QLabel(QStringLiteral("前回は正しく終了しなかったため、保存されていない変更を含む次の文書の"
                                                 "復元用コピーが残っています。\n"
                                                 "復元する文書は変更されたものとして元の名前で開きます。"),
                                  this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);

    lstCopies_ = new QTreeWidget(this);
    lstCopies_->setObjectName("lstCopies");
    lstCopies_->setColumnCount(3);
    lstCopies_->setHeaderLabels({QStringLiteral("文書"), QStringLiteral("保存時刻"), QStringLiteral("場所")});
    lstCopies_->setRootIsDecorated(false);
    lstCopies_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCopies_->header()->setStretchLastSection(true);
    lstCopies_->setMinimumSize(640, 160);
    layout->addWidget(lstCopies_);

    auto* buttons = new QHBoxLayout;
    btnRestore_ = new QPushButton(QStringLiteral("復元(&R)"), this);
    btnRestore_->setObjectName("btnRestore");
    btnDiscard_ = new QPushButton(QStringLiteral("破棄(&D)"), this);
    btnDiscard_->setObjectName("btnDiscard");
    btnClose_ = new QPushButton(QStringLiteral("閉じる"), this);
    btnClose_->setObjectName("btnClose");
    buttons->addStretch();
    buttons->addWidget(btnRestore_);
    buttons->addWidget(btnDiscard_);
    buttons->addWidget(btnClose_);
    layout->addLayout(buttons);

    connect(btnRestore_, &QPushButton::clicked, this, &TRecoveryDialog::btnRestoreClick);
    connect(btnDiscard_, &QPushButton::clicked, this, &TRecoveryDialog::btnDiscardClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstCopies_, &QTreeWidget::itemDoubleClicked, this, &TRecoveryDialog::btnRestoreClick);
    connect(lstCopies_, &QTreeWidget::currentItemChanged, this, &TRecoveryDialog::lstCopiesChange);
    // Must follow the creation of the buttons, since filling the list enables or disables them.
    Fill();
    btnRestore_->setDefault(true);
}

void TRecoveryDialog::Fill() {
    lstCopies_->clear();
    for (const RecoveryEntry& e : entries_) {
        auto* item = new QTreeWidgetItem(lstCopies_);
        item->setText(0, Shown(e));
        item->setText(1, Q(RecoveryTimeText(e.Time)));
        item->setText(2, e.Info.OriginalPath.empty() ? QStringLiteral("（未保存）") : Q(e.Info.OriginalPath));
    }
    if (lstCopies_->topLevelItemCount() > 0) lstCopies_->setCurrentItem(lstCopies_->topLevelItem(0));
    for (int c = 0; c < 2; ++c) lstCopies_->resizeColumnToContents(c);
    // With no entries no row becomes current, so this direct call is what disables the buttons.
    lstCopiesChange();
}

// Gives the index into entries_ as well as the row, or -1 when no row is current.
int TRecoveryDialog::CurrentIndex() const {
    QTreeWidgetItem* item = lstCopies_->currentItem();
    return item ? lstCopies_->indexOfTopLevelItem(item) : -1;
}

void TRecoveryDialog::lstCopiesChange() {
    const bool any = CurrentIndex() >= 0;
    btnRestore_->setEnabled(any);
    btnDiscard_->setEnabled(any);
}

// Once nothing is left to decide the dialog has done its work.
void TRecoveryDialog::Taken(int index) {
    entries_.erase(entries_.begin() + index);
    Fill();
    // Fill has selected row 0; this moves on to the entry that slid into the gap. Of three
    // entries, removing 1 selects the former 2; removing 2 leaves row 0 selected.
    if (index < lstCopies_->topLevelItemCount()) lstCopies_->setCurrentItem(lstCopies_->topLevelItem(index));
    if (entries_.empty()) accept();
}

void TRecoveryDialog::btnRestoreClick() {
    const int i = CurrentIndex();
    if (i < 0) return;
    // Copied before Taken erases the entry. The copy on disk is not touched here.
    restored_.push_back(entries_[i]);
    Taken(i);
}

void TRecoveryDialog::btnDiscardClick() {
    const int i = CurrentIndex();
    if (i < 0) return;
    // Refers into entries_, so it must not be used once Taken has erased the element.
    const RecoveryEntry& e = entries_[i];
    if (ShowMessage(this, QStringLiteral("'") + Shown(e) + QStringLiteral("' の復元用コピー (") +
                              Q(RecoveryTimeText(e.Time)) + QStringLiteral(") を破棄しますか？"),
                    MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // When deletion fails the entry stays listed, so it can be tried again or restored.
    if (!store_.Discard(e)) {
        ShowMessage(this, QStringLiteral("復元用コピー ") + Q(e.CopyPath) + QStringLiteral(" を削除できません。"),
                    MsgIcon::Error);
        return;
    }
    Taken(i);
}

// The dialog's result is ignored on purpose: entries restored before 閉じる are returned too, and
// those left undecided are not discarded.
std::vector<RecoveryEntry> OfferRecoveryCopies(RecoveryStore& store, QWidget* parent) {
    std::vector<RecoveryEntry> left = store.Left();
    if (left.empty()) return {};
    TRecoveryDialog dialog(store, std::move(left), parent);
    ExecDialog(dialog);
    return dialog.Restored();
}

}  // namespace tavix
