/*
 * Presents a SheetGrid to Qt's accessibility layer as a table of cell objects made on demand, and
 * sends the events that announce the grid's changes. The factory makes the table for a grid;
 * lookups by index, point or focus end in headerCell(), which creates a cell or finds it again
 * through the ids in cells_. Cells store no text or geometry but ask the grid each time, adding
 * one to row and column because the table leaves out the grid's fixed row and column. On
 * contentChanged(true) Qt hands a reset to modelChange(), which deletes the cached cells.
 */
#include "document/sheetgrid_accessible.h"

#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include "document/sheetgrid.h"

namespace tavix {

namespace {

// More than this many selected cells are not listed one by one (a whole
// column of a long sheet would be a hundred thousand objects).
constexpr int MaxListedCells = 4096;

// The cast holds only while SheetGridAccessible is the accessible interface registered for the
// grid; another factory answering for this class would break it. Null when Qt has no interface for
// the grid.
SheetGridAccessible* TableOf(const SheetGrid* grid) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<SheetGrid*>(grid));
    return iface ? static_cast<SheetGridAccessible*>(iface->tableInterface()) : nullptr;
}

// One cell of the grid, or a header cell (row or column -1). Table
// coordinates: row r is grid row r + 1, column c grid column c + 1.
class SheetGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    SheetGridCellAccessible(SheetGrid* grid, int row, int column) : grid_(grid), row_(row), column_(column) {}

    // Headers pass with their -1 on that axis. With 100 grid rows the table rows are 0 to 98, so a
    // cell kept for row 99 turns invalid once the grid shrinks to that size.
    bool isValid() const override {
        return grid_ && row_ < grid_->rowCount() - 1 && column_ < grid_->columnCount() - 1;
    }
    // A cell has no QObject behind it, so Qt cannot find it through an object; it is reached by
    // the id it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
    }
    // An open cell editor is the text inside the current cell.
    QAccessibleInterface* child(int index) const override {
        QWidget* editor = index == 0 ? editorHere() : nullptr;
        return editor ? QAccessible::queryAccessibleInterface(editor) : nullptr;
    }
    int childCount() const override { return editorHere() ? 1 : 0; }
    // Compares the widget behind the interface, not the interface pointer, so any interface made
    // for the open editor matches.
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* editor = editorHere();
        return editor && child && child->object() == editor ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (!grid_ || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return grid_->cellText(column_ + 1, row_ + 1);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // cellRect() works in viewport coordinates while assistive technology expects screen
    // coordinates, so only the corner is mapped and the size is kept. A cell scrolled out gives an
    // empty rectangle, which state() reports as invisible.
    QRect rect() const override {
        if (!grid_) return {};
        const QRect r = grid_->cellRect(column_ + 1, row_ + 1);
        if (r.isNull()) return {};
        return QRect(grid_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (row_ < 0) return QAccessible::ColumnHeader;
        if (column_ < 0) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!grid_) return s;
        if (rect().isNull() || !grid_->isVisible()) s.invisible = true;
        // Header cells stop here: they are never focusable, selectable or selected.
        if (row_ < 0 || column_ < 0) return s;
        s.focusable = true;
        s.selectable = true;
        const QPoint at(column_ + 1, row_ + 1);
        if (grid_->currentCell() == at && grid_->hasFocus()) s.focused = true;
        if (isSelected()) s.selected = true;
        return s;
    }
    // The cast to the exact interface type must come before the conversion to void*: with two base
    // classes the two interfaces lie at different addresses, and the caller casts the void*
    // straight back.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override {
        if (!grid_ || row_ < 0 || column_ < 0) return false;
        const QRect sel = grid_->selection();
        // A single cell is the cursor, not a selection.
        return sel.width() * sel.height() > 1 && sel.contains(column_ + 1, row_ + 1);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        SheetGridAccessible* t = TableOf(grid_);
        if (!t || row_ < 0 || column_ < 0) return {};
        return {t->headerCell(-1, column_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        SheetGridAccessible* t = TableOf(grid_);
        if (!t || row_ < 0 || column_ < 0) return {};
        return {t->headerCell(row_, -1)};
    }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Only the cell matching the grid's current cell can own the editor, so the editor appears
    // under one cell at a time and moves with the current cell.
    QWidget* editorHere() const {
        if (!grid_ || row_ < 0 || column_ < 0) return nullptr;
        if (grid_->currentCell() != QPoint(column_ + 1, row_ + 1)) return nullptr;
        return grid_->openCellEditor();
    }
    // Becomes null when the grid is destroyed, hence the null checks before each use in this
    // class.
    QPointer<SheetGrid> grid_;
    int row_, column_;
};

}  // namespace

SheetGridAccessible::SheetGridAccessible(SheetGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

// The cells are registered with QAccessible rather than parented to the table, so they have to be
// deleted here by id.
SheetGridAccessible::~SheetGridAccessible() { forgetCells(); }

SheetGrid* SheetGridAccessible::grid() const { return static_cast<SheetGrid*>(widget()); }

void* SheetGridAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// A grid without an accessible name still gets a fixed one, so the table is never announced
// nameless.
QString SheetGridAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = grid()->accessibleName();
        return name.isEmpty() ? QStringLiteral("シートの表") : name;
    }
    if (t == QAccessible::Description) return grid()->accessibleDescription();
    return {};
}

QAccessible::State SheetGridAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = true;
    return s;
}

int SheetGridAccessible::rowCount() const { return std::max(0, grid()->rowCount() - 1); }
int SheetGridAccessible::columnCount() const { return std::max(0, grid()->columnCount() - 1); }

int SheetGridAccessible::childCount() const { return rowCount() * columnCount(); }

// Children count row by row without headers: with 5 columns, index 12 is row 2, column 2.
// indexOfChild() is the inverse, and currentMoved() must use the same numbering for its events.
QAccessibleInterface* SheetGridAccessible::child(int index) const {
    const int cols = columnCount();
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    return cellAt(index / cols, index % cols);
}

// The role test turns header cells away, whose -1 coordinate would otherwise yield the index of
// some other cell. Cells of another table are refused too.
int SheetGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || child->role() != QAccessible::Cell) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell || cell->table() != this) return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

// A point on a header, or on no cell, yields null, as grid coordinates below 1 are not body cells.
QAccessibleInterface* SheetGridAccessible::childAt(int x, int y) const {
    const QPoint at = grid()->cellAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
    if (at.x() < 1 || at.y() < 1) return nullptr;
    return cellAt(at.y() - 1, at.x() - 1);
}

QAccessibleInterface* SheetGridAccessible::focusChild() const {
    if (!grid()->hasFocus()) return nullptr;
    const QPoint at = grid()->currentCell();
    return cellAt(at.y() - 1, at.x() - 1);
}

// Serves body cells as well as headers, and is the one place where cells are created. Repeated
// requests return the same object until forgetCells() runs.
QAccessibleInterface* SheetGridAccessible::headerCell(int row, int column) const {
    if (row < -1 || column < -1 || row >= rowCount() || column >= columnCount()) return nullptr;
    // Adding one makes the header's -1 a 0, so neither half of the key is negative: row 2, column
    // 4 gives 3 in the upper 32 bits and 5 in the lower.
    const qint64 key = (static_cast<qint64>(row + 1) << 32) | static_cast<quint32>(column + 1);
    auto it = cells_.constFind(key);
    if (it != cells_.constEnd()) return QAccessible::accessibleInterface(*it);
    auto* cell = new SheetGridCellAccessible(grid(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* SheetGridAccessible::cellAt(int row, int column) const {
    if (row < 0 || column < 0) return nullptr;
    return headerCell(row, column);
}

// columns() has no entry for the row-number column, so the table column indexes it directly,
// without the shift by one.
QString SheetGridAccessible::columnDescription(int column) const {
    if (column < 0 || column >= columnCount()) return {};
    return grid()->columns()[column].Title;
}

QString SheetGridAccessible::rowDescription(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    // Blank lines and total rows paint no number; they are still lines to name.
    const GridRowRef data = grid()->recordAt(row + 1);
    if (data.InBand) return QStringLiteral("合計行");
    return QString::number(row + 1);
}

// The intersection drops the fixed row and column from the count: a row selected from column 0 to
// 5 counts 5 cells, not 6. A lone cell counts as 0, in line with the cells' isSelected().
int SheetGridAccessible::selectedCellCount() const {
    const QRect sel = grid()->selection().intersected(QRect(1, 1, columnCount(), rowCount()));
    return sel.width() * sel.height() > 1 ? sel.width() * sel.height() : 0;
}

// Lists row by row and stops at the cap, so the list can be shorter than selectedCellCount(): with
// 5 columns it ends after 819 full rows and one more cell.
QList<QAccessibleInterface*> SheetGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> out;
    if (selectedCellCount() == 0) return out;
    const QRect sel = grid()->selection().intersected(QRect(1, 1, columnCount(), rowCount()));
    for (int r = sel.top(); r <= sel.bottom() && out.size() < MaxListedCells; ++r)
        for (int c = sel.left(); c <= sel.right() && out.size() < MaxListedCells; ++c) out.append(cellAt(r - 1, c - 1));
    return out;
}

// Whole rows are selected through the row numbers (column 0 in the
// selection), whole columns through the header (row 0).
QList<int> SheetGridAccessible::selectedRows() const {
    QList<int> out;
    const QRect sel = grid()->selection();
    if (sel.left() != 0) return out;
    for (int r = std::max(1, sel.top()); r <= sel.bottom() && out.size() < MaxListedCells; ++r) out.append(r - 1);
    return out;
}

QList<int> SheetGridAccessible::selectedColumns() const {
    QList<int> out;
    const QRect sel = grid()->selection();
    if (sel.top() != 0) return out;
    for (int c = std::max(1, sel.left()); c <= sel.right(); ++c) out.append(c - 1);
    return out;
}

// Counts and tests go through the two lists and so share their rule: a block of cells that does
// not start in grid column 0 or row 0 contains no selected row or column.
int SheetGridAccessible::selectedRowCount() const { return selectedRows().size(); }
int SheetGridAccessible::selectedColumnCount() const { return selectedColumns().size(); }
bool SheetGridAccessible::isRowSelected(int row) const { return selectedRows().contains(row); }
bool SheetGridAccessible::isColumnSelected(int column) const { return selectedColumns().contains(column); }

// The rectangle starts in grid column 0 because selectedRows() recognises a whole row by that. The
// table's column count is also the last grid column: row 2 of 5 columns becomes (0, 3) to (5, 3).
bool SheetGridAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return false;
    grid()->setSelection(QRect(QPoint(0, row + 1), QPoint(columnCount(), row + 1)));
    return true;
}

// Starts in the header row, the mark selectedColumns() looks for, and runs to the last grid row.
bool SheetGridAccessible::selectColumn(int column) {
    if (column < 0 || column >= columnCount()) return false;
    grid()->setSelection(QRect(QPoint(column + 1, 0), QPoint(column + 1, rowCount())));
    return true;
}

void SheetGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Values are read when asked; only a new shape outdates the cells.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) forgetCells();
}

// Empties cells_ before deleting, so no lookup made meanwhile can find an id that is going away.
// Cell pointers handed out earlier are invalid afterwards.
void SheetGridAccessible::forgetCells() {
    const auto ids = cells_;
    cells_.clear();
    for (QAccessible::Id id : ids) QAccessible::deleteAccessibleInterface(id);
}

// Decides by the object's type and ignores the class name, so classes derived from SheetGrid get
// the table too.
QAccessibleInterface* SheetGridAccessibleFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<SheetGrid*>(object)) return new SheetGridAccessible(grid);
    return nullptr;
}

// The grid's own notifications.

void SheetGrid::setCellEditor(QWidget* editor, std::function<bool()> open) {
    cellEditor_ = editor;
    cellEditorOpen_ = std::move(open);
}

// The open test is asked on each call, so no state needs resetting when the editor closes. The
// callback is checked first because calling an empty std::function throws.
QWidget* SheetGrid::openCellEditor() const {
    return cellEditor_ && cellEditorOpen_ && cellEditorOpen_() ? cellEditor_ : nullptr;
}

// The signal goes out even when no assistive technology is active. The index is computed after it,
// so a slot that moves the current cell is taken into account.
void SheetGrid::currentMoved() {
    emit CurrentChanged();
    if (!QAccessible::isActive()) return;
    const int cols = columnCount() - 1;
    if (current_.x() < 1 || current_.y() < 1 || cols <= 0) return;
    // Same numbering as child(): with 5 columns, grid cell (3, 4) gives 3 * 5 + 2 = 17.
    const int index = (current_.y() - 1) * cols + (current_.x() - 1);
    // Focus is announced only while the grid has it; the selection event below is sent either way.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
}

void SheetGrid::contentChanged(bool reset) {
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent change(
        this, reset ? QAccessibleTableModelChangeEvent::ModelReset : QAccessibleTableModelChangeEvent::DataChanged);
    // A reset carries no range. Otherwise the range runs from the top scrolled row to the last
    // row, which takes in the pinned totals: top_ 10 and rowCount_ 100 give table rows 9 to 98.
    if (!reset) {
        change.setFirstRow(std::max(0, top_ - 1));
        change.setLastRow(std::max(0, rowCount_ - 2));
        change.setFirstColumn(0);
        change.setLastColumn(std::max(0, columnCount() - 2));
    }
    QAccessible::updateAccessibility(&change);
}

}  // namespace tavix
