// Table reference: records of a master table (item and price lists of the
// user database) copied into a sheet as new rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/editcontext.h"

namespace tavix {

// One field of a master record as the database gave it.
struct MasterValue {
    std::string Name;
    std::string Text;
    bool Null = false;
};
using MasterRecord = std::vector<MasterValue>;

// The catalogue column a master field fills: the column of exactly that
// name, else the only one equal without regard to ASCII letter case (data
// sources fold unquoted names); -1 when the catalogue has none.
int MasterColumn(const TClassDef& classDef, const std::string& fieldName);

// The cells a master record fills, in field order: (catalogue column name,
// text) for every field that is not null and names a catalogue column.
// Other fields are left out, never written into column 0.
std::vector<std::pair<std::string, std::string>> MasterRowCells(const Definitions& defs, const MasterRecord& record);

// Inserting master records: each becomes a row appended to sheet from the
// default row template, its cells filled by MasterRowCells. All rows are one
// undo step (rows added, the owner's node selected on undo); the sheet is
// recalculated and Modified set. Nothing happens without a sheet; a
// template prompt that is abandoned stops at that record, keeping the rows
// made before it.
EditResult InsertMasterRecords(const EditContext& ctx, TData* sheet, const std::vector<MasterRecord>& records,
                               int defaultTemplate);

}  // namespace tavix
