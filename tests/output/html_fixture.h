// A small estimate for the HTML page tests: a summary sheet whose first row
// owns a breakdown that owns another (three levels), a row owning only total
// rows, a shared sheet of a second tree, an empty third top sheet; cell
// formats and all three alignments; ECO entries for the sheets' heading lines.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "definitions/views.h"

namespace tavix::testing {

inline const std::vector<std::string> HtmlColumns = {"DOCUMENT", "品名", "規格", "数量", "単位",
                                                     "単価",     "金額", "備考", "工種"};

struct HtmlEstimate {
    Definitions defs;
    Document doc;
    TView view;

    int Col(const std::string& name) const { return defs.ColumnIndex(name); }

    // A cell with its format and alignment.
    void Set(TData* r, const std::string& name, const std::string& value, const std::string& format = "",
             const std::string& align = "0") {
        const int c = Col(name);
        r->SetValues(c, value);
        r->SetFormats(c, format);
        r->SetAligns(c, align);
    }
    TData* Row(TData* owner, int kind, const std::string& name) {
        TData* r = AppendChild(doc, owner, kind, defs.ColumnCount());
        r->Serial = CountList(kind == 0 ? (owner ? owner->Rows : nullptr) : owner->TotalRows);
        Set(r, "品名", name);
        return r;
    }
    void Item(TData* r, const std::string& standard, const std::string& qty, const std::string& unit,
              const std::string& price, const std::string& amount) {
        Set(r, "規格", standard);
        Set(r, "数量", qty, "#,##0.", "1");
        Set(r, "単位", unit, "", "2");
        Set(r, "単価", price, "#,##0", "1");
        Set(r, "金額", amount, "#,##0", "1");
    }
};

inline HtmlEstimate MakeHtmlEstimate() {
    HtmlEstimate e;
    for (const std::string& n : HtmlColumns) {
        TClass c;
        c.FieldName = n;
        c.ValueType = (n == "数量" || n == "単価" || n == "金額") ? 1 : 0;
        e.defs.ClassDef.Columns.push_back(c);
    }
    // The sheet's own name above its 品名 column, the owning row's amount
    // above 金額, its 工種 above 単位 (empty on some sheets), and a second
    // entry for 品名 that must lose to the first.
    e.defs.EcoMap.Pairs = {{"品名", "品名"}, {"金額", "金額"}, {"工種", "単位"}, {"備考", "品名"}};

    e.view.Seq = 1;
    e.view.Name = "標準";
    const std::vector<std::pair<std::string, std::string>> items = {
        {"品名", "名称"}, {"規格", "規格・寸法"}, {"数量", "数量"}, {"単位", "単位"}, {"単価", "単価"}, {"金額", "金額"}};
    for (const auto& [cls, title] : items) {
        TViewItem it;
        it.Class = cls;
        it.Title = title;
        it.Column = e.defs.ColumnIndex(cls);
        e.view.Items.push_back(it);
    }

    TData* top = e.Row(nullptr, 0, "総括表");
    top->Serial = 1;
    e.Set(top, "DOCUMENT", "事務所改修 御見積書");

    TData* interior = e.Row(top, 0, "内装工事");
    e.Item(interior, "事務室", "1", "式", "", "1234567");
    e.Set(interior, "工種", "建築");
    e.Set(interior, "備考", "負けるはずの見出し");
    TData* electric = e.Row(top, 0, "電気設備工事");
    e.Item(electric, "", "1", "式", "", "350000.4");
    TData* demolition = e.Row(top, 0, "解体工事");
    e.Item(demolition, "", "", "", "", "");
    e.Row(demolition, 1, "合計");  // a sheet of total rows only: no node
    TData* sum = e.Row(top, 1, "合計");
    e.Set(sum, "金額", "1584567.4", "#,##0", "1");
    TData* tax = e.Row(top, 1, "消費税");
    e.Set(tax, "金額", "158456.74", "#,##0.00", "1");

    TData* board = e.Row(interior, 0, "石膏ボード張り");
    e.Item(board, "t=12.5mm", "120.50", "㎡", "1800", "216900");
    TData* cloth = e.Row(interior, 0, "クロス貼り");
    e.Item(cloth, "不燃 準耳付", "1234.5", "㎡", "950", "1172775");
    e.Set(cloth, "金額", "1172775", "#,##0", "2");
    TData* note = e.Row(interior, 0, "");
    e.Set(note, "備考", "搬入費別途");
    e.Set(note, "規格", "※搬入費別途");
    TData* total = e.Row(interior, 1, "合計");
    e.Set(total, "金額", "1389675", "#,##0", "1");

    TData* paper = e.Row(cloth, 0, "量産クロス");
    e.Item(paper, "SP-9901", "1000", "㎡", "800", "800000");
    TData* paste = e.Row(cloth, 0, "糊・副資材");
    e.Item(paste, "", "1", "式", "372775", "372775");
    TData* clothTotal = e.Row(cloth, 1, "小計");
    e.Set(clothTotal, "金額", "1172775", "#,##0", "1");

    TData* shared = e.Row(nullptr, 0, "共有");
    shared->Serial = 2;
    TData* common = e.Row(shared, 0, "共通仮設");
    e.Item(common, "養生", "1", "式", "45000", "45000");

    TData* empty = e.Row(nullptr, 0, "空のシート");
    empty->Serial = 3;
    return e;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class HtmlTempDir {
public:
    HtmlTempDir() {
        char tmpl[] = "/tmp/tavix-html-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~HtmlTempDir() { std::system(("chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tavix::testing
