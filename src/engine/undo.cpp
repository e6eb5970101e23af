#include "engine/undo.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/recalc.h"

namespace tavix {

namespace {

using RecordSet = std::unordered_set<const TData*>;

// The chain first..last (stopping early at the end of the list) and every
// record of the sheets below its members, rows and total rows.
std::vector<TData*> ChainAndBelow(TData* first, TData* last) {
    std::vector<TData*> out;
    std::vector<TData*> stack;
    for (TData* p = first; p; p = p->Next) {
        out.push_back(p);
        stack.push_back(p);
        if (p == last) break;
    }
    while (!stack.empty()) {
        TData* p = stack.back();
        stack.pop_back();
        for (TData* list : {p->Rows, p->TotalRows})
            for (TData* q = list; q; q = q->Next) {
                out.push_back(q);
                stack.push_back(q);
            }
    }
    return out;
}

// Moves the records of `which` out of the DataList, keeping both orders.
std::vector<std::unique_ptr<TData>> TakeRecords(Document& doc, const RecordSet& which) {
    std::vector<std::unique_ptr<TData>> taken;
    auto keep = std::stable_partition(doc.DataList.begin(), doc.DataList.end(),
                                      [&](const std::unique_ptr<TData>& r) { return !which.count(r.get()); });
    for (auto it = keep; it != doc.DataList.end(); ++it) taken.push_back(std::move(*it));
    doc.DataList.erase(keep, doc.DataList.end());
    return taken;
}

// Gives every node-less record that owns rows or showed a sheet, from `start` down, a node in
// row order: a sheet before the sheets below it.
void RebuildNodes(SheetNodes* tree, const Definitions& defs, TData* start, const RecordSet& shown) {
    std::deque<TData*> queue{start};
    while (!queue.empty()) {
        TData* p = queue.front();
        queue.pop_front();
        if (!p->Rows && !shown.count(p)) continue;
        if (!p->TreeNode && !PlaceNode(tree, defs, p)) continue;
        for (TData* q = p->Rows; q; q = q->Next) queue.push_back(q);
    }
}

// Gives record a node when it lost it, and its owners before it, so that a
// sheet emptied by a deletion shows again when its rows come back. Returns
// the records that got one, the topmost first.
std::vector<TData*> EnsureNode(SheetNodes* tree, const Definitions& defs, TData* record) {
    std::vector<TData*> missing, placed;
    for (TData* p = record; p && !p->TreeNode && p->Owner; p = p->Owner) missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!PlaceNode(tree, defs, *it)) break;
        placed.push_back(*it);
    }
    return placed;
}

// An entry of the same window, tree and selection rule as e.
std::unique_ptr<UndoEntry> EntryLike(const UndoEntry& e, int kind, TData* first, TData* last) {
    auto inverse = std::make_unique<UndoEntry>();
    inverse->First = first;
    inverse->Last = last;
    inverse->EntryKind = kind;
    inverse->Window = e.Window;
    inverse->Tree = e.Tree;
    inverse->SelectOwner = e.SelectOwner;
    return inverse;
}

// Whether record is reachable from one of the document's top sheets.
bool IsInAnyTree(const Document& doc, TData* record) {
    for (TData* top : doc.TopSheets())
        if (IsInTree(record, top)) return true;
    return false;
}

bool InRows(const TData* owner, const TData* record) {
    for (const TData* p = owner->Rows; p; p = p->Next)
        if (p == record) return true;
    return false;
}

}  // namespace

TData* UndoSelection::First() const {
    TData* best = nullptr;
    for (TData* r : records_)
        if (!best || r->Serial < best->Serial) best = r;
    return best;
}

TData* UndoSelection::Last() const {
    TData* best = nullptr;
    for (TData* r : records_)
        if (!best || r->Serial > best->Serial) best = r;
    return best;
}

UndoStack::~UndoStack() = default;

std::unordered_set<const TData*> ShownSheets(TData* first, TData* last) {
    RecordSet shown;
    for (const TData* r : ChainAndBelow(first, last))
        if (r->TreeNode) shown.insert(r);
    return shown;
}

bool UndoStack::RecordUndo(TData* first, TData* last, int kind, int group, bool selectOwner, Document* window,
                           SheetNodes* tree, const std::unordered_set<const TData*>* shown) {
    if (!first || !window) return false;
    ClearRedo();
    // Whole groups age out, never a part of one: undoing half an action would
    // leave the document in a state the user never saw. The group being
    // recorded stays whole even past the limit.
    while (Count() >= MaxEntries && entries_.front()->Group != group) {
        const int oldest = entries_.front()->Group;
        while (!entries_.empty() && entries_.front()->Group == oldest) DropOldest();
    }
    auto e = std::make_unique<UndoEntry>();
    e->First = first;
    e->Last = kind == undokind::Changed || !last ? first : last;
    e->EntryKind = kind;
    e->Window = window;
    e->Tree = tree;
    e->SelectOwner = selectOwner;
    e->Group = group;
    if (kind == undokind::Changed) {
        // An exact copy: going through the template copy would rebuild any
        // text holding ":" and ask for parameters while the user edits.
        e->Snapshot = std::make_unique<TData>();
        e->Snapshot->CopyContentFrom(*first);
    } else if (kind == undokind::Deleted) {
        std::vector<TData*> records = ChainAndBelow(first, e->Last);
        e->OwnerTotals = first->Owner ? first->Owner->TotalRows : nullptr;
        e->Shown = shown ? *shown : ShownSheets(first, e->Last);
        e->Held = TakeRecords(*window, RecordSet(records.begin(), records.end()));
    }
    entries_.push_back(std::move(e));
    return true;
}

bool UndoStack::RecordSelection(int group, bool selectOwner, Document* window, SheetNodes* tree) {
    if (Selection.Empty()) return false;
    return RecordUndo(Selection.First(), Selection.Last(), undokind::Added, group, selectOwner, window, tree);
}

void UndoStack::DropOldest() {
    if (entries_.empty()) return;
    std::unique_ptr<UndoEntry> e = std::move(entries_.front());
    entries_.erase(entries_.begin());
    if (e->EntryKind != undokind::Deleted || e->Held.empty()) return;
    std::vector<TData*> freed;
    for (auto& r : e->Held) freed.push_back(r.get());
    ForgetRecords(e->Window, freed);
    // e and the records it holds go here.
}

void UndoStack::ForgetRecords(Document* window, const std::vector<TData*>& freed) {
    RecordSet gone(freed.begin(), freed.end());
    // Entries recorded later cannot name records that are freed now, as long
    // as entries are undone and redone newest first; dropping any that do
    // keeps a bad sequence from turning into a dangling pointer.
    std::vector<std::unique_ptr<UndoEntry>> dropped;
    for (bool again = true; again;) {
        again = false;
        for (Entries* list : {&entries_, &redo_})
            for (auto it = list->begin(); it != list->end();) {
                UndoEntry& e = **it;
                if (e.Window == window && (gone.count(e.First) || gone.count(e.Last))) {
                    for (auto& r : e.Held) gone.insert(r.get());
                    dropped.push_back(std::move(*it));
                    it = list->erase(it);
                    again = true;
                } else {
                    ++it;
                }
            }
    }
    UnlinkFrom(window, gone);
    for (Entries* list : {&entries_, &redo_})
        for (auto& e : *list) {
            if (e->Window != window) continue;
            if (gone.count(e->OwnerTotals)) e->OwnerTotals = nullptr;
            std::erase_if(e->OwnerNodes, [&](TData* r) { return gone.count(r) > 0; });
        }
}

void UndoStack::UnlinkFrom(Document* window, const std::unordered_set<const TData*>& gone) {
    auto unlink = [&](TData* r) {
        if (r->LinkTarget && gone.count(r->LinkTarget)) r->LinkTarget = nullptr;
    };
    if (window)
        for (auto& r : window->DataList) unlink(r.get());
    for (Entries* list : {&entries_, &redo_})
        for (auto& e : *list)
            if (e->Window == window)
                for (auto& r : e->Held) unlink(r.get());
}

void UndoStack::ClearRedo() {
    if (redo_.empty()) return;
    Entries cleared = std::move(redo_);
    redo_.clear();
    // Records held by the cleared entries are freed: nothing may point at them.
    std::vector<std::pair<Document*, std::vector<TData*>>> freed;
    for (auto& e : cleared) {
        if (e->Held.empty()) continue;
        auto it = std::find_if(freed.begin(), freed.end(), [&](const auto& f) { return f.first == e->Window; });
        if (it == freed.end()) it = freed.insert(freed.end(), {e->Window, {}});
        for (auto& r : e->Held) it->second.push_back(r.get());
    }
    for (auto& [window, records] : freed) ForgetRecords(window, records);
    // cleared and the records its entries hold go here.
}

UndoResult UndoStack::UndoLast(const Definitions& defs, Recalc* calc) { return Replay(entries_, redo_, defs, calc); }

UndoResult UndoStack::RedoLast(const Definitions& defs, Recalc* calc) { return Replay(redo_, entries_, defs, calc); }

UndoResult UndoStack::Replay(Entries& from, Entries& to, const Definitions& defs, Recalc* calc) {
    UndoResult result;
    if (from.empty()) return result;
    result.Window = from.back()->Window;
    const int group = from.back()->Group;
    const int inverseGroup = NewGroup();
    struct Touched {
        Document* doc;
        TData* select = nullptr;
        std::vector<TData*> sheets;
    };
    std::vector<Touched> touched;
    auto of = [&touched](Document* doc) -> Touched& {
        for (Touched& t : touched)
            if (t.doc == doc) return t;
        touched.push_back(Touched{doc, nullptr, {}});
        return touched.back();
    };
    Entries inverses;
    while (!from.empty() && from.back()->Group == group) {
        std::unique_ptr<UndoEntry> e = std::move(from.back());
        from.pop_back();
        Touched& t = of(e->Window);
        TData* sheet = nullptr;
        if (std::unique_ptr<UndoEntry> inverse = UndoOne(*e, defs, t.select, sheet)) {
            inverse->Group = inverseGroup;
            inverses.push_back(std::move(inverse));
        }
        if (sheet && std::find(t.sheets.begin(), t.sheets.end(), sheet) == t.sheets.end()) t.sheets.push_back(sheet);
        ++result.EntriesUndone;
    }
    // Undone newest first, so the inverses come out oldest first: the order
    // in which they were done. (Each entry leaves one inverse: the journal
    // never grows past its limit this way.)
    for (auto& inverse : inverses) to.push_back(std::move(inverse));
    for (Touched& t : touched) {
        if (!t.doc) continue;
        ResetRef(*t.doc);
        EditResult r;
        r.Doc = t.doc;
        r.Show = t.select;
        r.Modified = true;
        r.TreeChanged = true;
        r.ShownSheetChanged = true;
        if (calc) {
            if (t.select && std::find(t.sheets.begin(), t.sheets.end(), t.select) == t.sheets.end())
                t.sheets.push_back(t.select);
            for (TData* s : t.sheets) {
                // A sheet that left the tree again (an undone insert) is nothing to show.
                if (!IsInAnyTree(*t.doc, s)) continue;
                calc->RecalcAfterEdit(*t.doc, s);
                r.Recalculated = true;
            }
        }
        if (t.doc == result.Window) {
            result.Select = t.select;
            result.Documents.insert(result.Documents.begin(), std::move(r));
        } else {
            result.Documents.push_back(std::move(r));
        }
    }
    return result;
}

std::unique_ptr<UndoEntry> UndoStack::UndoOne(UndoEntry& e, const Definitions& defs, TData*& select,
                                               TData*& sheet) {
    TData* first = e.First;
    TData* owner = first->Owner;
    std::unique_ptr<UndoEntry> inverse;
    // A record that shows no sheet selects nothing: the selection stays.
    if (e.SelectOwner) select = owner;
    else if (first->TreeNode) select = first;
    // The cells of a sheet of its own (a summary or title field) or of a row.
    sheet = owner && !(e.EntryKind == undokind::Changed && !e.SelectOwner && first->TreeNode) ? owner : first;

    if (e.EntryKind == undokind::Deleted) {
        TData* last = first;
        while (last->Next) last = last->Next;
        if (owner) {
            TData* prev = first->Prev;
            if (prev && InRows(owner, prev)) {
                last->Next = prev->Next;
                if (prev->Next) prev->Next->Prev = last;
                prev->Next = first;
            } else if (!prev || !owner->Rows) {
                first->Prev = nullptr;
                last->Next = owner->Rows;
                if (owner->Rows) owner->Rows->Prev = last;
                owner->Rows = first;
            } else {
                // The former neighbour left the sheet since: the rows go to its end.
                TData* tail = owner->Rows;
                while (tail->Next) tail = tail->Next;
                tail->Next = first;
                first->Prev = tail;
            }
            if (!owner->TotalRows && e.OwnerTotals && e.OwnerTotals->Owner == owner)
                owner->TotalRows = e.OwnerTotals;
        }
        std::unordered_map<int, TData*> restored;
        for (auto& r : e.Held) {
            restored.emplace(r->Seq, r.get());
            e.Window->DataList.push_back(std::move(r));
        }
        e.Held.clear();
        // Rows that mirrored the removed records mirror them again, as they
        // would after saving and reopening.
        for (auto& r : e.Window->DataList) {
            if (r->Link == 0 || r->LinkTarget) continue;
            auto it = restored.find(r->Link);
            if (it != restored.end()) r->LinkTarget = it->second;
        }
        inverse = EntryLike(e, undokind::Added, first, last);
        if (e.Tree && owner) {
            inverse->OwnerNodes = EnsureNode(e.Tree, defs, owner);
            for (TData* p = first; p; p = p->Next) RebuildNodes(e.Tree, defs, p, e.Shown);
        }
    } else if (e.EntryKind == undokind::Added) {
        TData* last = first;
        while (last != e.Last && last->Next) last = last->Next;
        std::vector<TData*> records = ChainAndBelow(first, last);
        TData* before = first->Prev;
        TData* after = last->Next;
        if (before) before->Next = after;
        else if (owner && owner->Rows == first) owner->Rows = after;
        if (after) after->Prev = before;
        // As a deletion leaves them: first keeps its Prev, after which a redo
        // puts the chain back.
        last->Next = nullptr;
        inverse = EntryLike(e, undokind::Deleted, first, last);
        inverse->Shown = ShownSheets(first, last);
        inverse->OwnerTotals = owner ? owner->TotalRows : nullptr;
        for (TData* p = first; p; p = p->Next) {
            if (p->TreeNode && p->Seq > 0 && e.Tree) e.Tree->RemoveNode(p->TreeNode);
            ClearTreeNodes(p);
        }
        // Owners that showed again only because these rows came back show
        // nothing again; the selection and the recalculation go to the sheet
        // that holds them, as when their sheet was deleted.
        bool ownerHidden = false;
        for (TData* o : e.OwnerNodes)
            if (o->TreeNode && e.Tree) {
                e.Tree->RemoveNode(o->TreeNode);
                ClearTreeNodes(o);
                ownerHidden = true;
            }
        if (ownerHidden)
            for (TData** r : {&select, &sheet})
                while (*r && !(*r)->TreeNode && (*r)->Owner) *r = (*r)->Owner;
        RecordSet gone(records.begin(), records.end());
        if (gone.count(select)) select = nullptr;
        inverse->Held = TakeRecords(*e.Window, gone);
        // Mirrors of the rows taken away let go of them (they keep the Seq):
        // rows put back with that Seq, by a deletion undone in the same
        // group or by a redo, are mirrored again.
        UnlinkFrom(e.Window, gone);
    } else if (e.EntryKind == undokind::Changed) {
        inverse = EntryLike(e, undokind::Changed, first, first);
        inverse->Snapshot = std::make_unique<TData>();
        inverse->Snapshot->CopyContentFrom(*first);
        if (e.Snapshot) {
            const int n = std::max(first->CellCount(), e.Snapshot->CellCount());
            for (int i = 0; i < n; ++i) first->CopyCell(i, *e.Snapshot);
            if (first->TreeNode) first->TreeNode->SetCaption(TreeCaption(defs, first));
        }
    }
    RenumberSerials(select);
    return inverse;
}

void UndoStack::DropWindowUndo(const Document* window) {
    for (Entries* list : {&entries_, &redo_})
        std::erase_if(*list, [&](const std::unique_ptr<UndoEntry>& e) { return e->Window == window; });
}

void ResetRef(Document& doc) {
    // Everything reachable from the top sheets: rows at every depth and the
    // total rows of their sheets.
    RecordSet inTree;
    std::vector<TData*> linked;
    std::vector<TData*> stack = doc.TopSheets();
    while (!stack.empty()) {
        TData* p = stack.back();
        stack.pop_back();
        if (!inTree.insert(p).second) continue;
        if (p->LinkTarget && p->Kind == 0) linked.push_back(p);
        for (TData* list : {p->Rows, p->TotalRows})
            for (TData* q = list; q; q = q->Next) stack.push_back(q);
    }
    for (TData* r : linked)
        if (!inTree.count(r->LinkTarget)) r->LinkTarget = nullptr;
}

TreeNodeRef* PlaceNode(SheetNodes* tree, const Definitions& defs, TData* record) {
    if (!tree || !record || !record->Owner || !record->Owner->TreeNode) return nullptr;
    TreeNodeRef* before = nullptr;
    for (TData* r = record->Next; r; r = r->Next)
        if (r->TreeNode) {
            before = r->TreeNode;
            break;
        }
    record->TreeNode = tree->InsertNode(record->Owner->TreeNode, before, TreeCaption(defs, record), record);
    return record->TreeNode;
}

}  // namespace tavix
