// Formatting commands and search: "次へ(&F)" from the first to the last match
// of a 100,000-row estimate, a format command on a whole column of a
// 10,000-row sheet, and a column replace of 10,000 cells with its undo
// entries and recalculation (the engine's part; the window adds a repaint).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/formatops.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/search.h"
#include "engine/undo.h"
#include "generate.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Steps First, Next, Next ... until nothing is found; the time of each step.
std::vector<double> StepThrough(TData* summary, const std::string& text, int column, bool matchCase, int& found) {
    std::vector<double> times;
    found = 0;
    TData* anchor = nullptr;
    int mode = searchmode::First;
    for (;;) {
        auto t0 = Clock::now();
        TData* row = FindRow(summary->Rows, anchor, text, mode, searchcondition::Prefix, column, matchCase);
        times.push_back(Ms(t0, Clock::now()));
        if (!row) break;
        ++found;
        anchor = row;
        mode = searchmode::Next;
    }
    return times;
}

CommandTarget WholeColumn(TData* sheet, int column) {
    CommandTarget t;
    t.Focus = FocusRole::Grid;
    t.Sheet = sheet;
    t.Columns = {{column, "金額"}};
    t.Left = t.Right = 1;
    t.Top = 0;
    t.Bottom = 99;
    t.Visible = 30;
    return t;
}

}  // namespace

int main() {
    // 100,000 rows three levels deep; 100 rows spread over the visiting
    // order, the last visited among them, are "石膏ボード目地処理".
    bench::GenerateOptions big;
    big.fanout = {10, 100, 100};
    bench::GeneratedEstimate g = bench::GenerateEstimate(big);
    TData* summary = g.doc.TopSheets().front();
    const int name = g.defs.ColumnIndex("品名");
    std::vector<TData*> order;
    VisitSearchRows(summary->Rows, [&](TData* p) {
        order.push_back(p);
        return true;
    });
    for (int k = 1; k <= 100; ++k) order[order.size() * k / 100 - 1]->SetValues(name, "石膏ボード目地処理");
    std::printf("search document rows    %zu\n", order.size());
    for (bool matchCase : {true, false}) {
        int found = 0;
        std::vector<double> t = StepThrough(summary, "石膏ボード目地", name, matchCase, found);
        std::printf("次へ first to last (%s)  %d matches: median %.2f ms, slowest %.2f ms per step (target <= 30 ms)\n",
                    matchCase ? "case" : "no case", found, Median(t), *std::max_element(t.begin(), t.end()));
    }
    // A common item found in about one row of fifteen: the step from the last match walks everything.
    {
        int found = 0;
        std::vector<double> t = StepThrough(summary, "ＬＧＳ", g.defs.ColumnIndex("規格"), false, found);
        std::printf("次へ over %d matches of 規格 'ＬＧＳ' (no case): slowest %.2f ms per step\n", found,
                    *std::max_element(t.begin(), t.end()));
    }

    // A sheet of 10,000 rows and its document.
    bench::GenerateOptions tenK;
    tenK.fanout = {10000};
    bench::GeneratedEstimate s = bench::GenerateEstimate(tenK);
    TData* sheet = s.doc.TopSheets().front();
    FormulaEngine engine(s.defs);
    Recalc calc(engine);
    UndoStack undo;
    EmptyPrompt prompt;
    EditContext ctx{s.doc, s.defs, undo, prompt, nullptr, &calc};
    calc.RecalcAfterEdit(s.doc, sheet);
    const int amount = s.defs.ColumnIndex("金額"), quantity = s.defs.ColumnIndex("数量");
    std::printf("sheet rows              %d\n", CountRows(sheet));

    std::vector<double> steps, aligns, rounds, replaces;
    for (int i = 0; i < 11; ++i) {
        auto t0 = Clock::now();
        EditResult r = StepDecimals(ctx, WholeColumn(sheet, amount), i % 2 == 0);
        steps.push_back(Ms(t0, Clock::now()));
        if (r.Changed.size() < 9000) std::printf("unexpected: %zu rows formatted\n", r.Changed.size());
        t0 = Clock::now();
        AlignChange(ctx, WholeColumn(sheet, amount), i % 2 ? "1" : "2");
        aligns.push_back(Ms(t0, Clock::now()));
        t0 = Clock::now();
        RoundChange(ctx, WholeColumn(sheet, amount),
                    [i] { return std::optional<RoundSetting>(RoundingChoice(false, i % 3, 6)); });
        rounds.push_back(Ms(t0, Clock::now()));
        const std::string text = std::to_string(10 + i) + ".5";
        t0 = Clock::now();
        r = ReplaceColumnCommand(ctx, WholeColumn(sheet, quantity),
                                 [&text](const std::string&) { return std::optional<std::string>(text); });
        replaces.push_back(Ms(t0, Clock::now()));
        if (r.Changed.size() != static_cast<size_t>(CountRows(sheet)) || !r.Recalculated)
            std::printf("unexpected: %zu rows replaced\n", r.Changed.size());
    }
    std::vector<double> recalcs;
    for (int i = 0; i < 11; ++i) {
        auto t0 = Clock::now();
        calc.RecalcAfterEdit(s.doc, sheet);
        recalcs.push_back(Ms(t0, Clock::now()));
    }
    std::printf("recalculation of the sheet alone  %.2f ms\n", Median(recalcs));
    std::printf("小数点表示桁 whole column 10k  %.2f ms (target <= 50 ms with repaint)\n", Median(steps));
    std::printf("配置 whole column 10k          %.2f ms\n", Median(aligns));
    std::printf("まるめ計算 whole column 10k + recalc  %.2f ms\n", Median(rounds));
    std::printf("選択列の置換 10k cells + undo + recalc  %.2f ms (target <= 150 ms)\n", Median(replaces));
    return 0;
}
