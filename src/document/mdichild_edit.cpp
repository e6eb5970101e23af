/*
 * Opens one text editor over the grid's current cell, fills it from the record and commits its
 * text on closing. GridEditorMode places the editor and notes the cell in editCol_ and editRow_;
 * taking the focus runs Enter, which loads the text, and Exit compares that text with origText_
 * and passes a change to CommitCell. A closed editor is one moved left of x 0, so a second Exit
 * does nothing. Typing in the grid opens the editor through GridKeyDown, and keys that leave it go
 * through LeaveForGrid, which commits before the current cell moves.
 */
#include "document/mdichild_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "definitions/enginetext.h"
#include "engine/celledit.h"
#include "document/inputedit.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "definitions/settings.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "reference/popupgrid.h"
#include "definitions/views.h"

namespace tavix {

namespace {

// A lock key such as Caps Lock sets no Qt modifier flag, so without this test pressing it alone
// would open the editor.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock;
}

// A posted event is deleted by Qt's queue, while the one being handled belongs to its sender, so a
// key passed on needs its own heap copy.
QKeyEvent* CopyKey(const QKeyEvent* k) {
    return new QKeyEvent(QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                         static_cast<quint16>(k->count()));
}

// Queued rather than sent: the receiver gets the key after the current key handler has returned.
void PostKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods));
}

}  // namespace

// The position is the open flag, so an open editor must keep x at 0 or above.
bool TMDIChild::EditorOpen() const { return ui_.edtInp->x() >= 0; }

// Save, SaveAs and closeEvent call this first, so that text still in an editor counts as part of
// the document.
void TMDIChild::CommitEdits() {
    GridEditorMode(false);
    fields_.CommitVisit();
}

// Opening gives up quietly when the current cell has no rectangle or there is no view, so callers
// test EditorOpen before using the editor.
void TMDIChild::GridEditorMode(bool open) {
    if (!open) {
        if (!EditorOpen()) return;
        editor_.Exit();
        if (ui_.Grid->isVisible()) ui_.Grid->setFocus();
        return;
    }
    const QPoint cur = ui_.Grid->currentCell();
    const QRect cell = ui_.Grid->cellRect(cur.x(), cur.y());
    if (cell.isEmpty() || !nav_.CurrentView()) return;
    // Remembered because the grid's current cell may differ by the time Exit commits.
    editCol_ = cur.x();
    editRow_ = cur.y();
    const QPoint at = ui_.Grid->viewport()->mapTo(ui_.pnlSheet, cell.topLeft());
    // In pnlSheet coordinates a cell at x 100 and 80 wide puts the editor at 102, 78 wide; a
    // pnlRef 16 wide goes to 164, flush with the cell's right edge.
    ui_.edtInp->setGeometry(at.x() + 2, at.y() + 2, cell.width() - 2, cell.height() - 2);
    ui_.pnlRef->move(at.x() + cell.width() - ui_.pnlRef->width(), at.y());
    ui_.edtInp->raise();
    ui_.pnlRef->raise();
    // An editor that already has the focus gets no focus event, so Enter must be called here.
    if (ui_.edtInp->hasFocus()) {
        editor_.Enter();
        return;
    }
    ui_.edtInp->setFocus(Qt::OtherFocusReason);
    // Without an active window there is no focus change to announce it.
    if (!ui_.edtInp->hasFocus()) editor_.Enter();
    UpdateCommands();
}

void CellEditor::Connect() {
    w_.ui_.edtInp->OnEnter = [this] { Enter(); };
    w_.ui_.edtInp->OnExit = [this] { Exit(); };
    // The first handler to return true ends the chain, so clipboard keys win over the editor's own
    // keys.
    w_.ui_.edtInp->OnKeyDown = [this](QKeyEvent* k) { return w_.commands_.ClipboardKey(k) || KeyDown(k) || KeyPress(k); };
    w_.ui_.edtInp->OnKeyUp = [this](QKeyEvent* k) { return KeyUp(k); };
    QObject::connect(w_.ui_.Grid, &SheetGrid::SelectCell, &w_, [this](int col, int row) { GridSelectCell(col, row); });
    QObject::connect(w_.ui_.Grid, &SheetGrid::EditorRequested, &w_, [this](bool open) { GridDblClick(open); });
}

void CellEditor::Enter() {
    keyGuard_ = true;
    const TView* view = w_.nav_.CurrentView();
    // View items start after the fixed columns; the index is range-checked before it is used.
    const int item = w_.editCol_ - SheetGrid::FixedCols;
    const bool hasItem = view && item >= 0 && item < view->ItemCount();
    if (hasItem) ApplyImeMode(w_.ui_.edtInp, view->Items[item].ImeMode);
    if (w_.editCol_ >= 1 && w_.editCol_ <= static_cast<int>(w_.ui_.Grid->columns().size()))
        w_.ui_.edtInp->setAccessibleName(w_.ui_.Grid->columns()[w_.editCol_ - 1].Title);
    const int column = w_.ui_.Grid->catalogueColumn(w_.editCol_);
    const GridRowRef at = w_.ui_.Grid->recordAt(w_.editRow_);
    QString text;
    w_.ui_.pnlRef->hide();
    if (at.Record) {
        text = ToQString(at.Record->Values(column));
        // The button needs a list and a wide enough column. With a cell 80 wide and a button 16
        // wide the editor shrinks from 78 to 62 and ends where the button begins.
        if (w_.Defs().ClassDef.HasDropDownList(column) && w_.ui_.Grid->columnWidth(w_.editCol_) >= w_.ui_.pnlRef->width() + 2) {
            w_.ui_.edtInp->resize(w_.ui_.edtInp->width() - w_.ui_.pnlRef->width(), w_.ui_.edtInp->height());
            w_.ui_.pnlRef->show();
            w_.ui_.pnlRef->raise();
        }
    }
    w_.ui_.edtInp->setText(text);
    origText_ = text;
    w_.ui_.edtInp->selectAll();
}

// A width of 80 gives x -160, which EditorOpen reads as closed.
void CellEditor::Hide() { w_.ui_.edtInp->move(-2 * w_.ui_.edtInp->width(), w_.ui_.edtInp->y()); }

void CellEditor::Exit() {
    if (!w_.EditorOpen()) return;
    const QString text = w_.ui_.edtInp->text();
    // Hidden first: the focus moves caused by what follows must not commit again.
    CloseInputMethod(w_.ui_.edtInp);
    w_.ui_.pnlRef->hide();
    Hide();
    EditResult committed;
    // Unchanged text makes no edit, so merely visiting a cell does not touch the record.
    if (text != origText_) {
        const TView* view = w_.nav_.CurrentView();
        const int item = w_.editCol_ - SheetGrid::FixedCols;
        if (view && item >= 0 && item < view->ItemCount() && w_.SelectedSheet()) {
            CellEdit edit;
            edit.At = w_.commands_.Target();
            // The row is the one the editor was opened on, not the one that is current now.
            edit.At.CurrentRow = w_.editRow_;
            edit.Column = view->Items[item].Class;
            edit.Text = ToEngineText(text);
            edit.OrigText = ToEngineText(origText_);
            committed = CommitCell(w_.commands_.Edit(), edit);
        }
    }
    origText_ = text;
    // Nothing committed still moves the command states: the editor is closed.
    w_.ApplyResult(committed);
}

bool CellEditor::GridKeyDown(QKeyEvent* e) {
    const int key = e->key();
    // Dropping the other flags, such as the keypad one, lets the exact comparisons below work for
    // keypad keys too.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        w_.mouse_.State = 0;
        return false;
    }
    if (key == Qt::Key_Shift && mods == Qt::ShiftModifier) return true;
    // Must come before the Ctrl test, which swallows the remaining plain Ctrl combinations.
    if (w_.commands_.ClipboardKey(e)) return true;
    if (mods == Qt::ControlModifier) return true;
    if (key == Qt::Key_Escape) {
        w_.mouse_.State = 0;
        return false;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveByEnter(false);
        return true;
    default: break;
    }
    // The context-menu key and Shift+F10 open the row menu at the cell.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        PopupAtCell();
        return true;
    }
    // F2 is left out of the range on purpose of the fall-through below: it opens the editor like a
    // typed key.
    if (key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_F1 ||
        (key >= Qt::Key_F3 && key <= Qt::Key_F12))
        return false;
    if (IsModifierKey(key) || (mods & (Qt::AltModifier | Qt::MetaModifier))) return false;
    if (key == 0 && e->text().isEmpty()) return false;
    // Ctrl+Shift+letter is a command's key (Ctrl+Shift+Z), never typing,
    // whether or not the command can run now.
    if (mods & Qt::ControlModifier) return true;
    const QPoint cur = w_.ui_.Grid->currentCell();
    // A cell that cannot be edited swallows the key without opening anything.
    if (!CellEditable(w_.ui_.Grid->recordAt(cur.y()).Record, w_.ui_.Grid->catalogueColumn(cur.x()))) return true;
    w_.GridEditorMode(true);
    // Delivered after Enter has selected the old text, so a typed character replaces it.
    if (w_.EditorOpen()) QCoreApplication::postEvent(w_.ui_.edtInp, CopyKey(e));
    return true;
}

void CellEditor::PopupAtCell() {
    const QPoint cur = w_.ui_.Grid->currentCell();
    QRect cell = w_.ui_.Grid->cellRect(cur.x(), cur.y());
    // A cell without a rectangle puts the menu at the viewport's top left corner.
    if (cell.isEmpty()) cell = QRect(0, 0, 1, 1);
    w_.menus_.PopupRows(w_.ui_.Grid->viewport()->mapToGlobal(cell.bottomLeft()));
}

// Moves down or right by the MoveRight setting, right when there are no settings. With 6 columns
// and 10 rows, moving right from column 5 of row 3 leads to the first unfixed column of row 4;
// from column 5 of row 9 the grid stays put, while the editor wraps to the first unfixed cell.
void CellEditor::MoveByEnter(bool inEditor) {
    const QPoint cur = w_.ui_.Grid->currentCell();
    int col = cur.x(), row = cur.y();
    const int lastCol = w_.ui_.Grid->columnCount() - 1, lastRow = w_.ui_.Grid->rowCount() - 1;
    const bool right = !w_.ctx_.Settings || w_.ctx_.Settings->MoveRight;
    if (!right) {
        row = row < lastRow ? row + 1 : SheetGrid::FixedRows;
    } else if (col < lastCol) {
        ++col;
    } else if (!inEditor) {
        if (row >= lastRow) return;  // the last cell stays put
        ++row;
        col = SheetGrid::FixedCols;
    } else {
        col = SheetGrid::FixedCols;
        row = row < lastRow ? row + 1 : SheetGrid::FixedRows;
    }
    w_.ui_.Grid->stepCurrentCell(col, row);
}

// Keys handed on to the grid keep the modifiers still held down.
void CellEditor::LeaveForGrid() {
    // Exit has already hidden the editor when the focus moves, so the OnExit that follows finds it
    // closed.
    Exit();
    w_.ui_.Grid->setFocus(Qt::OtherFocusReason);
}

bool CellEditor::KeyDown(QKeyEvent* e) {
    const QPoint cur = w_.ui_.Grid->currentCell();
    const int lastRow = w_.ui_.Grid->rowCount() - 1;
    switch (e->key()) {
    case Qt::Key_Down:
        LeaveForGrid();
        // Up and Down wrap between the last row and the first unfixed one.
        w_.ui_.Grid->stepCurrentCell(cur.x(), cur.y() < lastRow ? cur.y() + 1 : SheetGrid::FixedRows);
        return true;
    case Qt::Key_Up:
        LeaveForGrid();
        w_.ui_.Grid->stepCurrentCell(cur.x(), cur.y() > SheetGrid::FixedRows ? cur.y() - 1 : lastRow);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        LeaveForGrid();
        PostKey(w_.ui_.Grid, e->key(), e->modifiers());
        return true;
    case Qt::Key_Left:
        // An empty editor matches as well, both strings being empty, so Left keeps the caret
        // there.
        if (w_.ui_.edtInp->selectedText() == w_.ui_.edtInp->text()) {
            // The first Left after entering only puts the caret at the end.
            w_.ui_.edtInp->deselect();
            w_.ui_.edtInp->setCursorPosition(static_cast<int>(w_.ui_.edtInp->text().size()));
            return true;
        }
        // A selection's caret position is its start, whichever way it was made.
        if ((w_.ui_.edtInp->hasSelectedText() ? w_.ui_.edtInp->selectionStart() : w_.ui_.edtInp->cursorPosition()) == 0) {
            LeaveForGrid();
            PostKey(w_.ui_.Grid, Qt::Key_Left, e->modifiers());
            return true;
        }
        return false;
    case Qt::Key_Right:
        // Right leaves only from the end of the text with nothing selected; elsewhere the editor
        // moves its own caret.
        if (!w_.ui_.edtInp->hasSelectedText() && w_.ui_.edtInp->cursorPosition() == static_cast<int>(w_.ui_.edtInp->text().size())) {
            LeaveForGrid();
            PostKey(w_.ui_.Grid, Qt::Key_Right, e->modifiers());
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // With the original text back, a later Exit finds no change; the editor itself stays open.
        w_.ui_.edtInp->setText(origText_);
        w_.ui_.edtInp->selectAll();
        return true;
    default: return false;
    }
}

bool CellEditor::KeyPress(QKeyEvent* e) {
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || !keyGuard_) return false;
    // Lowered while the commit and the move run, so that an Enter arriving meanwhile is not
    // handled twice.
    keyGuard_ = false;
    LeaveForGrid();
    MoveByEnter(true);
    keyGuard_ = true;
    return true;
}

// Tab and Backtab act on release, and both take the same move as Enter.
bool CellEditor::KeyUp(QKeyEvent* e) {
    if ((e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) || !keyGuard_) return false;
    keyGuard_ = false;
    LeaveForGrid();
    MoveByEnter(true);
    keyGuard_ = true;
    return true;
}

// Moving to another cell commits the open one, using the remembered row and column.
void CellEditor::GridSelectCell(int, int) {
    w_.mouse_.State = 0;
    w_.mouse_.StopScroll();
    w_.GridEditorMode(false);
}

void CellEditor::GridDblClick(bool open) {
    if (open) {
        w_.GridEditorMode(true);
        if (w_.EditorOpen()) w_.ui_.edtInp->selectAll();
    } else {
        w_.GridEditorMode(false);
    }
}

void CellEditor::GridEnter() {
    // The grid taking the focus closes an open list at once.
    TPopupGrid::CloseCurrent();
    // Deletion waits for the event loop, so a list still handling an event is not destroyed under
    // it.
    if (QWidget* list = TInputEdit::DropDownList()) list->deleteLater();
    w_.dropDowns_.Opened(nullptr);
}

}  // namespace tavix
