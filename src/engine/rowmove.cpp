#include "engine/rowmove.h"

#include "engine/rowblock.h"

namespace tavix {

EditResult MoveRows(const EditContext& ctx, TData* sheet, int from, int to, int count) {
    EditResult res;
    res.Doc = &ctx.Doc;
    // The grid drops its row selection: the sheet is read anew, moved or not.
    res.ShownSheetChanged = true;
    if (!sheet || from < 1 || to < 1 || from == to || count < 1) return res;
    const int rows = CountRows(sheet);
    if (to > rows) return res;
    TData* first = RowAt(sheet, from - 1);
    if (!first) return res;
    TData* last = first;
    int n = 1;
    for (; n < count && last->Next; ++n) last = last->Next;

    // Indexes below are of the list without the block; the block sat at from - 1.
    const int f = from - 1;
    auto outside = [&](int index) { return RowAt(sheet, index < f ? index : index + n); };
    TData* after = nullptr;
    if (from < to) {
        const int a = to - n - 1;
        if (a < 0) return res;
        after = outside(a);
        if (!after) return res;
    } else {
        TData* before = outside(to - 1);
        if (!before) return res;
        after = before->Prev;
    }
    if (after == first->Prev) return res;

    const Relocated moved = RelocateChain(ctx, ctx.Undo.NewGroup(), first, last, sheet, after);
    for (TData* p = first;; p = p->Next) {
        res.Removed.push_back(p);
        if (p == last || !p->Next) break;
    }
    res.Added = moved.Copies;
    for (TData* c : moved.Copies)
        if (c->TreeNode) res.TreeChanged = true;
    ctx.SetModified();
    res.Modified = true;
    if (ctx.Calc) {
        ctx.CalcExecute(sheet);
        res.Recalculated = true;
    }
    return res;
}

}  // namespace tavix
