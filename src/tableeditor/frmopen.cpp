/*
 * Lets the user pick one table from a modal list. The rows of the list widget, tables_ and open_
 * share one index, so a list position names the same table in each. Execute runs the dialog and
 * returns only Open or Cancel; which entry was meant is then asked from Selected. The dialog does
 * not mark the chosen entry open itself: that comes in through SetOpen.
 */
#include "tableeditor/frmopen.h"

#include "tableeditor/messages.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavix::tableeditor {

TfrmOpen::TfrmOpen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOpen"));
    setWindowTitle(QStringLiteral("ﾃｰﾌﾞﾙを開く"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    lstTable = new QListWidget(this);
    lstTable->setObjectName(QStringLiteral("lstTable"));
    lstTable->setAccessibleName(QStringLiteral("テーブル"));
    lstTable->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(lstTable, 1);
    auto* buttons = new QVBoxLayout;
    cmdOpen = new QPushButton(QStringLiteral("開く"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOpen);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpenClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    connect(lstTable, &QListWidget::itemDoubleClicked, this, [this] { lstTableDblClick(); });
    setFixedSize(360, 280);
}

// Resets every open mark, so a call while table windows are open would let their tables be chosen
// again.
void TfrmOpen::Fill(const QList<TUserTable>& tables) {
    tables_ = tables;
    open_ = QList<bool>(tables.size(), false);
    lstTable->clear();
    for (const TUserTable& t : tables) lstTable->addItem(t.Name);
}

int TfrmOpen::Count() const { return int(tables_.size()); }
// Has no range check: index must be 0 to Count() - 1, so the -1 of Selected must not reach it.
const TUserTable& TfrmOpen::Entry(int index) const { return tables_[index]; }
bool TfrmOpen::IsOpen(int index) const { return index >= 0 && index < open_.size() && open_[index]; }

void TfrmOpen::SetOpen(int index, bool open) {
    if (index >= 0 && index < open_.size()) open_[index] = open;
}

int TfrmOpen::Selected() const {
    const QList<QListWidgetItem*> items = lstTable->selectedItems();
    return items.isEmpty() ? -1 : lstTable->row(items.first());
}

TfrmOpen::Result TfrmOpen::Execute() {
    result_ = Result::Cancel;
    // Centred on the screen, not on the frame.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // rect().center() is the offset from the dialog's corner to its middle. For 360 x 280 that
        // is (179, 139); on a 1920 x 1080 screen at the origin, with its centre at (959, 539), the
        // dialog goes to (780, 400).
        move(area.center() - rect().center());
    }
    exec();
    return result_;
}

void TfrmOpen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The entry with the focus frame is the chosen one, so Enter opens it.
    if (lstTable->count() > 0 && lstTable->selectedItems().isEmpty()) lstTable->setCurrentRow(0);
    lstTable->setFocus();
}

void TfrmOpen::cmdOpenClick() {
    const int index = Selected();
    if (index < 0) return;
    // An open table is only reported; the dialog stays up for another choice, whatever the message
    // box answers.
    if (IsOpen(index)) {
        MessageRequest r;
        r.text = tables_[index].Name + QStringLiteral(" は既に開いています。");
        r.title = QString::fromUtf8(ConfirmTitle);
        r.icon = MsgIcon::Question;
        r.buttons = MsgButtons::OkCancel;
        ShowMessage(this, r);
        return;
    }
    result_ = Result::Open;
    done(QDialog::Accepted);
}

void TfrmOpen::cmdCancelClick() {
    result_ = Result::Cancel;
    done(QDialog::Rejected);
}

void TfrmOpen::lstTableDblClick() { cmdOpenClick(); }

// The cancel button ends through done() and does not pass here, so both places set result_.
void TfrmOpen::reject() {
    result_ = Result::Cancel;
    QDialog::reject();
}

}  // namespace tavix::tableeditor
