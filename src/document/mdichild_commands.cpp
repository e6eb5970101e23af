// The window's side of the commands: what they act on, the dialogs and
// widgets they ask and the clipboard keys.
#include "document/mdichild_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "definitions/views.h"
#include "document/commands/commandtable.h"
#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/dialogs/frmreplace.h"
#include "document/dialogs/frmwidth.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "engine/formula.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// The catalogue column of the field an editor's Tag names; -1 for none.
int FieldColumn(const Definitions& defs, const std::vector<TFieldText*>& fields, const TInputEdit* editor) {
    // Tag is an index into fields, so editor and list must belong together; a null editor becomes
    // -1 and is turned away by the range check, as is a tag equal to the list's size.
    const int tag = editor ? editor->property("Tag").toInt() : -1;
    if (tag < 0 || tag >= static_cast<int>(fields.size())) return -1;
    return defs.ColumnIndex(fields[tag]->Tag->Field);
}

// The column-replace dialog keeps the text of its last use: one for the
// frame holding the windows, made on first use.
TfrmReplace& ColumnReplaceDialog(QWidget* owner) {
    // QPointer turns null when the dialog is destroyed, so the next call makes a new one instead
    // of returning a dangling reference.
    static QPointer<TfrmReplace> dialog;
    if (!dialog) dialog = new TfrmReplace(owner->window());
    return *dialog;
}

// The keys of a desktop program and the older ones of the grid.
std::optional<CommandId> ClipboardCommandOf(const QKeyEvent* e) {
    // The mask drops the keypad flag, so Ctrl with the keypad's Insert still equals
    // ControlModifier. The comparisons are exact: Ctrl+Shift+C matches neither branch, and Delete
    // without Shift yields no command.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_X) return CommandId::Cut;
        if (key == Qt::Key_C || key == Qt::Key_Insert) return CommandId::Copy;
        if (key == Qt::Key_V) return CommandId::Paste;
    } else if (mods == Qt::ShiftModifier) {
        if (key == Qt::Key_Delete) return CommandId::Cut;
        if (key == Qt::Key_Insert) return CommandId::Paste;
    }
    return std::nullopt;
}

}  // namespace

UndoStack& TMDIChild::Journal() const { return *ctx_.Undo; }

EditContext WindowCommands::Edit() {
    ParameterPrompt* prompt = w_.ctx_.Prompt;
    // The replacement prompt is a member, made once at first need, because the context is built
    // from a reference to it and outlives this call.
    if (!prompt) {
        if (!noPrompt_) noPrompt_ = std::make_unique<EmptyPrompt>();
        prompt = noPrompt_.get();
    }
    return w_.doc_.Edit(w_.Defs(), w_.Journal(), *prompt, w_.ui_.Outline1, w_.ctx_.Recalculation);
}

void WindowCommands::Apply(const EditResult& result) { w_.ApplyResult(result); }

int WindowCommands::DefaultRowTemplate() const { return w_.menus_.RowItems.empty() ? 0 : w_.menus_.RowItems.front(); }

CommandTarget WindowCommands::Target() const {
    const DocumentWidgets& ui = w_.ui_;
    CommandTarget t;
    t.Focus = w_.FocusRoleOf(QApplication::focusWidget());
    t.Sheet = w_.SelectedSheet();
    // QRect's right and bottom are inclusive: columns 2 to 4 selected in row 5 give Left 2, Right
    // 4 and Top and Bottom both 5.
    const QRect sel = ui.Grid->selection();
    const QPoint cur = ui.Grid->currentCell();
    t.Left = sel.left();
    t.Top = sel.top();
    t.Right = sel.right();
    t.Bottom = sel.bottom();
    t.CurrentCol = cur.x();
    t.CurrentRow = cur.y();
    t.TopRow = ui.Grid->topRow();
    t.Visible = ui.Grid->visibleRowCount();
    if (const TView* view = w_.nav_.CurrentView())
        for (const TViewItem& item : view->Items) t.Columns.push_back({item.Column, item.Title});
    t.DefaultTemplate = DefaultRowTemplate();
    // The focus decides which record a field editor stands for: the summary sheet or the selected
    // one. With any other focus both members keep their defaults; FieldColumn can also be -1 here
    // when the tag fits no field.
    if (t.Focus == FocusRole::SummaryField) {
        t.FieldRecord = w_.SummarySheet();
        t.FieldColumn = FieldColumn(w_.Defs(), ui.FormTexts, ui.edtFInp);
    } else if (t.Focus == FocusRole::TitleField) {
        t.FieldRecord = w_.SelectedSheet();
        t.FieldColumn = FieldColumn(w_.Defs(), ui.TitleTexts, ui.edtTInp);
    }
    return t;
}

void TMDIChild::RunCommand(const CommandRow& row, int tag) {
    if (row.RunInWindow) row.RunInWindow(commands_, tag);
}

std::optional<RoundSetting> WindowCommands::AskRounding() {
    TfrmFunc dialog(&w_);
    return dialog.Ask();
}

std::optional<std::string> WindowCommands::AskFormula(const std::string& current) {
    FormulaEngine* engine = w_.ctx_.Engine;
    // The dialog gets the check as a function; without an engine it answers false for each text,
    // so no formula counts as valid.
    TfrmCond dialog([engine](const std::string& s) { return engine && FormulaSyntaxOk(*engine, s); }, &w_);
    return dialog.Ask(current);
}

std::optional<std::string> WindowCommands::AskColumnReplace(const std::string& caption) {
    return ColumnReplaceDialog(&w_).Ask(caption);
}

std::optional<std::string> WindowCommands::AskColumnWidth(int current) {
    TfrmWidth dialog(&w_);
    return dialog.Ask(current);
}

int WindowCommands::ColumnWidth(int gridColumn) const { return w_.ui_.Grid->columnWidth(gridColumn); }

void WindowCommands::SetColumnWidths(const WidthChange& change) {
    if (change.Beep) QApplication::beep();
    // Last is included: First 2 and Last 4 set three columns, and First greater than Last sets
    // none, though the beep above still sounds if asked for.
    for (int c = change.First; c <= change.Last; ++c) w_.ui_.Grid->setColumnWidth(c, change.Width);
}

std::string WindowCommands::ClipboardText() const { return ToEngineText(QGuiApplication::clipboard()->text()); }

void WindowCommands::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQString(text));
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

bool WindowCommands::EditorLocked() const {
    const DocumentWidgets& ui = w_.ui_;
    const QLineEdit* editor = EditorOf(w_.FocusRoleOf(QApplication::focusWidget()), ui.edtInp, ui.edtFInp, ui.edtTInp);
    // Without an editor in focus the answer is locked, so a caller need not tell that case from a
    // read-only one.
    return !editor || editor->isReadOnly();
}

void WindowCommands::EditorClipboard(EditorClip command) {
    const DocumentWidgets& ui = w_.ui_;
    QLineEdit* editor = EditorOf(w_.FocusRoleOf(QApplication::focusWidget()), ui.edtInp, ui.edtFInp, ui.edtTInp);
    if (!editor) return;
    switch (command) {
    case EditorClip::Copy: editor->copy(); break;
    case EditorClip::Cut: editor->cut(); break;
    case EditorClip::Paste: editor->paste(); break;
    }
}

void WindowCommands::CloseWindow() {
    // In an MDI area the parent is the QMdiSubWindow around this window, and closing that closes
    // both; it asks the inner widget first, which can still refuse. A window without such a parent
    // closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w_.parentWidget())) sub->close();
    else w_.close();
}

void WindowCommands::ToggleTree() {
    // isHidden tells the panel's own state, while isVisible would also be false whenever a parent
    // is not shown, and the toggle would then show a panel that is already switched on.
    const bool show = w_.ui_.pnlTree->isHidden();
    w_.ui_.pnlTree->setVisible(show);
    if (!show) w_.ui_.Grid->setFocus();
    w_.UpdateCommands();
}

namespace {

WindowCommands::FontDialogHandler& FontHandler() {
    static WindowCommands::FontDialogHandler h;
    return h;
}

}  // namespace

WindowCommands::FontDialogHandler WindowCommands::SetFontDialogHandler(FontDialogHandler handler) {
    FontDialogHandler old = std::move(FontHandler());
    FontHandler() = std::move(handler);
    return old;
}

void WindowCommands::ChooseFont() {
    SheetGrid* grid = w_.ui_.Grid;
    std::optional<QFont> chosen;
    if (FontHandler()) {
        chosen = FontHandler()(grid->font());
    } else {
        // getFont returns the initial font on cancel, so only ok tells a cancelled dialog from the
        // same font chosen again.
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, grid->font(), &w_);
        if (ok) chosen = f;
    }
    if (!chosen) return;
    grid->setFont(*chosen);
    w_.ui_.Outline1->setFont(*chosen);
}

bool WindowCommands::ClipboardKey(QKeyEvent* e) {
    const std::optional<CommandId> command = ClipboardCommandOf(e);
    if (!command) return false;
    // The key counts as used whatever the command did, so true does not mean that something
    // changed.
    w_.frame_.Commands().Run(*command);
    return true;
}

}  // namespace tavix
