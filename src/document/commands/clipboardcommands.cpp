// Cut, copy and paste: the focused editor's own, or, with the grid focused,
// the rows and cells of the grid's selection as tab-separated text on the
// system clipboard (plain text).
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "definitions/enginetext.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "engine/paste.h"

namespace tavix {

namespace {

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
    const CommandTarget t = TargetNow();
    switch (CopyRoute(t.Focus)) {
    case ClipRoute::Editor: EditorOf(t.Focus, edtInp, edtFInp, edtTInp)->copy(); return;
    case ClipRoute::Grid:
        if (t.Sheet) QGuiApplication::clipboard()->setText(ToQString(CopyText(t)));
        return;
    default: return;
    }
}

void TMDIChild::KT1Click() {
    const CommandTarget t = TargetNow();
    const ClipRoute route = CopyRoute(t.Focus);
    if (route == ClipRoute::Editor) {
        // A locked field is only copied.
        QLineEdit* editor = EditorOf(t.Focus, edtInp, edtFInp, edtTInp);
        if (editor->isReadOnly()) editor->copy();
        else editor->cut();
        return;
    }
    if (route != ClipRoute::Grid || !t.Sheet) return;
    CutResult r = Cut(Edit(), t);
    QGuiApplication::clipboard()->setText(ToQString(r.Text));
    ApplyResult(r.Edit);
}

void TMDIChild::KP2Click() {
    const CommandTarget t = TargetNow();
    if (CopyRoute(t.Focus) == ClipRoute::Off) return;
    const std::string text = ToEngineText(QGuiApplication::clipboard()->text());
    const ClipRoute route = PasteRoute(t.Focus, text);
    if (route == ClipRoute::Grid) {
        ApplyResult(Paste(Edit(), t, text));
        return;
    }
    QLineEdit* editor = EditorOf(t.Focus, edtInp, edtFInp, edtTInp);
    if (editor->isReadOnly()) return;  // a locked field takes nothing
    if (route == ClipRoute::Editor) editor->paste();
    ApplyResult(EditorPasted(Edit(), t.Sheet, t.Focus != FocusRole::CellEditor));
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
