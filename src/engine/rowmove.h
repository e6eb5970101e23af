// Row moves inside a sheet: the block of rows selected through the row
// numbers, grabbed by the right edge of the row-number column and let go
// on another row.
#pragma once

#include "engine/editcontext.h"

namespace tavix {

// GridRowMoved: the grid moved row `from` to row `to` (grid rows = sheet
// positions, 1-based) while `count` rows were selected from `from` on (the
// mouse selection's height). The block of count rows starting at `from`
// (fewer when the sheet ends first) moves as one:
// - down (from < to): after the row that is at index to - count - 1 of the
//   list without the block, so that its last row lands on `to`;
// - up (from > to): before the row at index to - 1, so that its first row
//   lands on `to`.
// Nothing changes when `to` lies below the last row, when a move down
// would start above the first row, or when the block would stay where it
// is. Otherwise one undo step (the block journaled as relocated, breakdowns
// and links included), the sheet's nodes in row order, Serial renumbered,
// Modified, the sheet recalculated. Any number of rows.
EditResult MoveRows(const EditContext& ctx, TData* sheet, int from, int to, int count);

}  // namespace tavix
