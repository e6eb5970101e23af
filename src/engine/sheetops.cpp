/*
 * Creates, opens, deletes and dissolves the sheet below a row, and picks the templates a sheet may
 * be given. A sheet here is a record that owns rows and total rows and may hold a tree node;
 * creation places the node first, then builds the total rows and recalculates, taking the node
 * back if the build fails. Deletion goes the other way: node out of the tree, rows detached, then
 * journaled, then recalculated. Outcomes travel back in result structs that say what to show,
 * select or repaint.
 */
#include "engine/sheetops.h"

#include <memory>

#include "engine/search.h"

namespace tavix {

// Kind is tested before Leveled, so a total row gets the total-row reason whatever its Leveled
// holds; values other than 2 fall through to the text that prints the number.
std::string CannotBreakDownMessage(const std::string& caption, const TData& record) {
    std::string why;
    if (record.Kind == 1) why = "合計行は内訳を持てません。";
    else if (record.Leveled == 2) why = "範囲の区切りの行 (LEVELED 2) は内訳を持てません。";
    else
        why = "この行の種類 (LEVELED " + std::to_string(record.Leveled) +
              ") は内訳を持てません。内訳を持てるのは LEVELED 1 の行です。";
    return "'" + caption + "'" + " は内訳を作成できません。\n" + why;
}

// selectedSheet is only tested for presence. The parent comes from the record's own Owner, so for
// a link the new sheet appears where the target stands, not in the sheet on screen.
SheetResult SheetCreate(const EditContext& ctx, TData* selectedSheet, TData* current, int templateIndex) {
    SheetResult res;
    if (!selectedSheet || !current) return res;
    TData* record = current;
    if (record->TreeNode) {
        res.Result = SheetResult::Opened;
        res.Select = res.Show = record;
        return res;
    }
    // A link is followed one step: an existing sheet of the target is opened, otherwise the target
    // takes the row's place in all checks below, including the caption in a refusal.
    if (record->LinkTarget) {
        if (record->LinkTarget->TreeNode) {
            res.Result = SheetResult::Opened;
            res.Select = res.Show = record->LinkTarget;
            return res;
        }
        record = record->LinkTarget;
    }
    if (record->Leveled != 1) {
        res.Result = SheetResult::Refused;
        res.Message = CannotBreakDownMessage(TreeCaption(ctx.Defs, record), *record);
        return res;
    }
    // A new node needs a parent node, and a link target may stand in a sheet that has none.
    if (!record->Owner || !record->Owner->TreeNode) return res;
    // The node goes among its siblings in the order of their rows.
    if (!PlaceNode(ctx.Tree, ctx.Defs, record) && ctx.Tree) return res;
    // The node is already placed here, so a failed build must remove it again; TreeNode is cleared
    // even without a tree, or the next call would report the sheet as opened.
    if (!FotterCreate(ctx, record, templateIndex)) {
        if (record->TreeNode && ctx.Tree) ctx.Tree->RemoveNode(record->TreeNode);
        record->TreeNode = nullptr;
        res.Result = SheetResult::Abandoned;
        return res;
    }
    res.Result = SheetResult::Created;
    res.Select = res.Show = record;
    res.TreeChanged = true;
    for (TData* t = record->TotalRows; t; t = t->Next) res.Added.push_back(t);
    res.Recalculated = ctx.Calc != nullptr;
    ctx.SetModified(res);
    return res;
}

// False means nothing was changed: a bad index or an abandoned prompt returns before the document
// is touched. A definition without templates still returns true, after a recalculation, and leaves
// the existing total rows standing.
bool FotterCreate(const EditContext& ctx, TData* record, int templateIndex) {
    if (!record || templateIndex < 0 || templateIndex >= static_cast<int>(ctx.Defs.SheetDefs.size())) return false;
    const TDataDef& def = ctx.Defs.SheetDefs[templateIndex];
    // Built aside first, so that an abandoned prompt leaves the old total rows.
    std::vector<std::unique_ptr<TData>> made;
    // Counted in a local so that an abandoned build uses up no numbers. With MaxSeq 40 and
    // templates A, null, B, the rows get Seq 41 and 42, Serial 1 and 2, and MaxSeq becomes 42.
    int seq = ctx.Doc.MaxSeq;
    int i = 0;
    for (const auto& templ : def.Templates) {
        if (!templ) continue;
        std::unique_ptr<TData> t = NewRecord(ctx.Defs.ColumnCount());
        if (!t || !CopyFromTemplate(*t, *templ, ctx.Prompt, &ctx.Defs.ClassDef)) return false;
        t->Kind = 1;
        t->Seq = ++seq;
        t->ParentSeq = record->Seq;
        t->Owner = record;
        t->Serial = ++i;
        t->Add = templ->Add;
        t->Leveled = templ->Leveled;
        made.push_back(std::move(t));
    }
    if (!made.empty()) {
        ctx.Doc.MaxSeq = seq;
        TData* prev = nullptr;
        for (auto& t : made) {
            // The document takes ownership; the chain is linked through the returned plain
            // pointers, and the first row replaces the head in TotalRows.
            TData* p = ctx.Doc.Append(std::move(t));
            p->Prev = prev;
            if (prev) prev->Next = p;
            else record->TotalRows = p;
            prev = p;
        }
    }
    ctx.CalcExecute(record);
    return true;
}

SheetEditResult FotterCreateClick(const EditContext& ctx, TData* selectedSheet, int templateIndex) {
    SheetEditResult res;
    // New total rows stand in the sheet shown.
    res.ShownSheetChanged = true;
    // FotterCreate can succeed without making rows. Comparing the chain's head before and after
    // tells the two cases apart, so the document is marked modified only when new rows stand
    // there.
    const TData* before = selectedSheet ? selectedSheet->TotalRows : nullptr;
    res.Applied = FotterCreate(ctx, selectedSheet, templateIndex);
    if (!res.Applied) return res;
    res.Doc = &ctx.Doc;
    res.Recalculated = ctx.Calc != nullptr;
    if (selectedSheet->TotalRows != before) {
        for (TData* t = selectedSheet->TotalRows; t; t = t->Next) res.Added.push_back(t);
        ctx.SetModified(res);
    }
    return res;
}

// Journals the chain from firstRow to its end as one deletion group. The set of shown sheets has
// to be taken while the nodes still exist, so a caller that removes nodes beforehand passes its
// own.
bool SheetDelete(const EditContext& ctx, TData* firstRow, const std::unordered_set<const TData*>* shown) {
    if (!firstRow) return false;
    TData* last = firstRow;
    while (last->Next) last = last->Next;
    const auto own = shown ? *shown : ShownSheets(firstRow, last);
    for (TData* p = firstRow; p; p = p->Next) ClearTreeNodes(p);
    ctx.Undo.RecordUndo(firstRow, last, undokind::Deleted, ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree, &own);
    ResetRef(ctx.Doc);
    return true;
}

SheetEditResult SheetDeleteClick(const EditContext& ctx, TData* current) {
    SheetEditResult res;
    // The row's mark of a lower sheet is on the sheet shown.
    res.ShownSheetChanged = true;
    if (!current || current->Kind != 0) return res;
    // Read before the pointers are cleared below. A row with neither rows nor node still counts as
    // applied and is recalculated, but does not mark the document modified.
    const bool owned = current->Rows || current->TreeNode;
    TData* rows = current->Rows;
    const auto shown = rows ? ShownSheets(rows, nullptr) : std::unordered_set<const TData*>();
    // The sheet stops being shown before its rows go, so that the widget
    // never holds a node of a journaled record.
    if (current->TreeNode && ctx.Tree) ctx.Tree->RemoveNode(current->TreeNode);
    current->TreeNode = nullptr;
    current->Rows = nullptr;
    if (rows) {
        for (TData* p = rows; p; p = p->Next) res.Removed.push_back(p);
        // The journal finds the sheet through its rows' owner.
        SheetDelete(ctx, rows, &shown);
    }
    res.Applied = true;
    if (owned) {
        res.TreeChanged = true;
        ctx.SetModified(res);
    }
    // The row no longer rolls a breakdown up: its own formulas and the totals
    // above must show what the next recalculation would, not the old roll-up.
    ctx.CalcExecute(current->Owner, res);
    return res;
}

TData* UpperSheet(const TData* selectedSheet) { return selectedSheet ? selectedSheet->Owner : nullptr; }

// Lands on the row whose sheet is being left: leaving the sheet of the fourth row gives GridRow 4.
// At the top there is no owner, so Show stays null.
EditResult MoveToUpperSheet(const TData* selectedSheet) {
    EditResult up;
    up.Show = UpperSheet(selectedSheet);
    if (up.Show) up.GridRow = SearchGridRow(selectedSheet);
    return up;
}

// Counts the owners above the record: 0 for null or a record without owner, 2 for a row of a row
// of the top record.
int SheetLevel(const TData* record) {
    int level = 0;
    for (const TData* p = record; p && p->Owner; p = p->Owner) ++level;
    return level;
}

namespace {

// Returns indexes into SheetDefs in definition order. 0 in Tree or Level fits everything;
// otherwise Tree counts classes from 1, and Level must equal the sheet's level plus levelOffset.
// For a sheet at level 1, offset 2 accepts Level 3 and offset 1 accepts Level 2.
std::vector<int> OfferedTemplates(const Definitions& defs, const TData* sheet, int levelOffset) {
    std::vector<int> out;
    if (!sheet) return out;
    const int c = TreeClassIndex(sheet);
    const int l = SheetLevel(sheet);
    for (int i = 0; i < static_cast<int>(defs.SheetDefs.size()); ++i) {
        const TDataDef& d = defs.SheetDefs[i];
        if ((d.Tree == 0 || d.Tree == c + 1) && (d.Level == 0 || d.Level == l + levelOffset)) out.push_back(i);
    }
    return out;
}

}  // namespace

std::vector<int> LowerSheetTemplates(const Definitions& defs, const TData* sheet) {
    return OfferedTemplates(defs, sheet, 2);
}

std::vector<int> OwnSheetTemplates(const Definitions& defs, const TData* sheet) {
    return OfferedTemplates(defs, sheet, 1);
}

// LowerSheet receives only the record and cannot see the band flag, so this has to be asked before
// calling it.
bool LowerSheetEnabled(const GridRowRef& current) { return current.Record && !current.InBand; }

// Takes the first fitting definition, so the order of SheetDefs decides which template wins.
SheetResult LowerSheet(const EditContext& ctx, TData* selectedSheet, TData* current) {
    std::vector<int> offered = LowerSheetTemplates(ctx.Defs, selectedSheet);
    if (offered.empty()) return {};
    return SheetCreate(ctx, selectedSheet, current, offered.front());
}

// Acts only on a record with a nonzero ParentSeq and no rows that still has a node or total rows;
// otherwise Applied is not set. It does not journal, recalculate or call SetModified.
SheetEditResult DissolveEmptySheet(const EditContext& ctx, TData* leaving) {
    SheetEditResult res;
    if (!leaving || leaving->ParentSeq == 0 || leaving->Rows) return res;
    if (!leaving->TreeNode && !leaving->TotalRows) return res;
    if (leaving->TreeNode && ctx.Tree) ctx.Tree->RemoveNode(leaving->TreeNode);
    ClearTreeNodes(leaving);
    leaving->TotalRows = nullptr;
    res.Applied = true;
    res.Doc = &ctx.Doc;
    res.TreeChanged = true;
    res.Changed.push_back(leaving);
    return res;
}

// Unlike OfferedTemplates, a null sheet is not refused: it counts as class 0, level 0, and so gets
// the definitions with Tree 0 or 1 and Level 0 or 1.
std::vector<int> OfferedRowTemplates(const Definitions& defs, const TData* sheet) {
    std::vector<int> out;
    const int c = sheet ? TreeClassIndex(sheet) : 0;
    const int l = SheetLevel(sheet);
    for (int i = 0; i < static_cast<int>(defs.RowDefs.size()); ++i) {
        const TDataDef& d = defs.RowDefs[i];
        if ((d.Tree == 0 || d.Tree == c + 1) && (d.Level == 0 || d.Level == l + 1)) out.push_back(i);
    }
    return out;
}

}  // namespace tavix
