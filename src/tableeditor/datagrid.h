// The grid of a table window (dbgrdTable): a QTableView whose current row
// can only be left when the row it leaves has been saved.
#pragma once

#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace tavix::tableeditor {

// Asked before the current row changes; false keeps the current row (and the
// selection) where it is.
using LeaveRowCheck = std::function<bool(int fromRow, int toRow)>;

class TRowGuard : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit TRowGuard(QAbstractItemModel* model, QObject* parent = nullptr);
    void SetLeaveRowCheck(LeaveRowCheck check);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    LeaveRowCheck check_;
    // Set while a refused move is under way: the selection that a mouse press
    // makes after moving the current index is refused with it.
    bool refused_ = false;
    bool checking_ = false;
};

// Knows the one open cell editor, so that its text can reach the model
// before the row is saved; tints the row that holds unsaved changes.
class TCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    QWidget* Editor() const;

private:
    mutable QPointer<QWidget> editor_;
};

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);
    // Installs the row guard with the model.
    void SetModel(QAbstractItemModel* model, LeaveRowCheck check);
    // Hands the open editor's text to the model; the editor stays open.
    void CommitEditor();
    // Closes the open editor without keeping its text.
    void DiscardEditor();
    bool IsEditing() const;

signals:
    // Escape with no cell editor open.
    void EscapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    TCellDelegate* delegate_;
};

}  // namespace tavix::tableeditor
