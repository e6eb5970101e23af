// Rows added to and deleted from a sheet: the two primitives every row-making
// operation uses, the template and shared-row inserts and row deletion.
#pragma once

#include <string>
#include <vector>

#include "engine/commandtarget.h"
#include "engine/editcontext.h"
#include "engine/record.h"
#include "engine/templates.h"
#include "engine/undo.h"

namespace tavix {

// Templates[0] of RowDefs[index]; null when there is none.
const TData* RowTemplate(const Definitions& defs, int index);

// A new row at the end of sheet's rows, its cells from source (a blank row
// when source is null). Null when sheet is missing, allocation fails or the
// template's prompt was abandoned (then nothing is left behind).
TData* DataAppend(const EditContext& ctx, TData* sheet, const TData* source);
// A new row before the row at `position` (1-based) of sheet; null when no
// row is there.
TData* DataInsert(const EditContext& ctx, TData* sheet, int position, const TData* source);

struct InsertResult : EditResult {
    int Created = 0;
    TData* First = nullptr;  // the new rows, in row order
    TData* Last = nullptr;
    bool Abandoned = false;  // a template prompt was abandoned part way
};

// "行挿入" and "共有": with the current row at `position` below the last row,
// blank rows from the default row template fill the gap and the row at
// `position` comes from source; otherwise one row from source is inserted
// before the current row. One undo step; recalculates; sets Modified when
// a row was made.
InsertResult InsertRows(const EditContext& ctx, TData* sheet, int position, const TData* source,
                        int defaultTemplate);
InsertResult InsertMenuClick(const EditContext& ctx, TData* sheet, int position, int templateIndex,
                             int defaultTemplate);
InsertResult InsertShareClick(const EditContext& ctx, TData* sheet, int position, const TData* sharedRow,
                              int defaultTemplate);

// The shared sheet: the second top sheet, when the document has one.
TData* SharedSheet(const Document& doc);
struct SharedRowItem {
    std::string Caption;  // TreeCaption + " 挿入"
    TData* Row = nullptr;
};
// The items of the "共有" menus, one per row of the shared sheet; empty
// without a shared sheet.
std::vector<SharedRowItem> SharedRowItems(const Document& doc, const Definitions& defs);
// A "共有" item: InsertShareClick with the shared sheet's row of that Seq;
// nothing when the shared sheet no longer holds it.
InsertResult InsertSharedRow(const EditContext& ctx, TData* sheet, int position, int sharedSeq, int defaultTemplate);

struct DeleteResult : EditResult {
    int Deleted = 0;
    TData* First = nullptr;
    TData* Last = nullptr;
    int NewRow = 1;  // the grid row to make current
};

// "行削除" on the selected sheet: the selected rows (whole rows only; at most
// Bottom - Top + 1 from the top row on)
// leave the sheet into one undo step, their sheet nodes are removed, links
// to them dropped; recalculates and always sets Modified.
DeleteResult DataDelete(const EditContext& ctx, const CommandTarget& sel);

}  // namespace tavix
