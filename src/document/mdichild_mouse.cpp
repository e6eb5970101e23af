// The grid's mouse handlers; the window's grid, menus and records are
// reached through the window.
#include "document/mdichild_mouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/rowmove.h"
#include "engine/sheetops.h"

namespace tavix {

// The timer is a Qt child of the window, which deletes it. A tick every 50 ms moves the view by at
// most one row or column, so holding the pointer outside scrolls by up to 20 a second.
GridMouse::GridMouse(TMDIChild& window) : ScrollTimer(new QTimer(&window)), w_(window) {
    ScrollTimer->setInterval(50);
}

void GridMouse::StopScroll() { ScrollTimer->stop(); }

void GridMouse::Connect() {
    // The right button's menus open on the press (Down).
    w_.ui_.Grid->setContextMenuPolicy(Qt::PreventContextMenu);
    QObject::connect(ScrollTimer, &QTimer::timeout, &w_, [this] { Scroll(); });
    QObject::connect(w_.ui_.Grid, &SheetGrid::RowMoved, &w_, [this](int from, int to) { RowMoved(from, to); });
}

int GridMouse::RowNumberEdge() const { return w_.ui_.Grid->columnWidth(0); }

// Selection is read back from the grid after the change, so it holds what the grid made of the two
// corners. RowMoved later takes its row count from it.
void GridMouse::Select(const QPoint& current, const QPoint& anchor) {
    w_.ui_.Grid->setRangeSelection(current, anchor);
    Selection = w_.ui_.Grid->selection();
}

// True keeps the event from the grid. A release that ends a row move is swallowed, while another
// release only tidies up in Up and goes on to the grid.
bool GridMouse::Hook(QEvent* e) {
    auto* m = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: return Down(m);
    case QEvent::MouseMove: return Move(m);
    case QEvent::MouseButtonRelease:
        if (w_.ui_.Grid->rowMoving() && m->button() == Qt::LeftButton) {
            w_.ui_.Grid->endRowMove(m->position().toPoint());
            Up();
            return true;
        }
        Up();
        return false;  // the grid ends its own sizing and selecting
    case QEvent::MouseButtonDblClick: return DblClick(m);
    default: return false;
    }
}

bool GridMouse::Down(QMouseEvent* m) {
    const QPoint pos = m->position().toPoint();
    const QPoint cell = w_.ui_.Grid->cellAt(pos);
    const int c = cell.x(), r = cell.y();
    // A press on another cell closes the cell editor first, before a menu, a selection or a drag
    // can act on the sheet.
    if (cell != w_.ui_.Grid->currentCell()) w_.GridEditorMode(false);
    const QRect sel = w_.ui_.Grid->selection();

    if (m->button() == Qt::RightButton) {
        const QPoint global = w_.ui_.Grid->viewport()->mapToGlobal(pos);
        // A selection that includes the header row is a column selection, so the column popup
        // opens wherever the press fell.
        if (sel.top() == 0) {
            w_.menus_.PopupColumns(global);
            return true;
        }
        // A single selected cell follows the right button to the cell pressed. A larger selection
        // stays as it is, so that the row popup opens on it.
        if (c >= SheetGrid::FixedCols && r >= SheetGrid::FixedRows && sel.width() == 1 && sel.height() == 1)
            w_.ui_.Grid->setCurrentCell(c, r);
        if (c >= 0 && r >= 0) {
            w_.menus_.PopupRows(global);
        }
        return true;
    }
    if (m->button() != Qt::LeftButton) return false;

    // Grabbing a row selection by the edge of the row numbers moves it.
    if (pos.x() == RowNumberEdge() && State == 1 && !w_.ui_.Grid->rowMoving()) {
        // Only a selection that starts in the row-number column, below the header, can be moved.
        // Otherwise the press on the edge is still swallowed and the selection stays.
        if (sel.left() == 0 && sel.top() >= SheetGrid::FixedRows) {
            w_.ui_.Grid->beginRowMove(sel.top());
            w_.ui_.Grid->viewport()->setCursor(Qt::SplitVCursor);
        }
        return true;
    }
    const bool header = r == 0, rowNumbers = c == 0;
    // On a column border of the header the grid sizes the column.
    if ((!header && !rowNumbers) || (header && w_.ui_.Grid->onColumnBorder(pos))) {
        // Back to idle: with State 0 the following moves and a double click are left to the grid
        // as well.
        State = 0;
        return false;
    }
    // A row number without a record behind it selects nothing, and the press is swallowed.
    if (rowNumbers && r >= SheetGrid::FixedRows && !w_.GetData(r).Record) return true;

    const TData* sheet = w_.SelectedSheet();
    const int nR = sheet ? CountRows(sheet) : 0;
    auto dataRow = [nR](int row) { return row >= SheetGrid::FixedRows && row <= nR; };
    // A press on a data row already held keeps the selection, since starting a new one would lose
    // the rows to be dragged. With rows 3 to 5 held, a press on 4 arms the drag and a press on 7
    // selects row 7.
    if (State == 1 && r >= sel.top() && r <= sel.bottom() && dataRow(r) && dataRow(sel.top())) {
        // The rows are dragged once the pointer moves away with the button held.
        dragArmed_ = true;
        dragFrom_ = pos;
        return true;
    }

    State = 1;
    const int last = w_.ui_.Grid->columnCount() - 1;
    // An empty sheet still gets row 1 selected, so the range is never upside down.
    const int bottom = std::max(1, nR);
    // The current cell goes to the far corner and the anchor to column 0 or row 0. Only column
    // selections have top 0, which is how Move and Scroll tell them from rows.
    if (header && rowNumbers) Select(QPoint(last, 1), QPoint(0, bottom));
    else if (rowNumbers) Select(QPoint(last, r), QPoint(0, r));
    else Select(QPoint(c, bottom), QPoint(c, 0));
    // The running timer also tells Move that the button is selecting. The press point is stored
    // along with it, so the first tick does not use an old position.
    ScrollTimer->start();
    lastX_ = pos.x();
    lastY_ = pos.y();
    return true;
}

bool GridMouse::Move(QMouseEvent* m) {
    const QPoint pos = m->position().toPoint();
    if (dragArmed_) {
        // The button was let go without a release arriving here: the drag is disarmed and the move
        // handled as an ordinary one.
        if (!(m->buttons() & Qt::LeftButton)) {
            dragArmed_ = false;
        } else {
            // The distance is the sum of both axes: 3 across and 4 down count as 7. Until it is
            // reached the move is swallowed, so the selection does not change.
            if ((pos - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                dragArmed_ = false;
                w_.dragDrop_.StartGridDrag();
            }
            return true;
        }
    }
    if (w_.ui_.Grid->rowMoving()) return false;  // the grid carries the row
    TData* sheet = w_.SelectedSheet();
    if (State == 0 || !sheet) return false;
    if (ScrollTimer->isActive()) {
        lastX_ = pos.x();
        lastY_ = pos.y();
        const QPoint cell = w_.ui_.Grid->cellAt(pos);
        const int c = cell.x(), r = cell.y();
        const int nR = CountRows(sheet), nT = CountList(sheet->TotalRows);
        // Below the last data row and over the total rows the selection stays as it was.
        if (r > nR || (r >= SheetGrid::FixedRows && w_.ui_.Grid->recordAt(r).InBand)) return true;
        const QPoint cur = w_.ui_.Grid->currentCell();
        if (Selection.top() == 0) {
            if (c >= SheetGrid::FixedCols) Select(cur, QPoint(c, 0));
        } else if (r >= SheetGrid::FixedRows && r < w_.ui_.Grid->topRow() + w_.ui_.Grid->visibleRowCount() - nT) {
            // Only rows above the band extend the selection: with top row 1, 20 rows visible and 2
            // total rows, those up to 18. The current cell stays in place and the anchor moves in
            // column 0, which keeps whole rows selected.
            Select(cur, QPoint(0, r));
        }
        return true;
    }
    if (pos.x() != RowNumberEdge()) return false;  // the grid's own cursors
    w_.ui_.Grid->viewport()->setCursor(Qt::SplitVCursor);
    return true;
}

// State is left alone: the selection stays held after the release, so that its rows can still be
// grabbed or dragged.
void GridMouse::Up() {
    ScrollTimer->stop();
    dragArmed_ = false;
    w_.ui_.Grid->viewport()->setCursor(Qt::ArrowCursor);
}

bool GridMouse::DblClick(QMouseEvent* m) {
    // Otherwise the grid's own: fitting columns, the cell editor.
    if (State != 1) return false;
    State = 0;
    ScrollTimer->stop();
    dragArmed_ = false;
    const QPoint pos = m->position().toPoint();
    const QPoint cell = w_.ui_.Grid->cellAt(QPoint(std::max(0, pos.x()), std::max(0, pos.y())));
    TData* sheet = w_.SelectedSheet();
    if (sheet && cell.x() == 0 && cell.y() >= SheetGrid::FixedRows) {
        const GridRowRef at = w_.GetData(cell.y());
        if (LowerSheetEnabled(at)) w_.ApplyResult(LowerSheet(w_.commands_.Edit(), sheet, at.Record));
    }
    return true;
}

// Runs on the timer with the last pointer position from Down or Move, so scrolling goes on while
// the pointer rests outside.
void GridMouse::Scroll() {
    TData* sheet = w_.SelectedSheet();
    if (!sheet) return;
    const QRect sel = w_.ui_.Grid->selection();
    if (sel.top() >= SheetGrid::FixedRows && w_.ui_.Grid->recordAt(sel.top()).InBand) return;
    const int t = w_.ui_.Grid->topRow(), v = w_.ui_.Grid->visibleRowCount();
    const int nT = CountList(sheet->TotalRows), nR = CountRows(sheet);
    const int band = t + v - nT;  // the first row of the band of total rows
    const QPoint cur = w_.ui_.Grid->currentCell();
    if (sel.top() == 0) {
        const int lastCol = std::min(w_.ui_.Grid->columnCount() - 1, w_.ui_.Grid->leftCol() + std::max(0, w_.ui_.Grid->visibleColCount() - 1));
        const QRect last = w_.ui_.Grid->cellRect(lastCol, 0);
        const int firstLeft = RowNumberEdge() + SheetGrid::GridLineWidth;
        if (!last.isNull() && lastX_ > last.right()) {
            // The column just past those shown: with left column 3 and 5 visible it is 8. It joins
            // the selection before the view moves on by one.
            const int hidden = w_.ui_.Grid->leftCol() + w_.ui_.Grid->visibleColCount();
            if (hidden < w_.ui_.Grid->columnCount()) {
                Select(cur, QPoint(hidden, 0));
                w_.ui_.Grid->setLeftCol(w_.ui_.Grid->leftCol() + 1);
            }
        } else if (lastX_ < firstLeft && w_.ui_.Grid->leftCol() > SheetGrid::FixedCols) {
            // Scrolled first, because the column to select is the new left one.
            w_.ui_.Grid->setLeftCol(w_.ui_.Grid->leftCol() - 1);
            Select(cur, QPoint(w_.ui_.Grid->leftCol(), 0));
        }
        return;
    }
    // The lowest row above the band. With top row 1, 20 visible rows and 2 total rows, band is 19
    // and this is row 18.
    const QRect last = w_.ui_.Grid->cellRect(0, band - 1);
    const QRect first = w_.ui_.Grid->cellRect(0, t);
    if (!last.isNull() && band - 1 >= t && lastY_ > last.bottom()) {
        if (band >= w_.ui_.Grid->rowCount()) return;
        if (band >= nR) {
            // The selection stops at the last data row. If that row is the one under the band, one
            // more scroll step brings it out.
            Select(cur, QPoint(0, std::max(1, nR)));
            // The last row is not left behind the band of total rows.
            if (band == nR) w_.ui_.Grid->setTopRow(t + 1);
        } else {
            Select(cur, QPoint(0, band));
            w_.ui_.Grid->setTopRow(t + 1);
        }
    } else if (!first.isNull() && lastY_ < first.top() && t > SheetGrid::FixedRows) {
        w_.ui_.Grid->setTopRow(t - 1);
        Select(cur, QPoint(0, std::min(w_.ui_.Grid->topRow(), std::max(1, nR))));
    }
}

void GridMouse::RowMoved(int from, int to) {
    State = 0;
    const QPoint cur = w_.ui_.Grid->currentCell();
    // The count must be taken before the selection shrinks to one cell below: rows 4 to 6 held
    // give 3.
    const int count = Selection.height();
    w_.ui_.Grid->setSelection(QRect(cur, cur));
    Selection = w_.ui_.Grid->selection();
    w_.ApplyResult(MoveRows(w_.commands_.Edit(), w_.SelectedSheet(), from, to, count));
}

}  // namespace tavix
