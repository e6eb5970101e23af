// Generated estimates for the benchmarks: a realistic catalogue, formulas,
// cell formats and Japanese text, at any size.
#pragma once

#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/docfile.h"
#include "engine/record.h"

namespace tavix::bench {

struct GenerateOptions {
    int columns = 30;                        // catalogue columns (at least 12)
    std::vector<int> fanout = {10, 20, 20, 21};  // rows per sheet, level by level
    int totalRows = 3;                       // total rows per sheet
    int subtotalEvery = 10;                  // a $RANGE subtotal row (Leveled 2) every n rows; 0 none
    int linkedRows = 50;                     // rows of the shared sheet linked to breakdown rows
    unsigned seed = 12345;
    // The catalogue's column names in order, when not the generator's own
    // (an installation's, so that its tools read the file as written).
    std::vector<std::string> columnNames;
};

struct GeneratedEstimate {
    Definitions defs;
    Document doc;
    TRecordData header;
};

// A catalogue of n columns: 品名, 規格, 数量, 単位, 単価, 金額, 累計, 備考, 区分, ...
TClassDef EstimateCatalogue(int columns);
TClassDef EstimateCatalogue(const std::vector<std::string>& names);
// Roll-up of 金額 and 累計 of a breakdown's last total row into its owner.
TSmf EstimateSummaryMap(const TClassDef& classDef);

// Builds a document: a summary sheet whose rows own breakdowns level by level,
// and a shared sheet whose rows mirror some breakdown rows. Records are linked
// and their links resolved.
GeneratedEstimate GenerateEstimate(const GenerateOptions& options);

// A chain of breakdowns depth levels deep: every sheet holds one row that owns
// the next sheet (and, with totals, one $SUM total row), down to one last row.
GeneratedEstimate GenerateDeepEstimate(int depth, bool totals = false, int columns = 16);

}  // namespace tavix::bench
