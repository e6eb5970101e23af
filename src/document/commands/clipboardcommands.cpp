// Cut, copy and paste: the focused editor's own, or, with the grid focused,
// the rows and cells of the grid's selection as tab-separated text on the
// system clipboard (plain text).
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "engine/paste.h"

namespace tavix {

namespace {

// Where a clipboard command goes; none when the focus is on neither the
// grid nor an editor (the tree, the tabs).
std::optional<ClipFocus> ClipFocusOf(FocusRole role) {
    switch (role) {
    case FocusRole::Grid: return ClipFocus::Grid;
    case FocusRole::CellEditor: return ClipFocus::CellEditor;
    case FocusRole::SummaryField:
    case FocusRole::TitleField: return ClipFocus::FieldEditor;
    default: return std::nullopt;
    }
}

enum class ClipKey { None, Cut, Copy, Paste };

// The keys of a desktop program and the older ones of the grid.
ClipKey ClipKeyOf(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_X) return ClipKey::Cut;
        if (key == Qt::Key_C || key == Qt::Key_Insert) return ClipKey::Copy;
        if (key == Qt::Key_V) return ClipKey::Paste;
    } else if (mods == Qt::ShiftModifier) {
        if (key == Qt::Key_Delete) return ClipKey::Cut;
        if (key == Qt::Key_Insert) return ClipKey::Paste;
    }
    return ClipKey::None;
}

}  // namespace

GridTarget TMDIChild::GridTargetOf() const {
    GridTarget t;
    t.Sheet = SelectedSheet();
    const QRect sel = Grid->selection();
    const QPoint cur = Grid->currentCell();
    t.Sel.Left = sel.left();
    t.Sel.Top = sel.top();
    t.Sel.Right = sel.right();
    t.Sel.Bottom = sel.bottom();
    t.Sel.CurrentCol = cur.x();
    t.Sel.CurrentRow = cur.y();
    for (const GridColumn& c : Grid->columns()) t.ViewColumns.push_back(c.Column);
    t.DefaultTemplate = DefaultRowTemplate();
    return t;
}

namespace {

QLineEdit* EditorOf(FocusRole role, TInputEdit* cell, TInputEdit* form, TInputEdit* title) {
    switch (role) {
    case FocusRole::CellEditor: return cell;
    case FocusRole::SummaryField: return form;
    case FocusRole::TitleField: return title;
    default: return nullptr;
    }
}

}  // namespace

void TMDIChild::KC1Click() {
    const FocusRole role = FocusRoleOf(QApplication::focusWidget());
    const std::optional<ClipFocus> focus = ClipFocusOf(role);
    if (!focus) return;
    if (CopyRoute(*focus) == ClipRoute::Editor) {
        EditorOf(role, edtInp, edtFInp, edtTInp)->copy();
        return;
    }
    const GridTarget t = GridTargetOf();
    if (!t.Sheet) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(CopyText(t.Sheet, t.Sel, t.ViewColumns)));
}

void TMDIChild::KT1Click() {
    const FocusRole role = FocusRoleOf(QApplication::focusWidget());
    const std::optional<ClipFocus> focus = ClipFocusOf(role);
    if (!focus) return;
    if (CopyRoute(*focus) == ClipRoute::Editor) {
        // A locked field is only copied.
        QLineEdit* editor = EditorOf(role, edtInp, edtFInp, edtTInp);
        if (editor->isReadOnly()) editor->copy();
        else editor->cut();
        return;
    }
    const GridTarget t = GridTargetOf();
    if (!t.Sheet) return;
    CutResult r = Cut(Edit(), t);
    QGuiApplication::clipboard()->setText(QString::fromStdString(r.Text));
    ApplyResult(r.Edit);
}

void TMDIChild::KP2Click() {
    const FocusRole role = FocusRoleOf(QApplication::focusWidget());
    const std::optional<ClipFocus> focus = ClipFocusOf(role);
    if (!focus) return;
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    const ClipRoute route = PasteRoute(*focus, text);
    if (route == ClipRoute::Grid) {
        ApplyResult(Paste(Edit(), GridTargetOf(), text));
        return;
    }
    QLineEdit* editor = EditorOf(role, edtInp, edtFInp, edtTInp);
    if (editor->isReadOnly()) return;  // a locked field takes nothing
    if (route == ClipRoute::Editor) editor->paste();
    ApplyResult(EditorPasted(Edit(), SelectedSheet(), *focus == ClipFocus::FieldEditor));
}

bool TMDIChild::ClipboardKey(QKeyEvent* e) {
    switch (ClipKeyOf(e)) {
    case ClipKey::None: return false;
    case ClipKey::Cut: KT1Click(); break;
    case ClipKey::Copy: KC1Click(); break;
    case ClipKey::Paste: KP2Click(); break;
    }
    UpdateCommands();
    return true;
}

}  // namespace tavix
