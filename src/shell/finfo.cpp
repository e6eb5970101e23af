#include "shell/finfo.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"

namespace tavix {

// The labels are the rows' headers, a column that stays in place when the
// values scroll; the values are the one column of cells.
constexpr int ValueColumn = 0;

// The value editor: Enter moves on as Tab does; the open editor can be
// committed from outside before the values are read.
class InfoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Remembers the editor the base class creates so that Commit can reach it later; editor_ is
    // mutable because this method is const in the interface.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor_ = editor;
        return editor;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Only the remembered editor is forgotten: the teardown of an older one must not clear the
        // pointer to its successor.
        if (editor == editor_) editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // Hands the text of the open editor to the view, which stores it in the cell; does nothing
    // when no editor is open.
    void Commit() {
        if (editor_) emit commitData(editor_);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* editor = qobject_cast<QWidget*>(object)) {
                    // The commit comes before the close, since closing discards the editor with
                    // its text. Returning true keeps Enter from going on to the dialog's default
                    // button.
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    mutable QPointer<QWidget> editor_;
};

namespace {

// Tab and Enter go from value to value; past the last one the focus moves on.
class InfoGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex current = currentIndex();
        if (action == MoveNext || action == MovePrevious) {
            // Without a current cell the row counts as -1, so a forward move starts at row 0. With
            // 3 rows, a forward move from row 2 gives 3, which is out of range, and the current
            // index comes back unchanged.
            const int row = (current.isValid() ? current.row() : -1) + (action == MoveNext ? 1 : -1);
            if (row < 0 || row >= rowCount()) return current;
            return model()->index(row, ValueColumn);
        }
        return QTableWidget::moveCursor(action, modifiers);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Serves Enter while the grid itself has the focus and no editor takes the key. The event
        // is accepted on the last row too, so that it does not press the default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
            if (next.isValid()) setCurrentIndex(next);
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

}  // namespace

TfrmInfo::TfrmInfo(const QSqlDatabase& systemDb, QWidget* parent) : QDialog(parent), db_(systemDb) {
    setWindowTitle(QStringLiteral("ユーザー情報設定"));
    setModal(true);
    resize(445, 261);
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    grdInfo = new InfoGrid(0, 1);
    grdInfo->setObjectName(QStringLiteral("grdInfo"));
    tabs->addTab(grdInfo, QStringLiteral("会社"));
    layout->addWidget(tabs);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    layout->addLayout(ButtonRow({btnSave, btnCancel}));
    btnCancel->setAutoDefault(true);  // Enter on a focused ｷｬﾝｾﾙ cancels
    connect(btnSave, &QPushButton::clicked, this, &TfrmInfo::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    delegate_ = new InfoDelegate(grdInfo);
    grdInfo->setItemDelegate(delegate_);
    FormCreate();
}

void TfrmInfo::FormCreate() {
    QString error;
    if (!ReadUserInfo(db_, rows_, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        // Rows read before the failure are dropped, so a partly read table is not shown.
        rows_.clear();
    }
    // Sizes follow the pixel size the font really gets. At 13 pixels a row is 17 high, unit is 9,
    // the labels take 108 and the value column 450; unit stays at least 1 for tiny fonts.
    const int h = QFontInfo(grdInfo->font()).pixelSize();
    const int unit = std::max(h - 4, 1);
    QHeaderView* labels = grdInfo->verticalHeader();
    labels->setSectionResizeMode(QHeaderView::Fixed);
    labels->setMinimumSectionSize(1);
    labels->setDefaultSectionSize(h + 4);
    labels->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labels->setFixedWidth(unit * 12);
    labels->setSectionsClickable(false);
    // An unlabelled header row is where the value column is sized.
    grdInfo->setHorizontalHeaderLabels({QString()});
    grdInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdInfo->setColumnWidth(ValueColumn, unit * 50);
    grdInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    grdInfo->setTabKeyNavigation(true);
    grdInfo->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grdInfo->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        grdInfo->setVerticalHeaderItem(r, new QTableWidgetItem(rows_[r].Local + QStringLiteral(":")));
        auto* value = new QTableWidgetItem(rows_[r].Value);
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        grdInfo->setItem(r, ValueColumn, value);
    }
    // OpenEditor needs a valid current cell; with no rows there is none, and no editor opens.
    if (!rows_.isEmpty()) grdInfo->setCurrentCell(0, ValueColumn);
}

void TfrmInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OpenEditor();
}

// Losing the activation closes the editor (the delegate commits it); it opens
// again when the dialog is active again, so it is always shown.
void TfrmInfo::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only where the editor was: a focus the user moved to a button stays there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && focusWidget() == grdInfo) OpenEditor();
}

void TfrmInfo::OpenEditor() {
    grdInfo->setFocus(Qt::ActiveWindowFocusReason);
    if (grdInfo->currentIndex().isValid()) grdInfo->edit(grdInfo->currentIndex());
}

void TfrmInfo::btnSaveClick() {
    // Without this the value still in the editor would be read from its cell as it was before
    // typing.
    delegate_->Commit();
    // Work goes on in a copy, so a failed save leaves rows_ as read and the dialog open with the
    // typed values. The copy also carries along whatever else a row holds besides its value.
    QList<TInfoRow> rows = rows_;
    for (int r = 0; r < rows.size(); ++r) {
        const QTableWidgetItem* value = grdInfo->item(r, ValueColumn);
        rows[r].Value = value ? value->text() : QString();
    }
    QString error;
    if (!SaveUserInfo(db_, rows, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    rows_ = rows;
    saved_ = true;
    accept();
}

}  // namespace tavix
