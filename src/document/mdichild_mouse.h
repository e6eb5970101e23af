// The mouse on the document window's grid: whole rows through the row
// numbers, whole columns through the header, all rows through the corner;
// the selection follows the held button and scrolls by itself; the
// right-button menus; rows grabbed by the right edge of the row-number
// column move inside the sheet; a press inside a row selection arms a drag.
#pragma once

#include <QPoint>
#include <QRect>

class QEvent;
class QMouseEvent;
class QTimer;

namespace tavix {

class TMDIChild;

class GridMouse {
public:
    explicit GridMouse(TMDIChild& window);

    // After the grid is built: its menus on the press, the scroll timer, row moves.
    void Connect();
    // The grid's mouse events; true swallows the event.
    bool Hook(QEvent* event);
    // The x of the right edge of the row-number column, where rows are grabbed.
    int RowNumberEdge() const;
    // The auto-scroll stops (the button is no longer selecting).
    void StopScroll();

    // 0: idle; 1: a whole-row, whole-column or all-rows selection is held.
    int State = 0;
    // The selection the mouse made last.
    QRect Selection;
    // Auto-scroll while the button is held outside the rows shown.
    QTimer* const ScrollTimer;

private:
    bool Down(QMouseEvent* event);
    bool Move(QMouseEvent* event);
    void Up();
    bool DblClick(QMouseEvent* event);
    void Scroll();
    void RowMoved(int from, int to);
    // The grid selection from the cell it began at to the corner it spans to.
    void Select(const QPoint& current, const QPoint& anchor);

    TMDIChild& w_;
    int lastX_ = 0, lastY_ = 0;
    bool dragArmed_ = false;  // a press inside a row selection: moving drags the rows
    QPoint dragFrom_;
};

}  // namespace tavix
