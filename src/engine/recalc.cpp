#include "engine/recalc.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "engine/numbertext.h"

namespace tavix {

namespace {

// Decimal text of every rounding position, so a rounded cell allocates nothing.
const std::string& DecimalsText(int8_t d) {
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) t[i] = std::to_string(i - 128);
        return t;
    }();
    return texts[static_cast<int>(d) + 128];
}

bool IsRoundingMode(const std::string& m) { return m.size() == 1 && m[0] >= '1' && m[0] <= '3'; }

// A whole number as NumberToText writes it: no sign but "-", no leading zero,
// at most 15 digits, not "-0".
bool IsPlainInteger(const std::string& t) {
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    const size_t digits = t.size() - i;
    if (digits == 0 || digits > 15) return false;
    if (t[i] == '0') return digits == 1 && i == 0;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

}  // namespace

std::string RoundCellText(std::string value, int8_t decimals, const std::string& mode) {
    // Rounding a whole number to units gives it back in every mode, except
    // that rounding 0 up gives "0.0".
    if (decimals == 0 && IsPlainInteger(value) && !(mode == "3" && value == "0")) return value;
    return RoundText(value, DecimalsText(decimals), mode);
}

void Recalc::ComputeCell(TData* record, int i) {
    if (!record) return;
    const CellFormat& cell = record->Cell(i);
    if (cell.Formula.empty()) return;
    engine_.ParseFormula(cell);  // the result is not checked: whatever compiled runs
    engine_.Evaluate(record, text_);
    if (IsRoundingMode(cell.Round)) text_ = RoundCellText(std::move(text_), cell.Decimals, cell.Round);
    record->AssignValues(i, text_);
}

void Recalc::ComputeRecord(TData* record) {
    if (!record) return;
    int n = defs_.ColumnCount();
    if (n > MaxColumns) n = MaxColumns;
    // Columns past the record's cells read as a new record's: no formula.
    if (n > record->CellCount()) n = record->CellCount();
    // Cells without a formula do nothing, and computing never changes a
    // cell's attributes, so the mask taken first holds throughout.
    static_assert(MaxColumns <= 64);
    if (n <= 0) return;
    uint64_t m = record->FormulaMask();
    if (n < 64) m &= (uint64_t(1) << n) - 1;
    for (; m; m &= m - 1) ComputeCell(record, std::countr_zero(m));
}

void Recalc::CollectLinkedRows(TData* topSheet) {
    LinkedRows.clear();
    if (!topSheet) return;
    if (topSheet->LinkTarget) LinkedRows.push_back(topSheet);
    std::vector<TData*> stack;  // next row to visit at each open level
    if (topSheet->Rows) stack.push_back(topSheet->Rows);
    while (!stack.empty()) {
        TData* p = stack.back();
        if (!p) {
            stack.pop_back();
            continue;
        }
        stack.back() = p->Next;
        if (p->LinkTarget) LinkedRows.push_back(p);
        if (p->Rows) stack.push_back(p->Rows);
    }
}

void Recalc::FinishSheet(TData* firstRow, TData* firstTotal, bool fromTree) {
    if (!firstTotal) return;
    TData* last = nullptr;
    for (TData* t = firstTotal; t; t = t->Next) {
        ComputeRecord(t);
        last = t;
    }
    TData* owner = firstRow->Owner;
    if (!owner) return;
    const auto& pairs = defs_.SummaryMap.Pairs;
    for (const TSmfPair& pr : pairs) owner->SetValues(pr.ParentCol, last->Values(pr.ChildCol));
    if (fromTree) {
        for (TData* c : LinkedRows)
            for (const TSmfPair& pr : pairs) c->SetValues(pr.ParentCol, c->LinkTarget->Values(pr.ParentCol));
    } else {
        for (TData* c : LinkedRows) {
            if (c->LinkTarget != owner) continue;
            for (const TSmfPair& pr : pairs) c->SetValues(pr.ParentCol, last->Values(pr.ChildCol));
        }
    }
}

void Recalc::RecalcSheet(TData* firstRow, TData* firstTotal) {
    if (!firstRow) return;
    TData* last = firstRow;
    for (TData* p = firstRow; p; p = p->Next) {
        ComputeRecord(p);
        last = p;
    }
    for (TData* p = last; p; p = p->Prev) ComputeRecord(p);
    FinishSheet(firstRow, firstTotal, false);
}

void Recalc::RecalcTree(TData* firstRow, TData* firstTotal) {
    if (!firstRow) return;
    // One frame per open sheet instead of recursion: breakdowns may be
    // nested far deeper than the call stack allows.
    struct Frame {
        TData* FirstRow;
        TData* FirstTotal;
        TData* Cur;
        bool Descended;
    };
    std::vector<Frame> stack;
    stack.push_back({firstRow, firstTotal, firstRow, false});
    while (!stack.empty()) {
        Frame& f = stack.back();
        TData* p = f.Cur;
        if (!p) {
            TData* fr = f.FirstRow;
            TData* ft = f.FirstTotal;
            stack.pop_back();
            FinishSheet(fr, ft, true);
            continue;
        }
        if (p->Rows && !f.Descended) {
            f.Descended = true;
            stack.push_back({p->Rows, p->TotalRows, p->Rows, false});
            continue;
        }
        // Rows live apart in memory; the next one's cells are fetched meanwhile.
        if (p->Next) p->Next->PrefetchCells();
        ComputeRecord(p);
        f.Cur = p->Next;
        f.Descended = false;
    }
}

void Recalc::RecalcDocument(TData* record) {
    TData* top = TopSheetOf(record);
    if (!top) return;
    RecalcTree(top->Rows, top->TotalRows);
    ComputeRecord(top);
    ComputeRecord(top);
}

void Recalc::RecalcAfterEdit(TData* firstTopSheet, TData* S) {
    CollectLinkedRows(firstTopSheet);
    if (!S) return;
    RecalcSheet(S->Rows, S->TotalRows);
    RecalcDocument(S);
}

void Recalc::RecalcAfterEdit(const Document& doc, TData* S) {
    TData* first = nullptr;
    for (const auto& r : doc.DataList) {
        if (r->ParentSeq == 0 && r->Kind == 0) {
            first = r.get();
            break;
        }
    }
    RecalcAfterEdit(first, S);
}

}  // namespace tavix
