// Drag and drop onto a document window: sheets dragged from a sheet tree,
// rows dragged from a sheet grid, and master records dragged from the table
// reference window, dropped on a tree node or on a grid row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/editcontext.h"

namespace tavix {

// One field of a master record: its name and its value (none for null).
struct ReferenceField {
    std::string Name;
    std::optional<std::string> Value;
};
using ReferenceRecord = std::vector<ReferenceField>;

// Fills row from a master record as the reference window's insert does: in
// field order, every field with a value goes into the sheet column of the
// same name (SetCellByName, so caption columns rename the row's node). A
// field whose name is no catalogue column is skipped.
void FillFromReference(const Definitions& defs, TData* row, const ReferenceRecord& record);

enum class DragKind {
    Tree,   // a sheet tree: the dragged sheet is the source tree's selected node
    Grid,   // a sheet grid: rows selected through the row numbers
    Master  // the table reference window's grid
};

struct DragSource {
    DragKind Kind = DragKind::Tree;
    // The document of the window the drag started in (null for the
    // reference window). The same document as the drop's context means the
    // drop's own window.
    Document* Doc = nullptr;
    // Tree: the dragged sheet (the record of the selected node: a row that
    // owns a sheet, or a top sheet). Grid: the source window's selected sheet.
    TData* Sheet = nullptr;
    // Grid: the dragged rows in list order (DraggedRows of the source grid).
    std::vector<TData*> Rows;
    // Master: the record under the reference grid's selection.
    ReferenceRecord Record;
};

// The rows of sheet whose 0-based index lies in [top - 1, bottom - 1] (the
// source grid's selection rows), in list order.
std::vector<TData*> DraggedRows(const TData* sheet, int top, int bottom);

// The refusals; each follows the caption of the dragged sheet or first row.
inline constexpr const char* MoveSameParentText = "を移動できません。送り側と受け側の親が同じです。";
inline constexpr const char* MoveIntoOwnBreakdownText = "を移動できません。受け側の親は、送り側の内訳です。";
inline constexpr const char* WriteSameParentText = "を書き込みできません。送り側と受け側の親が同じです。";
inline constexpr const char* WriteCycleText = "を書き込みできません。送り側と受け側が循環しています。";

// A drop on the tree node showing `target` (its record). ctrl: Ctrl was held
// at the drop. selectedSheet: the window's selected sheet. defaultTemplate:
// RowItems entry 0.
// - Own tree: the dragged sheet moves to the end of target's sheet; its
//   node becomes target's last child. Refused (Message, nothing changed)
//   onto its own parent or into its own breakdown; nothing for a top sheet
//   or onto itself. One undo step (the sheet journaled as relocated); both
//   trees recalculated; Show is the copy of selectedSheet when that was
//   inside the moved sheet.
// - Another document's tree: a copy of the dragged sheet's row with all its
//   breakdowns at the end of target's sheet; Show = target.
// - Own grid: without ctrl a linked row per dragged row, with ctrl a copy
//   with breakdowns each. Refused onto the grid's own sheet and into a
//   sheet below a dragged row.
// - Another document's grid: a copy with breakdowns per dragged row.
// - Master: one row from the default template, filled from the record.
// Rows are appended to target's sheet as one undo step; target's sheet is
// recalculated; Modified.
EditResult DropOnTree(const EditContext& ctx, const DragSource& source, TData* target, bool ctrl,
                      TData* selectedSheet, int defaultTemplate);

// A drop on grid row `row` (the grid row under the drop point, made
// current first) of the selected sheet `sheet`.
// - Own tree, own grid: nothing.
// - Another document's tree: a copy of the dragged sheet's row with its
//   breakdowns inserted before row `row`, or, below the last row, blank rows
//   from the default template up to the row before and the copy at `row`.
// - Another document's grid: the copies of the dragged rows in their order,
//   inserted before row `row` (GridRow: the row that was there, below them),
//   or appended after blank rows as above.
// - Master: one row filled from the record, inserted before row `row`, or
//   appended directly after the last row when `row` lies below it.
// One undo step over every row made; the sheet recalculated; Modified.
EditResult DropOnGrid(const EditContext& ctx, const DragSource& source, TData* sheet, int row, int defaultTemplate);

}  // namespace tavix
