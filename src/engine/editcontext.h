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

    // Ends the journal's redo list: the document changed (the result says
    // so to the window, which keeps the flag).
    void SetModified() const;
    // What the window's CalcExecute does to the records.
    void CalcExecute(TData* sheet) const;

    // The same, noted in the operation's result.
    void SetModified(struct EditResult& result) const;
    void CalcExecute(TData* sheet, struct EditResult& result) const;
};

// How a result's message is shown.
enum class MessageIcon { Information, Error };

// Where the keys go once a result is applied.
enum class FocusBack {
    Keep,      // where they are
    Grid,      // the grid, as it is shown
    SheetPage  // the sheet page comes up, its window to the front, the grid focused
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
    std::string Message;            // a message to show, empty for none
    MessageIcon Icon = MessageIcon::Information;  // the message's icon
    int GridRow = 0;                // grid row to make current (0: keep)
    bool ShownSheetChanged = false; // the shown sheet's rows or title changed: grid and title read anew
    // A form editor keeps the text it holds until its own commit: the forms
    // are not refreshed over it, whatever was recalculated.
    bool KeepFieldText = false;
    FocusBack Focus = FocusBack::Keep;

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
