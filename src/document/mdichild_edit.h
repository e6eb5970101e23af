// The in-place cell editor of the document window: opening it from the
// grid's keys, its own keys, the commit and the cell moves of Enter and Tab.
// The editor and the grid are the window's widgets; this is their handling.
#pragma once

#include <QString>

class QKeyEvent;

namespace tavix {

class TMDIChild;

class CellEditor {
public:
    explicit CellEditor(TMDIChild& window) : w_(window) {}

    // The editor's focus and keys; the grid's keys, cell moves and editor requests.
    void Connect();
    // The grid's key handling; true swallows the key.
    bool GridKeyDown(QKeyEvent* key);
    // The grid got the focus.
    void GridEnter();
    // The editor placed on the current cell with its text, and its commit.
    void Enter();
    void Exit();
    // Out of sight to the left of the sheet, which is what closed means.
    void Hide();

private:
    bool KeyDown(QKeyEvent* key);
    bool KeyPress(QKeyEvent* key);
    bool KeyUp(QKeyEvent* key);
    void GridSelectCell(int col, int row);
    void GridDblClick(bool open);
    // Enter in the grid (inEditor false) or in the editor moves the current cell.
    void MoveByEnter(bool inEditor);
    // Leaves the editor for the grid: the commit runs, the grid has the focus.
    void LeaveForGrid();
    // The row popup under the current cell.
    void PopupAtCell();

    TMDIChild& w_;
    QString origText_;       // the cell's text when the editor opened
    bool keyGuard_ = false;  // false while an Enter or Tab is handled: the moves it makes do not repeat it
};

}  // namespace tavix
