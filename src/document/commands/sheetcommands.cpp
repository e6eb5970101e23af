// The commands on rows and sheets, the window's file and view commands, and
// undo over the frame's windows.
#include "definitions/loader.h"
#include "document/commands/commandcontext.h"
#include "document/commands/windowcommands.h"
#include "document/documentframe.h"
#include "document/documentwindow.h"
#include "document/appcontext.h"
#include "engine/rowops.h"
#include "engine/sheetops.h"
#include "engine/undo.h"

namespace tavix {
namespace commands {

void Close(CommandContext& c) { c.CloseWindow(); }
void Save(CommandContext& c) { c.Save(); }
void SaveAs(CommandContext& c) { c.SaveAs(); }
void Tree(CommandContext& c) { c.ToggleTree(); }
void Font(CommandContext& c) { c.ChooseFont(); }

void RowInsert(CommandContext& c, int rowTemplate) {
    // One copy of the target serves the whole command, so the sheet, the row and the default
    // template belong to the same moment.
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    c.Apply(InsertMenuClick(c.Edit(), t.Sheet, t.CurrentRow, rowTemplate, t.DefaultTemplate));
}

void ShareInsert(CommandContext& c, int sharedSeq) {
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    const EditContext edit = c.Edit();
    c.Apply(InsertSharedRow(edit, t.Sheet, t.CurrentRow, sharedSeq, t.DefaultTemplate));
}

void RowDelete(CommandContext& c) {
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    c.Apply(DataDelete(c.Edit(), t));
}

void SheetCreate(CommandContext& c, int sheetTemplate) {
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    // The prefix picks the engine's operation, not this function of the same name.
    c.Apply(tavix::SheetCreate(c.Edit(), t.Sheet, t.Current().Record, sheetTemplate));
}

void SheetChange(CommandContext& c, int sheetTemplate) {
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    c.Apply(FotterCreateClick(c.Edit(), t.Sheet, sheetTemplate));
}

void SheetDelete(CommandContext& c) {
    const GridRowRef at = c.Target().Current();
    // A row that cannot have a lower sheet, such as a total row or a blank line, is passed on as
    // null.
    c.Apply(SheetDeleteClick(c.Edit(), LowerSheetEnabled(at) ? at.Record : nullptr));
}

void UpperSheet(CommandContext& c) {
    const EditResult up = MoveToUpperSheet(c.Target().Sheet);
    // A result that names no sheet to show is dropped, so the window is not refreshed for a move
    // that did not happen.
    if (up.Show) c.Apply(up);
}

void LowerSheet(CommandContext& c) {
    const CommandTarget t = c.Target();
    if (!t.Sheet) return;
    c.Apply(tavix::LowerSheet(c.Edit(), t.Sheet, t.Current().Record));
}

}  // namespace commands

void ReplayJournal(DocumentFrame& frame, bool redo) {
    DocumentWindow* active = frame.ActiveDocumentWindow();
    const AppContext* app = active ? active->Application() : nullptr;
    if (!app || !app->Undo || !app->Defs) return;
    UndoStack& journal = *app->Undo;
    // Undo is enabled even with an empty journal, and Redo's rule was checked before the cell
    // editor closed. The journal is therefore asked again before its newest step is read.
    if (redo ? !journal.CanRedo() : journal.Empty()) return;
    const Document* newest = (redo ? journal.NewestRedo() : journal.Newest()).Window;
    // With window A active and the newest step made in B, B comes to the front before the step is
    // replayed.
    if (!active->HoldsDocument(newest)) frame.BringDocumentToFront(newest);
    const Definitions& defs = app->Defs->Defs;
    const UndoResult r = redo ? journal.RedoLast(defs, app->Recalculation) : journal.UndoLast(defs, app->Recalculation);
    // One step can return results for several documents; a document without a window is passed
    // over.
    for (const EditResult& done : r.Documents) {
        DocumentWindow* w = frame.WindowOf(done.Doc);
        if (!w) continue;
        // Run closed the editor of the window that was active at the start. Another window reached
        // here may still have one open, and it has to close before the new result is applied.
        w->CloseCellEditor();
        w->ApplyResult(done);
    }
}

}  // namespace tavix
