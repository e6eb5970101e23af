/*
 * Turns database records into new sheet rows. InsertMasterRecords appends one row per record with
 * DataAppend and fills it from MasterRowCells, which in turn asks MasterColumn for the catalogue
 * column of each field that is not null. The rows made gather in ctx.Undo.Selection, so one
 * RecordSelection call journals them together before the sheet is recalculated.
 */
#include "engine/reference.h"

#include "engine/asciitext.h"
#include "engine/rowops.h"
#include "engine/undo.h"

namespace tavix {

int MasterColumn(const TClassDef& classDef, const std::string& fieldName) {
    if (fieldName.empty()) return -1;
    // The scan goes on after a folded match because an exact name further right still wins. With
    // columns "ITEM" and "Item", the field "Item" gives 1, while "item" folds to both and gives
    // -1.
    int folded = -1, foldedCount = 0;
    for (int c = 0; c < classDef.ColumnCount(); ++c) {
        const std::string& name = classDef.Columns[c].FieldName;
        if (name == fieldName) return c;
        if (EqualsIgnoringAsciiCase(name, fieldName) && foldedCount++ == 0) folded = c;
    }
    // Two columns differing only in case: the field cannot choose.
    return foldedCount == 1 ? folded : -1;
}

std::vector<std::pair<std::string, std::string>> MasterRowCells(const Definitions& defs, const MasterRecord& record) {
    std::vector<std::pair<std::string, std::string>> cells;
    for (const MasterValue& v : record) {
        if (v.Null) continue;
        const int c = MasterColumn(defs.ClassDef, v.Name);
        if (c < 0) continue;
        // The column's own spelling is passed on, not the field's, so SetCellByName gets a name
        // that the catalogue holds.
        cells.emplace_back(defs.ClassDef.Columns[c].FieldName, v.Text);
    }
    return cells;
}

EditResult InsertMasterRecords(const EditContext& ctx, TData* sheet, const std::vector<MasterRecord>& records,
                               int defaultTemplate) {
    EditResult res;
    if (!sheet || records.empty()) return res;
    res.Doc = &ctx.Doc;
    ctx.SetModified();
    res.Modified = true;

    UndoSelection& made = ctx.Undo.Selection;
    made.Clear();
    const TData* blank = RowTemplate(ctx.Defs, defaultTemplate);
    for (const MasterRecord& record : records) {
        TData* row = DataAppend(ctx, sheet, blank);
        if (!row) break;
        made.Add(row);
        for (auto& [name, text] : MasterRowCells(ctx.Defs, record)) SetCellByName(ctx.Defs, row, name, text);
        res.Added.push_back(row);
    }
    if (made.Empty()) return res;
    ctx.Undo.RecordSelection(ctx.Undo.NewGroup(), true, &ctx.Doc, ctx.Tree);
    ctx.CalcExecute(sheet);
    res.Recalculated = ctx.Calc != nullptr;
    return res;
}

}  // namespace tavix
