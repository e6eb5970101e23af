// Commits of the editors: a grid cell (with blank rows appended up to the
// edited line), and the fields of the summary form and title panel.
#pragma once

#include <string>

#include "engine/commandtarget.h"
#include "engine/rowops.h"

namespace tavix {

// Whether typing may open the cell editor: on a line without a record, or
// on a cell whose Locks entry is "0" (anything else is locked).
bool CellEditable(const TData* record, int column);

// The cell editor's text on the cell it was opened on: At's sheet, its
// current row (the grid row of the cell), the rows shown and the template
// of appended rows.
struct CellEdit {
    CommandTarget At;
    std::string Column;       // the view item's column name
    std::string Text;         // the editor's text
    std::string OrigText;     // its text when editing began
};

struct CellCommit : EditResult {
    int Appended = 0;         // blank rows made up to the edited line
    bool Stored = false;      // the text went into the record
    TData* Record = nullptr;  // the record of the edited line
};

// Leaving the cell editor. Unchanged text does nothing. Below the last row,
// blank rows are appended up to the edited line as one undo step; otherwise
// a changed value is journaled first. The text is stored by SetCellByName,
// the owner's sheet recalculated and Modified set. In the total band only
// an existing total row takes the text.
CellCommit CommitCell(const EditContext& ctx, const CellEdit& edit);

struct FieldCommit : EditResult {
    bool Recorded = false;  // an undo step was added
    bool ValueChanged = false;  // the stored value differs from before
};

// Leaving a field of the summary form or the title panel bound to record:
// every visit is one undo step (without selecting the owner on undo), the
// text is stored, and Modified is set when the value changed. No
// recalculation.
FieldCommit CommitField(const EditContext& ctx, TData* record, const std::string& column, const std::string& text);

}  // namespace tavix
