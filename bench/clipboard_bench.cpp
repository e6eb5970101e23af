// The clipboard, row moves and drops on 10,000-row estimates: copying 10,000
// whole rows, pasting 5,000 lines of 10 fields on one cell (rows appended,
// undo recorded, recalculated) and taking it back, moving a block of 1,000
// rows, and dropping a copy of a sheet with a 1,000-row breakdown from
// another document. The engine's part of each command, without a window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/clipboardtext.h"
#include "engine/dropops.h"
#include "engine/formula.h"
#include "engine/paste.h"
#include "engine/recalc.h"
#include "engine/rowmove.h"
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

// The default row template of the estimate: an item row's cells, formulas
// and formats without its values.
void AddRowTemplate(bench::GeneratedEstimate& g) {
    const TData* item = g.doc.TopSheets().front()->Rows->Rows;
    auto t = NewRecord(g.defs.ColumnCount());
    t->CopyContentFrom(*item);
    for (int i = 0; i < t->CellCount(); ++i) t->SetValues(i, std::string());
    t->Add = 1;
    t->Leveled = 1;
    TDataDef def;
    def.Title = "明細";
    def.Templates.push_back(std::move(t));
    g.defs.RowDefs.push_back(std::move(def));
}

// Every catalogue column in order, as the standard view shows them.
std::vector<BlockColumn> AllColumns(const Definitions& defs) {
    std::vector<BlockColumn> v(defs.ColumnCount());
    for (int i = 0; i < defs.ColumnCount(); ++i) v[i].Column = i;
    return v;
}

TData* FirstLeafSheet(TData* top) {
    TData* p = top;
    while (p->Rows && p->Rows->Rows) p = p->Rows;
    return p;
}

int CountRecords(const Document& doc) { return static_cast<int>(doc.DataList.size()); }

}  // namespace

int main() {
    EmptyPrompt prompt;

    // Copying 10,000 whole rows: one breakdown of 10,000 rows.
    {
        bench::GenerateOptions o;
        o.fanout = {1, 10000};
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        TData* sheet = g.doc.TopSheets().front()->Rows;
        CommandTarget sel;
        sel.Sheet = sheet;
        sel.Columns = AllColumns(g.defs);
        sel.Left = 0;
        sel.Top = 1;
        sel.Right = g.defs.ColumnCount();
        sel.Bottom = CountRows(sheet);
        std::vector<double> times;
        size_t bytes = 0;
        for (int i = 0; i < 7; ++i) {
            auto t0 = Clock::now();
            const std::string text = CopyText(sel);
            times.push_back(Ms(t0, Clock::now()));
            bytes = text.size();
        }
        std::printf("copy 10,000 whole rows             %.1f ms, %zu bytes (target <= 150 ms)\n", Median(times),
                    bytes);
    }

    // Pasting 5,000 lines of 10 fields on the cell below a 100-row sheet of
    // the 10,000-row estimate, then undoing it.
    {
        bench::GenerateOptions o;
        o.fanout = {10, 10, 100};
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        AddRowTemplate(g);
        FormulaEngine engine(g.defs);
        Recalc calc(engine);
        UndoStack undo;
        EditContext ctx{g.doc, g.defs, undo, prompt, nullptr, &calc};
        TData* sheet = FirstLeafSheet(g.doc.TopSheets().front());
        const int rows = CountRows(sheet);
        // 品名 規格 数量 単位 単価 金額 累計 備考 区分 材料費, as a spreadsheet writes them.
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += "軽量鉄骨下地 " + std::to_string(i) + "\t@300\t" + std::to_string(10 + i % 90) + ".5\t㎡\t" +
                    std::to_string(1200 + i % 700) + "\t\t\t搬入費別途\t材料\t" + std::to_string(300 + i) + "\r\n";
        CommandTarget target;
        target.Focus = FocusRole::Grid;
        target.Sheet = sheet;
        target.Columns = AllColumns(g.defs);
        target.Left = target.Right = target.CurrentCol = g.defs.ColumnIndex("品名") + 1;
        target.Top = target.Bottom = target.CurrentRow = rows + 1;
        target.DefaultTemplate = 0;
        std::vector<double> paste, back;
        for (int i = 0; i < 5; ++i) {
            auto t0 = Clock::now();
            Paste(ctx, target, text);
            auto t1 = Clock::now();
            undo.UndoLast(g.defs, &calc);
            auto t2 = Clock::now();
            paste.push_back(Ms(t0, t1));
            back.push_back(Ms(t1, t2));
            if (CountRows(sheet) != rows) {
                std::printf("paste bench: undo left %d rows\n", CountRows(sheet));
                return 1;
            }
        }
        std::printf("paste 5,000 x 10 on one cell       %.1f ms (append, journal, recalculate; target <= 400 ms)\n",
                    Median(paste));
        std::printf("undo of that paste                 %.1f ms\n", Median(back));
    }

    // Moving 1,000 rows of a 2,000-row breakdown (10,005 rows in all).
    {
        bench::GenerateOptions o;
        o.fanout = {5, 2000};
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        FormulaEngine engine(g.defs);
        Recalc calc(engine);
        UndoStack undo;
        EditContext ctx{g.doc, g.defs, undo, prompt, nullptr, &calc};
        TData* sheet = g.doc.TopSheets().front()->Rows;
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            auto t0 = Clock::now();
            const EditResult r = MoveRows(ctx, sheet, 101, 1900, 1000);
            times.push_back(Ms(t0, Clock::now()));
            if (r.Added.size() != 1000) {
                std::printf("move bench: %zu rows moved\n", r.Added.size());
                return 1;
            }
            undo.UndoLast(g.defs, &calc);
        }
        std::printf("move 1,000 rows                    %.1f ms (with recalculation; target <= 60 ms)\n",
                    Median(times));
    }

    // Dropping another document's sheet with a 1,000-row breakdown on a node
    // of the 10,000-row estimate.
    {
        bench::GenerateOptions so;
        so.fanout = {3, 1000};
        bench::GeneratedEstimate source = bench::GenerateEstimate(so);
        bench::GenerateOptions o;
        o.fanout = {10, 10, 100};
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        FormulaEngine engine(g.defs);
        Recalc calc(engine);
        UndoStack undo;
        EditContext ctx{g.doc, g.defs, undo, prompt, nullptr, &calc};
        DragSource drag;
        drag.Kind = DragKind::Tree;
        drag.Doc = &source.doc;
        drag.Sheet = source.doc.TopSheets().front()->Rows;
        TData* target = g.doc.TopSheets().front()->Rows;
        const int before = CountRecords(g.doc);
        std::vector<double> times;
        int added = 0;
        for (int i = 0; i < 7; ++i) {
            auto t0 = Clock::now();
            DropOnTree(ctx, drag, target, false, nullptr, 0);
            times.push_back(Ms(t0, Clock::now()));
            added = CountRecords(g.doc) - before;
            undo.UndoLast(g.defs, &calc);
        }
        std::printf("drop a sheet with 1,000 rows       %.1f ms, %d records copied (target <= 200 ms)\n",
                    Median(times), added);
    }
    return 0;
}
