/*
 * Turns a drop on a tree node or a grid row into changes of the target sheet. Each exported drop
 * function runs its record-level counterpart, which chooses by the kind of drag and by whether it
 * began in this document, then marks the shown sheet as changed whatever came of it. New rows are
 * first linked into the sheet and collected in list order; FinishAdded then journals them as one
 * undo step and recalculates. A move within the own tree takes another path, through
 * RelocateChain, and a refusal returns before any record is touched.
 */
#include "engine/dropops.h"

#include <algorithm>
#include <unordered_set>

#include "engine/rowblock.h"
#include "engine/rowops.h"
#include "engine/undo.h"

namespace tavix {

namespace {

bool IsCatalogueColumn(const Definitions& defs, const std::string& name) {
    for (const TClass& c : defs.ClassDef.Columns)
        if (c.FieldName == name) return true;
    return false;
}

// The refusal texts begin with a particle, so the caption has to stand directly before them. Doc,
// Modified and the lists keep their defaults, which tells the window that nothing changed.
EditResult Refusal(const Definitions& defs, const TData* dragged, const char* text) {
    EditResult res;
    res.Message = TreeCaption(defs, dragged) + text;
    res.Icon = MessageIcon::Error;
    return res;
}

// A copy of `source` (exact cells, no link) with its breakdowns, linked
// into sheet after `after` (null: at the head). Null on allocation failure.
TData* CopyWithBreakdowns(const EditContext& ctx, TData* sheet, TData* after, const TData* source, bool other) {
    TData* copy = NewRowCopy(ctx, *source);
    if (!copy) return nullptr;
    LinkRowAfter(sheet, after, copy);
    CopyBreakdown(ctx, copy, source, other);
    return copy;
}

// A new row mirroring `target`: its cells to start with, then the roll-up.
TData* LinkedRow(const EditContext& ctx, TData* sheet, TData* after, TData* target) {
    TData* row = NewRowCopy(ctx, *target);
    if (!row) return nullptr;
    LinkRowAfter(sheet, after, row);
    row->LinkTarget = target;
    // Link carries the target's sequence number beside the pointer in LinkTarget, so the two must
    // name the same record.
    row->Link = target->Seq;
    row->Base = 0;
    return row;
}

// One addition entry over the rows made (a chain of one sheet), the sheet
// renumbered and recalculated, Modified.
void FinishAdded(const EditContext& ctx, TData* sheet, const std::vector<TData*>& made, EditResult& res) {
    RenumberSerials(sheet);
    // With no row made there is no undo step, no recalculation, and the result does not say
    // Modified.
    if (made.empty()) return;
    UndoSelection& sel = ctx.Undo.Selection;
    // The journal entry is taken from the shared selection, so older entries must go first or they
    // would be recorded as added too.
    sel.Clear();
    for (TData* r : made) sel.Add(r);
    ctx.Undo.RecordSelection(ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree);
    res.Added.insert(res.Added.end(), made.begin(), made.end());
    for (TData* r : made)
        if (r->TreeNode) res.TreeChanged = true;
    ctx.SetModified();
    res.Modified = true;
    if (ctx.Calc) {
        ctx.CalcExecute(sheet);
        res.Recalculated = true;
    }
}

// Strictly below: a record is not below itself, and a null record is below nothing.
bool Below(const TData* record, const TData* ancestor) {
    for (const TData* p = record ? record->Owner : nullptr; p; p = p->Owner)
        if (p == ancestor) return true;
    return false;
}

EditResult MoveSheet(const EditContext& ctx, TData* moved, TData* target, TData* selectedSheet) {
    EditResult res;
    // A top sheet has no owner and cannot be moved; like a drop onto itself, this ends quietly
    // with an empty result.
    if (!moved || !target || moved == target || !moved->Owner) return res;
    if (target == moved->Owner) return Refusal(ctx.Defs, moved, MoveSameParentText);
    if (Below(target, moved)) return Refusal(ctx.Defs, moved, MoveIntoOwnBreakdownText);
    // Read before the relocation, as the sheet the row left is still needed for the recalculation
    // at the end.
    TData* oldOwner = moved->Owner;
    // The chain begins and ends with the same record, so one row moves, together with its
    // breakdowns.
    const Relocated rel = RelocateChain(ctx, ctx.Undo.NewGroup(), moved, moved, target, LastRow(target));
    res.Doc = &ctx.Doc;
    res.Removed.push_back(moved);
    res.Added = rel.Copies;
    res.TreeChanged = true;
    // The relocation works with copies, so a selected sheet inside the moved part must be shown
    // through its copy.
    if (selectedSheet) {
        auto it = rel.CopyOf.find(selectedSheet);
        if (it != rel.CopyOf.end()) res.Show = it->second;
    }
    ctx.SetModified();
    res.Modified = true;
    if (ctx.Calc) {
        ctx.CalcExecute(target);
        // When both owners lie under one top sheet, the call for target stands for both; the old
        // owner gets its own only under a different top sheet.
        if (TopSheetOf(oldOwner) != TopSheetOf(target)) ctx.CalcExecute(oldOwner);
        res.Recalculated = true;
    }
    return res;
}

}  // namespace

void FillFromReference(const Definitions& defs, TData* row, const ReferenceRecord& record) {
    if (!row) return;
    // A null value leaves the cell as the template made it, while an empty string counts as a
    // value and is written.
    for (const ReferenceField& f : record)
        if (f.Value && IsCatalogueColumn(defs, f.Name)) SetCellByName(defs, row, f.Name, *f.Value);
}

std::vector<TData*> DraggedRows(const TData* sheet, int top, int bottom) {
    std::vector<TData*> rows;
    if (!sheet) return rows;
    // The selection may run either way and may start above the first row. With top 4 and bottom 2,
    // first is 2 and last is 4, giving the rows at indexes 1 to 3; a selection past the end stops
    // at the last row.
    const int first = std::max(1, std::min(top, bottom));
    const int last = std::max(top, bottom);
    TData* p = RowAt(sheet, first - 1);
    for (int r = first; p && r <= last; ++r, p = p->Next) rows.push_back(p);
    return rows;
}

static EditResult DropOnTreeRecords(const EditContext& ctx, const DragSource& source, TData* target, bool ctrl,
                                    TData* selectedSheet, int defaultTemplate) {
    EditResult res;
    if (!target) return res;
    const bool own = source.Doc == &ctx.Doc;
    switch (source.Kind) {
    case DragKind::Tree: {
        if (own) return MoveSheet(ctx, source.Sheet, target, selectedSheet);
        if (!source.Sheet) return res;
        std::vector<TData*> made;
        if (TData* copy = CopyWithBreakdowns(ctx, target, LastRow(target), source.Sheet, true)) made.push_back(copy);
        res.Doc = &ctx.Doc;
        FinishAdded(ctx, target, made, res);
        if (!made.empty()) res.Show = target;
        return res;
    }
    case DragKind::Grid: {
        if (source.Rows.empty()) return res;
        if (own) {
            if (target == source.Sheet) return Refusal(ctx.Defs, source.Rows.front(), WriteSameParentText);
            // Walks from target up through its owners. If row A is dragged into a sheet somewhere
            // below A, that sheet would contain A, which already contains the sheet. This holds
            // for copies with ctrl as well as for links.
            const std::unordered_set<const TData*> dragged(source.Rows.begin(), source.Rows.end());
            for (const TData* p = target; p; p = p->Owner)
                if (dragged.count(p)) return Refusal(ctx.Defs, source.Rows.front(), WriteCycleText);
        }
        res.Doc = &ctx.Doc;
        std::vector<TData*> made;
        TData* after = LastRow(target);
        for (TData* row : source.Rows) {
            TData* r = own && !ctrl ? LinkedRow(ctx, target, after, row)
                                    : CopyWithBreakdowns(ctx, target, after, row, !own);
            // On failure the rows already made stay and still become one undo step.
            if (!r) break;
            made.push_back(r);
            after = r;
        }
        FinishAdded(ctx, target, made, res);
        return res;
    }
    case DragKind::Master: {
        res.Doc = &ctx.Doc;
        std::vector<TData*> made = AppendRows(ctx, target, 1, RowTemplate(ctx.Defs, defaultTemplate));
        for (TData* r : made) FillFromReference(ctx.Defs, r, source.Record);
        FinishAdded(ctx, target, made, res);
        return res;
    }
    }
    return res;
}

static EditResult DropOnGridRecords(const EditContext& ctx, const DragSource& source, TData* sheet, int row,
                             int defaultTemplate) {
    EditResult res;
    ctx.Undo.Selection.Clear();
    if (!sheet || row < 1) return res;
    const bool own = source.Doc == &ctx.Doc;
    if (source.Kind != DragKind::Master && own) return res;
    res.Doc = &ctx.Doc;
    const int rows = CountRows(sheet);
    const TData* blank = RowTemplate(ctx.Defs, defaultTemplate);
    std::vector<TData*> made;

    if (source.Kind == DragKind::Master) {
        // A master record leaves no gap: dropped on row 9 of a sheet with 5 rows, it becomes row
        // 6.
        made = row > rows ? AppendRows(ctx, sheet, 1, blank) : InsertRowsBefore(ctx, sheet, row, 1, blank);
        for (TData* r : made) FillFromReference(ctx.Defs, r, source.Record);
        FinishAdded(ctx, sheet, made, res);
        return res;
    }

    std::vector<const TData*> copied;
    if (source.Kind == DragKind::Tree) {
        if (source.Sheet) copied.push_back(source.Sheet);
    } else {
        copied.assign(source.Rows.begin(), source.Rows.end());
    }
    if (copied.empty()) return res;
    TData* after = nullptr;
    if (row <= rows) {
        // Grid rows count from 1 and RowAt from 0. For the first row Prev is null, which puts the
        // copy at the head.
        after = RowAt(sheet, row - 1)->Prev;
    } else {
        // With 3 rows and a drop on row 6, 6 - 1 - 3 = 2 blank rows become rows 4 and 5, and the
        // first copy lands on row 6. They go into made, so undo takes them away with the copies.
        made = AppendRows(ctx, sheet, row - 1 - rows, blank);
        if (static_cast<int>(made.size()) < row - 1 - rows) {
            // A prompt abandoned the blank rows: the copies have no place.
            FinishAdded(ctx, sheet, made, res);
            return res;
        }
        after = LastRow(sheet);
    }
    int inserted = 0;
    for (const TData* d : copied) {
        TData* copy = CopyWithBreakdowns(ctx, sheet, after, d, true);
        if (!copy) break;
        made.push_back(copy);
        after = copy;
        ++inserted;
    }
    // The row that was at the drop point has moved down by the copies inserted: with row 2 and 3
    // copies it is now row 5.
    if (row <= rows && source.Kind == DragKind::Grid) res.GridRow = row + inserted;
    FinishAdded(ctx, sheet, made, res);
    return res;
}

// A drop may move rows of the sheet shown or of its tree, accepted or not:
// the window reads the shown sheet anew either way.
EditResult DropOnTree(const EditContext& ctx, const DragSource& source, TData* target, bool ctrl,
                      TData* selectedSheet, int defaultTemplate) {
    EditResult res = DropOnTreeRecords(ctx, source, target, ctrl, selectedSheet, defaultTemplate);
    res.ShownSheetChanged = true;
    return res;
}

EditResult DropOnGrid(const EditContext& ctx, const DragSource& source, TData* sheet, int row, int defaultTemplate) {
    EditResult res = DropOnGridRecords(ctx, source, sheet, row, defaultTemplate);
    res.ShownSheetChanged = true;
    return res;
}

}  // namespace tavix
