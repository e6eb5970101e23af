/*
 * Adds and deletes rows of a sheet as undoable steps. The inserts funnel into InsertRows, which
 * gets its rows through DataAppend or DataInsert, gathers them in the journal's shared Selection
 * and records that as one group before recalculating. DataDelete unlinks a run of neighbouring
 * rows, journals it and recalculates. Both hand back a result struct that lists the rows concerned
 * and what changed.
 */
#include "engine/rowops.h"

#include <algorithm>

#include "engine/gridrows.h"
#include "engine/recalc.h"
#include "engine/rowblock.h"

namespace tavix {

const TData* RowTemplate(const Definitions& defs, int index) {
    if (index < 0 || index >= static_cast<int>(defs.RowDefs.size())) return nullptr;
    const TDataDef& def = defs.RowDefs[index];
    return def.Templates.empty() ? nullptr : def.Templates[0].get();
}

// One row is a block of one: the block functions make and link it.
TData* DataAppend(const EditContext& ctx, TData* sheet, const TData* source) {
    const std::vector<TData*> made = AppendRows(ctx, sheet, 1, source);
    return made.empty() ? nullptr : made.front();
}

TData* DataInsert(const EditContext& ctx, TData* sheet, int position, const TData* source) {
    const std::vector<TData*> made = InsertRowsBefore(ctx, sheet, position, 1, source);
    return made.empty() ? nullptr : made.front();
}

InsertResult InsertRows(const EditContext& ctx, TData* sheet, int position, const TData* source,
                        int defaultTemplate) {
    InsertResult res;
    if (!sheet) return res;
    const int n = CountRows(sheet);
    UndoSelection& made = ctx.Undo.Selection;
    // Selection belongs to the journal and outlives this call, so rows left in it by an earlier
    // action must go first or they would join this undo step.
    made.Clear();
    if (n < position) {
        const TData* blank = RowTemplate(ctx.Defs, defaultTemplate);
        // With 3 rows and position 6, k runs over 4, 5 and 6: rows 4 and 5 come from the default
        // template, row 6 from source.
        for (int k = n + 1; k <= position; ++k) {
            TData* r = DataAppend(ctx, sheet, k < position ? blank : source);
            if (!r) {
                res.Abandoned = true;
                break;
            }
            made.Add(r);
        }
    } else if (TData* r = DataInsert(ctx, sheet, position, source)) {
        made.Add(r);
    } else {
        // No row came back. If position names no row there was nothing to do; if a row is there,
        // the new one could not be made, which counts as abandoned.
        res.Abandoned = RowAt(sheet, position - 1) != nullptr;
    }
    // With no row made there is no undo step and no recalculation, and Modified stays as it was.
    if (made.Empty()) return res;
    // What was made before an abandoned prompt stays, and stays undoable.
    ctx.Undo.RecordSelection(ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree);
    res.Created = made.Count();
    res.First = made.First();
    res.Last = made.Last();
    res.Added = made.Records();
    // Linked rows change the sheet markers of the tree.
    res.TreeChanged = true;
    ctx.CalcExecute(res.Last->Owner, res);
    ctx.SetModified(res);
    return res;
}

InsertResult InsertMenuClick(const EditContext& ctx, TData* sheet, int position, int templateIndex,
                             int defaultTemplate) {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(ctx.Defs.RowDefs.size())) return {};
    // A valid index whose definition has no template passes null on, so a blank row is inserted; a
    // bad index has already stopped above.
    return InsertRows(ctx, sheet, position, RowTemplate(ctx.Defs, templateIndex), defaultTemplate);
}

InsertResult InsertShareClick(const EditContext& ctx, TData* sheet, int position, const TData* sharedRow,
                              int defaultTemplate) {
    // InsertRows takes a null source as a request for a blank row, so a missing shared row has to
    // stop here.
    if (!sharedRow) return {};
    return InsertRows(ctx, sheet, position, sharedRow, defaultTemplate);
}

TData* SharedSheet(const Document& doc) {
    std::vector<TData*> tops = doc.TopSheets();
    return tops.size() >= 2 ? tops[1] : nullptr;
}

std::vector<SharedRowItem> SharedRowItems(const Document& doc, const Definitions& defs) {
    std::vector<SharedRowItem> items;
    if (TData* shared = SharedSheet(doc))
        for (TData* r = shared->Rows; r; r = r->Next) items.push_back({TreeCaption(defs, r) + " 挿入", r});
    return items;
}

InsertResult InsertSharedRow(const EditContext& ctx, TData* sheet, int position, int sharedSeq, int defaultTemplate) {
    // A "共有" item may be older than the shared sheet's present rows.
    const TData* shared = SharedSheet(ctx.Doc);
    for (const TData* r = shared ? shared->Rows : nullptr; r; r = r->Next)
        if (r->Seq == sharedSeq) return InsertShareClick(ctx, sheet, position, r, defaultTemplate);
    return {};
}

DeleteResult DataDelete(const EditContext& ctx, const CommandTarget& sel) {
    TData* sheet = sel.Sheet;
    DeleteResult res;
    // The keys go back to the grid, whatever menu ran the command.
    res.Focus = FocusBack::Grid;
    res.NewRow = sel.CurrentRow;
    res.GridRow = sel.CurrentRow;
    ctx.SetModified(res);
    if (!sheet || sel.Left != 0) return res;
    GridRowRef top = GridRowRecord(sheet, sel.Top, sel.TopRow, sel.Visible);
    if (!top.Record || top.InBand) return res;

    TData* f = top.Record;
    TData* l = f;
    int count = 1;
    // Top 2 and Bottom 4 give a limit of 3, so l steps twice from f, or fewer times when the sheet
    // ends first.
    for (int limit = std::max(1, sel.Bottom - sel.Top + 1); count < limit && l->Next; ++count) l = l->Next;
    // Read while the rows still have their tree nodes; RecordUndo gets it after the nodes are
    // gone.
    const auto shown = ShownSheets(f, l);
    for (TData* p = f;; p = p->Next) {
        if (p->TreeNode && ctx.Tree) ctx.Tree->RemoveNode(p->TreeNode);
        if (p == l) break;
    }
    TData* after = l->Next;
    if (f->Prev) f->Prev->Next = after;
    else if (f->Owner) f->Owner->Rows = after;
    if (after) after->Prev = f->Prev;

    // The sheet already skips the rows, but f->Prev and l->Next still hold the old neighbours
    // here, so the loops before and after must stop at l and not at a null Next.
    ctx.Undo.RecordUndo(f, l, undokind::Deleted, ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree, &shown);
    for (TData* p = f;; p = p->Next) {
        ClearTreeNodes(p);
        if (p == l) break;
    }
    // Without this cut the loop that fills Removed would run on into rows that stay in the sheet.
    l->Next = nullptr;
    RenumberSerials(sheet);

    res.Deleted = count;
    res.First = f;
    res.Last = l;
    for (TData* p = f; p; p = p->Next) res.Removed.push_back(p);
    res.TreeChanged = true;
    const int rows = CountRows(sheet);
    // Deleting rows 4 and 5 of 5 with row 4 current leaves 3 rows, so row 3 becomes current; an
    // emptied sheet gives row 1.
    res.NewRow = rows == 0 ? 1 : std::min(sel.CurrentRow, rows);
    res.GridRow = res.NewRow;
    ResetRef(ctx.Doc);
    ctx.CalcExecute(sheet, res);
    return res;
}

}  // namespace tavix
