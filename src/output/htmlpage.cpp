#include "output/htmlpage.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/encoding.h"
#include "engine/numbertext.h"
#include "engine/safefile.h"

namespace tavix {

namespace {

// Lines go out in blocks of about this size, always whole lines.
constexpr size_t BlockSize = 1 << 16;

// A cell's display text without copying it when the format leaves it as it is.
class CellText {
public:
    // The result refers either to the record's own string or to formatted_, which the next
    // formatted cell overwrites. Use it before calling Of again.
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

// The page's texts in the encoding of the file. The fixed parts of the lines
// are converted once; inserted texts are escaped, then converted.
class PageEncoding {
public:
    virtual ~PageEncoding() = default;
    // A fixed text; false when it has no form in this encoding.
    virtual bool Fixed(std::string_view utf8, std::string& out) = 0;
    // Appends an inserted text, escaped; false when it has no form in this encoding.
    virtual bool Text(std::string& out, std::string_view utf8) = 0;
};

class Utf8Encoding : public PageEncoding {
public:
    bool Fixed(std::string_view utf8, std::string& out) override {
        out.assign(utf8);
        return true;
    }
    bool Text(std::string& out, std::string_view utf8) override {
        if (FindEscapedByte(utf8, 0) == std::string_view::npos) {
            AppendHtmlEscaped(out, utf8);
            return true;
        }
        // A byte kept undecoded from the document has no place in UTF-8.
        AppendHtmlEscaped(out, ReplaceEscapedBytes(utf8));
        return true;
    }
};

// ASCII is the same in CP932; other texts are encoded once each, as an
// estimate repeats its names, units and standards on row after row.
class Cp932Encoding : public PageEncoding {
public:
    bool Fixed(std::string_view utf8, std::string& out) override {
        out.clear();
        return encoder_.Encode(utf8, out);
    }
    bool Text(std::string& out, std::string_view utf8) override {
        bool ascii = true;
        // The cast matters where char is signed: a byte such as 0xE3 would be negative there and
        // pass for ASCII.
        for (char ch : utf8)
            if (static_cast<unsigned char>(ch) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            AppendHtmlEscaped(out, utf8);
            return true;
        }
        // The cache is keyed by the escaped text, so a hit can be appended as it stands. The
        // member buffer saves an allocation per call.
        escaped_.clear();
        AppendHtmlEscaped(escaped_, utf8);
        auto it = cache_.find(escaped_);
        if (it == cache_.end()) {
            std::string encoded;
            if (!encoder_.Encode(escaped_, encoded)) return false;
            // A full cache (65536 texts) is emptied as a whole, which bounds memory on long
            // documents. This has to come before emplace, as clear would invalidate the new
            // iterator.
            if (cache_.size() >= MaxCached) cache_.clear();
            it = cache_.emplace(escaped_, std::move(encoded)).first;
        }
        out += it->second;
        return true;
    }

private:
    static constexpr size_t MaxCached = 1 << 16;
    Cp932Encoder encoder_;
    std::string escaped_;
    std::unordered_map<std::string, std::string> cache_;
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
    // With top sheets A and B, where A has rows a1 and a2, B has b1, and only a1 and b1 own rows,
    // the levels are {A, B} and {a1, b1}. Top sheets are listed even without rows; deeper nodes
    // always have some.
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

// The fixed parts of the page's lines, in the page's encoding.
struct FixedParts {
    std::string head, headEnd, rowStart, rowEnd, titleStart, cellStart, headingStart, alignEnd, font, cellEnd,
        emptyCell, emptyHeading, tail;
};

// The charset is only written into the meta tag; enc decides the real bytes, so the caller must
// pass a matching pair. The font name is not ASCII, which is why even fixed parts need converting.
// On false, p is partly filled.
bool MakeFixedParts(PageEncoding& enc, std::string_view charset, FixedParts& p) {
    const std::string font = "<FONT FACE=\"ＭＳ Ｐゴシック\">";
    const std::pair<std::string*, std::string> parts[] = {
        {&p.head, "<HTML>\r\n<HEAD>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                      std::string(charset) +
                      "\">\r\n<TITLE>Tavix Document</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<H1><CENTER>"},
        {&p.headEnd, "</CENTER></H1>\r\n<Table border>\r\n"},
        {&p.rowStart, "<TR VALIGN=\"bottom\">\r\n"},
        {&p.rowEnd, "</TR>\r\n"},
        {&p.titleStart, "<TD ALIGN=\"center\">"},
        {&p.cellStart, "<TD ALIGN=\""},
        {&p.headingStart, "<TD BGCOLOR=#CCFFCC ALIGN=\""},
        {&p.alignEnd, "\">"},
        {&p.font, font},
        {&p.cellEnd, "</FONT></TD>\r\n"},
        {&p.emptyCell, "<TD ALIGN=\"left\">&nbsp;" + font + " </FONT></TD>\r\n"},
        {&p.emptyHeading, "<TD BGCOLOR=#CCFFCC ALIGN=\"left\">&nbsp;" + font + " </FONT></TD>\r\n"},
        {&p.tail, "</Table>\r\n</BODY>\r\n</HTML>\r\n"},
    };
    for (const auto& [to, text] : parts)
        if (!enc.Fixed(text, *to)) return false;
    return true;
}

// The two failures are kept apart because only NotEncodable is worth a second try in another
// encoding.
enum class Produced { Done, NotEncodable, WriteFailed };

// Blocks may already have gone to emit when NotEncodable comes back, so a caller that tries again
// must first discard them.
Produced ProducePage(const Document& doc, const TView& view, const Definitions& defs, std::string_view charset,
                     PageEncoding& enc, const std::function<bool(const std::string&)>& emit) {
    FixedParts f;
    if (!MakeFixedParts(enc, charset, f)) return Produced::NotEncodable;

    std::string out;
    out.reserve(BlockSize + 4096);
    // Does nothing and reports success while less than a block is waiting, unless always is set.
    // It is called between lines, so a block exceeds BlockSize by whatever the last lines added;
    // the reserve above leaves room for that.
    auto flush = [&](bool always) {
        if (out.size() < BlockSize && !always) return true;
        const bool ok = emit(out);
        out.clear();
        return ok;
    };
    CellText text;

    out += f.head;
    const std::vector<TData*> tops = doc.TopSheets();
    const std::string* heading = nullptr;
    // Points into the record or into text's buffer; it is used up before text formats another
    // cell.
    if (!tops.empty()) heading = &text.Of(tops.front(), defs.ColumnIndex("DOCUMENT"));
    if (heading && !heading->empty()) {
        if (!enc.Text(out, *heading)) return Produced::NotEncodable;
    } else {
        out += "&nbsp;";
    }
    out += f.headEnd;
    out += f.rowStart;
    for (const TViewItem& item : view.Items) {
        out += f.titleStart;
        out += f.font;
        if (!enc.Text(out, item.Title)) return Produced::NotEncodable;
        out += f.cellEnd;
    }
    out += f.rowEnd;

    // Column numbers are looked up once per view item here, so that the row loops need no search
    // by name.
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

    auto cell = [&](const TData* r, int c, bool isHeading) {
        const std::string& value = text.Of(r, c);
        // An empty value gets the ready-made cell with a non-breaking space, always left-aligned
        // whatever the record's alignment says.
        if (value.empty()) {
            out += isHeading ? f.emptyHeading : f.emptyCell;
            return true;
        }
        out += isHeading ? f.headingStart : f.cellStart;
        out += HtmlAlignWord(r->Aligns(c));
        out += f.alignEnd;
        out += f.font;
        if (!enc.Text(out, value)) return false;
        out += f.cellEnd;
        return true;
    };
    auto row = [&](const TData* r) {
        out += f.rowStart;
        for (const ItemColumns& ic : items)
            if (!cell(r, ic.column, false)) return false;
        out += f.rowEnd;
        return true;
    };

    for (const std::vector<const TData*>& level : NodesByLevel(doc)) {
        for (const TData* sheet : level) {
            // Skips top sheets without rows, which would otherwise give a heading and a separator
            // with nothing between them.
            if (!sheet->Rows) continue;
            out += f.rowStart;
            // The heading shows the owner's own cells: each item takes the value from its ECO
            // parent column in the owning record, or stays blank when it has none.
            for (const ItemColumns& ic : items) {
                if (ic.ecoParent < 0) out += f.emptyHeading;
                else if (!cell(sheet, ic.ecoParent, true)) return Produced::NotEncodable;
            }
            out += f.rowEnd;
            for (const TData* r = sheet->Rows; r; r = r->Next) {
                if (!row(r)) return Produced::NotEncodable;
                // Checked after each row, so one large sheet does not pile up in memory; total
                // rows wait for the check after the separator.
                if (!flush(false)) return Produced::WriteFailed;
            }
            for (const TData* r = sheet->TotalRows; r; r = r->Next)
                if (!row(r)) return Produced::NotEncodable;
            // The separator: empty cells with no row around them.
            for (size_t k = 0; k < items.size(); ++k) out += f.emptyCell;
            if (!flush(false)) return Produced::WriteFailed;
        }
    }
    out += f.tail;
    return flush(true) ? Produced::Done : Produced::WriteFailed;
}

// CP932 naming "x-sjis" when every character fits, else (restarted) UTF-8
// naming "utf-8". False when writing failed.
bool EmitPage(const Document& doc, const TView& view, const Definitions& defs, SafeSink& sink, bool& utf8) {
    utf8 = false;
    const auto emit = [&](const std::string& block) { return sink.Write(block); };
    {
        Cp932Encoding cp932;
        const Produced p = ProducePage(doc, view, defs, "x-sjis", cp932, emit);
        // Done and WriteFailed both end here: a sink that failed to write is not tried again in
        // UTF-8.
        if (p != Produced::NotEncodable) return p == Produced::Done;
    }
    // An unencodable character may turn up late, after CP932 blocks were written, so the sink has
    // to start over before the UTF-8 page.
    if (!sink.Restart()) return false;
    utf8 = true;
    Utf8Encoding plain;
    return ProducePage(doc, view, defs, "utf-8", plain, emit) == Produced::Done;
}

}  // namespace

// Codes other than "1" and "2", the empty one included, mean left. The words must stay plain
// ASCII, since they are put into the page without conversion.
const char* HtmlAlignWord(const std::string& code) {
    if (code == "1") return "right";
    if (code == "2") return "center";
    return "left";
}

// Copies unchanged runs whole and replaces single characters between them: for a<b it appends "a",
// then "&lt;", and the tail "b" after the loop. Looking at single bytes is enough in UTF-8, where
// the bytes of longer characters are all 0x80 or above.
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

// The text is UTF-8 whatever charset says. The result of ProducePage can be ignored, as neither
// this encoding nor this emit ever reports failure.
std::string HtmlPageText(const Document& doc, const TView& view, const Definitions& defs, std::string_view charset) {
    std::string page;
    Utf8Encoding plain;
    ProducePage(doc, view, defs, charset, plain, [&](const std::string& block) {
        page += block;
        return true;
    });
    return page;
}

std::string HtmlPageBytes(const Document& doc, const TView& view, const Definitions& defs, bool* utf8) {
    bool u = false;
    std::string out = ProducedBytes([&](SafeSink& sink) { return EmitPage(doc, view, defs, sink, u); });
    if (utf8) *utf8 = u;
    return out;
}

// The callback sets result.utf8 while the file is being written, so it tells which encoding was
// tried last even when ok is false.
HtmlWriteResult WriteHtmlPage(const std::string& path, const Document& doc, const TView& view,
                              const Definitions& defs) {
    HtmlWriteResult result;
    SafeWriteResult w =
        SafeWriteFile(path, [&](SafeSink& sink) { return EmitPage(doc, view, defs, sink, result.utf8); });
    result.ok = w.ok;
    if (!result.ok) result.error = std::move(w.error);
    return result;
}

// Only a dot after the last slash counts as an extension: "a.b/page" becomes "a.b/page.html",
// while "page.v2" stays as it is.
std::string HtmlFileName(const std::string& chosen) {
    const size_t slash = chosen.find_last_of('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(chosen)
                                                              : std::string_view(chosen).substr(slash + 1);
    if (name.find('.') != std::string_view::npos) return chosen;
    return chosen + ".html";
}

// Gives -1 without views, and 0 when the document has no sheets or no view fits.
int FirstViewIndex(const TViewList& views, const Document& doc) {
    if (views.Views.empty()) return -1;
    const std::vector<TData*> tops = doc.TopSheets();
    if (tops.empty()) return 0;
    const int c = TreeClassIndex(tops.front());
    for (int i = 0; i < views.ViewCount(); ++i) {
        // Tree counts from 1 and 0 fits any class: class index 2 accepts a view with Tree 0 or 3,
        // provided its Level is 0 or 1.
        const TView& v = views.Views[i];
        if ((v.Tree == 0 || v.Tree == c + 1) && (v.Level == 0 || v.Level == 1)) return i;
    }
    return 0;
}

// The match is exact, case included; of views sharing a name the first wins, and -1 means none has
// it.
int ViewIndexByName(const TViewList& views, const std::string& name) {
    for (int i = 0; i < views.ViewCount(); ++i)
        if (views.Views[i].Name == name) return i;
    return -1;
}

}  // namespace tavix
