// Recalculation: every formula cell of a sheet or tree is recomputed and the
// last total row of each breakdown rolls up into the row that owns it.
#pragma once

#include <string>
#include <vector>

#include "engine/formula.h"
#include "engine/record.h"

namespace tavix {

// RoundText(value, decimal text of decimals, mode) as a cell's rounding applies it.
std::string RoundCellText(std::string value, int8_t decimals, const std::string& mode);

class Recalc {
public:
    explicit Recalc(FormulaEngine& engine) : engine_(engine), defs_(engine.Defs()) {}

    FormulaEngine& Engine() { return engine_; }

    // Rows of the first top sheet's tree that mirror another record, rebuilt
    // by CollectLinkedRows before each recalculation.
    std::vector<TData*> LinkedRows;

    // Compiles and evaluates Formulas(i) of record, rounds the result by the
    // cell's rounding and stores it; nothing when the cell has no formula.
    void ComputeCell(TData* record, int i);
    // ComputeCell for every catalogue column in index order.
    void ComputeRecord(TData* record);
    // topSheet and every row below it with a LinkTarget, depth first; total
    // rows are not visited.
    void CollectLinkedRows(TData* topSheet);
    // One sheet: rows forward, rows backward, total rows, then the roll-up
    // into the owner and the rows linked to it.
    void RecalcSheet(TData* firstRow, TData* firstTotal);
    // A sheet and everything below it, each breakdown before its owning row.
    void RecalcTree(TData* firstRow, TData* firstTotal);
    // The whole tree of record's top sheet, then the top sheet's own cells twice.
    void RecalcDocument(TData* record);

    // What the document window runs after a change to the sheet owned by S:
    // CollectLinkedRows on the first top sheet, RecalcSheet of S, RecalcDocument(S).
    void RecalcAfterEdit(TData* firstTopSheet, TData* S);
    void RecalcAfterEdit(const Document& doc, TData* S);

private:
    void FinishSheet(TData* firstRow, TData* firstTotal, bool fromTree);

    FormulaEngine& engine_;
    const Definitions& defs_;
    std::string text_;  // result buffer of ComputeCell
};

}  // namespace tavix
