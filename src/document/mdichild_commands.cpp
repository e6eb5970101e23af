// The window's side of the commands: what they act on, the dialogs and
// widgets they ask, the "共有" items and the clipboard keys.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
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
#include "engine/rowops.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// The catalogue column of the field an editor's Tag names; -1 for none.
int FieldColumn(const Definitions& defs, const std::vector<TFieldText*>& fields, const TInputEdit* editor) {
    const int tag = editor ? editor->property("Tag").toInt() : -1;
    if (tag < 0 || tag >= static_cast<int>(fields.size())) return -1;
    return defs.ColumnIndex(fields[tag]->Tag->Field);
}

// The column-replace dialog keeps the text of its last use: one for the
// frame holding the windows, made on first use.
TfrmReplace& ColumnReplaceDialog(QWidget* owner) {
    static QPointer<TfrmReplace> dialog;
    if (!dialog) dialog = new TfrmReplace(owner->window());
    return *dialog;
}

// The keys of a desktop program and the older ones of the grid.
std::optional<CommandId> ClipboardCommandOf(const QKeyEvent* e) {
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

EditContext TMDIChild::Edit() {
    ParameterPrompt* prompt = ctx_.Prompt;
    if (!prompt) {
        if (!noPrompt_) noPrompt_ = std::make_unique<EmptyPrompt>();
        prompt = noPrompt_.get();
    }
    return doc_.Edit(Defs(), Journal(), *prompt, ui_.Outline1, ctx_.Recalculation);
}

CommandTarget TMDIChild::Target() const {
    CommandTarget t;
    t.Focus = FocusRoleOf(QApplication::focusWidget());
    t.Sheet = SelectedSheet();
    const QRect sel = ui_.Grid->selection();
    const QPoint cur = ui_.Grid->currentCell();
    t.Left = sel.left();
    t.Top = sel.top();
    t.Right = sel.right();
    t.Bottom = sel.bottom();
    t.CurrentCol = cur.x();
    t.CurrentRow = cur.y();
    t.TopRow = ui_.Grid->topRow();
    t.Visible = ui_.Grid->visibleRowCount();
    if (const TView* view = CurrentView())
        for (const TViewItem& item : view->Items) t.Columns.push_back({item.Column, item.Title});
    t.DefaultTemplate = DefaultRowTemplate();
    if (t.Focus == FocusRole::SummaryField) {
        t.FieldRecord = SummarySheet();
        t.FieldColumn = FieldColumn(Defs(), ui_.FormTexts, ui_.edtFInp);
    } else if (t.Focus == FocusRole::TitleField) {
        t.FieldRecord = SelectedSheet();
        t.FieldColumn = FieldColumn(Defs(), ui_.TitleTexts, ui_.edtTInp);
    }
    return t;
}

void TMDIChild::RunCommand(const CommandRow& row, int tag) {
    if (row.RunInWindow) row.RunInWindow(*this, tag);
}

std::optional<RoundSetting> TMDIChild::AskRounding() {
    TfrmFunc dialog(this);
    return dialog.Ask();
}

std::optional<std::string> TMDIChild::AskFormula(const std::string& current) {
    FormulaEngine* engine = ctx_.Engine;
    TfrmCond dialog([engine](const std::string& s) { return engine && FormulaSyntaxOk(*engine, s); }, this);
    return dialog.Ask(current);
}

std::optional<std::string> TMDIChild::AskColumnReplace(const std::string& caption) {
    return ColumnReplaceDialog(this).Ask(caption);
}

std::optional<std::string> TMDIChild::AskColumnWidth(int current) {
    TfrmWidth dialog(this);
    return dialog.Ask(current);
}

int TMDIChild::ColumnWidth(int gridColumn) const { return ui_.Grid->columnWidth(gridColumn); }

void TMDIChild::SetColumnWidths(const WidthChange& change) {
    if (change.Beep) QApplication::beep();
    for (int c = change.First; c <= change.Last; ++c) ui_.Grid->setColumnWidth(c, change.Width);
}

std::string TMDIChild::ClipboardText() const { return ToEngineText(QGuiApplication::clipboard()->text()); }

void TMDIChild::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(ToQString(text)); }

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

bool TMDIChild::EditorLocked() const {
    const QLineEdit* editor = EditorOf(FocusRoleOf(QApplication::focusWidget()), ui_.edtInp, ui_.edtFInp, ui_.edtTInp);
    return !editor || editor->isReadOnly();
}

void TMDIChild::EditorClipboard(EditorClip command) {
    QLineEdit* editor = EditorOf(FocusRoleOf(QApplication::focusWidget()), ui_.edtInp, ui_.edtFInp, ui_.edtTInp);
    if (!editor) return;
    switch (command) {
    case EditorClip::Copy: editor->copy(); break;
    case EditorClip::Cut: editor->cut(); break;
    case EditorClip::Paste: editor->paste(); break;
    }
}

void TMDIChild::CloseWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void TMDIChild::ToggleTree() {
    const bool show = ui_.pnlTree->isHidden();
    ui_.pnlTree->setVisible(show);
    if (!show) ui_.Grid->setFocus();
    UpdateCommands();
}

bool TMDIChild::ClipboardKey(QKeyEvent* e) {
    const std::optional<CommandId> command = ClipboardCommandOf(e);
    if (!command) return false;
    frame_.Commands().Run(*command);
    return true;
}

void TMDIChild::RebuildShareMenus() {
    TSheetNode* second = ui_.Outline1->TopNode(1);
    if (!second) return;
    const std::vector<SharedRowItem> items = SharedRowItems(doc_.Records, Defs());
    for (const char* name : {"NShare", "NShare2"}) {
        QMenu* menu = subMenus_.value(QString::fromLatin1(name));
        if (!menu) continue;
        menu->clear();
        menu->menuAction()->setText(second->Caption());
        for (const SharedRowItem& item : items) {
            QAction* a = menu->addAction(ToQString(item.Caption));
            const int seq = item.Row->Seq;
            a->setData(seq);
            connect(a, &QAction::triggered, this, [this, seq] { frame_.Commands().Run(CommandId::ShareInsert, seq); });
        }
    }
}

void TMDIChild::PopupMenu1Popup() { RebuildShareMenus(); }

}  // namespace tavix
