#include "document/sheetgrid.h"

#include <algorithm>
#include <cstdlib>

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include "definitions/enginetext.h"
#include "engine/numbertext.h"
#include "engine/record.h"
#include "document/wincolor.h"

namespace tavix {

// A font set in points has pixelSize() -1, so QFontInfo supplies the resolved size. For 13 pixels
// and a scroll bar of 16 the unit is 9, the row height max(17, 16) = 17 and the row-number column
// 2 * 9 + 8 = 26.
GridMetrics GridFontMetrics(const QFont& font, int scrollBarWidth) {
    GridMetrics m;
    const int h = std::abs(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    m.Unit = h - 4;
    m.RowHeight = std::max(h + 4, scrollBarWidth);
    m.RowNumberWidth = 2 * m.Unit + 8;
    return m;
}

SheetGrid::SheetGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPixelSize(13);
    setFont(f);
    // Column 0 must exist before applyFontMetrics(), which writes widths_[0].
    widths_ = {0};
    titleShown_ = {false};
    applyFontMetrics();
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBars();
}

GridMetrics SheetGrid::applyFontMetrics() {
    GridMetrics m = GridFontMetrics(font(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    rowHeight_ = m.RowHeight;
    widths_[0] = m.RowNumberWidth;
    updateScrollBars();
    viewport()->update();
    return m;
}

// The pointer is kept and followed again by later calls such as refresh() and fitColumns(), so set
// another sheet or null before its records are freed.
void SheetGrid::setSheet(TData* sheet) {
    sheet_ = sheet;
    refresh();
}

void SheetGrid::setColumns(const std::vector<GridColumn>& columns) {
    columns_ = columns;
    widths_.resize(1);
    titleShown_.resize(1);
    for (const GridColumn& c : columns_) {
        widths_.push_back(std::max(0, c.Width));
        titleShown_.push_back(c.Width > 0);
    }
    clampCells();
    updateScrollBars();
    viewport()->update();
    contentChanged(true);
}

int SheetGrid::catalogueColumn(int col) const {
    if (col < FixedCols || col > static_cast<int>(columns_.size())) return -1;
    return columns_[col - 1].Column;
}

void SheetGrid::setDefaultRowHeight(int height) {
    rowHeight_ = std::max(1, height);
    updateScrollBars();
    viewport()->update();
}

void SheetGrid::setColumnWidth(int col, int width) {
    if (col < 0 || col >= columnCount()) return;
    width = std::max(0, width);
    // Returning on an equal width keeps ColumnWidthChanged to real changes, so a slot that sets
    // the same width again does not loop.
    if (widths_[col] == width) return;
    widths_[col] = width;
    updateScrollBars();
    viewport()->update();
    emit ColumnWidthChanged(col, width);
}

int SheetGrid::columnWidth(int col) const {
    return col >= 0 && col < columnCount() ? widths_[col] : 0;
}

int SheetGrid::fitRows() const {
    // A row counts when its cell (not its line) ends inside the viewport.
    const int avail = viewport()->height() - (rowHeight_ + GridLineWidth);
    if (avail < rowHeight_) return 0;
    // The last row needs no line below it. With a height of 200 and rows of 17, avail is 200 - 18
    // = 182 and (182 - 17) / 18 + 1 = 10 rows, which take 9 * 18 + 17 = 179 pixels.
    return (avail - rowHeight_) / (rowHeight_ + GridLineWidth) + 1;
}

int SheetGrid::visibleRowCount() const {
    return std::max(0, std::min(fitRows(), rowCount_ - top_));
}

int SheetGrid::bodyWidth() const { return viewport()->width() - (widths_[0] + GridLineWidth); }

int SheetGrid::visibleColCount() const {
    int n = 0, x = 0;
    for (int c = left_; c < columnCount(); ++c) {
        if (x + widths_[c] > bodyWidth()) break;
        x += widths_[c] + GridLineWidth;
        ++n;
    }
    return n;
}

// With 100 rows and 10 that fit, the last top row is 90, showing 90 to 99. A viewport too low for
// one row counts as fitting one, so the last row can still be reached.
int SheetGrid::maxTopRow() const { return std::max(FixedRows, rowCount_ - std::max(1, fitRows())); }

int SheetGrid::maxLeftCol() const {
    // The smallest left column from which every column to the right is fully shown.
    int x = 0, left = columnCount();
    for (int c = columnCount() - 1; c >= FixedCols; --c) {
        // The second condition accepts the last column even if it is wider than the body. With
        // columns of 50, 60 and 70 and a body of 140, column 3 brings x to 71, column 2 ends at
        // 131 and fits, column 1 would end at 182, so the result is 2.
        if (x + widths_[c] > bodyWidth() && left < columnCount()) break;
        x += widths_[c] + GridLineWidth;
        left = c;
    }
    return std::max(FixedCols, std::min(left, columnCount() - 1));
}

// Setting ranges and values can call scrollContentsBy() halfway through, and syncingBars_ makes it
// ignore that. The clamps come first because the page steps count from top_ and left_. A position
// changed by them is not announced here: TopLeftChanged is left to the callers.
void SheetGrid::updateScrollBars() {
    syncingBars_ = true;
    top_ = std::clamp(top_, FixedRows, maxTopRow());
    left_ = std::clamp(left_, FixedCols, std::max(FixedCols, maxLeftCol()));
    QScrollBar* v = verticalScrollBar();
    v->setRange(FixedRows, maxTopRow());
    v->setPageStep(std::max(1, visibleRowCount()));
    v->setSingleStep(1);
    v->setValue(top_);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(FixedCols, maxLeftCol());
    h->setPageStep(std::max(1, visibleColCount()));
    h->setSingleStep(1);
    h->setValue(left_);
    syncingBars_ = false;
}

// The bars count rows and columns, not pixels, so the deltas are ignored, the values read back and
// the whole viewport repainted.
void SheetGrid::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    const int t = verticalScrollBar()->value(), l = horizontalScrollBar()->value();
    if (t == top_ && l == left_) return;
    top_ = t;
    left_ = l;
    viewport()->update();
    emit TopLeftChanged();
}

void SheetGrid::setTopRow(int row) {
    row = std::clamp(row, FixedRows, maxTopRow());
    if (row == top_) return;
    top_ = row;
    updateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

void SheetGrid::setLeftCol(int col) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, maxLeftCol()));
    if (col == left_) return;
    left_ = col;
    updateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

// Fixed cells keep their place; others are measured from top_ and left_. With top_ 5 and a step of
// 18, row 7 starts at (7 - 5 + 1) * 18 = 54. The rectangle is not cut at the viewport edge.
QRect SheetGrid::cellRect(int col, int row) const {
    if (col < 0 || col >= columnCount() || row < 0 || row >= rowCount_) return {};
    int x = 0;
    if (col >= FixedCols) {
        if (col < left_) return {};
        x = widths_[0] + GridLineWidth;
        for (int c = left_; c < col; ++c) x += widths_[c] + GridLineWidth;
    }
    int y = 0;
    if (row >= FixedRows) {
        if (row < top_) return {};
        y = (row - top_ + 1) * (rowHeight_ + GridLineWidth);
    }
    if (x >= viewport()->width() || y >= viewport()->height()) return {};
    return QRect(x, y, widths_[col], rowHeight_);
}

// A cell owns the grid line to its right and below, so the lines leave no gaps. With top_ 5 and a
// step of 18, y = 40 gives 5 + 40 / 18 - 1 = row 6.
QPoint SheetGrid::cellAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0) return {-1, -1};
    int col = -1;
    if (pos.x() < widths_[0] + GridLineWidth) {
        col = 0;
    } else {
        int x = widths_[0] + GridLineWidth;
        for (int c = left_; c < columnCount(); ++c) {
            x += widths_[c] + GridLineWidth;
            if (pos.x() < x) {
                col = c;
                break;
            }
        }
    }
    const int step = rowHeight_ + GridLineWidth;
    int row = pos.y() < step ? 0 : top_ + pos.y() / step - 1;
    if (col < 0 || row >= rowCount_) return {-1, -1};
    return {col, row};
}

QRect SheetGrid::selection() const {
    // QRect built from two points includes both corners, so right() and bottom() are the last
    // selected column and row.
    return QRect(QPoint(std::min(current_.x(), anchor_.x()), std::min(current_.y(), anchor_.y())),
                 QPoint(std::max(current_.x(), anchor_.x()), std::max(current_.y(), anchor_.y())));
}

void SheetGrid::setSelection(const QRect& rect) {
    QRect r = rect.normalized();
    auto clampCell = [this](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, columnCount() - 1), std::clamp(p.y(), 0, rowCount_ - 1));
    };
    anchor_ = clampCell(r.topLeft());
    current_ = clampCell(r.bottomRight());
    viewport()->update();
    currentMoved();
}

void SheetGrid::setRangeSelection(const QPoint& current, const QPoint& anchor) {
    const int lastCol = std::max(FixedCols, columnCount() - 1);
    current_ = QPoint(std::clamp(current.x(), FixedCols, lastCol), std::clamp(current.y(), FixedRows, rowCount_ - 1));
    anchor_ = QPoint(std::clamp(anchor.x(), 0, lastCol), std::clamp(anchor.y(), 0, rowCount_ - 1));
    viewport()->update();
    currentMoved();
}

void SheetGrid::setCurrentCell(int col, int row) {
    if (QPoint(col, row) == current_) return;
    moveCurrent(col, row, true, true);
}

void SheetGrid::stepCurrentCell(int col, int row) {
    setCurrentCell(col, row);
    uncoverRow(current_.y());
}

void SheetGrid::uncoverRow(int row) {
    if (!sheet_) return;
    const int totals = CountList(sheet_->TotalRows);
    if (row - FixedRows >= CountRows(sheet_)) return;
    const int top = TopRowAboveBand(row, top_, visibleRowCount(), totals);
    if (top != top_) setTopRow(top);
}

void SheetGrid::moveCurrent(int col, int row, bool moveAnchor, bool show) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, columnCount() - 1));
    row = std::clamp(row, FixedRows, rowCount_ - 1);
    emit SelectCell(col, row);
    current_ = QPoint(col, row);
    if (moveAnchor) anchor_ = current_;
    if (show) scrollIntoView(col, row);
    viewport()->update();
    currentMoved();
}

void SheetGrid::moveAnchor(int col, int row) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, columnCount() - 1));
    row = std::clamp(row, FixedRows, rowCount_ - 1);
    if (anchor_ == QPoint(col, row)) return;
    anchor_ = QPoint(col, row);
    viewport()->update();
}

void SheetGrid::scrollIntoView(int col, int row) {
    int top = top_;
    const int fit = std::max(1, fitRows());
    if (row < top) top = row;
    else if (row >= top + fit) top = row - fit + 1;
    int left = left_;
    if (col >= FixedCols) {
        if (col < left) {
            left = col;
        } else {
            // Scroll right until the column is fully shown (or is the left one).
            auto shown = [&](int l) {
                int x = 0;
                for (int c = l; c <= col; ++c) x += widths_[c] + (c < col ? GridLineWidth : 0);
                return x <= bodyWidth();
            };
            while (left < col && !shown(left)) ++left;
        }
    }
    if (top != top_ || left != left_) {
        top_ = std::clamp(top, FixedRows, maxTopRow());
        left_ = std::clamp(left, FixedCols, std::max(FixedCols, maxLeftCol()));
        updateScrollBars();
        emit TopLeftChanged();
    }
}

void SheetGrid::clampCells() {
    const int lastCol = std::max(FixedCols, columnCount() - 1);
    auto clampCell = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, lastCol), std::clamp(p.y(), 0, rowCount_ - 1));
    };
    current_ = clampCell(current_);
    anchor_ = clampCell(anchor_);
}

// Because the total rows are pinned to the visible area, the record of a row depends on the scroll
// position too; do not keep the result across scrolling.
GridRowRef SheetGrid::recordAt(int row) const {
    return GridRowRecord(sheet_, row, top_, visibleRowCount());
}

void SheetGrid::repaintRows(int first, int last) {
    const int step = rowHeight_ + GridLineWidth;
    first = std::max(first, top_);
    if (last < first) return;
    const int y = (first - top_ + 1) * step;
    viewport()->update(QRect(0, y, viewport()->width(), (last - first + 1) * step));
    contentChanged(false);
}

void SheetGrid::repaintBody() {
    const int y = rowHeight_ + GridLineWidth;
    viewport()->update(QRect(0, y, viewport()->width(), std::max(0, viewport()->height() - y)));
    contentChanged(false);
}

void SheetGrid::refresh() {
    const int rows = sheet_ ? CountRows(sheet_) : 0;
    const int totals = sheet_ ? CountList(sheet_->TotalRows) : 0;
    rowCount_ = 1 + GridDataRows(rows, totals);
    clampCells();
    updateScrollBars();
    viewport()->update();
    contentChanged(true);
}

void SheetGrid::fitColumns(int first, int last) {
    if (!sheet_) return;
    const QFontMetrics fm(font());
    for (int col = std::max(first, FixedCols); col <= last && col < columnCount(); ++col) {
        const int f = catalogueColumn(col);
        int widest = 0;
        for (const TData* p = sheet_->Rows; p; p = p->Next) {
            const std::string& v = p->Values(f);
            if (!v.empty()) widest = std::max(widest, fm.horizontalAdvance(ToQString(v) + "11"));
        }
        if (widest > 0) setColumnWidth(col, GridLineWidth + widest);
    }
}

bool SheetGrid::isFocusedControl() const {
    // The window's focused control, which it stays while another window is active.
    const QWidget* w = this;
    while (!w->isWindow() && !qobject_cast<const QMdiSubWindow*>(w) && w->parentWidget()) w = w->parentWidget();
    return w->focusWidget() == this;
}

bool SheetGrid::hasChildNodes(const TData* record) const {
    // An installed test replaces the search below altogether.
    if (childNodeTest_) return childNodeTest_(record);
    for (const TData* p = record->Rows; p; p = p->Next)
        if (p->TreeNode) return true;
    return false;
}

}  // namespace tavix
