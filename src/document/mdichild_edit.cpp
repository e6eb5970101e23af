// The in-place cell editor: opening it from the grid's keys, its own keys,
// the commit and the cell moves of Enter and Tab.
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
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

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock;
}

QKeyEvent* CopyKey(const QKeyEvent* k) {
    return new QKeyEvent(QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                         static_cast<quint16>(k->count()));
}

void PostKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods));
}

}  // namespace

void TMDIChild::BuildEditors() {
    pnlRef = new QFrame(pnlSheet);
    pnlRef->setObjectName("pnlRef");
    btnRef = new QToolButton(pnlRef);
    btnRef->setObjectName("btnRef");
    btnRef->setAccessibleName(QStringLiteral("一覧を開く"));
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pnlRef->setFixedSize(sb, sb);
    btnRef->setFixedSize(sb, sb);
    btnRef->setArrowType(Qt::DownArrow);
    pnlRef->hide();
}

void TMDIChild::ConnectEditing() {
    edtInp->OnEnter = [this] { edtInpEnter(); };
    edtInp->OnExit = [this] { edtInpExit(); };
    edtInp->OnKeyDown = [this](QKeyEvent* k) { return ClipboardKey(k) || edtInpKeyDown(k) || edtInpKeyPress(k); };
    edtInp->OnKeyUp = [this](QKeyEvent* k) { return edtInpKeyUp(k); };

    fields_.Connect();

    Grid->setAttribute(Qt::WA_InputMethodEnabled, true);
    Grid->setInputHook([this](QEvent* e) {
        if (e->type() == QEvent::KeyPress) return CommKeyDown(static_cast<QKeyEvent*>(e));
        return mouse_.Hook(e);
    });
    Grid->installEventFilter(this);
    connect(Grid, &SheetGrid::SelectCell, this, &TMDIChild::GridSelectCell);
    connect(Grid, &SheetGrid::EditorRequested, this, &TMDIChild::GridDblClick);
    connect(Grid, &SheetGrid::TopLeftChanged, this, &TMDIChild::GridTopLeftChanged);
    connect(Outline1, &TSheetTree::CurrentRemoved, this, [this] { Outline1Change(SelectedNode()); });
    ConnectReferenceButtons();
    mouse_.Connect();
    dragDrop_.Connect();
}

bool TMDIChild::EditorOpen() const { return edtInp->x() >= 0; }

void TMDIChild::GridEditorMode(bool open) {
    if (!open) {
        if (!EditorOpen()) return;
        edtInpExit();
        if (Grid->isVisible()) Grid->setFocus();
        return;
    }
    const QPoint cur = Grid->currentCell();
    const QRect cell = Grid->cellRect(cur.x(), cur.y());
    if (cell.isEmpty() || !CurrentView()) return;
    editCol_ = cur.x();
    editRow_ = cur.y();
    const QPoint at = Grid->viewport()->mapTo(pnlSheet, cell.topLeft());
    edtInp->setGeometry(at.x() + 2, at.y() + 2, cell.width() - 2, cell.height() - 2);
    pnlRef->move(at.x() + cell.width() - pnlRef->width(), at.y());
    edtInp->raise();
    pnlRef->raise();
    if (edtInp->hasFocus()) {
        edtInpEnter();
        return;
    }
    edtInp->setFocus(Qt::OtherFocusReason);
    // Without an active window there is no focus change to announce it.
    if (!edtInp->hasFocus()) edtInpEnter();
    UpdateCommands();
}

void TMDIChild::edtInpEnter() {
    EditKeyGuard = true;
    const TView* view = CurrentView();
    const int item = editCol_ - SheetGrid::FixedCols;
    const bool hasItem = view && item >= 0 && item < view->ItemCount();
    if (hasItem) ApplyImeMode(edtInp, view->Items[item].ImeMode);
    if (editCol_ >= 1 && editCol_ <= static_cast<int>(Grid->columns().size()))
        edtInp->setAccessibleName(Grid->columns()[editCol_ - 1].Title);
    const int column = Grid->catalogueColumn(editCol_);
    const GridRowRef at = Grid->recordAt(editRow_);
    QString text;
    pnlRef->hide();
    if (at.Record) {
        text = ToQString(at.Record->Values(column));
        if (Defs().ClassDef.HasDropDownList(column) && Grid->columnWidth(editCol_) >= pnlRef->width() + 2) {
            edtInp->resize(edtInp->width() - pnlRef->width(), edtInp->height());
            pnlRef->show();
            pnlRef->raise();
        }
    }
    edtInp->setText(text);
    EditOrigText = text;
    edtInp->selectAll();
}

void TMDIChild::edtInpExit() {
    if (!EditorOpen()) return;
    const QString text = edtInp->text();
    // Hidden first: the focus moves caused by what follows must not commit again.
    CloseInputMethod(edtInp);
    pnlRef->hide();
    EditEnabled();
    EditResult committed;
    if (text != EditOrigText) {
        const TView* view = CurrentView();
        const int item = editCol_ - SheetGrid::FixedCols;
        if (view && item >= 0 && item < view->ItemCount() && SelectedSheet()) {
            CellEdit edit;
            edit.At = Target();
            edit.At.CurrentRow = editRow_;
            edit.Column = view->Items[item].Class;
            edit.Text = ToEngineText(text);
            edit.OrigText = ToEngineText(EditOrigText);
            committed = CommitCell(Edit(), edit);
        }
    }
    EditOrigText = text;
    // Nothing committed still moves the command states: the editor is closed.
    ApplyResult(committed);
}

bool TMDIChild::CommKeyDown(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        mouse_.State = 0;
        return false;
    }
    if (key == Qt::Key_Shift && mods == Qt::ShiftModifier) return true;
    if (ClipboardKey(e)) return true;
    if (mods == Qt::ControlModifier) return true;
    if (key == Qt::Key_Escape) {
        mouse_.State = 0;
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
        PopupAtCell(PopupMenu1);
        return true;
    }
    if (key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_F1 ||
        (key >= Qt::Key_F3 && key <= Qt::Key_F12))
        return false;
    if (IsModifierKey(key) || (mods & (Qt::AltModifier | Qt::MetaModifier))) return false;
    if (key == 0 && e->text().isEmpty()) return false;
    // Ctrl+Shift+letter is a command's key (Ctrl+Shift+Z), never typing,
    // whether or not the command can run now.
    if (mods & Qt::ControlModifier) return true;
    const QPoint cur = Grid->currentCell();
    if (!CellEditable(Grid->recordAt(cur.y()).Record, Grid->catalogueColumn(cur.x()))) return true;
    GridEditorMode(true);
    if (EditorOpen()) QCoreApplication::postEvent(edtInp, CopyKey(e));
    return true;
}

void TMDIChild::PopupAtCell(QMenu* menu) {
    const QPoint cur = Grid->currentCell();
    QRect cell = Grid->cellRect(cur.x(), cur.y());
    if (cell.isEmpty()) cell = QRect(0, 0, 1, 1);
    if (menu == PopupMenu1) PopupMenu1Popup();
    menu->popup(Grid->viewport()->mapToGlobal(cell.bottomLeft()));
}

void TMDIChild::MoveByEnter(bool inEditor) {
    const QPoint cur = Grid->currentCell();
    int col = cur.x(), row = cur.y();
    const int lastCol = Grid->columnCount() - 1, lastRow = Grid->rowCount() - 1;
    const bool right = !ctx_.Settings || ctx_.Settings->MoveRight;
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
    Grid->setCurrentCell(col, row);
}

// Keys handed on to the grid keep the modifiers still held down.
void TMDIChild::LeaveForGrid() {
    edtInpExit();
    Grid->setFocus(Qt::OtherFocusReason);
}

bool TMDIChild::edtInpKeyDown(QKeyEvent* e) {
    const QPoint cur = Grid->currentCell();
    const int lastRow = Grid->rowCount() - 1;
    switch (e->key()) {
    case Qt::Key_Down:
        LeaveForGrid();
        Grid->setCurrentCell(cur.x(), cur.y() < lastRow ? cur.y() + 1 : SheetGrid::FixedRows);
        return true;
    case Qt::Key_Up:
        LeaveForGrid();
        Grid->setCurrentCell(cur.x(), cur.y() > SheetGrid::FixedRows ? cur.y() - 1 : lastRow);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        LeaveForGrid();
        PostKey(Grid, e->key(), e->modifiers());
        return true;
    case Qt::Key_Left:
        if (edtInp->selectedText() == edtInp->text()) {
            // The first Left after entering only puts the caret at the end.
            edtInp->deselect();
            edtInp->setCursorPosition(static_cast<int>(edtInp->text().size()));
            return true;
        }
        // A selection's caret position is its start, whichever way it was made.
        if ((edtInp->hasSelectedText() ? edtInp->selectionStart() : edtInp->cursorPosition()) == 0) {
            LeaveForGrid();
            PostKey(Grid, Qt::Key_Left, e->modifiers());
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (!edtInp->hasSelectedText() && edtInp->cursorPosition() == static_cast<int>(edtInp->text().size())) {
            LeaveForGrid();
            PostKey(Grid, Qt::Key_Right, e->modifiers());
            return true;
        }
        return false;
    case Qt::Key_Escape:
        edtInp->setText(EditOrigText);
        edtInp->selectAll();
        return true;
    default: return false;
    }
}

bool TMDIChild::edtInpKeyPress(QKeyEvent* e) {
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || !EditKeyGuard) return false;
    EditKeyGuard = false;
    LeaveForGrid();
    MoveByEnter(true);
    EditKeyGuard = true;
    return true;
}

bool TMDIChild::edtInpKeyUp(QKeyEvent* e) {
    if ((e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) || !EditKeyGuard) return false;
    EditKeyGuard = false;
    LeaveForGrid();
    MoveByEnter(true);
    EditKeyGuard = true;
    return true;
}

void TMDIChild::GridSelectCell(int, int) {
    mouse_.State = 0;
    mouse_.StopScroll();
    GridEditorMode(false);
}

void TMDIChild::GridDblClick(bool open) {
    if (open) {
        GridEditorMode(true);
        if (EditorOpen()) edtInp->selectAll();
    } else {
        GridEditorMode(false);
    }
}

void TMDIChild::GridEnter() {
    // The grid taking the focus closes an open list at once.
    TPopupGrid::CloseCurrent();
    if (QWidget* list = TInputEdit::DropDownList()) list->deleteLater();
    DropDownOpened(nullptr);
}

}  // namespace tavix
