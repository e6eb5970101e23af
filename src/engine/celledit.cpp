/*
 * Writes an editor's text into a record and journals the change for undo before the old value is
 * overwritten. CommitCell finds the record from the grid position, appends blank rows when the
 * line lies below the last one, stores the text and recalculates. CommitField is handed its record
 * directly. Both pass the text through ColumnEntry first, so that stored forms are compared.
 */
#include "engine/celledit.h"

#include "engine/entry.h"
#include "engine/gridrows.h"

namespace tavix {

bool CellEditable(const TData* record, int column) { return !record || record->Locks(column) == "0"; }

CellCommit CommitCell(const EditContext& ctx, const CellEdit& edit) {
    CellCommit res;
    if (edit.Text == edit.OrigText || !edit.At.Sheet) return res;
    TData* sheet = edit.At.Sheet;
    GridRowRef at = GridRowRecord(sheet, edit.At.CurrentRow, edit.At.TopRow, edit.At.Visible);
    TData* record = at.Record;
    if (!at.InBand && edit.At.CurrentRow >= 1) {
        const int n = CountRows(sheet);
        // With 3 rows and CurrentRow 5, rows 4 and 5 are appended and row 5 becomes the record.
        if (n < edit.At.CurrentRow) {
            UndoSelection& made = ctx.Undo.Selection;
            made.Clear();
            const TData* blank = RowTemplate(ctx.Defs, edit.At.DefaultTemplate);
            // If an append fails before the edited line, this stays null: the text is not stored,
            // but the rows already made are still journaled.
            record = nullptr;
            for (int k = n + 1; k <= edit.At.CurrentRow; ++k) {
                TData* r = DataAppend(ctx, sheet, blank);
                if (!r) break;
                made.Add(r);
                if (k == edit.At.CurrentRow) record = r;
            }
            res.Appended = made.Count();
            if (res.Appended > 0) {
                res.Added = made.Records();
                ctx.Undo.RecordSelection(ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree);
                ctx.SetModified(res);
            }
        }
    }
    res.Record = record;
    const int column = ctx.Defs.ColumnIndex(edit.Column);
    const std::string text = ColumnEntry(ctx.Defs.ClassDef, column, edit.Text);
    if (record && record->Values(column) != text) {
        // The append step already covers a new row; a second step here would split one edit into
        // two undos.
        if (res.Appended == 0)
            ctx.Undo.RecordUndo(record, record, undokind::Changed, ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree);
        SetCellByName(ctx.Defs, record, edit.Column, text);
        res.Stored = true;
        res.Changed.push_back(record);
        // A caption column renames the sheet's node.
        if (record->TreeNode) res.TreeChanged = true;
        ctx.SetModified(res);
    }
    // Blank rows alone also call for a recalculation, and then there may be no record to take the
    // owner from.
    if (res.Stored || res.Appended > 0) ctx.CalcExecute(record ? record->Owner : sheet, res);
    return res;
}

FieldCommit CommitField(const EditContext& ctx, TData* record, const std::string& column, const std::string& text) {
    FieldCommit res;
    if (!record) return res;
    res.Recorded =
        ctx.Undo.RecordUndo(record, record, undokind::Changed, ctx.Undo.NewGroup(), false, &ctx.Doc, ctx.Tree);
    const int index = ctx.Defs.ColumnIndex(column);
    std::string stored = ColumnEntry(ctx.Defs.ClassDef, index, text);
    // Must be compared before SetCellByName replaces the old value and stored is moved from.
    res.ValueChanged = record->Values(index) != stored;
    // Through SetCellByName, so that a caption column renames the sheet's node.
    SetCellByName(ctx.Defs, record, column, std::move(stored));
    res.Doc = &ctx.Doc;
    if (res.ValueChanged) {
        res.Changed.push_back(record);
        ctx.SetModified(res);
    }
    return res;
}

}  // namespace tavix
