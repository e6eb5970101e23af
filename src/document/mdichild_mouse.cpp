// The mouse on the grid's fixed parts: whole rows through the row numbers,
// whole columns through the header, all rows through the corner; the
// selection follows the held button and scrolls by itself (Timer1); the
// right-button menus; rows grabbed by the right edge of the row-number
// column move inside the sheet; a press inside a row selection drags it.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/rowmove.h"
#include "engine/sheetops.h"

namespace tavix {

void TMDIChild::ConnectMouse() {
    // The right button's menus open on the press (GridMouseDown).
    Grid->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(Timer1, &QTimer::timeout, this, &TMDIChild::Timer1Timer);
    connect(Grid, &SheetGrid::RowMoved, this, &TMDIChild::GridRowMoved);
}

int TMDIChild::RowNumberEdge() const { return Grid->columnWidth(0); }

void TMDIChild::SetMouseSelection(const QPoint& current, const QPoint& anchor) {
    Grid->setRangeSelection(current, anchor);
    SelRect = Grid->selection();
}

bool TMDIChild::GridMouseHook(QEvent* e) {
    auto* m = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: return GridMouseDown(m);
    case QEvent::MouseMove: return GridMouseMove(m);
    case QEvent::MouseButtonRelease:
        if (Grid->rowMoving() && m->button() == Qt::LeftButton) {
            Grid->endRowMove(m->position().toPoint());
            GridMouseUp();
            return true;
        }
        GridMouseUp();
        return false;  // the grid ends its own sizing and selecting
    case QEvent::MouseButtonDblClick: return GridMouseDblClick(m);
    default: return false;
    }
}

bool TMDIChild::GridMouseDown(QMouseEvent* m) {
    const QPoint pos = m->position().toPoint();
    const QPoint cell = Grid->cellAt(pos);
    const int c = cell.x(), r = cell.y();
    if (cell != Grid->currentCell()) GridEditorMode(false);
    const QRect sel = Grid->selection();

    if (m->button() == Qt::RightButton) {
        const QPoint global = Grid->viewport()->mapToGlobal(pos);
        if (sel.top() == 0) {
            PopupMenu2->popup(global);
            return true;
        }
        if (c >= SheetGrid::FixedCols && r >= SheetGrid::FixedRows && sel.width() == 1 && sel.height() == 1)
            Grid->setCurrentCell(c, r);
        if (c >= 0 && r >= 0) {
            PopupMenu1Popup();
            PopupMenu1->popup(global);
        }
        return true;
    }
    if (m->button() != Qt::LeftButton) return false;

    // Grabbing a row selection by the edge of the row numbers moves it.
    if (pos.x() == RowNumberEdge() && MouseState == 1 && !Grid->rowMoving()) {
        if (sel.left() == 0 && sel.top() >= SheetGrid::FixedRows) {
            Grid->beginRowMove(sel.top());
            Grid->viewport()->setCursor(Qt::SplitVCursor);
        }
        return true;
    }
    const bool header = r == 0, rowNumbers = c == 0;
    // On a column border of the header the grid sizes the column.
    if ((!header && !rowNumbers) || (header && Grid->onColumnBorder(pos))) {
        MouseState = 0;
        return false;
    }
    if (rowNumbers && r >= SheetGrid::FixedRows && !GetData(r).Record) return true;

    const TData* sheet = SelectedSheet();
    const int nR = sheet ? CountRows(sheet) : 0;
    auto dataRow = [nR](int row) { return row >= SheetGrid::FixedRows && row <= nR; };
    if (MouseState == 1 && r >= sel.top() && r <= sel.bottom() && dataRow(r) && dataRow(sel.top())) {
        // The rows are dragged once the pointer moves away with the button held.
        gridDragArmed_ = true;
        gridDragFrom_ = pos;
        return true;
    }

    MouseState = 1;
    const int last = Grid->columnCount() - 1;
    const int bottom = std::max(1, nR);
    if (header && rowNumbers) SetMouseSelection(QPoint(last, 1), QPoint(0, bottom));
    else if (rowNumbers) SetMouseSelection(QPoint(last, r), QPoint(0, r));
    else SetMouseSelection(QPoint(c, bottom), QPoint(c, 0));
    Timer1->start();
    LastMouseX = pos.x();
    LastMouseY = pos.y();
    return true;
}

bool TMDIChild::GridMouseMove(QMouseEvent* m) {
    const QPoint pos = m->position().toPoint();
    if (gridDragArmed_) {
        if (!(m->buttons() & Qt::LeftButton)) {
            gridDragArmed_ = false;
        } else {
            if ((pos - gridDragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                gridDragArmed_ = false;
                StartGridDrag();
            }
            return true;
        }
    }
    if (Grid->rowMoving()) return false;  // the grid carries the row
    TData* sheet = SelectedSheet();
    if (MouseState == 0 || !sheet) return false;
    if (Timer1->isActive()) {
        LastMouseX = pos.x();
        LastMouseY = pos.y();
        const QPoint cell = Grid->cellAt(pos);
        const int c = cell.x(), r = cell.y();
        const int nR = CountRows(sheet), nT = CountList(sheet->TotalRows);
        if (r > nR || (r >= SheetGrid::FixedRows && Grid->recordAt(r).InBand)) return true;
        const QPoint cur = Grid->currentCell();
        if (SelRect.top() == 0) {
            if (c >= SheetGrid::FixedCols) SetMouseSelection(cur, QPoint(c, 0));
        } else if (r >= SheetGrid::FixedRows && r < Grid->topRow() + Grid->visibleRowCount() - nT) {
            SetMouseSelection(cur, QPoint(0, r));
        }
        return true;
    }
    if (pos.x() != RowNumberEdge()) return false;  // the grid's own cursors
    Grid->viewport()->setCursor(Qt::SplitVCursor);
    return true;
}

void TMDIChild::GridMouseUp() {
    Timer1->stop();
    gridDragArmed_ = false;
    Grid->viewport()->setCursor(Qt::ArrowCursor);
}

bool TMDIChild::GridMouseDblClick(QMouseEvent* m) {
    // Otherwise the grid's own: fitting columns, the cell editor.
    if (MouseState != 1) return false;
    MouseState = 0;
    Timer1->stop();
    gridDragArmed_ = false;
    const QPoint pos = m->position().toPoint();
    const QPoint cell = Grid->cellAt(QPoint(std::max(0, pos.x()), std::max(0, pos.y())));
    TData* sheet = SelectedSheet();
    if (sheet && cell.x() == 0 && cell.y() >= SheetGrid::FixedRows) {
        const GridRowRef at = GetData(cell.y());
        if (LowerSheetEnabled(at)) ApplyResult(LowerSheet(Edit(), sheet, at.Record));
    }
    return true;
}

void TMDIChild::Timer1Timer() {
    TData* sheet = SelectedSheet();
    if (!sheet) return;
    const QRect sel = Grid->selection();
    if (sel.top() >= SheetGrid::FixedRows && Grid->recordAt(sel.top()).InBand) return;
    const int t = Grid->topRow(), v = Grid->visibleRowCount();
    const int nT = CountList(sheet->TotalRows), nR = CountRows(sheet);
    const int band = t + v - nT;  // the first row of the band of total rows
    const QPoint cur = Grid->currentCell();
    if (sel.top() == 0) {
        const int lastCol = std::min(Grid->columnCount() - 1, Grid->leftCol() + std::max(0, Grid->visibleColCount() - 1));
        const QRect last = Grid->cellRect(lastCol, 0);
        const int firstLeft = RowNumberEdge() + SheetGrid::GridLineWidth;
        if (!last.isNull() && LastMouseX > last.right()) {
            const int hidden = Grid->leftCol() + Grid->visibleColCount();
            if (hidden < Grid->columnCount()) {
                SetMouseSelection(cur, QPoint(hidden, 0));
                Grid->setLeftCol(Grid->leftCol() + 1);
            }
        } else if (LastMouseX < firstLeft && Grid->leftCol() > SheetGrid::FixedCols) {
            Grid->setLeftCol(Grid->leftCol() - 1);
            SetMouseSelection(cur, QPoint(Grid->leftCol(), 0));
        }
        return;
    }
    const QRect last = Grid->cellRect(0, band - 1);
    const QRect first = Grid->cellRect(0, t);
    if (!last.isNull() && band - 1 >= t && LastMouseY > last.bottom()) {
        if (band >= Grid->rowCount()) return;
        if (band >= nR) {
            SetMouseSelection(cur, QPoint(0, std::max(1, nR)));
            // The last row is not left behind the band of total rows.
            if (band == nR) Grid->setTopRow(t + 1);
        } else {
            SetMouseSelection(cur, QPoint(0, band));
            Grid->setTopRow(t + 1);
        }
    } else if (!first.isNull() && LastMouseY < first.top() && t > SheetGrid::FixedRows) {
        Grid->setTopRow(t - 1);
        SetMouseSelection(cur, QPoint(0, std::min(Grid->topRow(), std::max(1, nR))));
    }
}

void TMDIChild::GridRowMoved(int from, int to) {
    MouseState = 0;
    const QPoint cur = Grid->currentCell();
    const int count = SelRect.height();
    Grid->setSelection(QRect(cur, cur));
    SelRect = Grid->selection();
    ApplyResult(MoveRows(Edit(), SelectedSheet(), from, to, count));
}

}  // namespace tavix
