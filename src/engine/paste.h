// Cut and paste on the sheet grid: which rows a paste appends or inserts,
// which cells it writes, and the one undo step of each command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/clipboardtext.h"
#include "engine/editcontext.h"

namespace tavix {

enum class PasteShape {
    Nothing,     // no lines, or a one-row block of whole-row lines
    WholeRows,   // rows selected through the row numbers take whole-row lines
    RowsAtCell,  // whole-row lines on a single cell: new rows for them
    Cell,        // a block of the text's size from the current cell
    Block        // the selected block, no more
};

struct PasteWrite {
    int Row = 0;               // sheet position (1-based) once rows are made
    int Line = 0;              // clipboard line written there
    std::vector<int> Columns;  // catalogue column of field 0, 1, 2 ...; surplus fields are dropped
    bool WholeRow = false;     // Values 0, 1, 2 ... and the node caption recomputed
    bool NewRow = false;       // a row this paste makes (nothing to journal)
};

struct PastePlan {
    PasteShape Shape = PasteShape::Nothing;
    int RowsBefore = 0;   // rows of the sheet before the paste
    int Append = 0;       // blank rows appended: positions RowsBefore + 1 ... RowsBefore + Append
    int InsertAt = 0;     // blank rows inserted before this position ...
    int Insert = 0;       // ... this many
    std::vector<PasteWrite> Writes;  // in row order
};

// What a paste of clip does to the grid. Rows are sheet positions: the band
// of total rows plays no part, so total rows are never written. The grid
// grows with the sheet: every line gets its row.
PastePlan PlanPaste(const CommandTarget& at, const ClipboardText& clip);

// The grid's paste of text: the plan carried out as one undo step (blank
// rows as one addition, every existing row written as a change, rows made
// by the paste not journaled twice), Modified set and the sheet
// recalculated, also when nothing was pasted.
EditResult Paste(const EditContext& ctx, const CommandTarget& target, std::string_view text);

// After the focused editor pasted into its own text (the editor's text is
// committed later, by its own commit): Modified and the sheet recalculated.
// A field editor (summary form, title panel) keeps its text over the refresh.
EditResult EditorPasted(const EditContext& ctx, TData* sheet, bool fieldEditor = false);

struct CutResult {
    std::string Text;  // what goes on the clipboard, as CopyText writes it
    EditResult Edit;
};

// The grid's cut: the copied text, then the copied cells cleared (whole
// rows: all 60 values, and the node caption emptied) as one undo step with
// one change entry per row that changes; Modified and the sheet
// recalculated when anything changed.
CutResult Cut(const EditContext& ctx, const CommandTarget& target);

}  // namespace tavix
