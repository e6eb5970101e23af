// What an editing operation works on, and what it reports back: the records
// and tree nodes it changed, the sheet to show, whether it recalculated and
// whether the document is now modified. The window applies a result through
// one refresh path instead of each command choosing its own refresh calls.
#pragma once

#include <string>
#include <vector>

#include "engine/record.h"
#include "engine/templates.h"

namespace tavix {

class Recalc;
class SheetNodes;
class UndoStack;

// One document window's records and tree, and the process-wide journal,
// prompt and recalculation.
struct EditContext {
    Document& Doc;
    const Definitions& Defs;
    UndoStack& Undo;
    ParameterPrompt& Prompt;
    SheetNodes* Tree = nullptr;  // null: no tree to keep in step
    Recalc* Calc = nullptr;      // null: the caller recalculates
    bool* Modified = nullptr;    // the window's flag; null: not tracked

    // Marks the window modified and ends the journal's redo list.
    void SetModified() const;
    // What the window's CalcExecute does to the records.
    void CalcExecute(TData* sheet) const;

    // The same, noted in the operation's result.
    void SetModified(struct EditResult& result) const;
    void CalcExecute(TData* sheet, struct EditResult& result) const;
};

// What a record-changing operation did. Empty lists and false flags mean
// nothing of that kind happened; a default result changed nothing.
struct EditResult {
    Document* Doc = nullptr;        // the document changed (null: none)
    std::vector<TData*> Changed;    // records whose cells or header changed
    std::vector<TData*> Added;      // records that joined a sheet
    std::vector<TData*> Removed;    // records that left their sheet (still owned somewhere)
    bool TreeChanged = false;       // tree nodes were made, removed or re-captioned
    TData* Show = nullptr;          // the sheet to show (null: keep the selection)
    bool Recalculated = false;      // totals and the summary may have moved
    bool Modified = false;          // the document is modified by this operation
    bool Beep = false;              // the operation refused quietly
    std::string Message;            // an information message to show, empty for none
    int GridRow = 0;                // grid row to make current (0: keep)

    bool ChangedAnything() const {
        return Modified || TreeChanged || Recalculated || !Changed.empty() || !Added.empty() || !Removed.empty();
    }
    // Folds a later result of the same user action into this one.
    void Merge(const EditResult& later);
};

// A prompt that answers every parameter with an empty text (no window to ask in).
struct EmptyPrompt : ParameterPrompt {
    std::optional<std::string> Ask(const std::string&, bool) override { return std::string(); }
};

}  // namespace tavix
