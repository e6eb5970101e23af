// Lower sheets (breakdowns): creating one from a sheet template, replacing a
// sheet's total rows, deleting one, moving up and down the tree, and the
// dissolving of an empty breakdown when it is left.
#pragma once

#include <string>
#include <vector>

#include "engine/gridrows.h"
#include "engine/rowops.h"

namespace tavix {

struct SheetResult : EditResult {
    enum Outcome {
        Nothing,  // no selection, no record, no owner: silently nothing
        Opened,   // the record's (or its link target's) sheet already exists
        Created,
        Refused,  // the record may not own a breakdown; Message says so
        Abandoned // a template prompt was abandoned; nothing changed
    };
    Outcome Result = Nothing;
    TData* Select = nullptr;  // the sheet whose node the window selects (also Show)
};

// The result of an operation that either applies or does nothing at all.
struct SheetEditResult : EditResult {
    bool Applied = false;
    explicit operator bool() const { return Applied; }
};

// " は内訳を作成できません。" after the caption in single quotes, and on a
// second line why: the kind of record, which cannot own a lower sheet (a
// total row, a row closing a range, a row made without breakdown).
std::string CannotBreakDownMessage(const std::string& caption, const TData& record);

// "シート作成": opens or creates the lower sheet of `current` (the record on
// the current grid row, a row or total row) with sheet template
// templateIndex. selectedSheet is the record of the selected tree node.
SheetResult SheetCreate(const EditContext& ctx, TData* selectedSheet, TData* current, int templateIndex);

// Makes record's total rows anew from sheet template templateIndex and
// recalculates; the previous total rows leave the sheet (they stay in the
// DataList). A template without total rows leaves them as they are. False
// when there is no such template or its prompt was abandoned (then nothing
// changed).
bool FotterCreate(const EditContext& ctx, TData* record, int templateIndex);
// "シート変更": FotterCreate on the selected sheet; Modified when the total
// rows were replaced.
SheetEditResult FotterCreateClick(const EditContext& ctx, TData* selectedSheet, int templateIndex);

// Journals the whole chain from firstRow (the rows of one sheet, already
// detached from it) as one deletion and drops links into it. False when
// there was nothing to journal. `shown`: the records below that showed a
// sheet, when their nodes are already gone.
bool SheetDelete(const EditContext& ctx, TData* firstRow,
                 const std::unordered_set<const TData*>* shown = nullptr);
// "下位シート削除": the lower sheet of `current` (a row of the selected sheet)
// loses its rows and its node; it keeps its total rows. The sheet is
// recalculated, so the row shows its own amount again. Not applied when
// current is no row.
SheetEditResult SheetDeleteClick(const EditContext& ctx, TData* current);

// "上位シートに移動": the sheet above the selected one; null at a top sheet.
TData* UpperSheet(const TData* selectedSheet);
// The same as the result the command applies: the sheet above shown, the
// keys going on from the row whose sheet was left. Nothing at a top sheet.
EditResult MoveToUpperSheet(const TData* selectedSheet);
// 0 for a top sheet, 1 for a breakdown of one of its rows, ...
int SheetLevel(const TData* record);
// The sheet templates offered for the breakdowns of sheet's rows
// ("シート作成", "シートの変更"): Tree 0 or its class, Level 0 or level + 2.
std::vector<int> LowerSheetTemplates(const Definitions& defs, const TData* sheet);
// The sheet templates offered for the sheet itself ("シート変更").
std::vector<int> OwnSheetTemplates(const Definitions& defs, const TData* sheet);
// "下位シートに移動" is enabled: a row (not in the total band) is current.
bool LowerSheetEnabled(const GridRowRef& current);
// "下位シートに移動": SheetCreate with the first offered template; nothing
// when none is offered.
SheetResult LowerSheet(const EditContext& ctx, TData* selectedSheet, TData* current);

// The selection leaves `leaving`: an empty breakdown stops being a sheet
// (rows and total rows none, node removed; the record stays a plain row).
// Applied when it was dissolved.
SheetEditResult DissolveEmptySheet(const EditContext& ctx, TData* leaving);

// The row templates "行挿入" offers on sheet: Tree 0 or its class, Level 0 or
// its level + 1. (When none applies, blank rows keep the previous default.)
std::vector<int> OfferedRowTemplates(const Definitions& defs, const TData* sheet);

}  // namespace tavix
