// What a person typed or pasted into a cell, as it is stored. People type
// numbers the way they read them: full-width digits from the input method,
// digit-group commas, a yen sign, ▲ for a deduction. Stored as typed, such
// text reads as 0 in every formula, so a numeric column keeps the plain
// number instead. Values read from files or databases never pass here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"

namespace tavix {

struct TData;

// The plain number a numeric entry stands for ("１，２３４．５" → "1234.5",
// "▲50,000" → "-50000", "¥1,650" → "1650"), or the entry exactly as typed
// when it does not read as one number ("1,65", "1２ab").
std::string NumberEntry(std::string_view typed);

// What a cell of the catalogue column stores for typed: NumberEntry in a
// numeric column, the text unchanged in any other.
std::string ColumnEntry(const TClassDef& classDef, int column, std::string_view typed);

// A value that formulas cannot read as a number; an empty one they read as 0
// on purpose.
bool ReadsAsNoNumber(std::string_view value);
// Such a value in a numeric column.
bool IsNonNumericValue(const TClassDef& classDef, int column, std::string_view value);

// The status text for such a value.
std::string NonNumericMessage(std::string_view value);

struct NonNumericCell {
    const TData* Record = nullptr;  // the row or total row
    int Column = 0;                 // catalogue index
};

// Every such cell under the top sheets, in reading order: each row followed
// by the breakdown it owns, a sheet's total rows after its rows.
std::vector<NonNumericCell> FindNonNumericCells(const TClassDef& classDef, const std::vector<TData*>& topSheets);

}  // namespace tavix
