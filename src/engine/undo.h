// The undo journal: one stack shared by every document window. Entries made
// by one user action share a group and are undone together. Undoing a group
// makes it redoable: each entry undone leaves its inverse in a redo group, so
// that redo puts back exactly what the undo took (the very records, not
// copies), and redoing leaves the inverse of the inverse to undo again. Any
// new change ends the redo list.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/editcontext.h"
#include "engine/record.h"
#include "engine/templates.h"

namespace tavix {

class Recalc;

// The window's sheet tree as the editing operations change it. The engine
// never knows the widget; it asks for nodes to be made and removed here and
// keeps the records' TreeNode in step.
class SheetNodes : public SubtreeNodes {
public:
    // A node showing record under parent, placed before the child node
    // `before` (as the last child when before is null).
    virtual TreeNodeRef* InsertNode(TreeNodeRef* parent, TreeNodeRef* before, const std::string& caption,
                                    TData* record) = 0;
    // Deletes node together with every node below it.
    virtual void RemoveNode(TreeNodeRef* node) = 0;
};

namespace undokind {
inline constexpr int Added = 1;    // First..Last were inserted as one chain
inline constexpr int Changed = 2;  // the cells of First changed
inline constexpr int Deleted = 3;  // First..Last were removed as one chain
}  // namespace undokind

struct UndoEntry {
    TData* First = nullptr;
    TData* Last = nullptr;
    // Changed: the cells of First before the change.
    std::unique_ptr<TData> Snapshot;
    int EntryKind = 0;
    Document* Window = nullptr;
    SheetNodes* Tree = nullptr;
    bool SelectOwner = false;
    int Group = 0;
    // Deleted: the removed records, moved out of the document's DataList
    // (the chain and every record below it); they go back on undo.
    std::vector<std::unique_ptr<TData>> Held;
    // Deleted: the owner's total rows when the chain was removed, so that a
    // sheet dissolved in between gets them back with its rows.
    TData* OwnerTotals = nullptr;
    // Deleted: the held records that showed a sheet, rows or not; their
    // nodes come back on undo.
    std::unordered_set<const TData*> Shown;
    // Added (the inverse of an undone deletion): owners whose node came back
    // with the rows; taking the rows away again takes their nodes too.
    std::vector<TData*> OwnerNodes;
};

// The records added by the current action; First and Last span them.
class UndoSelection {
public:
    void Clear() { records_.clear(); }
    void Add(TData* record) {
        if (record) records_.push_back(record);
    }
    bool Empty() const { return records_.empty(); }
    int Count() const { return static_cast<int>(records_.size()); }
    const std::vector<TData*>& Records() const { return records_; }
    // The member with the smallest Serial, and the one with the largest.
    TData* First() const;
    TData* Last() const;

private:
    std::vector<TData*> records_;
};

struct UndoResult {
    // The document of the group's newest entry (its window comes to the
    // front); null when the journal was empty.
    Document* Window = nullptr;
    // The sheet whose node is to be selected in Window; null keeps the selection.
    TData* Select = nullptr;
    int EntriesUndone = 0;
    // One result per document the group touched, Window's first: its Show is
    // the sheet to select there; every one is modified.
    std::vector<EditResult> Documents;
};

class UndoStack {
public:
    static constexpr int MaxEntries = 121;

    UndoStack() = default;
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    UndoSelection Selection;

    // A group number no earlier action has had.
    int NewGroup() { return ++lastGroup_; }

    // Adds an entry, dropping the oldest first when the stack is full. A
    // Changed entry copies First's cells; a Deleted entry takes the records
    // First..Last and everything below them out of window's DataList. False
    // (nothing recorded) when first or window is missing.
    // `shown` names the deleted records that showed a sheet when their nodes
    // were removed before the call; without it the records' nodes tell.
    bool RecordUndo(TData* first, TData* last, int kind, int group, bool selectOwner, Document* window,
                    SheetNodes* tree, const std::unordered_set<const TData*>* shown = nullptr);
    // An Added entry over Selection; false when Selection is empty.
    bool RecordSelection(int group, bool selectOwner, Document* window, SheetNodes* tree);

    // Undoes the newest group, whichever documents its entries belong to: in
    // each, records are restored, links to records that left the tree are
    // dropped, and, with calc, the sheets the entries changed are recalculated.
    // The group becomes the newest redo group.
    UndoResult UndoLast(const Definitions& defs, Recalc* calc = nullptr);
    // Redoes the newest undone group the same way; it becomes the newest undo
    // group again. Nothing (a null Window) when there is nothing to redo.
    UndoResult RedoLast(const Definitions& defs, Recalc* calc = nullptr);
    // A new change: nothing undone can be redone any more, and the records
    // the redo list held are freed. Recording an entry does it too.
    void ClearRedo();

    // Removes every entry of window, undo and redo; records held by its
    // deletions are freed.
    void DropWindowUndo(const Document* window);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const UndoEntry& Entry(int i) const { return *entries_[i]; }
    const UndoEntry& Newest() const { return *entries_.back(); }
    int RedoCount() const { return static_cast<int>(redo_.size()); }
    bool CanRedo() const { return !redo_.empty(); }
    // The entry the next redo starts with.
    const UndoEntry& NewestRedo() const { return *redo_.back(); }

private:
    using Entries = std::vector<std::unique_ptr<UndoEntry>>;
    void DropOldest();
    // Takes the newest group of `from` back and leaves its inverse as the
    // newest group of `to`.
    UndoResult Replay(Entries& from, Entries& to, const Definitions& defs, Recalc* calc);
    // Carries e out backwards and returns the entry that carries it out
    // again; select becomes the sheet to show, sheet the sheet whose cells changed.
    std::unique_ptr<UndoEntry> UndoOne(UndoEntry& e, const Definitions& defs, TData*& select, TData*& sheet);
    // Every trace of the freed records in window: links to them, and entries
    // (undo or redo) that still name them.
    void ForgetRecords(Document* window, const std::vector<TData*>& freed);
    // Links of window's records (live, or held by entries) to records of gone are dropped.
    void UnlinkFrom(Document* window, const std::unordered_set<const TData*>& gone);

    Entries entries_;
    Entries redo_;  // oldest first, like entries_: the back is redone first
    int lastGroup_ = 0;
};

// The records of first..last and of the sheets below them that have a node.
std::unordered_set<const TData*> ShownSheets(TData* first, TData* last);

// Links whose target is no longer in the document's tree are dropped (Link
// stays and is still written); run after deletions and undo.
void ResetRef(Document& doc);

// The tree node of record, placed among its owner's child nodes in row order
// (before the node of the next row that has one). Nothing without a tree or
// when the owner has no node. Sets record->TreeNode.
TreeNodeRef* PlaceNode(SheetNodes* tree, const Definitions& defs, TData* record);

}  // namespace tavix
