/*
 * Adds, copies and moves runs of sheet rows, keeping the document's record store, the sibling
 * lists below each owner and the tree nodes in step. AppendRows and InsertRowsBefore build records
 * with MakeRow and link them in, whereas NewRowCopy returns a loose record for LinkRowAfter to
 * place. RelocateChain swaps a chain for copies and journals both sides, and JournalRowChanges
 * falls back on it when too many rows would need entries of their own.
 */
#include "engine/rowblock.h"

#include <deque>
#include <new>

#include "engine/templates.h"

namespace tavix {

namespace {

// A new row record with its cells from source, in the DataList and holding
// the next Seq, in no list yet; what DataAppend makes. Null (and nothing
// kept) when allocation fails or the template's prompt was abandoned.
TData* MakeRow(const EditContext& ctx, const TData* source) {
    ++ctx.Doc.MaxSeq;
    std::unique_ptr<TData> made = NewRecord(ctx.Defs.ColumnCount());
    if (!made) return nullptr;
    made->Seq = ctx.Doc.MaxSeq;
    TData* n = ctx.Doc.Append(std::move(made));
    if (source) {
        if (!CopyFromTemplate(*n, *source, ctx.Prompt, &ctx.Defs.ClassDef)) {
            ctx.Doc.DataList.pop_back();
            return nullptr;
        }
        n->Add = source->Add;
        n->Leveled = source->Leveled;
    }
    n->Kind = 0;
    return n;
}

// Walks two sheets of the same shape side by side (a source and its copy)
// and maps every record below the source to its copy.
void MapCopies(const TData* source, TData* copy, std::unordered_map<const TData*, TData*>& map) {
    std::vector<std::pair<const TData*, TData*>> stack{{source, copy}};
    while (!stack.empty()) {
        auto [s, c] = stack.back();
        stack.pop_back();
        for (auto lists : {std::pair{s->Rows, c->Rows}, std::pair{s->TotalRows, c->TotalRows}}) {
            const TData* a = lists.first;
            TData* b = lists.second;
            for (; a && b; a = a->Next, b = b->Next) {
                map[a] = b;
                stack.push_back({a, b});
            }
        }
    }
}

}  // namespace

std::vector<TData*> AppendRows(const EditContext& ctx, TData* sheet, int count, const TData* source) {
    std::vector<TData*> made;
    if (!sheet || count <= 0) return made;
    made.reserve(count);
    TData* last = LastRow(sheet);
    // The first row of an empty sheet takes its owner from sheet, later ones from the row before.
    // If the third of five fails, the two already linked stay and are returned.
    for (int k = 0; k < count; ++k) {
        TData* n = MakeRow(ctx, source);
        if (!n) break;
        n->Owner = last ? last->Owner : sheet;
        n->ParentSeq = last ? last->ParentSeq : sheet->Seq;
        n->Prev = last;
        if (last) last->Next = n;
        else sheet->Rows = n;
        last = n;
        made.push_back(n);
    }
    if (!made.empty()) RenumberSerials(sheet);
    return made;
}

std::vector<TData*> InsertRowsBefore(const EditContext& ctx, TData* sheet, int position, int count,
                                     const TData* source) {
    std::vector<TData*> made;
    TData* p = RowAt(sheet, position - 1);
    if (!p || count <= 0) return made;
    made.reserve(count);
    // p stays the anchor, so the rows keep their order: A p becomes A n1 p, then A n1 n2 p. At the
    // head only the first new row changes the owner's Rows, because p has a Prev from then on.
    for (int k = 0; k < count; ++k) {
        TData* n = MakeRow(ctx, source);
        if (!n) break;
        n->Owner = p->Owner;
        n->ParentSeq = p->ParentSeq;
        n->Prev = p->Prev;
        n->Next = p;
        if (p->Prev) p->Prev->Next = n;
        else if (p->Owner) p->Owner->Rows = n;
        p->Prev = n;
        made.push_back(n);
    }
    if (!made.empty()) RenumberSerials(sheet);
    return made;
}

TData* NewRowCopy(const EditContext& ctx, const TData& source) {
    try {
        auto n = std::make_unique<TData>();
        n->CopyContentFrom(source);
        // From here the copy is made a loose row: it gets a Seq of its own, and its parent,
        // serial, link and base numbers are reset instead of being taken from source.
        n->Kind = 0;
        n->Seq = ++ctx.Doc.MaxSeq;
        n->ParentSeq = 0;
        n->Serial = 0;
        n->Link = 0;
        n->Base = 0;
        return ctx.Doc.Append(std::move(n));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A null after puts row at the head. row must be in no list, since its old neighbours are not
// updated, and serials stay as they are until the caller renumbers.
void LinkRowAfter(TData* sheet, TData* after, TData* row) {
    row->Owner = sheet;
    row->ParentSeq = sheet->Seq;
    row->Prev = after;
    row->Next = after ? after->Next : sheet->Rows;
    if (row->Next) row->Next->Prev = row;
    if (after) after->Next = row;
    else sheet->Rows = row;
}

std::vector<TData*> ChainWithBreakdowns(TData* first, TData* last) {
    // The chain comes first, then what lies below it level by level, so an owner precedes its
    // rows. If last is not met, the chain runs to the end of the list.
    std::vector<TData*> out;
    for (TData* p = first; p; p = p->Next) {
        out.push_back(p);
        if (p == last) break;
    }
    // Index-based: out grows while it is read.
    for (size_t i = 0; i < out.size(); ++i)
        for (TData* list : {out[i]->Rows, out[i]->TotalRows})
            for (TData* q = list; q; q = q->Next) out.push_back(q);
    return out;
}

bool CopyBreakdown(const EditContext& ctx, TData* copy, const TData* source, bool fromOtherDocument) {
    if (!copy || !source || !source->Rows) return true;
    if (ctx.Tree && !copy->TreeNode) PlaceNode(ctx.Tree, ctx.Defs, copy);
    // Without the copy's node its breakdown gets no nodes either (they
    // would otherwise land at the top of the tree).
    if (!CopySubtree(ctx.Doc, ctx.Defs, copy, source, copy->TreeNode ? ctx.Tree : nullptr)) return false;
    if (!fromOtherDocument) return true;
    // Links in the copy may still point into the other document. Where the target was copied too,
    // the link is turned to that copy and its Seq; otherwise it is cleared. The starting pair lets
    // links to source itself find copy.
    std::unordered_map<const TData*, TData*> map{{source, copy}};
    MapCopies(source, copy, map);
    for (auto& [from, made] : map) {
        if (!made->LinkTarget || made == copy) continue;
        auto it = map.find(made->LinkTarget);
        if (it != map.end()) {
            made->LinkTarget = it->second;
            made->Link = it->second->Seq;
        } else {
            made->LinkTarget = nullptr;
            made->Link = 0;
        }
    }
    return true;
}

// last must be reachable from first through Next, or the walks run into null. newOwner and after
// must lie outside the chain, because the copies are linked to them directly while the originals
// leave the list.
Relocated RelocateChain(const EditContext& ctx, int group, TData* first, TData* last, TData* newOwner,
                        TData* after) {
    Relocated out;
    if (!first || !last || !newOwner) return out;
    TData* owner = first->Owner;
    const std::unordered_set<const TData*> shown = ShownSheets(first, last);

    // The nodes go before their records enter the journal, so that the
    // widget never shows a journaled record.
    for (TData* p = first;; p = p->Next) {
        if (p->TreeNode && ctx.Tree) ctx.Tree->RemoveNode(p->TreeNode);
        if (p == last) break;
    }
    const std::vector<TData*> records = ChainWithBreakdowns(first, last);
    for (TData* r : records) r->TreeNode = nullptr;

    // Out of the list; first keeps its Prev, after which undo puts the chain back.
    TData* prev = first->Prev;
    TData* next = last->Next;
    if (prev) prev->Next = next;
    else if (owner) owner->Rows = next;
    if (next) next->Prev = prev;
    last->Next = nullptr;

    auto& map = out.CopyOf;
    map.reserve(records.size());
    for (TData* r : records) {
        auto c = std::make_unique<TData>();
        c->CopyContentFrom(*r);
        // Keeps the original target for now; the pass over DataList further down turns it to the
        // copy if the target was moved as well.
        c->LinkTarget = r->LinkTarget;
        map[r] = ctx.Doc.Append(std::move(c));
    }
    auto mapped = [&map](const TData* r) -> TData* {
        if (!r) return nullptr;
        auto it = map.find(r);
        return it == map.end() ? nullptr : it->second;
    };
    // A second pass, because a record may point at one whose copy is made later. Pointers that
    // leave the chain become null, and the ends get their real neighbours below.
    for (TData* r : records) {
        TData* c = map[r];
        c->Owner = mapped(r->Owner);
        c->Prev = mapped(r->Prev);
        c->Next = mapped(r->Next);
        c->Rows = mapped(r->Rows);
        c->TotalRows = mapped(r->TotalRows);
    }
    for (TData* p = first;; p = p->Next) {
        out.Copies.push_back(map[p]);
        if (p == last) break;
    }
    TData* cFirst = out.Copies.front();
    TData* cLast = out.Copies.back();
    for (TData* c : out.Copies) {
        c->Owner = newOwner;
        c->ParentSeq = newOwner->Seq;
    }
    cFirst->Prev = after;
    cLast->Next = after ? after->Next : newOwner->Rows;
    if (cLast->Next) cLast->Next->Prev = cLast;
    if (after) after->Next = cFirst;
    else newOwner->Rows = cFirst;

    // The originals keep their links: undo brings them back as they were.
    for (auto& r : ctx.Doc.DataList)
        if (!map.count(r.get()))
            if (TData* to = mapped(r->LinkTarget)) r->LinkTarget = to;

    // Goes from the top down, so an owner's node exists before those of its rows. A copy gets a
    // node if it has Rows or its original was in shown; where PlaceNode gives none, the rows below
    // are not tried.
    if (ctx.Tree) {
        std::unordered_set<const TData*> shownCopies;
        for (const TData* s : shown) shownCopies.insert(mapped(s));
        std::deque<TData*> queue(out.Copies.begin(), out.Copies.end());
        while (!queue.empty()) {
            TData* p = queue.front();
            queue.pop_front();
            if (!p->Rows && !shownCopies.count(p)) continue;
            if (!PlaceNode(ctx.Tree, ctx.Defs, p)) continue;
            for (TData* q = p->Rows; q; q = q->Next) queue.push_back(q);
        }
    }

    ctx.Undo.RecordUndo(first, last, undokind::Deleted, group, true, &ctx.Doc, ctx.Tree, &shown);
    ctx.Undo.RecordUndo(cFirst, cLast, undokind::Added, group, true, &ctx.Doc, ctx.Tree);
    RenumberSerials(owner);
    if (newOwner != owner) RenumberSerials(newOwner);
    return out;
}

// Call this before altering the rows, then alter the returned ones: above the limit the originals
// go to the journal with their old contents. rows must be siblings in list order. Given r2 and r4
// above the limit, r3 is relocated too, and the copies of r2 and r4 come back.
std::vector<TData*> JournalRowChanges(const EditContext& ctx, int group, const std::vector<TData*>& rows,
                                      EditResult& res) {
    if (rows.empty()) return rows;
    if (static_cast<int>(rows.size()) <= MaxChangedEntries) {
        for (TData* r : rows) ctx.Undo.RecordUndo(r, r, undokind::Changed, group, true, &ctx.Doc, ctx.Tree);
        return rows;
    }
    TData* first = rows.front();
    TData* last = rows.back();
    Relocated rel = RelocateChain(ctx, group, first, last, first->Owner, first->Prev);
    // The originals can still be walked, as RelocateChain cut only the Next of last.
    for (TData* p = first;; p = p->Next) {
        res.Removed.push_back(p);
        if (p == last || !p->Next) break;
    }
    res.Added.insert(res.Added.end(), rel.Copies.begin(), rel.Copies.end());
    for (TData* c : rel.Copies)
        if (c->TreeNode) res.TreeChanged = true;
    std::vector<TData*> out;
    out.reserve(rows.size());
    for (TData* r : rows) out.push_back(rel.CopyOf[r]);
    return out;
}

}  // namespace tavix
