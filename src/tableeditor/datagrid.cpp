#include "tableeditor/datagrid.h"

#include "definitions/tablemodel.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <utility>

namespace tavix::tableeditor {

TRowGuard::TRowGuard(QAbstractItemModel* model, QObject* parent) : QItemSelectionModel(model, parent) {}

void TRowGuard::SetLeaveRowCheck(LeaveRowCheck check) { check_ = std::move(check); }

// Moves within a row, and moves to or from an invalid index, skip the check.
void TRowGuard::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex current = currentIndex();
    // A move made while the check runs (the model dropping a row) is the
    // check's own doing.
    if (check_ && !checking_ && current.isValid() && index.isValid() && index.row() != current.row()) {
        checking_ = true;
        const bool leave = check_(current.row(), index.row());
        checking_ = false;
        if (!leave) {
            refused_ = true;
            return;
        }
    }
    // Cleared before the base call, because that call selects through select(), which would
    // otherwise still refuse.
    refused_ = false;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TRowGuard::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    if (refused_) return;
    QItemSelectionModel::select(selection, command);
}

void TCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Read after the base call, which fills the background from the model and would overwrite the
    // tint.
    const QVariant state = index.data(TTableModel::RowStateRole);
    if (!state.isValid()) return;
    switch (TTableModel::RowState(state.toInt())) {
    case TTableModel::RowState::Edited: option->backgroundBrush = QColor(255, 246, 200); break;
    case TTableModel::RowState::New: option->backgroundBrush = QColor(222, 242, 222); break;
    default: break;
    }
}

QWidget* TCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor_ = editor;
    return editor;
}

void TCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Forgets the pointer only if it is this editor; another cell's editor may have been opened
    // before the old one is destroyed.
    if (editor_ == editor) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

QWidget* TCellDelegate::Editor() const { return editor_; }

TDataGrid::TDataGrid(QWidget* parent) : QTableView(parent), delegate_(new TCellDelegate(this)) {
    setItemDelegate(delegate_);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// The model has to be set first, since setModel() installs a fresh selection model and would
// displace a guard set earlier.
void TDataGrid::SetModel(QAbstractItemModel* model, LeaveRowCheck check) {
    setModel(model);
    // setModel() made a selection model of its own; the guard replaces it.
    QItemSelectionModel* made = selectionModel();
    auto* guard = new TRowGuard(model, this);
    guard->SetLeaveRowCheck(std::move(check));
    setSelectionModel(guard);
    // The view does not delete the selection model it is given up for, so the replaced one is
    // released here.
    if (made && made != guard) made->deleteLater();
}

void TDataGrid::CommitEditor() {
    if (QWidget* editor = delegate_->Editor()) commitData(editor);
}

void TDataGrid::DiscardEditor() {
    // NoHint closes the editor without opening one in a neighbouring cell.
    if (QWidget* editor = delegate_->Editor()) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TDataGrid::IsEditing() const { return delegate_->Editor() != nullptr; }

void TDataGrid::keyPressEvent(QKeyEvent* event) {
    // With an editor open, or with a modifier held, Escape takes the normal view handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !IsEditing()) {
        emit EscapePressed();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Ctrl+End goes to the table's last record, not to the last one read so far.
QModelIndex TDataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveEnd && (modifiers & Qt::ControlModifier)) {
        if (auto* table = dynamic_cast<TTableModel*>(model())) table->FetchAll();
        else if (model()) while (model()->canFetchMore(QModelIndex())) model()->fetchMore(QModelIndex());
    }
    return QTableView::moveCursor(action, modifiers);
}

}  // namespace tavix::tableeditor
