// Blocks of rows for the clipboard, row moves and drops: many rows appended
// or inserted in one pass, exact copies of rows with their breakdowns, and a
// chain of rows journaled as replaced by copies of itself, which is how the
// journal's three entry kinds take back a move or a change of many rows.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/editcontext.h"
#include "engine/record.h"
#include "engine/undo.h"

namespace tavix {

// count new rows from source (blank rows when source is null) at the end of
// sheet's rows, in one pass; Serial renumbered once. A template prompt
// abandoned part way keeps the rows made before it. The new rows, in order.
std::vector<TData*> AppendRows(const EditContext& ctx, TData* sheet, int count, const TData* source);
// The same, inserted before the row at position (1-based); none when no row
// is there.
std::vector<TData*> InsertRowsBefore(const EditContext& ctx, TData* sheet, int position, int count,
                                     const TData* source);

// A new row (next Seq, in the DataList, in no list yet) holding an exact
// copy of source's cells, with Add and Leveled from it and no link: what a
// dropped row is made of. Texts holding ":" stay as they are.
TData* NewRowCopy(const EditContext& ctx, const TData& source);
// Links row (in no list) into sheet's rows after `after`, or at the head
// when after is null; Owner and ParentSeq follow the sheet.
void LinkRowAfter(TData* sheet, TData* after, TData* row);

// Every record below first..last (their sheets' rows and total rows, at any
// depth), the chain itself first.
std::vector<TData*> ChainWithBreakdowns(TData* first, TData* last);

// Copies of the records below `copy`'s source: CopySubtree of source's sheet
// under copy (copy's node first when source owns rows and the window has a
// tree). When source belongs to another document, links are mended: a copy
// mirroring a record that was copied with it mirrors that copy, any other
// link of a copy is dropped (it would name a record of the other document).
// False on allocation failure.
bool CopyBreakdown(const EditContext& ctx, TData* copy, const TData* source, bool fromOtherDocument);

// The rows first..last of one sheet (a chain, first before last) leave
// their place for exact copies of themselves, breakdowns included, that
// keep every Seq: the originals go into the journal as a deletion at their
// old place and the copies as an addition at `after` in newOwner's rows
// (null: at the head), both in group. Rows that mirrored an original
// mirror its copy. The originals' tree nodes go, the copies get nodes in
// row order. Undoing the group puts the originals back and every link to
// them, so a moved block of rows, or a block whose cells change, comes back
// exactly. The copies, in order.
struct Relocated {
    std::vector<TData*> Copies;                         // copies of first..last
    std::unordered_map<const TData*, TData*> CopyOf;    // every original copied, to its copy
};
Relocated RelocateChain(const EditContext& ctx, int group, TData* first, TData* last, TData* newOwner,
                        TData* after);

// More changed rows than this in one action are journaled by RelocateChain
// instead of one Changed entry each, so that the whole action stays within
// the journal (and one addition entry next to it still fits).
inline constexpr int MaxChangedEntries = UndoStack::MaxEntries - 1;

// Journals, in group, a coming change to the cells of `rows` (rows of one
// sheet, in list order): one Changed entry per row up to MaxChangedEntries,
// else the chain from the first to the last of them relocated in place.
// Returns the records to change, in the order of rows (the same records, or
// their copies). res learns of replaced records and tree changes.
std::vector<TData*> JournalRowChanges(const EditContext& ctx, int group, const std::vector<TData*>& rows,
                                      EditResult& res);

}  // namespace tavix
