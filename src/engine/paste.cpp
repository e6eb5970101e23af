/*
 * Applies clipboard text to a sheet and clears cells for a cut. Pasting has two stages: PlanPaste
 * only reads the selection and the parsed lines and returns sheet positions, and Paste then makes
 * the rows, finds the records at those positions, journals the old ones and writes the cells.
 * Positions count the rows as they stand after the insertion or appending, so rows must be made
 * before records are looked up. Cut journals the same way before clearing. Both end in Finish,
 * which marks the document modified and recalculates.
 */
#include "engine/paste.h"

#include <algorithm>

#include "engine/entry.h"
#include "engine/rowblock.h"
#include "engine/rowops.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// Field i of a line goes to catalogue column i, whatever the view shows; fields from
// WholeRowFields on get no column, so Write drops them.
std::vector<int> WholeRowColumns(size_t fields) {
    std::vector<int> cols(std::min<size_t>(fields, WholeRowFields));
    for (size_t i = 0; i < cols.size(); ++i) cols[i] = static_cast<int>(i);
    return cols;
}

// Catalogue columns of grid columns from..to, clipped to the view.
std::vector<int> GridColumns(const std::vector<int>& view, int from, int to) {
    std::vector<int> cols;
    // Grid columns are 1-based and view is 0-based, so clamping keeps view[c - 1] in range. With
    // five view columns, 0 to 9 becomes 1 to 5, and 7 to 9 gives an empty list.
    from = std::max(from, 1);
    to = std::min(to, static_cast<int>(view.size()));
    for (int c = from; c <= to; ++c) cols.push_back(view[c - 1]);
    return cols;
}

// The records at the given sheet positions (increasing), null past the end.
std::vector<TData*> RowsAtPositions(const TData* sheet, const std::vector<PasteWrite>& writes) {
    std::vector<TData*> out;
    out.reserve(writes.size());
    // One walk serves all writes because p and at only move forward; a position smaller than the
    // one before it would not be found.
    TData* p = sheet->Rows;
    int at = 1;
    for (const PasteWrite& w : writes) {
        while (p && at < w.Row) {
            p = p->Next;
            ++at;
        }
        out.push_back(at == w.Row ? p : nullptr);
    }
    return out;
}

// True when the record's node was re-captioned.
bool Write(const Definitions& defs, TData* record, const PasteWrite& w, const std::vector<std::string>& fields) {
    // A line shorter than the column list leaves the remaining cells as they were instead of
    // clearing them.
    const size_t n = std::min(fields.size(), w.Columns.size());
    bool caption = w.WholeRow;
    for (size_t k = 0; k < n; ++k) {
        const int c = w.Columns[k];
        // A cell past the record's cells already reads empty.
        if (fields[k].empty() && c >= record->CellCount()) continue;
        if (defs.ClassDef.IsNumeric(c)) {
            record->SetValues(c, NumberEntry(fields[k]));
        } else {
            record->AssignValues(c, fields[k]);
        }
        // The caption is rebuilt once, after the loop, so it is made from all the new values; one
        // caption column among those written is enough to require it.
        if (!caption && record->TreeNode) caption = IsCaptionColumn(defs, record, c);
    }
    if (!caption || !record->TreeNode) return false;
    record->TreeNode->SetCaption(TreeCaption(defs, record));
    return true;
}

void Finish(const EditContext& ctx, TData* sheet, EditResult& res) {
    ctx.SetModified();
    res.Modified = true;
    if (ctx.Calc && sheet) {
        ctx.CalcExecute(sheet);
        res.Recalculated = true;
    }
}

}  // namespace

PastePlan PlanPaste(const CommandTarget& sel, const ClipboardText& clip) {
    const TData* sheet = sel.Sheet;
    const std::vector<int> viewColumns = sel.ViewColumns();
    PastePlan plan;
    if (!sheet) return plan;
    const int L = CountRows(sheet);
    const int n = clip.LineCount();
    plan.RowsBefore = L;
    if (n == 0) return plan;
    const int gridCols = static_cast<int>(viewColumns.size());
    // Reads plan.Insert and plan.InsertAt to mark new rows, so both must be set before the first
    // call.
    auto write = [&](int row, int line, std::vector<int> cols, bool whole) {
        PasteWrite w;
        w.Row = row;
        w.Line = line;
        w.Columns = std::move(cols);
        w.WholeRow = whole;
        // L is the count before the paste. With L = 5 and two rows inserted at 3, rows 3 and 4 are
        // new, while the old row 3 now stands at 5.
        w.NewRow = row > L || (plan.Insert > 0 && row >= plan.InsertAt && row < plan.InsertAt + plan.Insert);
        plan.Writes.push_back(std::move(w));
    };

    if (sel.WholeRows()) {
        plan.Shape = PasteShape::WholeRows;
        const int top = std::max(1, std::min(sel.Top, sel.Bottom));
        const int bottom = std::min(L, std::max(sel.Top, sel.Bottom));
        // Stops at the shorter of selection and text, and bottom is cut to L, so this shape never
        // adds rows.
        for (int r = top; r <= bottom && r - top < n; ++r)
            write(r, r - top, WholeRowColumns(clip.Lines[r - top].size()), true);
        if (plan.Writes.empty()) plan.Shape = PasteShape::Nothing;
        return plan;
    }

    const int top = sel.ColumnSelection() ? 1 : std::min(sel.Top, sel.Bottom);
    const int bottom = std::max(top, std::max(sel.Top, sel.Bottom));
    const int left = std::max(1, std::min(sel.Left, sel.Right));
    const int right = std::max(sel.Left, sel.Right);
    if (top == bottom && left == right) {
        const int p = top;
        if (clip.WholeRowLines()) {
            plan.Shape = PasteShape::RowsAtCell;
            if (p > L) {
                // Blank rows also fill the gap up to the cell: with L = 5, p = 7 and two lines, 7
                // + 2 - 1 - 5 = 3 rows are appended, and row 6 stays blank.
                plan.Append = p + n - 1 - L;
            } else {
                plan.InsertAt = p;
                plan.Insert = n;
            }
            for (int i = 0; i < n; ++i) write(p + i, i, WholeRowColumns(clip.Lines[i].size()), true);
            return plan;
        }
        const std::vector<int> cols = GridColumns(viewColumns, left, gridCols);
        if (cols.empty()) return plan;  // a cell past the view's columns
        plan.Shape = PasteShape::Cell;
        // Only the shortfall is appended: four lines at row 4 of 5 need two more rows, so rows 4
        // and 5 are changed and 6 and 7 are new.
        if (p + n - 1 > L) plan.Append = p + n - 1 - L;
        for (int i = 0; i < n; ++i) write(p + i, i, cols, false);
        return plan;
    }
    const std::vector<int> cols = GridColumns(viewColumns, left, right);
    if (cols.empty() || (top == bottom && clip.Tabs >= WholeRowTabs)) return plan;
    plan.Shape = PasteShape::Block;
    // Blank rows down to the block's bottom, also where no line reaches.
    if (bottom > L) plan.Append = bottom - L;
    for (int r = top; r <= bottom && r - top < n; ++r) write(r, r - top, cols, false);
    return plan;
}

EditResult Paste(const EditContext& ctx, const CommandTarget& target, std::string_view text) {
    EditResult res;
    res.Doc = &ctx.Doc;
    TData* sheet = target.Sheet;
    if (!sheet) return res;
    const ClipboardText clip = ReadClipboardText(text);
    const PastePlan plan = PlanPaste(target, clip);
    ctx.Undo.Selection.Clear();
    // The added rows and the changed rows are recorded under this one group, which makes them a
    // single undo step.
    const int group = ctx.Undo.NewGroup();

    const TData* blank = RowTemplate(ctx.Defs, target.DefaultTemplate);
    std::vector<TData*> made;
    // PlanPaste sets at most one of Append and Insert, so no case needs both.
    if (plan.Append > 0) made = AppendRows(ctx, sheet, plan.Append, blank);
    else if (plan.Insert > 0) made = InsertRowsBefore(ctx, sheet, plan.InsertAt, plan.Insert, blank);
    if (!made.empty()) {
        for (TData* r : made) ctx.Undo.Selection.Add(r);
        ctx.Undo.RecordUndo(made.front(), made.back(), undokind::Added, group, true, &ctx.Doc, ctx.Tree);
        res.Added = made;
    }

    // A prompt abandoned part way leaves fewer rows: writes past them find none.
    std::vector<TData*> rows = RowsAtPositions(sheet, plan.Writes);
    std::vector<TData*> existing;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] && !plan.Writes[i].NewRow) existing.push_back(rows[i]);
    const std::vector<TData*> journaled = JournalRowChanges(ctx, group, existing, res);
    // The filter must match the one that filled existing, since k advances only for those rows.
    // Writing goes on with the records JournalRowChanges returned, taken in the order they were
    // passed.
    for (size_t i = 0, k = 0; i < rows.size(); ++i)
        if (rows[i] && !plan.Writes[i].NewRow) rows[i] = journaled[k++];

    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        const PasteWrite& w = plan.Writes[i];
        if (Write(ctx.Defs, rows[i], w, clip.Lines[w.Line])) res.TreeChanged = true;
        if (!w.NewRow) res.Changed.push_back(rows[i]);
    }
    Finish(ctx, sheet, res);
    return res;
}

// Writes no cell and records no undo entry; it only runs the common ending.
EditResult EditorPasted(const EditContext& ctx, TData* sheet, bool fieldEditor) {
    EditResult res;
    res.Doc = &ctx.Doc;
    res.KeepFieldText = fieldEditor;
    Finish(ctx, sheet, res);
    return res;
}

CutResult Cut(const EditContext& ctx, const CommandTarget& target) {
    CutResult out;
    EditResult& res = out.Edit;
    res.Doc = &ctx.Doc;
    TData* sheet = target.Sheet;
    if (!sheet) return out;
    const CopyRange range = CopiedRange(target);
    // Taken before anything is cleared, and returned even when every copied cell is empty and the
    // sheet stays unmodified.
    out.Text = CopyText(range);
    std::vector<TData*> changing;
    for (TData* r : range.Rows)
        for (int c : range.Columns)
            if (!r->Values(c).empty()) {
                // One filled cell is enough to list the row, and the break keeps it from being
                // listed twice.
                changing.push_back(r);
                break;
            }
    if (changing.empty()) return out;
    const std::vector<TData*> rows = JournalRowChanges(ctx, ctx.Undo.NewGroup(), changing, res);
    const bool whole = range.Shape == ClipShape::WholeRows;
    for (TData* r : rows) {
        bool caption = false;
        for (int c : range.Columns) {
            if (r->Values(c).empty()) continue;
            r->SetValues(c, std::string());
            if (!whole && r->TreeNode && !caption) caption = IsCaptionColumn(ctx.Defs, r, c);
        }
        // A whole-row cut blanks the caption directly; a partial one rebuilds it from the values
        // left, and only if a cleared cell was in a caption column.
        if (r->TreeNode && whole) r->TreeNode->SetCaption(std::string());
        else if (caption) r->TreeNode->SetCaption(TreeCaption(ctx.Defs, r));
        if (r->TreeNode && (whole || caption)) res.TreeChanged = true;
        res.Changed.push_back(r);
    }
    Finish(ctx, sheet, res);
    return out;
}

}  // namespace tavix
