// The "書式(&O)" menu, its tool-bar twins and the grid's column menu: each
// reads what the focus and the grid selection make the target, calls one
// engine operation and applies what it returns. The commands never close an
// open cell editor: with the editor focused they reach nothing.
#include <QApplication>
#include <QPointer>

#include "definitions/loader.h"
#include "definitions/views.h"
#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/dialogs/frmreplace.h"
#include "document/dialogs/frmwidth.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/summaryform.h"
#include "engine/formatops.h"
#include "engine/formula.h"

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

void ApplyWidths(SheetGrid* grid, const WidthChange& change) {
    if (change.Beep) QApplication::beep();
    for (int c = change.First; c <= change.Last; ++c) grid->setColumnWidth(c, change.Width);
}

}  // namespace

FormatTarget TMDIChild::FormatTargetNow() const {
    FormatTarget t;
    switch (FocusRoleOf(QApplication::focusWidget())) {
    case FocusRole::Grid: t.Focus = FormatFocus::Grid; break;
    case FocusRole::SummaryField:
        t.Column = FieldColumn(Defs(), FormTexts, edtFInp);
        if (t.Column < 0) break;
        t.Focus = FormatFocus::SummaryField;
        t.Record = SummarySheet();
        break;
    case FocusRole::TitleField:
        t.Column = FieldColumn(Defs(), TitleTexts, edtTInp);
        if (t.Column < 0) break;
        t.Focus = FormatFocus::TitleField;
        t.Record = SelectedSheet();
        break;
    default: break;
    }
    GridBlock& b = t.Block;
    b.Sheet = SelectedSheet();
    if (const TView* view = CurrentView())
        for (const TViewItem& item : view->Items) b.Columns.push_back({item.Column, item.Title});
    const QRect sel = Grid->selection();
    b.Left = sel.left();
    b.Top = sel.top();
    b.Right = sel.right();
    b.Bottom = sel.bottom();
    b.TopRow = Grid->topRow();
    b.Visible = Grid->visibleRowCount();
    return t;
}

void TMDIChild::K3Click() { ApplyResult(StepDecimals(Edit(), FormatTargetNow(), true)); }

void TMDIChild::KD2Click() { ApplyResult(StepDecimals(Edit(), FormatTargetNow(), false)); }

void TMDIChild::AlignChange(const char* code) {
    ApplyResult(tavix::AlignChange(Edit(), FormatTargetNow(), code));
}

void TMDIChild::K5Click() {
    const FormatTarget target = FormatTargetNow();
    ApplyResult(RoundChange(Edit(), target,
                            [this] {
                                TfrmFunc dialog(this);
                                return dialog.Ask();
                            }));
}

void TMDIChild::N19Click() {
    const FormatTarget target = FormatTargetNow();
    FormulaEngine* engine = ctx_.Engine;
    ApplyResult(FormulaCommand(Edit(), target,
                               [this, engine](const std::string& current) {
                                   TfrmCond dialog(
                                       [engine](const std::string& s) { return engine && FormulaSyntaxOk(*engine, s); },
                                       this);
                                   return dialog.Ask(current);
                               }));
}

void TMDIChild::Replace2Click() {
    const FormatTarget target = FormatTargetNow();
    ApplyResult(ReplaceColumnCommand(Edit(), target,
                                     [this](const std::string& caption) {
                                         return ColumnReplaceDialog(this).Ask(caption);
                                     }));
}

void TMDIChild::KC2Click() {
    const FormatTarget target = FormatTargetNow();
    ApplyWidths(Grid, ColumnWidthCommand(target, Grid->columnWidth(target.Block.Left), [this](int current) {
                    TfrmWidth dialog(this);
                    return dialog.Ask(current);
                }));
}

void TMDIChild::Show1Click() { ApplyWidths(Grid, HideColumnsCommand(FormatTargetNow())); }

}  // namespace tavix
