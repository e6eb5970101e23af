// Recalculation: one whole RecalcDocument of a 100,000-row estimate, one edit
// of a 10,000-row estimate (what the window runs after a cell changes), and
// the same edit with the program cache off.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/formula.h"
#include "generate.h"
#include "engine/recalc.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Some rows of the first top sheet's tree mirror rows that own breakdowns, so
// the roll-up also has linked rows to fill.
void LinkInsideTree(Document& doc, int count) {
    TData* top = doc.TopSheets().front();
    std::vector<TData*> owners, items;
    for (TData* h = top->Rows; h; h = h->Next)
        for (TData* m = h->Rows; m; m = m->Next) {
            owners.push_back(m);
            for (TData* r = m->Rows; r; r = r->Next)
                if (r->Leveled == 1) items.push_back(r);
        }
    for (int i = 0; i < count && !owners.empty() && !items.empty(); ++i) {
        TData* r = items[(i * 7919) % items.size()];
        TData* target = owners[(i * 104729) % owners.size()];
        r->Link = target->Seq;
        r->LinkTarget = target;
    }
}

TData* LastItem(TData* top) {
    TData* p = top;
    while (p->Rows) {
        p = p->Rows;
        while (p->Next) p = p->Next;
    }
    return p;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median time of one edit followed by the window's recalculation.
double EditTime(bench::GeneratedEstimate& g, FormulaEngine& engine, int runs) {
    Recalc rc(engine);
    TData* top = g.doc.TopSheets().front();
    TData* row = LastItem(top);
    while (row && row->Leveled != 1) row = row->Prev;
    const int qty = g.defs.ColumnIndex("数量");
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        row->SetValues(qty, std::to_string(10 + i) + ".5");
        auto t0 = Clock::now();
        rc.RecalcAfterEdit(g.doc, row->Owner);
        times.push_back(Seconds(t0, Clock::now()));
    }
    return Median(times);
}

}  // namespace

int main() {
    // 100,000 item rows three levels deep: 10 × 100 × 100.
    bench::GenerateOptions big;
    big.fanout = {10, 100, 100};
    big.linkedRows = 50;
    bench::GeneratedEstimate g = bench::GenerateEstimate(big);
    LinkInsideTree(g.doc, 50);
    int rows = 0;
    for (const auto& r : g.doc.DataList) rows += r->Kind == 0;
    std::printf("100k document records   %zu (%d rows)\n", g.doc.DataList.size(), rows);

    FormulaEngine engine(g.defs);
    Recalc rc(engine);
    TData* top = g.doc.TopSheets().front();
    rc.CollectLinkedRows(top);
    std::printf("linked rows collected   %zu\n", rc.LinkedRows.size());

    std::vector<double> times;
    uint64_t evals = 0;
    for (int i = 0; i < 5; ++i) {
        const uint64_t e0 = engine.Evaluations();
        auto t0 = Clock::now();
        rc.RecalcDocument(top);
        times.push_back(Seconds(t0, Clock::now()));
        evals = engine.Evaluations() - e0;
    }
    const double whole = Median(times);
    std::printf("RecalcDocument 100k     %.1f ms (first %.1f ms), %llu evaluations\n", whole * 1e3, times[0] * 1e3,
                static_cast<unsigned long long>(evals));
    std::printf("evaluations per second  %.0f (target >= 1000000)\n", evals / whole);

    engine.SetCacheEnabled(false);
    auto t0 = Clock::now();
    rc.RecalcDocument(top);
    const double wholeFresh = Seconds(t0, Clock::now());
    std::printf("RecalcDocument 100k, cache off  %.1f ms (%.0f evaluations per second)\n", wholeFresh * 1e3,
                evals / wholeFresh);

    // 10,000 item rows: 10 × 10 × 100; one quantity changed, then the window's recalculation.
    bench::GenerateOptions small;
    small.fanout = {10, 10, 100};
    bench::GeneratedEstimate g10 = bench::GenerateEstimate(small);
    LinkInsideTree(g10.doc, 20);
    FormulaEngine cached(g10.defs), fresh(g10.defs);
    fresh.SetCacheEnabled(false);
    const double edit = EditTime(g10, cached, 21);
    const double editFresh = EditTime(g10, fresh, 21);
    std::printf("10k document records    %zu\n", g10.doc.DataList.size());
    std::printf("edit + recalc 10k       %.2f ms (target <= 20 ms)\n", edit * 1e3);
    std::printf("edit + recalc, no cache %.2f ms\n", editFresh * 1e3);
    std::printf("cache speed-up          %.1f x (target >= 3)\n", editFresh / edit);

    // The compile step alone: ParseFormula of every formula cell of the 100k document.
    std::vector<const std::string*> formulas;
    for (const auto& r : g.doc.DataList)
        for (int i = 0; i < r->CellCount(); ++i)
            if (!r->Formulas(i).empty()) formulas.push_back(&r->Formulas(i));
    FormulaEngine parseCached(g.defs), parseFresh(g.defs);
    parseFresh.SetCacheEnabled(false);
    auto parseTime = [&](FormulaEngine& e) {
        auto t = Clock::now();
        long sum = 0;
        for (const std::string* f : formulas) sum += e.ParseFormula(*f);
        const double s = Seconds(t, Clock::now());
        return sum > 0 ? -s : s;  // sum keeps the loop; every formula here compiles
    };
    parseTime(parseCached);
    const double pc = parseTime(parseCached), pf = parseTime(parseFresh);
    std::printf("ParseFormula x %zu       cached %.1f ms, compiled %.1f ms: %.1f x\n", formulas.size(), pc * 1e3,
                pf * 1e3, pf / pc);
    return 0;
}
