// Writes the sample estimate and the two templates of the sample installation
// from its definitions, the way the editor makes rows and sheets, so that the
// files are valid by construction:
//   tavix-sample-docs INSTALLATION_FOLDER OUTPUT_FOLDER
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/docfile.h"
#include "engine/formula.h"
#include "definitions/loader.h"
#include "engine/recalc.h"
#include "engine/templates.h"

using namespace tavix;

namespace {

// Answers parameter questions from a map, so the program runs without a user. A name missing from
// the map gets no answer, and the flag passed to Ask is ignored.
class FixedPrompt : public ParameterPrompt {
public:
    std::map<std::string, std::string> Values;
    std::optional<std::string> Ask(const std::string& name, bool) override {
        auto it = Values.find(name);
        if (it == Values.end()) return std::nullopt;
        return it->second;
    }
};

// Builds one document in memory and writes it. Call Start first, then add rows, then Recalculate,
// then Write. It keeps a reference to the definitions, which must outlive it; the TData pointers
// it hands out belong to records held by doc and are of no use after the Builder is gone.
struct Builder {
    const TDefinitionSet& defs;
    Document doc;
    TRecordData header;
    FixedPrompt prompt;

    // The answer for 税率 is in place before Start, because BuildNewDocument already receives the
    // prompt.
    explicit Builder(const TDefinitionSet& d) : defs(d) { prompt.Values["税率"] = "10"; }

    // The other methods rely on the top sheets made here, so callers give up when it returns
    // false.
    bool Start() {
        if (!BuildNewDocument(defs, doc, header, prompt)) return false;
        LinkRecords(doc);
        return true;
    }

    // Gives the index of the first row kind with this title. An unknown title ends the program
    // with 1, so a mismatch with the definitions stops the run before the document is written.
    int RowKind(const std::string& title) const {
        for (size_t i = 0; i < defs.Defs.RowDefs.size(); ++i)
            if (defs.Defs.RowDefs[i].Title == title) return static_cast<int>(i);
        std::fprintf(stderr, "no row kind %s\n", title.c_str());
        std::exit(1);
    }
    int SheetKind(const std::string& title) const {
        for (size_t i = 0; i < defs.Defs.SheetDefs.size(); ++i)
            if (defs.Defs.SheetDefs[i].Title == title) return static_cast<int>(i);
        std::fprintf(stderr, "no sheet kind %s\n", title.c_str());
        std::exit(1);
    }

    // Index 0 is the estimate's main sheet and 1 the sheet for shared rows. at() throws if the new
    // document has fewer sheets.
    TData* Top(int i) { return doc.TopSheets().at(i); }

    // A row from a row kind appended to sheet's rows, with the given cells.
    TData* Row(TData* sheet, const std::string& kind, const std::vector<std::pair<std::string, std::string>>& cells) {
        // The first template of the row kind serves as the pattern, even if the kind has more.
        const TData& t = *defs.Defs.RowDefs[RowKind(kind)].Templates[0];
        auto r = NewRecord(defs.Defs.ColumnCount());
        CopyFromTemplate(*r, t, prompt);
        // Body rows get kind 0 and total rows, in Totals, kind 1. It is set after the copy, so the
        // template cannot overwrite it.
        r->Kind = 0;
        r->Add = t.Add;
        r->Leveled = t.Leveled;
        // Raising MaxSeq first gives the record a number not yet used in this document. ParentSeq
        // below repeats the owner's number beside the Owner pointer, and the two must agree.
        r->Seq = ++doc.MaxSeq;
        r->Owner = sheet;
        r->ParentSeq = sheet->Seq;
        for (const auto& [name, value] : cells) r->SetValues(defs.Defs.ColumnIndex(name), value);
        TData* row = doc.Append(std::move(r));
        // link is the address of the pointer to fill. On an empty sheet that is sheet->Rows, and
        // prev stays null; after rows A and B it is B's Next, and prev is B.
        TData** link = &sheet->Rows;
        TData* prev = nullptr;
        while (*link) {
            prev = *link;
            link = &(*link)->Next;
        }
        *link = row;
        row->Prev = prev;
        // Comes after the linking, so that the new row is in the list being numbered.
        RenumberSerials(sheet);
        return row;
    }

    // Total rows of a sheet kind for the sheet owned by owner.
    void Totals(TData* owner, const std::string& kind) {
        const TDataDef& def = defs.Defs.SheetDefs[SheetKind(kind)];
        TData* prev = nullptr;
        // Starts a new chain, so a second call does not append to the first. With no templates the
        // owner is left without total rows.
        owner->TotalRows = nullptr;
        for (int i = 0; i < def.TemplateCount; ++i) {
            auto r = NewRecord(defs.Defs.ColumnCount());
            CopyFromTemplate(*r, *def.Templates[i], prompt);
            r->Kind = 1;
            r->Leveled = def.Templates[i]->Leveled;
            r->Seq = ++doc.MaxSeq;
            r->Owner = owner;
            r->ParentSeq = owner->Seq;
            r->Serial = i + 1;
            TData* t = doc.Append(std::move(r));
            t->Prev = prev;
            // The first record becomes the head of the chain and each later one hangs on its
            // predecessor, in template order with serials from 1.
            if (prev) prev->Next = t;
            else owner->TotalRows = t;
            prev = t;
        }
    }

    // All values are text, and an empty string is allowed, as for the quantities in the
    // restoration template. The amount is not among the cells.
    TData* Item(TData* sheet, const std::string& group, const std::string& code, const std::string& name,
                const std::string& standard, const std::string& qty, const std::string& unit, const std::string& price) {
        return Row(sheet, "明細",
                   {{"区分", group}, {"コード", code}, {"品名", name}, {"規格", standard}, {"数量", qty}, {"単位", unit},
                    {"単価", price}});
    }

    // The returned row is itself a sheet: pass it to Row, Item or Section to fill it or nest
    // further. Its total rows hang on a separate chain, so they can be made before the body rows.
    TData* Section(TData* sheet, const std::string& name, const std::string& standard = std::string()) {
        TData* s = Row(sheet, "工種", {{"品名", name}, {"規格", standard}});
        Totals(s, "内訳");
        return s;
    }

    void SetSummary(const std::vector<std::pair<std::string, std::string>>& cells) {
        for (const auto& [name, value] : cells) Top(0)->SetValues(defs.Defs.ColumnIndex(name), value);
    }

    // Run it after the last cell is set and before Write. Each top sheet is recalculated on its
    // own, the shared one included.
    void Recalculate() {
        FormulaEngine engine(defs.Defs);
        Recalc recalc(engine);
        for (TData* top : doc.TopSheets()) recalc.RecalcAfterEdit(doc, top);
    }

    // Writes, then reads back, recalculates and writes again, as opening and
    // saving in the editor would: empty fields of a cell format read back as
    // their defaults, so only the second file is what every later save keeps.
    bool Write(const std::string& path) {
        if (!WriteOnce(doc, path)) return false;
        Document again;
        TRecordData h;
        // If reading back fails, the result is false but the first file stays on disk.
        if (!ReadDocument(path, again, h, defs.Defs.ClassDef).ok) return false;
        // The reread records need their links restored before the recalculation, which walks the
        // tree from each top sheet.
        LinkRecords(again);
        ResolveLinks(again);
        FormulaEngine engine(defs.Defs);
        Recalc recalc(engine);
        for (TData* top : again.TopSheets()) recalc.RecalcAfterEdit(again, top);
        return WriteOnce(again, path);
    }

    bool WriteOnce(const Document& d, const std::string& path) {
        WriteResult w = WriteDocument(d, defs.DefaultHeader, defs.Defs.ClassDef, path);
        if (!w.ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), w.error.c_str());
        if (w.utf8) std::fprintf(stderr, "%s: written as UTF-8\n", path.c_str());
        // A file that had to be written as UTF-8 counts as failed although it exists, so main then
        // ends with 1.
        return w.ok && !w.utf8;
    }
};

bool SampleEstimate(const TDefinitionSet& defs, const std::string& path) {
    Builder b(defs);
    if (!b.Start()) return false;
    b.SetSummary({{"DOCUMENT", "M-2024-0610"},
                  {"工事名", "芝浦第一ビル 3階 事務所内装改修工事"},
                  {"工事場所", "東京都港区芝浦 5-1-1"},
                  {"工期", "2024年7月1日 から 2024年8月31日"},
                  {"見積日", "2024/06/10"},
                  {"支払条件", "月末締め翌月末現金払い"}});
    TData* top = b.Top(0);

    TData* floor = b.Section(top, "床仕上工事", "事務室 320㎡");
    b.Row(floor, "見出し", {{"品名", "【床仕上】"}});
    b.Item(floor, "床", "M-101", "タイルカーペット", "500×500 ループパイル", "320", "㎡", "4200");
    b.Item(floor, "床", "M-104", "ビニル幅木", "H=60", "96", "m", "650");
    b.Item(floor, "床", "L-01", "床仕上工", "普通作業", "12", "人工", "24500");
    // Rows stay in call order, so the place of this call decides which items stand above the
    // subtotal. In the wall section below, the first 小計 follows four items and the second follows
    // two more.
    b.Row(floor, "小計", {});
    // Its parent is floor, not top, so this section becomes the sixth row of the floor section,
    // after the subtotal.
    TData* oa = b.Section(floor, "フリーアクセスフロア", "OAフロア H=100");
    b.Item(oa, "床", "M-103", "フリーアクセスフロア", "OAフロア H=100", "180", "㎡", "8600");
    b.Item(oa, "床", "L-01", "床仕上工", "OAフロア敷設", "6", "人工", "24500");
    b.Item(oa, "共通", "K-04", "養生材", "床養生シート", "180", "㎡", "320");

    TData* wall = b.Section(top, "壁仕上工事", "間仕切・内壁");
    b.Item(wall, "壁", "M-202", "軽量鉄骨下地", "LGS 65形 @455", "210", "㎡", "2300");
    b.Item(wall, "壁", "M-201", "石膏ボード", "12.5mm 準不燃", "280", "枚", "980");
    b.Item(wall, "壁", "M-204", "グラスウール", "24K 50mm", "105", "㎡", "720");
    b.Item(wall, "壁", "L-02", "内装工", "ボード張り", "18", "人工", "26000");
    b.Row(wall, "小計", {});
    b.Item(wall, "壁", "M-203", "ビニルクロス", "量産品 防火", "420", "㎡", "1100");
    b.Item(wall, "壁", "L-03", "クロス工", "クロス張り", "8", "人工", "25000");
    b.Row(wall, "小計", {});

    TData* ceiling = b.Section(top, "天井仕上工事", "事務室");
    b.Item(ceiling, "天井", "M-302", "天井下地", "LGS 19形 @300", "320", "㎡", "2100");
    b.Item(ceiling, "天井", "M-301", "岩綿吸音板", "9mm トラバーチン", "320", "㎡", "1850");
    b.Item(ceiling, "天井", "L-04", "軽天工", "天井下地", "10", "人工", "26500");

    TData* common = b.Section(top, "共通仮設・諸経費");
    b.Item(common, "共通", "K-02", "ローリングタワー", "H=4m 1日", "20", "台", "3500");
    b.Item(common, "共通", "K-03", "産業廃棄物処分", "2t車", "2", "台", "45000");
    b.Item(common, "共通", "L-05", "普通作業員", "搬入・清掃", "6", "人工", "19800");
    b.Item(common, "諸経費", "", "現場管理費", "", "1", "式", "150000");

    TData* shared = b.Top(1);
    b.Row(shared, "共有項目", {{"品名", "運搬費"}, {"規格", "4t車 往復"}, {"数量", "2"}, {"単位", "台"}, {"単価", "35000"}});
    b.Row(shared, "共有項目", {{"品名", "駐車場代"}, {"規格", "作業車 1日"}, {"数量", "40"}, {"単位", "日"}, {"単価", "2500"}});
    b.Recalculate();
    return b.Write(path);
}

// A skeleton of work sections, each with a heading row and its total row.
bool StandardTemplate(const TDefinitionSet& defs, const std::string& path) {
    Builder b(defs);
    if (!b.Start()) return false;
    TData* top = b.Top(0);
    // The order of the names is the order of the sections on the main sheet.
    for (const char* name : {"床仕上工事", "壁仕上工事", "天井仕上工事", "共通仮設・諸経費"}) {
        TData* s = b.Section(top, name);
        b.Row(s, "見出し", {{"品名", std::string("【") + name + "】"}});
    }
    b.SetSummary({{"支払条件", "月末締め翌月末現金払い"}});
    b.Recalculate();
    return b.Write(path);
}

// Restoration work; its shared rows ask for the management fee when inserted.
bool RestorationTemplate(const TDefinitionSet& defs, const std::string& path) {
    Builder b(defs);
    if (!b.Start()) return false;
    TData* top = b.Top(0);
    TData* s = b.Section(top, "原状回復工事");
    // The empty quantity leaves the amount of work open while name, unit and price are already
    // filled in.
    b.Item(s, "床", "M-101", "タイルカーペット", "500×500 張替え", "", "㎡", "4200");
    b.Item(s, "壁", "M-203", "ビニルクロス", "張替え", "", "㎡", "1100");
    b.Item(s, "共通", "K-03", "産業廃棄物処分", "2t車", "", "台", "45000");
    TData* shared = b.Top(1);
    TData* fee = b.Row(shared, "共有項目", {{"品名", "現場管理費"}, {"数量", "1"}, {"単位", "式"}});
    // Stores the question itself as the cell's text. The prompt has no answer for 管理費, and setting
    // the cell after the row is built keeps it out of the template copy, which uses the prompt.
    fee->SetValues(defs.Defs.ColumnIndex("単価"), ":'管理費'");
    b.Recalculate();
    return b.Write(path);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "使い方: tavix-sample-docs INSTALLATION_FOLDER OUTPUT_FOLDER\n";
        // A wrong call ends with 64, apart from the 1 used for failed work.
        return 64;
    }
    TSettings settings;
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString problem = settings.ReadAtStartup(folder);
    // A problem with the settings is reported but does not stop the run; failing to load the
    // definitions below does.
    if (!problem.isEmpty()) std::cerr << problem.toStdString() << "\n";
    TDM dm;
    if (!dm.DataModule1Init(settings)) {
        std::cerr << dm.Report().ErrorText().toStdString() << "\n";
        return 1;
    }
    const std::string out = argv[2];
    // Also creates the output folder itself, as the parent of Template, and succeeds if both
    // exist.
    QDir().mkpath(QString::fromStdString(out + "/Template"));
    // The first failure skips the remaining files; those already written stay.
    const bool ok = SampleEstimate(dm.Defs(), out + "/事務所改修見積.rsf") &&
                    StandardTemplate(dm.Defs(), out + "/Template/内装改修標準.rst") &&
                    RestorationTemplate(dm.Defs(), out + "/Template/原状回復工事.rst");
    return ok ? 0 : 1;
}
