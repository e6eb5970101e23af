#include "output/htmlpage.h"

#include <functional>
#include <vector>

#include "engine/encoding.h"
#include "engine/numbertext.h"
#include "engine/safefile.h"

namespace tavix {

namespace {

constexpr std::string_view Font = "<FONT FACE=\"ＭＳ Ｐゴシック\">";
constexpr std::string_view CellEnd = "</FONT></TD>\r\n";
constexpr std::string_view RowStart = "<TR VALIGN=\"bottom\">\r\n";
constexpr std::string_view RowEnd = "</TR>\r\n";
constexpr std::string_view EmptyCell = "<TD ALIGN=\"left\">&nbsp;<FONT FACE=\"ＭＳ Ｐゴシック\"> </FONT></TD>\r\n";
constexpr std::string_view EmptyHeadingCell =
    "<TD BGCOLOR=#CCFFCC ALIGN=\"left\">&nbsp;<FONT FACE=\"ＭＳ Ｐゴシック\"> </FONT></TD>\r\n";

// Lines go out in blocks of about this size, always whole lines.
constexpr size_t BlockSize = 1 << 16;

// A cell's display text without copying it when the format leaves it as it is.
class CellText {
public:
    const std::string& Of(const TData* r, int c) {
        const std::string& format = r->Formats(c);
        const std::string& value = r->Values(c);
        if (format.empty() || value.empty()) return value;
        formatted_ = FormatValue(format, value);
        return formatted_;
    }

private:
    std::string formatted_;
};

// Per view item: the catalogue column of its field, and the parent column of
// the first ECO entry naming that field as its child (-1 for none).
struct ItemColumns {
    int column = 0;
    int ecoParent = -1;
};

// The sheet tree's nodes level by level, each level in tree order: the top
// sheets, then the rows owning rows under each node in row order. Rows
// reachable from the top sheets form a tree (each has one owner), so this ends.
std::vector<std::vector<const TData*>> NodesByLevel(const Document& doc) {
    std::vector<std::vector<const TData*>> levels;
    std::vector<const TData*> level;
    for (const TData* top : doc.TopSheets()) level.push_back(top);
    while (!level.empty()) {
        std::vector<const TData*> next;
        for (const TData* node : level)
            for (const TData* r = node->Rows; r; r = r->Next)
                if (r->Rows) next.push_back(r);
        levels.push_back(std::move(level));
        level = std::move(next);
    }
    return levels;
}

void ProducePage(const Document& doc, const TView& view, const Definitions& defs, std::string_view charset,
                 const std::function<bool(const std::string&)>& emit) {
    std::string out;
    out.reserve(BlockSize + 4096);
    auto flush = [&](bool always) {
        if (out.size() < BlockSize && !always) return true;
        const bool ok = emit(out);
        out.clear();
        return ok;
    };
    CellText text;

    out += "<HTML>\r\n<HEAD>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
    out += charset;
    out += "\">\r\n<TITLE>Tavix Document</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<H1><CENTER>";
    const std::vector<TData*> tops = doc.TopSheets();
    const std::string* heading = nullptr;
    if (!tops.empty()) heading = &text.Of(tops.front(), defs.ColumnIndex("DOCUMENT"));
    if (heading && !heading->empty()) AppendHtmlEscaped(out, *heading);
    else out += "&nbsp;";
    out += "</CENTER></H1>\r\n<Table border>\r\n";
    out += RowStart;
    for (const TViewItem& item : view.Items) {
        out += "<TD ALIGN=\"center\">";
        out += Font;
        AppendHtmlEscaped(out, item.Title);
        out += CellEnd;
    }
    out += RowEnd;

    std::vector<ItemColumns> items;
    for (const TViewItem& item : view.Items) {
        ItemColumns ic;
        ic.column = defs.ColumnIndex(item.Class);
        for (const TEcoPair& eco : defs.EcoMap.Pairs) {
            if (eco.Child == item.Class) {
                ic.ecoParent = defs.ColumnIndex(eco.Parent);
                break;
            }
        }
        items.push_back(ic);
    }

    auto cell = [&](const TData* r, int c, bool heading) {
        const std::string& value = text.Of(r, c);
        if (value.empty()) {
            out += heading ? EmptyHeadingCell : EmptyCell;
            return;
        }
        out += heading ? "<TD BGCOLOR=#CCFFCC ALIGN=\"" : "<TD ALIGN=\"";
        out += HtmlAlignWord(r->Aligns(c));
        out += "\">";
        out += Font;
        AppendHtmlEscaped(out, value);
        out += CellEnd;
    };
    auto row = [&](const TData* r) {
        out += RowStart;
        for (const ItemColumns& ic : items) cell(r, ic.column, false);
        out += RowEnd;
    };

    for (const std::vector<const TData*>& level : NodesByLevel(doc)) {
        for (const TData* sheet : level) {
            if (!sheet->Rows) continue;
            out += RowStart;
            for (const ItemColumns& ic : items) {
                if (ic.ecoParent >= 0) cell(sheet, ic.ecoParent, true);
                else out += EmptyHeadingCell;
            }
            out += RowEnd;
            for (const TData* r = sheet->Rows; r; r = r->Next) {
                row(r);
                if (!flush(false)) return;
            }
            for (const TData* r = sheet->TotalRows; r; r = r->Next) row(r);
            // The separator: empty cells with no row around them.
            for (size_t k = 0; k < items.size(); ++k) out += EmptyCell;
            if (!flush(false)) return;
        }
    }
    out += "</Table>\r\n</BODY>\r\n</HTML>\r\n";
    flush(true);
}

// CP932 naming "x-sjis" when every character fits, else UTF-8 naming "utf-8".
// restart() discards what was written so far. False when write failed.
bool EmitPage(const Document& doc, const TView& view, const Definitions& defs,
              const std::function<bool(std::string_view)>& write, const std::function<bool()>& restart,
              bool& utf8) {
    Cp932Encoder encoder;
    std::string encoded;
    bool ok = true, fits = true;
    utf8 = false;
    ProducePage(doc, view, defs, "x-sjis", [&](const std::string& block) {
        encoded.clear();
        if (!encoder.Encode(block, encoded)) {
            fits = false;
            return false;
        }
        ok = write(encoded);
        return ok;
    });
    if (!ok) return false;
    if (fits) return true;
    if (!restart()) return false;
    utf8 = true;
    ProducePage(doc, view, defs, "utf-8", [&](const std::string& block) {
        ok = write(block);
        return ok;
    });
    return ok;
}

}  // namespace

const char* HtmlAlignWord(const std::string& code) {
    if (code == "1") return "right";
    if (code == "2") return "center";
    return "left";
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* ref = nullptr;
        switch (text[i]) {
        case '&': ref = "&amp;"; break;
        case '<': ref = "&lt;"; break;
        case '>': ref = "&gt;"; break;
        case '"': ref = "&quot;"; break;
        default: continue;
        }
        out.append(text.substr(from, i - from));
        out += ref;
        from = i + 1;
    }
    out.append(text.substr(from));
}

std::string HtmlPageText(const Document& doc, const TView& view, const Definitions& defs, std::string_view charset) {
    std::string page;
    ProducePage(doc, view, defs, charset, [&](const std::string& block) {
        page += block;
        return true;
    });
    return page;
}

std::string HtmlPageBytes(const Document& doc, const TView& view, const Definitions& defs, bool* utf8) {
    std::string out;
    bool u = false;
    EmitPage(
        doc, view, defs,
        [&](std::string_view b) {
            out.append(b);
            return true;
        },
        [&] {
            out.clear();
            return true;
        },
        u);
    if (utf8) *utf8 = u;
    return out;
}

HtmlWriteResult WriteHtmlPage(const std::string& path, const Document& doc, const TView& view,
                              const Definitions& defs) {
    HtmlWriteResult result;
    ReplacingFile file(path);
    result.ok = file.Open() &&
                EmitPage(
                    doc, view, defs, [&](std::string_view b) { return file.Write(b); },
                    [&] { return file.Restart(); }, result.utf8) &&
                file.Commit();
    if (!result.ok) result.error = file.Error();
    return result;
}

std::string HtmlFileName(const std::string& chosen) {
    const size_t slash = chosen.find_last_of('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(chosen)
                                                              : std::string_view(chosen).substr(slash + 1);
    if (name.find('.') != std::string_view::npos) return chosen;
    return chosen + ".html";
}

int FirstViewIndex(const TViewList& views, const Document& doc) {
    if (views.Views.empty()) return -1;
    const std::vector<TData*> tops = doc.TopSheets();
    if (tops.empty()) return 0;
    const int c = TreeClassIndex(tops.front());
    for (int i = 0; i < views.ViewCount(); ++i) {
        const TView& v = views.Views[i];
        if ((v.Tree == 0 || v.Tree == c + 1) && (v.Level == 0 || v.Level == 1)) return i;
    }
    return 0;
}

int ViewIndexByName(const TViewList& views, const std::string& name) {
    for (int i = 0; i < views.ViewCount(); ++i)
        if (views.Views[i].Name == name) return i;
    return -1;
}

}  // namespace tavix
