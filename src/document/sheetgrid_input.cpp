// Keys and the mouse on the sheet grid: cell moves, selection, column
// sizing and double clicks. The window's hook sees each event first.
#include "document/sheetgrid.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>

#include "engine/record.h"

namespace tavix {

namespace {

constexpr int SizingZone = 3;  // pixels either side of a header border

}  // namespace

bool SheetGrid::event(QEvent* e) {
    // Tab moves between cells, not to the next control.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Qt's own event handling turns Tab into a focus change before keyPressEvent runs, so
            // the key is handed over directly and reported as handled.
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void SheetGrid::keyPressEvent(QKeyEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // The max keeps lastCol from falling below FixedCols when the sheet has no columns past the
    // fixed ones: the clamp further down needs its bounds in order.
    const int lastCol = std::max(FixedCols, columnCount() - 1), lastRow = rowCount_ - 1;
    int col = current_.x(), row = current_.y();
    bool range = shift;
    switch (e->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = std::max(1, visibleRowCount());
        const int d = e->key() == Qt::Key_PageDown ? page : -page;
        row += d;
        // The view is asked to shift by as many rows as the current cell, so that the cell keeps
        // its height on the screen where the scroll range allows it.
        setTopRow(top_ + d);
        break;
    }
    case Qt::Key_Home:
        if (ctrl) row = FixedRows;
        col = FixedCols;
        break;
    case Qt::Key_End:
        if (ctrl) row = lastRow;
        col = lastCol;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Back-tab arrives with Shift held, which must not extend the selection. At the end of a
        // row Tab goes on to column FixedCols of the next row; on the last cell it stays put.
        range = false;
        if (e->key() == Qt::Key_Tab && !shift) {
            if (col < lastCol) ++col;
            else if (row < lastRow) { ++row; col = FixedCols; }
        } else {
            if (col > FixedCols) --col;
            else if (row > FixedRows) { --row; col = lastCol; }
        }
        break;
    default:
        e->ignore();
        return;
    }
    col = std::clamp(col, FixedCols, lastCol);
    row = std::clamp(row, FixedRows, lastRow);
    // The third argument is true when the key does not extend a range. If the clamped cell is the
    // current one, a plain key still calls moveCurrent while the anchor lies elsewhere, so a range
    // does not outlast a key pressed at the grid's edge.
    if (QPoint(col, row) != current_) moveCurrent(col, row, !range, true);
    else if (!range && anchor_ != current_) moveCurrent(col, row, true, true);
    uncoverRow(current_.y());
    e->accept();
}

// Gives the column whose right border lies within SizingZone of pos, or -1 when none does or pos
// is outside the header row. With a left edge at 50 and a width of 80 the border is at 130, so x
// from 127 to 133 hits. Column 0 is tried last, after the scrolled columns.
int SheetGrid::sizingColumnAt(const QPoint& pos) const {
    if (pos.y() < 0 || pos.y() >= rowHeight_ + GridLineWidth) return -1;
    auto near = [&](int c) {
        const QRect r = cellRect(c, 0);
        return !r.isNull() && std::abs(pos.x() - (r.left() + r.width())) <= SizingZone;
    };
    for (int c = left_; c < columnCount(); ++c) {
        const QRect r = cellRect(c, 0);
        if (r.isNull()) break;
        if (near(c)) return c;
    }
    return near(0) ? 0 : -1;
}

void SheetGrid::mousePressEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const int sizing = sizingColumnAt(pos);
    if (sizing >= 0) {
        sizingCol_ = sizing;
        sizingStartX_ = pos.x();
        sizingStartWidth_ = widths_[sizing];
        return;
    }
    const QPoint cell = cellAt(pos);
    if (cell.x() < FixedCols || cell.y() < FixedRows) return;
    // With Shift, and later while dragging, the mouse moves the anchor and leaves the current
    // cell; Shift with the arrow keys moves the current cell instead.
    if (e->modifiers() & Qt::ShiftModifier) moveAnchor(cell.x(), cell.y());
    else moveCurrent(cell.x(), cell.y(), true, true);
    selecting_ = true;
}

void SheetGrid::beginRowMove(int from) {
    if (from < FixedRows || from >= rowCount_) return;
    moveFrom_ = moveTo_ = from;
    selecting_ = false;
    sizingCol_ = -1;
    viewport()->update();
}

void SheetGrid::trackRowMove(const QPoint& pos) {
    // Beyond the top or bottom the rows scroll under the pointer.
    const int step = rowHeight_ + GridLineWidth;
    if (pos.y() < step && top_ > FixedRows) setTopRow(top_ - 1);
    else if (pos.y() >= viewport()->height() && top_ < maxTopRow()) setTopRow(top_ + 1);
    const int y = std::clamp(pos.y(), step, std::max(step, viewport()->height() - 1));
    // With a step of 20 and top_ at 5, y = 47 gives 5 + 2 - 1 = 6: the header takes the first 20
    // pixels, row 5 the next 20. The clamp above keeps y out of the header.
    const int row = std::clamp(top_ + y / step - 1, FixedRows, rowCount_ - 1);
    if (row != moveTo_) {
        moveTo_ = row;
        viewport()->update();
    }
}

void SheetGrid::endRowMove(const QPoint& pos) {
    if (!rowMoving()) return;
    // The release point counts as a last move, so the target is right even if no move event came
    // just before.
    trackRowMove(pos);
    const int from = moveFrom_, to = moveTo_;
    // Both are reset before the signal goes out, so a handler that changes the rows finds no old
    // row numbers here.
    moveFrom_ = moveTo_ = 0;
    viewport()->update();
    if (to != from) emit RowMoved(from, to);
}

void SheetGrid::mouseMoveEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    const QPoint pos = e->position().toPoint();
    if (rowMoving()) {
        if (e->buttons() & Qt::LeftButton) trackRowMove(pos);
        return;
    }
    if (sizingCol_ >= 0) {
        // The width is worked out from the values at the press, not from the last move. Pressed at
        // x 200 with width 80, the pointer at 150 gives 30 and at 100 gives 1, and going back
        // restores 80.
        setColumnWidth(sizingCol_, std::max(1, sizingStartWidth_ + pos.x() - sizingStartX_));
        return;
    }
    if (selecting_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint clampedPos(std::clamp(pos.x(), 0, viewport()->width() - 1),
                                std::clamp(pos.y(), 0, viewport()->height() - 1));
        const QPoint cell = cellAt(clampedPos);
        if (cell.x() >= 0) moveAnchor(cell.x(), cell.y());
        return;
    }
    viewport()->setCursor(sizingColumnAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    if (rowMoving() && e->button() == Qt::LeftButton) endRowMove(e->position().toPoint());
    sizingCol_ = -1;
    selecting_ = false;
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    if (e->button() != Qt::LeftButton) return;
    sizingCol_ = -1;
    handleDoubleClick(e->position().toPoint());
}

void SheetGrid::handleDoubleClick(const QPoint& at) {
    if (!sheet_) return;
    const QPoint pos(std::max(0, at.x()), std::max(0, at.y()));
    const QPoint cell = cellAt(pos);
    if (cell.y() == 0 && cell.x() >= 0) {
        const QRect r = cellRect(cell.x(), 0);
        const int right = r.left() + r.width();
        if (right - pos.x() < 12 * GridLineWidth) {
            // A click in the left half means the border with the column before. With GridLineWidth
            // 1, a column from 100 to 116 wide 16 pixels takes x 110 for itself, but x 105 goes to
            // its left neighbour.
            const int col = pos.x() >= r.left() + r.width() / 2 ? cell.x() : cell.x() - 1;
            const QRect sel = selection();
            if (col >= sel.left() && col <= sel.right()) fitColumns(sel.left(), sel.right());
            else fitColumns(col, col);
            return;
        }
    }
    // The editor is asked for on the current cell, not on the point clicked. The signal carries
    // false only for a catalogue column whose Locks value is not "0"; a row with no record gives
    // true.
    const GridRowRef data = recordAt(current_.y());
    const int f = catalogueColumn(current_.x());
    if (!data.Record) emit EditorRequested(true);
    else if (f >= 0 && data.Record->Locks(f) != "0") emit EditorRequested(false);
    else emit EditorRequested(true);
}

void SheetGrid::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // GridDrawCell draws the frame of a single selected cell only while the grid has the focus, so
    // a focus change needs a repaint.
    viewport()->update();
}

void SheetGrid::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}


}  // namespace tavix
