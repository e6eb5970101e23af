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

void TMDIChild::K3Click() { ApplyResult(StepDecimals(Edit(), TargetNow(), true)); }

void TMDIChild::KD2Click() { ApplyResult(StepDecimals(Edit(), TargetNow(), false)); }

void TMDIChild::AlignChange(const char* code) {
    ApplyResult(tavix::AlignChange(Edit(), TargetNow(), code));
}

void TMDIChild::K5Click() {
    const CommandTarget target = TargetNow();
    ApplyResult(RoundChange(Edit(), target,
                            [this] {
                                TfrmFunc dialog(this);
                                return dialog.Ask();
                            }));
}

void TMDIChild::N19Click() {
    const CommandTarget target = TargetNow();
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
    const CommandTarget target = TargetNow();
    ApplyResult(ReplaceColumnCommand(Edit(), target,
                                     [this](const std::string& caption) {
                                         return ColumnReplaceDialog(this).Ask(caption);
                                     }));
}

void TMDIChild::KC2Click() {
    const CommandTarget target = TargetNow();
    ApplyWidths(Grid, ColumnWidthCommand(target, Grid->columnWidth(target.Left), [this](int current) {
                    TfrmWidth dialog(this);
                    return dialog.Ask(current);
                }));
}

void TMDIChild::Show1Click() { ApplyWidths(Grid, HideColumnsCommand(TargetNow())); }

}  // namespace tavix
