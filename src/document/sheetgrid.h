// The sheet grid of a document window: a fixed header row 0 and a fixed
// row-number column 0; every cell is looked up in the records when painted.
// Grid row r shows row r - 1 of the sheet, the total rows stay pinned in the
// last fully visible rows, and the grid scrolls by whole rows and columns.
#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include "engine/gridrows.h"

namespace tavix {

struct TData;

// One view column of the grid.
struct GridColumn {
    QString Title;
    int Width = 0;   // pixels; a column set with width 0 shows no header text
    int Column = 0;  // catalogue index of the values shown
    bool Numeric = false;  // a numeric catalogue column: values formulas cannot read are marked
};

// Sizes the window derives from the grid font: the column unit w = |font
// height| - 4, the row height h + 4 (at least the scroll-bar width) and the
// row-number column 2w + 8.
struct GridMetrics {
    int Unit = 0;
    int RowHeight = 0;
    int RowNumberWidth = 0;
};
GridMetrics GridFontMetrics(const QFont& font, int scrollBarWidth);

class SheetGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int GridLineWidth = 1;
    static constexpr int FixedCols = 1;
    static constexpr int FixedRows = 1;

    explicit SheetGrid(QWidget* parent = nullptr);

    // What is shown. After rows were added, removed or moved call refresh().
    void setSheet(TData* sheet);
    TData* sheet() const { return sheet_; }
    // Grid columns 1..n; column 0 (row numbers) keeps its width.
    void setColumns(const std::vector<GridColumn>& columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    // Catalogue column of grid column col; -1 for the row-number column.
    int catalogueColumn(int col) const;
    int columnCount() const { return static_cast<int>(widths_.size()); }
    // Header row included: 1 + at least 99 data rows, more for long sheets.
    int rowCount() const { return rowCount_; }

    // Geometry.
    void setDefaultRowHeight(int height);
    int defaultRowHeight() const { return rowHeight_; }
    void setColumnWidth(int col, int width);
    int columnWidth(int col) const;
    // Row height and row-number column width from the grid font.
    GridMetrics applyFontMetrics();
    int topRow() const { return top_; }
    void setTopRow(int row);
    int leftCol() const { return left_; }
    void setLeftCol(int col);
    // Fully visible scrollable rows and columns.
    int visibleRowCount() const;
    int visibleColCount() const;
    int lastVisibleRow() const { return top_ + visibleRowCount() - 1; }
    // Viewport rectangle of a cell (grid lines excluded); empty when the cell
    // is scrolled out or starts outside the viewport.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; (-1, -1) when there is none.
    QPoint cellAt(const QPoint& pos) const;

    // Current cell (x = column, y = row) and the selection rectangle in grid
    // coordinates; setSelection puts the current cell on its bottom-right.
    QPoint currentCell() const { return current_; }
    void setCurrentCell(int col, int row);
    // The same for a move by the keys: a row of the sheet that the band of
    // total rows covers is scrolled out just above the band.
    void stepCurrentCell(int col, int row);
    QRect selection() const;
    void setSelection(const QRect& rect);
    // A selection spanned from `current` to `anchor` as given, so that the
    // current cell stays where a mouse selection began (it may lie in the
    // header row or the row-number column only as the anchor). No SelectCell.
    void setRangeSelection(const QPoint& current, const QPoint& anchor);

    // The record of a grid row and whether the row is in the band of total
    // rows (GetData).
    GridRowRef recordAt(int row) const;
    // The text painted in a cell: a caption in the header, a row number, or
    // the formatted value.
    QString cellText(int col, int row) const;

    // The in-place editor, for assistive technology: shown inside the
    // current cell while open() says so.
    void setCellEditor(QWidget* editor, std::function<bool()> open);
    QWidget* openCellEditor() const;

    // Repaints grid rows first..last (all columns).
    void repaintRows(int first, int last);
    // Repaints every row below the header, the band included.
    void repaintBody();
    // Row count from the sheet, scroll position and cells clamped, repaint.
    void refresh();
    // Widest unformatted value of the sheet's rows in each column plus "11".
    void fitColumns(int first, int last);

    // A press at pos sizes a header column (the grid's own handling).
    bool onColumnBorder(const QPoint& pos) const { return sizingColumnAt(pos) >= 0; }

    // Row-moving mode: while the button is held, grid row `from` is carried
    // to the row under the pointer; endRowMove reports RowMoved(from, to)
    // when that is another row, and the mode is off again.
    void beginRowMove(int from);
    void endRowMove(const QPoint& pos);
    bool rowMoving() const { return moveFrom_ > 0; }
    // The row the moved row would land on.
    int rowMoveTarget() const { return moveTo_; }

    // Called with key presses and mouse presses, moves, releases and double
    // clicks before the grid handles them; returning true swallows the event.
    void setInputHook(std::function<bool(QEvent*)> hook) { inputHook_ = std::move(hook); }
    // Whether the tree node of a row that owns a sheet has child nodes;
    // by default a row of its sheet owning a sheet of its own.
    void setChildNodeTest(std::function<bool(const TData*)> test) { childNodeTest_ = std::move(test); }

    // Row images: 4 a sheet with sub-sheets, 6 a sheet without, 7 a linked row.
    static QPixmap RowImage(int index);

signals:
    // The current cell is about to change to (col, row) (GridSelectCell).
    void SelectCell(int col, int row);
    // A double click on a cell asks to open (true) or close the cell editor.
    void EditorRequested(bool open);
    void TopLeftChanged();
    // The current cell or the selection moved.
    void CurrentChanged();
    void ColumnWidthChanged(int col, int width);
    // Row-moving mode moved grid row `from` to row `to` (GridRowMoved).
    void RowMoved(int from, int to);

protected:
    // Paints one cell; data is the record of the row (GetData).
    virtual void GridDrawCell(QPainter& painter, int col, int row, const QRect& rect, const GridRowRef& data);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int fitRows() const;  // rows that fit below the header
    int maxTopRow() const;
    int maxLeftCol() const;
    int bodyWidth() const;
    void updateScrollBars();
    void clampCells();
    void moveCurrent(int col, int row, bool moveAnchor, bool show);
    void moveAnchor(int col, int row);
    void scrollIntoView(int col, int row);
    void uncoverRow(int row);
    int sizingColumnAt(const QPoint& pos) const;
    void handleDoubleClick(const QPoint& pos);
    void trackRowMove(const QPoint& pos);
    void paintRowMoveMark(QPainter& painter);
    bool hasChildNodes(const TData* record) const;
    bool isFocusedControl() const;
    QString cellText(int col, int row, const GridRowRef& data) const;
    // What assistive technology is told after the current cell moved, and
    // after values or rows changed (reset: the row count may differ).
    void currentMoved();
    void contentChanged(bool reset);

    TData* sheet_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<int> widths_;           // index = grid column
    std::vector<bool> titleShown_;      // index = grid column
    int rowHeight_ = 17;
    int rowCount_ = 1 + MinGridDataRows;
    int top_ = 1, left_ = 1;
    QPoint current_{1, 1}, anchor_{1, 1};
    bool selecting_ = false;
    int moveFrom_ = 0, moveTo_ = 0;     // row-moving mode: 0 when off
    int sizingCol_ = -1, sizingStartX_ = 0, sizingStartWidth_ = 0;
    bool syncingBars_ = false;
    std::function<bool(QEvent*)> inputHook_;
    std::function<bool(const TData*)> childNodeTest_;
    QWidget* cellEditor_ = nullptr;
    std::function<bool()> cellEditorOpen_;
};

}  // namespace tavix
