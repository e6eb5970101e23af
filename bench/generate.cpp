/*
 * Builds in-memory estimates for the benchmarks to search, format, paint and recalculate. Both
 * generators first fill the definitions (catalogue, roll-up map, tree classes, header) and then
 * append records through NewChild; columns are found by name once and used as indexes afterwards,
 * so the catalogue has to exist before the first record. GenerateEstimate grows a tree level by
 * level from a seeded random engine and then links a shared sheet into it, while
 * GenerateDeepEstimate makes a single chain without random values. Formula cells only receive a
 * format that carries the formula; running the recalculation is left to the caller.
 */
#include "generate.h"

#include <random>

namespace tavix::bench {

namespace {

// The formulas in MakeFormats and the column lookups in both generators use these names, so a
// renamed entry has to change there too. A catalogue narrower than the table takes the leading
// names, so the order decides which columns it has.
const char* const BaseColumns[] = {"DOCUMENT", "品名", "規格", "数量", "単位", "単価", "金額", "累計",
                                   "備考",     "区分", "材料費", "労務費", "経費", "掛率", "コード", "摘要"};

// pick draws by array size, so adding, removing or reordering entries changes the document that a
// given seed produces.
const char* const Items[] = {"石膏ボード張り", "クロス貼り", "軽量鉄骨天井下地", "ビニル床タイル", "巾木取付",
                             "塗装工事", "間仕切壁", "天井ボード", "防音シート", "カーペット敷き",
                             "ソフト巾木", "ガラス工事", "建具取付", "養生費", "廃材処分費"};
// The entry beginning with full-width ＬＧＳ is what the format benchmark's prefix search over 規格
// matches.
const char* const Standards[] = {"t=12.5mm", "t=9.5mm", "@300", "W=600", "EP-G 2回塗", "不燃 準耳付", "～H2700",
                             "ＬＧＳ 65形", "ﾀｲﾙｶｰﾍﾟｯﾄ 500角", "ｱﾙﾐ製"};
const char* const Units[] = {"㎡", "ｍ", "式", "箇所", "枚", "本", "人工"};
const char* const Classes[] = {"材料", "労務", "機械経費", "外注"};

TData* NewChild(Document& doc, TData* owner, int kind, int columns) { return AppendChild(doc, owner, kind, columns); }

// One interned format per cell role; cells of the same role share the pointer, and nothing here
// frees it.
struct Formats {
    const CellFormat* text;
    const CellFormat* quantity;
    const CellFormat* price;
    const CellFormat* amount;
    const CellFormat* running;
    const CellFormat* subtotal;
    const CellFormat* total;
    const CellFormat* totalRunning;
};

// Each format starts as a copy of an earlier one and changes only what differs, so an edit to a
// field carries into the later copies. For example, Lock "1" set for the amount also reaches the
// running total, the subtotal and both total formats.
Formats MakeFormats() {
    CellFormat t;
    t.Align = "0";
    t.Lock = "0";
    t.Round = "1";
    t.BackColor = 16777215;
    Formats f{};
    f.text = CellFormat::Intern(t);
    CellFormat q = t;
    q.Align = "1";
    q.Format = "#,##0.";
    q.Decimals = 2;
    q.EditMask = "";
    f.quantity = CellFormat::Intern(q);
    CellFormat p = q;
    p.Format = "#,##0";
    p.Decimals = 0;
    f.price = CellFormat::Intern(p);
    CellFormat a = p;
    a.Formula = "数量*単価";
    a.Lock = "1";
    a.BackColor = 15794175;
    f.amount = CellFormat::Intern(a);
    CellFormat run = a;
    run.Formula = "$PREV(累計)+金額";
    f.running = CellFormat::Intern(run);
    CellFormat s = a;
    s.Formula = "$RANGE(金額)";
    s.FontColor = 255;
    f.subtotal = CellFormat::Intern(s);
    CellFormat tot = a;
    tot.Formula = "$SUM(金額)";
    tot.BackColor = -2147483633;
    f.total = CellFormat::Intern(tot);
    CellFormat tr = tot;
    tr.Formula = "$BOTTOM(累計)";
    f.totalRunning = CellFormat::Intern(tr);
    return f;
}

}  // namespace

TClassDef EstimateCatalogue(int columns) {
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) {
        // Past the table the names are numbered from 1: with 30 columns, index 16 becomes 予備1 and
        // index 29 becomes 予備14.
        if (i < static_cast<int>(std::size(BaseColumns))) names.push_back(BaseColumns[i]);
        else names.push_back("予備" + std::to_string(i - std::size(BaseColumns) + 1));
    }
    return EstimateCatalogue(names);
}

TClassDef EstimateCatalogue(const std::vector<std::string>& names) {
    TClassDef def;
    for (const std::string& n : names) {
        TClass c;
        c.FieldName = n;
        // The type follows from the exact name, so names supplied by a caller get type 1 only when
        // spelled like one of these. 数量 becomes type 1 with size 15, 品名 type 0 with size 40.
        c.ValueType = (n == "数量" || n == "単価" || n == "金額" || n == "累計" || n == "材料費" || n == "労務費" ||
                       n == "経費" || n == "掛率")
                          ? 1
                          : 0;
        c.Size = c.ValueType ? 15 : 40;
        def.Columns.push_back(c);
    }
    return def;
}

TSmf EstimateSummaryMap(const TClassDef& classDef) {
    TSmf m;
    // Child and parent use the same catalogue, so one lookup serves both sides of a pair.
    for (const char* name : {"金額", "累計"}) {
        TSmfPair p;
        p.Child = p.Parent = name;
        p.Title = name;
        p.Width = 1;
        p.ChildCol = p.ParentCol = ColumnIndex(classDef, name);
        m.Pairs.push_back(p);
    }
    return m;
}

GeneratedEstimate GenerateEstimate(const GenerateOptions& o) {
    GeneratedEstimate g;
    // Supplied column names take precedence, and o.columns is then ignored.
    g.defs.ClassDef = o.columnNames.empty() ? EstimateCatalogue(o.columns) : EstimateCatalogue(o.columnNames);
    g.defs.SummaryMap = EstimateSummaryMap(g.defs.ClassDef);
    TTreeClass estimate;
    estimate.Name = "見積";
    estimate.CaptionCols = {ColumnIndex(g.defs.ClassDef, "品名"), ColumnIndex(g.defs.ClassDef, "規格")};
    estimate.Level = 1;
    TTreeClass shared = estimate;
    shared.Name = "共有";
    g.defs.TreeClasses = {estimate, shared};
    g.header = BuildDefaultHeader(g.defs.ClassDef);

    const TClassDef& cd = g.defs.ClassDef;
    const int n = cd.ColumnCount();
    const int cName = ColumnIndex(cd, "品名"), cStandard = ColumnIndex(cd, "規格"), cQty = ColumnIndex(cd, "数量"),
              cUnit = ColumnIndex(cd, "単位"), cPrice = ColumnIndex(cd, "単価"), cAmount = ColumnIndex(cd, "金額"),
              cRun = ColumnIndex(cd, "累計"), cNote = ColumnIndex(cd, "備考"), cClass = ColumnIndex(cd, "区分"),
              cCode = ColumnIndex(cd, "コード"), cDoc = ColumnIndex(cd, "DOCUMENT");
    const Formats f = MakeFormats();
    std::mt19937 rng(o.seed);
    // The array is taken by reference so that it keeps its type; as a pointer it would have no
    // std::size.
    auto pick = [&rng](auto& arr) { return arr[rng() % std::size(arr)]; };

    Document& doc = g.doc;
    // A null owner makes a top sheet. This one comes first because the benchmarks take
    // TopSheets().front() as the estimate.
    TData* top = NewChild(doc, nullptr, 0, n);
    top->Serial = 1;
    top->SetValues(cName, "内装工事見積書");
    top->SetValues(cDoc, "第2026-118号");
    TData* sharedSheet = NewChild(doc, nullptr, 0, n);
    sharedSheet->Serial = 2;
    sharedSheet->SetValues(cName, "共有");
    for (int i = 0; i < n; ++i) {
        top->SetCell(i, f.text);
        sharedSheet->SetCell(i, f.text);
    }

    auto fillItem = [&](TData* r, int serial) {
        r->Serial = serial;
        r->Add = 1;
        r->Leveled = 1;
        // Every cell gets the text format first; the number and formula cells replace it below, so
        // this loop has to stay ahead of them.
        for (int i = 0; i < n; ++i) r->SetCell(i, f.text);
        r->SetValues(cName, pick(Items));
        r->SetValues(cStandard, pick(Standards));
        r->SetCell(cQty, f.quantity);
        r->SetValues(cQty, std::to_string(1 + rng() % 500) + "." + std::to_string(rng() % 100));
        r->SetValues(cUnit, pick(Units));
        r->SetCell(cPrice, f.price);
        r->SetValues(cPrice, std::to_string(100 + rng() % 20000));
        r->SetCell(cAmount, f.amount);
        r->SetCell(cRun, f.running);
        r->SetValues(cClass, pick(Classes));
        r->SetValues(cCode, "K" + std::to_string(10000 + rng() % 90000));
        if (rng() % 4 == 0) r->SetValues(cNote, "搬入費別途");
    };

    std::vector<TData*> breakdownRows;
    // Level by level: the sheets of this level are owned by the records in `owners`.
    std::vector<TData*> owners{top};
    // With fanout {10, 100, 100} the passes create 10, 1,000 and 100,000 item rows, since each row
    // of one pass owns a sheet in the next.
    for (size_t level = 0; level < o.fanout.size(); ++level) {
        std::vector<TData*> next;
        for (TData* owner : owners) {
            for (int k = 1; k <= o.fanout[level]; ++k) {
                TData* r = NewChild(doc, owner, 0, n);
                fillItem(r, k);
                // Counting from 1 puts subtotals on rows 10, 20, 30 and so on for an interval of
                // 10. The zero test comes first because it also guards the modulo. The row keeps
                // the quantity and price from fillItem and can still own a breakdown.
                if (o.subtotalEvery > 0 && k % o.subtotalEvery == 0) {
                    r->Add = 0;
                    r->Leveled = 2;
                    r->SetValues(cName, "小計");
                    r->SetCell(cAmount, f.subtotal);
                }
                if (level + 1 < o.fanout.size()) {
                    next.push_back(r);
                    // Mirror rows that own a breakdown, so the roll-up reaches them.
                    if (level + 2 == o.fanout.size() && breakdownRows.size() < static_cast<size_t>(o.linkedRows))
                        breakdownRows.push_back(r);
                }
            }
            // Totals are appended after the item rows, as records of kind 1 with serials of their
            // own. From the third one on they are all named 税込合計.
            for (int t = 0; t < o.totalRows; ++t) {
                TData* tr = NewChild(doc, owner, 1, n);
                tr->Serial = t + 1;
                for (int i = 0; i < n; ++i) tr->SetCell(i, f.text);
                tr->SetValues(cName, t == 0 ? "合計" : (t == 1 ? "消費税" : "税込合計"));
                tr->SetCell(cAmount, f.total);
                tr->SetCell(cRun, f.totalRunning);
            }
        }
        // The rows collected in this pass become the sheet owners of the next; after the last
        // level the list is empty.
        owners = std::move(next);
    }
    int serial = 1;
    // Links are made once the tree is complete. With a single level no row qualifies as a target,
    // so the shared sheet stays without rows whatever linkedRows says.
    for (TData* target : breakdownRows) {
        TData* r = NewChild(doc, sharedSheet, 0, n);
        fillItem(r, serial++);
        // The sequence number and the pointer have to name the same record.
        r->Link = target->Seq;
        r->LinkTarget = target;
    }
    return g;
}

GeneratedEstimate GenerateDeepEstimate(int depth, bool totals, int columns) {
    GeneratedEstimate g;
    g.defs.ClassDef = EstimateCatalogue(columns);
    g.defs.SummaryMap = EstimateSummaryMap(g.defs.ClassDef);
    TTreeClass estimate;
    estimate.Name = "見積";
    estimate.CaptionCols = {ColumnIndex(g.defs.ClassDef, "品名"), ColumnIndex(g.defs.ClassDef, "規格")};
    estimate.Level = 1;
    g.defs.TreeClasses = {estimate};
    g.header = BuildDefaultHeader(g.defs.ClassDef);
    const TClassDef& cd = g.defs.ClassDef;
    const int n = cd.ColumnCount();
    const int cName = ColumnIndex(cd, "品名"), cQty = ColumnIndex(cd, "数量"), cPrice = ColumnIndex(cd, "単価"),
              cAmount = ColumnIndex(cd, "金額");
    const Formats f = MakeFormats();
    TData* owner = NewChild(g.doc, nullptr, 0, n);
    owner->Serial = 1;
    owner->SetValues(cName, "深い見積");
    // Each pass adds one row to the current owner and then descends into it; a depth of 0 leaves
    // just the top sheet.
    for (int level = 1; level <= depth; ++level) {
        TData* r = NewChild(g.doc, owner, 0, n);
        r->Serial = 1;
        r->Add = 1;
        r->Leveled = 1;
        r->SetValues(cName, "第" + std::to_string(level) + "階層");
        r->SetCell(cQty, f.quantity);
        r->SetValues(cQty, "1");
        r->SetCell(cPrice, f.price);
        // Only the deepest row has a price. At depth 3, levels 1 and 2 stay blank and level 3 gets
        // 1000.
        r->SetValues(cPrice, level == depth ? "1000" : "");
        r->SetCell(cAmount, f.amount);
        if (totals) {
            // The total belongs beside the row just added, so it must be appended before owner
            // moves down.
            TData* t = NewChild(g.doc, owner, 1, n);
            t->Serial = 1;
            t->SetValues(cName, "合計");
            t->SetCell(cAmount, f.total);
        }
        owner = r;
    }
    return g;
}

}  // namespace tavix::bench
