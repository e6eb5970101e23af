/*
 * Loads a spreadsheet template from its zip package and writes a report workbook in which every
 * sheet is a filled copy of a template sheet. Loading checks the parts, follows the relationships
 * from the package root to the workbook and its worksheets, and indexes the cells whose text is a
 * marker. The writer then collects pages: a page is started, values are set by marker, and the
 * page is finished; values given while no page is open are dropped. Write does the work at the
 * end: it splits each used sheet into text pieces once, joins them with each page's cells, clones
 * the parts a sheet refers to, and packs what the relationships still reach. The template's parts
 * and parsed sheets are read but not changed, so pages can share them.
 */
#include "output/xlsx.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <set>

#include "engine/asciitext.h"
#include "output/xmltext.h"

namespace tavix {

namespace {

// Whitespace, comments, processing instructions and the declaration are kept as nodes, so a part
// that is parsed and serialized again loses none of them. Dropping parse_ws_pcdata would lose a
// text that consists of blanks.
constexpr unsigned ParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_declaration |
                                  pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi;
constexpr char ContentTypesPart[] = "[Content_Types].xml";
constexpr char RootRelsPart[] = "_rels/.rels";
// Relationship types are compared by their tail, because the transitional and the strict form of
// the format use different address prefixes before the same last word.
constexpr char RelTypeWorksheet[] = "/worksheet";
constexpr char RelTypeSharedStrings[] = "/sharedStrings";
constexpr char RelTypeCalcChain[] = "/calcChain";
constexpr char RelTypeOfficeDocument[] = "/officeDocument";

// Producers choose their own prefixes, so elements are compared by local name: "x:row" and "row"
// both give "row". The result points into the node's own name and is good only as long as that
// name stands.
const char* LocalName(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) { return std::strcmp(LocalName(n), local) == 0; }

// Looks at direct children only and gives the first match. Without one the result is a null node,
// which pugixml accepts in further calls, so Child(Child(a, "b"), "c") needs no test in between.
pugi::xml_node Child(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Is(c, local)) return c;
    return {};
}

// "x:" when the element's name has a prefix.
std::string PrefixOf(const pugi::xml_node& n) {
    // The colon is part of the result, so a new element name is made by plain joining: "x:" +
    // "sheet", or "" + "sheet". PrefixOfName below gives the prefix without it.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, colon + 1) : std::string();
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Keeps the slash, so DirOf(part) + BaseOf(part) is the part again: "xl/workbook.xml" splits into
// "xl/" and "workbook.xml". A name without a folder gives an empty string.
std::string DirOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string BaseOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? part : part.substr(slash + 1);
}

// Relationships of a part lie in a _rels folder beside it: "xl/worksheets/sheet1.xml" gives
// "xl/worksheets/_rels/sheet1.xml.rels".
std::string RelsPartOf(const std::string& part) { return DirOf(part) + "_rels/" + BaseOf(part) + ".rels"; }

// Compares without regard to ASCII case, so "SHEET1.XML" counts as XML too.
bool HasExtension(const std::string& part, std::initializer_list<const char*> tails) {
    for (const char* tail : tails)
        if (part.size() >= std::strlen(tail) &&
            EqualsIgnoringAsciiCase(part.substr(part.size() - std::strlen(tail)), tail))
            return true;
    return false;
}

bool IsXmlPart(const std::string& part) { return HasExtension(part, {".xml", ".rels"}); }
// Legacy drawings (comments) are markup too, though producers write them loosely.
bool IsMarkupPart(const std::string& part) { return IsXmlPart(part) || HasExtension(part, {".vml"}); }

// The package part a relationship target names, relative to the source part.
std::string ResolveTarget(const std::string& sourcePart, const std::string& target) {
    // A target with a leading slash counts from the package root, any other from the folder of the
    // source part. From "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" becomes
    // "xl/drawings/drawing1.xml".
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : DirOf(sourcePart) + target;
    std::vector<std::string> segments;
    size_t start = 0;
    // The bound includes path.size() so that the last segment is handled like the others; start
    // then becomes size + 1 and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            // A ".." with nothing left to remove is ignored, so a target cannot climb above the
            // package root.
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) out += (i ? "/" : "") + segments[i];
    return out;
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

// Text of a shared string item or an inline string: <t>, or the runs' <t>s;
// phonetic runs (<rPh>) are not part of the text.
std::string StringItemText(const pugi::xml_node& si) {
    // The runs are joined without a separator, so a marker whose characters are formatted
    // differently, and therefore split over several runs, is still seen as one text.
    std::string text;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (Is(c, "t")) text += c.text().get();
        else if (Is(c, "r"))
            if (pugi::xml_node t = Child(c, "t")) text += t.text().get();
    }
    return text;
}

struct StringWriter : pugi::xml_writer {
    // Appends to the caller's string, which has to outlive the writer.
    std::string& out;
    explicit StringWriter(std::string& o) : out(o) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string Serialize(const pugi::xml_document& doc) {
    std::string out;
    StringWriter w(out);
    // Raw format adds no indentation, which would otherwise become text in the part. The flag only
    // suppresses a default declaration; one that was parsed is a node of the document and is
    // written with it. MakePieces also relies on the raw form.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

// The document takes its own copy of the bytes, so they may go away afterwards. The error starts
// with the part's name, and a null error pointer is allowed.
bool ParseXml(pugi::xml_document& doc, const std::string& bytes, const std::string& part, std::string* error) {
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), ParseOptions);
    if (!r) {
        if (error) *error = part + ": " + r.description();
        return false;
    }
    return true;
}

// Target is kept as written and has to go through ResolveTarget before it names a part. External
// targets, such as web links, are not parts of the package and are skipped wherever parts are
// looked up.
struct Relationship {
    std::string Id, Type, Target;
    bool External = false;
};

std::vector<Relationship> ReadRels(const pugi::xml_document& doc) {
    std::vector<Relationship> rels;
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !Is(r, "Relationship")) continue;
        Relationship rel;
        // A missing attribute reads as an empty string, so an incomplete relationship is still
        // listed and simply matches no type.
        rel.Id = r.attribute("Id").value();
        rel.Type = r.attribute("Type").value();
        rel.Target = r.attribute("Target").value();
        rel.External = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
        rels.push_back(std::move(rel));
    }
    return rels;
}

std::string NumberText(double x) {
    char buf[32];
    // Gives the shortest text that reads back as the same double, 0.1 as "0.1", with a decimal
    // point whatever the locale. Such a text has at most 24 characters, so the buffer suffices.
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// Sheet references in a defined name's formula: 'old'! or old! become 'new'!.
std::string ReplaceSheetRefs(const std::string& formula, const std::string& oldName, const std::string& newName) {
    std::string quotedOld = "'";
    // Inside a quoted sheet name an apostrophe is doubled: the name A'B is written 'A''B'!. The
    // new name is quoted in every case, which a page name such as 3 needs, since it starts with a
    // digit.
    for (char ch : oldName) quotedOld += ch == '\'' ? std::string("''") : std::string(1, ch);
    quotedOld += "'!";
    std::string quotedNew = "'";
    for (char ch : newName) quotedNew += ch == '\'' ? std::string("''") : std::string(1, ch);
    quotedNew += "'!";
    const std::string plainOld = oldName + "!";
    std::string out;
    size_t i = 0;
    bool inString = false;
    while (i < formula.size()) {
        // Text inside double quotes is copied unchanged. A doubled quote within a literal flips
        // the flag twice and so leaves it as it was.
        if (formula[i] == '"') inString = !inString;
        if (!inString) {
            if (formula.compare(i, quotedOld.size(), quotedOld) == 0) {
                out += quotedNew;
                i += quotedOld.size();
                continue;
            }
            // An unquoted name must not be the tail of a longer one: with the old name Form,
            // Form!$A$1 becomes '3'!$A$1 while OldForm!$A$1 stays. Bytes from 0x80 belong to a
            // UTF-8 letter and count as part of a name.
            const bool boundary = i == 0 || [&] {
                const unsigned char p = static_cast<unsigned char>(formula[i - 1]);
                return p < 0x80 && !std::isalnum(p) && p != '_' && p != '.' && p != '\'';
            }();
            if (boundary && formula.compare(i, plainOld.size(), plainOld) == 0) {
                out += quotedNew;
                i += plainOld.size();
                continue;
            }
        }
        out += formula[i++];
    }
    return out;
}

// ---------------------------------------------------------------- namespaces

constexpr char RelationshipsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char CompatibilityNs[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Every prefix a part declares anywhere, bound to the first namespace it is
// declared with ("" is the default namespace). Producers declare where they
// like: on the root, on each element that uses a prefix, or both.
using Declarations = std::map<std::string, std::string>;

// Walks the tree in document order without recursion, so deep nesting costs no stack. Since
// emplace does not overwrite, the first declaration of a prefix wins.
void CollectDeclarations(const pugi::xml_node& root, Declarations& out) {
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element)
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const char* name = a.name();
                if (std::strcmp(name, "xmlns") == 0) out.emplace("", a.value());
                else if (std::strncmp(name, "xmlns:", 6) == 0) out.emplace(name + 6, a.value());
            }
        if (n.first_child()) n = n.first_child();
        else {
            while (n && n != root && !n.next_sibling()) n = n.parent();
            // Back at root the walk ends; going on to the next sibling here would leave the
            // subtree.
            if (!n || n == root) break;
            n = n.next_sibling();
        }
    }
}

// The namespace prefix is bound to at n; null when it is not bound there.
const char* BoundAt(pugi::xml_node n, const std::string& prefix) {
    // This prefix is bound by the XML standard itself and needs no declaration.
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    const std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    // The nearest declaration wins, as namespace scoping demands. The climb ends at the document
    // node, which is no element.
    for (; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
    return nullptr;
}

// Splits at the first colon and drops it, so "xmlns:r" gives "xmlns" and an unprefixed name gives
// an empty string.
std::string PrefixOfName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon) : std::string();
}

void Declare(pugi::xml_node n, const std::string& prefix, const std::string& uri) {
    n.append_attribute(prefix.empty() ? "xmlns" : ("xmlns:" + prefix).c_str()).set_value(uri.c_str());
}

// Declares on each element of the tree below root (root included) the
// prefixes its name and attributes use but its scope does not bind, from
// what the original part declared; lists of ignorable prefixes keep only
// prefixes bound where they stand. Parts the writer changes stay
// namespace-well-formed however the producer placed its declarations.
void MendNamespaces(pugi::xml_node root, const Declarations& known) {
    // Parents are visited before their children, so a declaration added to an element already
    // counts for everything below it and is not repeated there.
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element) {
            // The element's own prefix goes in even when empty. Unprefixed attributes are left
            // out, because an attribute without a prefix belongs to no namespace.
            std::vector<std::string> used{PrefixOfName(n.name())};
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const std::string p = PrefixOfName(a.name());
                if (!p.empty() && p != "xmlns") used.push_back(p);
            }
            for (const std::string& p : used) {
                // A prefix used by several attributes of one element is declared once, since after
                // the first Declare this test finds it bound.
                if (p.empty() || BoundAt(n, p)) continue;  // an unbound default namespace is no namespace
                // What the part itself declared comes first. The two fixed fallbacks matter when
                // the part declares neither prefix anywhere, for instance when Write adds r:id
                // attributes to a workbook that had none.
                auto k = known.find(p);
                if (k != known.end()) Declare(n, p, k->second);
                else if (p == "r") Declare(n, p, RelationshipsNs);
                else if (p == "mc") Declare(n, p, CompatibilityNs);
            }
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const std::string p = PrefixOfName(a.name());
                const char* local = std::strchr(a.name(), ':');
                if (p.empty() || p == "xmlns" || std::strcmp(local + 1, "Ignorable") != 0) continue;
                const char* uri = BoundAt(n, p);
                if (!uri || std::strcmp(uri, CompatibilityNs) != 0) continue;
                std::string kept, word;
                // The added blank ends the last word, so the loop needs no extra step after it.
                const std::string list = std::string(a.value()) + " ";
                for (char ch : list) {
                    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') {
                        word += ch;
                        continue;
                    }
                    if (word.empty()) continue;
                    if (!BoundAt(n, word)) {
                        // A prefix named in this list is often used by nothing else on the
                        // element, so the pass over names above has not declared it.
                        auto k = known.find(word);
                        if (k != known.end()) Declare(n, word, k->second);
                    }
                    // The markup compatibility rules make an unbound prefix in this list an error.
                    // Of "x14ac xr", where xr is declared nowhere in the part, "x14ac" remains.
                    if (BoundAt(n, word)) kept += (kept.empty() ? "" : " ") + word;
                    word.clear();
                }
                a.set_value(kept.c_str());
            }
        }
        if (n.first_child()) n = n.first_child();
        else {
            while (n && n != root && !n.next_sibling()) n = n.parent();
            if (!n || n == root) break;
            n = n.next_sibling();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- reading

XlsxWorkbook::XlsxWorkbook() = default;
XlsxWorkbook::~XlsxWorkbook() = default;

bool XlsxWorkbook::Load(const std::string& path, std::string* error) {
    // Parse appends to both lists, so they are emptied before a second load. After a false return
    // they may hold part of a workbook, so the object needs another load before it is used.
    sheets_.clear();
    sharedStrings_.clear();
    if (!parts_.Read(path, error)) return false;
    return Parse(error);
}

bool XlsxWorkbook::LoadBytes(std::string_view bytes, std::string* error) {
    sheets_.clear();
    sharedStrings_.clear();
    if (!parts_.ReadBytes(bytes, error)) return false;
    return Parse(error);
}

bool XlsxWorkbook::Parse(std::string* error) {
    // Comes before any part is parsed, so that the limits apply before memory is spent on document
    // trees.
    if (!CheckParts(error)) return false;
    // Find gives a part's name as the package spells it, or an empty string. That result, not the
    // name asked for, is the key into Bytes from here on.
    const std::string rootRels = parts_.Find(RootRelsPart);
    if (rootRels.empty()) {
        if (error) *error = "ブックではありません (_rels/.rels がありません)";
        return false;
    }
    pugi::xml_document rels;
    if (!ParseXml(rels, parts_.Bytes.at(rootRels), rootRels, error)) return false;
    workbookPart_.clear();
    for (const Relationship& r : ReadRels(rels))
        if (!r.External && EndsWith(r.Type, RelTypeOfficeDocument)) workbookPart_ = parts_.Find(ResolveTarget("", r.Target));
    if (workbookPart_.empty()) {
        if (error) *error = "ブックではありません (ブックの部品がありません)";
        return false;
    }
    pugi::xml_document wb;
    if (!ParseXml(wb, parts_.Bytes.at(workbookPart_), workbookPart_, error)) return false;
    // Sheets refer to their parts by relationship id. Should an id occur twice, the later
    // relationship replaces the earlier one.
    std::map<std::string, Relationship> byId;
    const std::string wbRels = parts_.Find(RelsPartOf(workbookPart_));
    if (!wbRels.empty()) {
        pugi::xml_document d;
        if (!ParseXml(d, parts_.Bytes.at(wbRels), wbRels, error)) return false;
        for (Relationship& r : ReadRels(d)) byId[r.Id] = r;
    }
    // The shared strings are read before any sheet, because IndexSheet needs them to turn a cell's
    // number into its text.
    for (const auto& [id, r] : byId) {
        if (r.External || !EndsWith(r.Type, RelTypeSharedStrings)) continue;
        const std::string part = parts_.Find(ResolveTarget(workbookPart_, r.Target));
        if (part.empty()) continue;
        pugi::xml_document sst;
        if (!ParseXml(sst, parts_.Bytes.at(part), part, error)) return false;
        // Every item is stored, even one without text: a cell names its string by position, and a
        // skipped item would shift all later ones.
        for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling())
            if (si.type() == pugi::node_element && Is(si, "si")) sharedStrings_.push_back(StringItemText(si));
    }
    pugi::xml_node sheets = Child(wb.document_element(), "sheets");
    // The entries are counted before the first sheet is parsed, so an overlong list is refused
    // cheaply.
    size_t entries = 0;
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling())
        if (s.type() == pugi::node_element && Is(s, "sheet")) ++entries;
    if (entries > MaxTemplateSheets) {
        if (error)
            *error = workbookPart_ + ": シートが多すぎます (" + std::to_string(entries) + " 枚。使えるのは " +
                     std::to_string(MaxTemplateSheets) + " 枚まで)";
        return false;
    }
    // Several sheet entries may name the same part. They then share one parsed content and one
    // marker index.
    std::map<std::string, std::shared_ptr<const SheetContent>> parsed;  // part -> content
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || !Is(s, "sheet")) continue;
        std::string rid;
        // The producer picks the prefix of the relationship id, so any prefixed attribute with the
        // local name id is taken. sheetId has no colon and does not match.
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
            const char* n = a.name();
            const char* colon = std::strchr(n, ':');
            if (colon && std::strcmp(colon + 1, "id") == 0) rid = a.value();
        }
        auto it = byId.find(rid);
        // Entries of other kinds, such as chart sheets, are skipped without an error. A position
        // in sheets_ can therefore be lower than the position in the workbook's own list; Write
        // maps one to the other.
        if (it == byId.end() || it->second.External || !EndsWith(it->second.Type, RelTypeWorksheet)) continue;
        const std::string part = parts_.Find(ResolveTarget(workbookPart_, it->second.Target));
        if (part.empty()) {
            if (error) *error = std::string("シート ") + s.attribute("name").value() + " の部品がありません";
            return false;
        }
        Sheet sheet;
        sheet.Name = s.attribute("name").value();
        sheet.Part = part;
        // A reference to the map's slot, so that filling it below also serves the next sheet with
        // the same part.
        std::shared_ptr<const SheetContent>& content = parsed[part];
        if (!content) {
            auto made = std::make_shared<SheetContent>();
            made->Xml = std::make_unique<pugi::xml_document>();
            if (!ParseXml(*made->Xml, parts_.Bytes.at(part), part, error)) return false;
            IndexSheet(*made);
            content = std::move(made);
        }
        sheet.Content = content;
        sheets_.push_back(std::move(sheet));
    }
    return true;
}

bool XlsxWorkbook::CheckParts(std::string* error) const {
    unsigned long long total = 0, largest = 0;
    std::string largestPart;
    for (const std::string& name : parts_.Names) {
        if (!IsMarkupPart(name)) continue;
        const std::string& bytes = parts_.Bytes.at(name);
        // Entities and outside references have no place in a workbook; the
        // office would follow them in the parts copied as they are.
        if (bytes.find("<!DOCTYPE") != std::string::npos) {
            if (error) *error = name + ": DOCTYPE (文書型宣言) を含む部品は使えません";
            return false;
        }
        // A parsed node or attribute costs a few dozen bytes besides its text.
        unsigned long long cost = bytes.size();
        // A rough estimate of the memory a parsed part takes, with closing tags counted too. For
        // <c r="A1"/> it is 11 bytes of text, 128 for the one tag and 40 for the one attribute,
        // 179 in all.
        for (char ch : bytes) cost += ch == '<' ? 2 * 64 : ch == '=' ? 40 : 0;
        total += cost;
        // The limit is on the sum of all parts, but the message names the costliest one, as that
        // is the likeliest place to cut.
        if (cost > largest) {
            largest = cost;
            largestPart = name;
        }
    }
    if (total > MaxParsedBytes) {
        if (error)
            *error = largestPart + ": 読み込むと約 " + std::to_string(largest >> 20) + " MB になり、ブック全体で上限 (" +
                     std::to_string(MaxParsedBytes >> 20) + " MB) を超えます";
        return false;
    }
    return true;
}

// The pointer must be to a pugi::xml_node; the cast cannot check it. Only shared and inline
// strings give a text, so numbers and formula results come back empty and cannot be taken for
// markers.
std::string XlsxWorkbook::CellText(const void* node) const {
    const pugi::xml_node c = *static_cast<const pugi::xml_node*>(node);
    const std::string t = c.attribute("t").value();
    if (t == "s") {
        const long idx = std::strtol(Child(c, "v").text().get(), nullptr, 10);
        // A number outside the string table gives an empty text instead of an error.
        return idx >= 0 && static_cast<size_t>(idx) < sharedStrings_.size() ? sharedStrings_[idx] : std::string();
    }
    if (t == "inlineStr") return StringItemText(Child(c, "is"));
    return {};
}

void XlsxWorkbook::IndexSheet(SheetContent& sheet) const {
    pugi::xml_node data = Child(sheet.Xml->document_element(), "sheetData");
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || !Is(row, "row")) continue;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !Is(c, "c")) continue;
            // Blanks and line ends around a marker do not count, so the key in Markers is the
            // trimmed text with its prefix.
            const std::string text = Trimmed(CellText(&c));
            // The prefix is two bytes long, and a cell that holds nothing but the prefix is no
            // marker.
            if (text.size() <= 2 || text.compare(0, 2, MarkerPrefix) != 0) continue;
            const std::string ref = c.attribute("r").value();
            // A cell without a reference could not be found again when the sheet is split into
            // pieces. Of two cells with the same reference, the first is indexed.
            if (ref.empty() || sheet.MarkerIndex.count(ref)) continue;
            const int index = static_cast<int>(sheet.MarkerRefs.size());
            sheet.MarkerRefs.push_back(ref);
            sheet.MarkerIndex[ref] = index;
            // One marker may stand in many cells. If B3 and D7 are the first marker cells and hold
            // the same text, MarkerRefs is {B3, D7} and the text maps to {0, 1}.
            sheet.Markers[text].push_back(index);
        }
    }
}

std::vector<std::string> XlsxWorkbook::SheetNames() const {
    std::vector<std::string> names;
    for (const Sheet& s : sheets_) names.push_back(s.Name);
    return names;
}

int XlsxWorkbook::SheetIndex(const std::string& name) const {
    // An exact match anywhere in the list goes before one that differs in ASCII case, so of "form"
    // and "Form" the one asked for is found. The result is -1 when neither pass finds the name.
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].Name == name) return static_cast<int>(i);
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (EqualsIgnoringAsciiCase(sheets_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

bool XlsxWorkbook::HasMarker(const std::string& worksheet, const std::string& marker) const {
    const int i = SheetIndex(worksheet);
    return i >= 0 && sheets_[i].Content->Markers.count(marker) != 0;
}

// The references come in document order. An unknown worksheet and an unknown marker both give an
// empty list.
std::vector<std::string> XlsxWorkbook::MarkerCells(const std::string& worksheet, const std::string& marker) const {
    std::vector<std::string> refs;
    const int i = SheetIndex(worksheet);
    if (i < 0) return refs;
    const SheetContent& content = *sheets_[i].Content;
    auto it = content.Markers.find(marker);
    if (it == content.Markers.end()) return refs;
    for (int k : it->second) refs.push_back(content.MarkerRefs[k]);
    return refs;
}

std::string XlsxWorkbook::SheetPart(const std::string& worksheet) const {
    const int i = SheetIndex(worksheet);
    return i < 0 ? std::string() : sheets_[i].Part;
}

// Scans the sheet from the start on each call, so it suits single lookups rather than reading
// whole sheets. An unknown sheet or cell gives a default XlsxCell.
XlsxCell XlsxWorkbook::Cell(const std::string& worksheet, const std::string& ref) const {
    XlsxCell cell;
    const int i = SheetIndex(worksheet);
    if (i < 0) return cell;
    pugi::xml_node data = Child(sheets_[i].Content->Xml->document_element(), "sheetData");
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !Is(c, "c") || ref != c.attribute("r").value()) continue;
            cell.Style = c.attribute("s").value();
            const std::string t = c.attribute("t").value();
            // The formula is tested first, because such a cell usually holds its last result as a
            // value as well.
            if (pugi::xml_node f = Child(c, "f")) {
                cell.Kind = XlsxCell::Type::Formula;
                cell.Text = f.text().get();
            } else if (t == "s" || t == "inlineStr") {
                cell.Kind = XlsxCell::Type::Text;
                cell.Text = CellText(&c);
            } else if (pugi::xml_node v = Child(c, "v")) {
                // Without a type attribute a cell is a number. Booleans, errors and formula
                // strings are reported as text with the raw value, so TRUE comes back as "1".
                cell.Kind = t.empty() || t == "n" ? XlsxCell::Type::Number : XlsxCell::Type::Text;
                cell.Text = v.text().get();
            } else {
                cell.Kind = XlsxCell::Type::Empty;
            }
            return cell;
        }
    }
    return cell;
}

// ---------------------------------------------------------------- writing

XlsxReportWriter::XlsxReportWriter(const XlsxWorkbook& tmpl) : tmpl_(tmpl) {}
XlsxReportWriter::~XlsxReportWriter() = default;

void XlsxReportWriter::StartPage(const std::string& worksheet, PageKind) {
    Page p;
    // An unknown worksheet is stored as -1 instead of being refused. SetValue ignores such a page
    // and Write leaves it out, but it keeps its place in the count.
    p.Sheet = tmpl_.SheetIndex(worksheet);
    pages_.push_back(std::move(p));
    open_ = true;
}

void XlsxReportWriter::SetValue(const std::string& marker, const CellValue& value) {
    if (!open_ || pages_.back().Sheet < 0) return;
    const XlsxWorkbook::SheetContent& s = *tmpl_.sheets_[pages_.back().Sheet].Content;
    auto it = s.Markers.find(marker);
    if (it == s.Markers.end()) return;
    // Fills is keyed by marker cell, so the value goes to every cell with that marker, and a
    // second call for the same marker on the page replaces the first.
    for (int k : it->second) pages_.back().Fills[k] = value;
}

// Only stops further values; the page stays in the list until it is written.
void XlsxReportWriter::FinishPage() { open_ = false; }

std::string XlsxReportWriter::PageSheetName(int i) { return std::to_string(i + 1); }

namespace {

// Everything the writer builds besides the untouched parts.
struct Output {
    // The template's package, which is read through this reference and not changed.
    const ZipParts& In;
    std::map<std::string, std::string> Made;   // new or rewritten parts
    // The keys use the package's own spelling where the part exists, so that results of Find can
    // be looked up directly.
    std::map<std::string, std::string> ContentTypeOf;  // Override part name (no "/") -> type
    std::vector<std::pair<std::string, std::string>> NewOverrides;
    std::set<std::string> Taken;  // part names in use
    // The highest table id given out so far; the next table gets one more.
    int TableId = 0;

    const std::string* Bytes(const std::string& part) const {
        // Rewritten parts hide the originals of the same name. The pointer leads into a map entry,
        // which stays in place while other parts are added.
        auto m = Made.find(part);
        if (m != Made.end()) return &m->second;
        auto i = In.Bytes.find(part);
        return i == In.Bytes.end() ? nullptr : &i->second;
    }
    std::string Unique(const std::string& wanted) {
        std::string name = wanted;
        // Only the last segment changes when a name is taken: "xl/a.xml" is tried next as
        // "xl/2_a.xml", then "xl/3_a.xml". Relationship targets can then keep their folder.
        for (int n = 2; Taken.count(name); ++n) name = DirOf(wanted) + std::to_string(n) + "_" + BaseOf(wanted);
        Taken.insert(name);
        return name;
    }
};

// Pictures are the same on all pages and are referred to, not copied. The folder is tested as
// well, because image types are usually given by file extension and then have no entry of their
// own.
bool SharedPart(const Output& o, const std::string& part) {
    auto it = o.ContentTypeOf.find(part);
    if (it != o.ContentTypeOf.end() && it->second.compare(0, 6, "image/") == 0) return true;
    return part.find("/media/") != std::string::npos;
}

// Copies part (and what its relationships reach, pictures aside) for page n;
// returns the copy's name.
std::string ClonePart(Output& o, const std::string& part, int n, std::map<std::string, std::string>& done,
                      std::string* error, int depth = 0) {
    // The map is filled before the relationships are followed. A part that two others use is thus
    // copied once for the page, and a part that points back at one already begun ends the
    // recursion.
    auto d = done.find(part);
    if (d != done.end()) return d->second;
    // For page 3, "xl/drawings/drawing1.xml" becomes "xl/drawings/tavix_page3_drawing1.xml".
    const std::string copy = o.Unique(DirOf(part) + "tavix_page" + std::to_string(n) + "_" + BaseOf(part));
    done[part] = copy;
    const std::string* bytes = o.Bytes(part);
    if (!bytes) return copy;
    std::string content = *bytes;
    // Tables need ids and names of their own in the workbook.
    if (EndsWith(part, ".xml")) {
        pugi::xml_document doc;
        if (doc.load_buffer(content.data(), content.size(), ParseOptions) && Is(doc.document_element(), "table")) {
            pugi::xml_node t = doc.document_element();
            t.attribute("id").set_value(++o.TableId);
            const std::string suffix = "_p" + std::to_string(n);
            // Table names must be unique in the whole workbook, not just on their sheet: on page 2
            // "Sales" becomes "Sales_p2".
            for (const char* a : {"name", "displayName"})
                if (pugi::xml_attribute at = t.attribute(a)) at.set_value((std::string(at.value()) + suffix).c_str());
            content = Serialize(doc);
        }
    }
    const std::string relsPart = o.In.Find(RelsPartOf(part));
    if (!relsPart.empty()) {
        pugi::xml_document rels;
        if (!ParseXml(rels, o.In.Bytes.at(relsPart), relsPart, error)) return {};
        for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !Is(r, "Relationship")) continue;
            if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
            const std::string target = r.attribute("Target").value();
            const std::string targetPart = o.In.Find(ResolveTarget(part, target));
            // Real packages nest a few levels; a deeper chain is shared rather than followed.
            if (targetPart.empty() || SharedPart(o, targetPart) || depth >= 16) continue;
            const std::string cloned = ClonePart(o, targetPart, n, done, error, depth + 1);
            // An empty name means failure, and the error text has been set deeper down.
            if (cloned.empty()) return {};
            // Same folder as the original: only the last segment changes.
            r.attribute("Target").set_value((DirOf(target) + BaseOf(cloned)).c_str());
        }
        // The relationship ids are kept and only their targets change, so the references inside
        // the copied content remain right without being touched.
        o.Made[RelsPartOf(copy)] = Serialize(rels);
    }
    o.Made[copy] = std::move(content);
    // A part typed by its file extension needs no entry, since the copy has the same extension.
    auto ct = o.ContentTypeOf.find(part);
    if (ct != o.ContentTypeOf.end()) o.NewOverrides.emplace_back(copy, ct->second);
    return copy;
}

// A page sheet serialized once for all its pages: the text between its
// marker cells (twice: as the selected first page and as any other), and how
// each marker cell starts. A page is these pieces with its cells between them.
struct SheetPieces {
    // Each list has one piece more than there are marker cells: two markers give the text before
    // the first, between the two, and after the second. The other three lists run parallel, one
    // item for each marker cell in document order.
    std::vector<std::string> Between[2];  // [1]: the first page, its tab selected
    std::vector<std::string> Prefix;      // namespace prefix of each marker cell ("" or "x:")
    // The type attribute is left out because AppendCell chooses it from the value.
    std::vector<std::string> Attributes;  // ' r="B3" s="2"': the cell's attributes but t
    std::vector<int> Marker;              // index into MarkerRefs
};

std::string PlaceholderName() {
    // Not a name a template can hold by chance, nor one it could know.
    std::random_device random;
    char buf[32];
    std::snprintf(buf, sizeof buf, "tavix%08x%08x", random(), random());
    return buf;
}

bool MakePieces(const pugi::xml_document& sheet, const std::unordered_map<std::string, int>& markerIndex,
                const std::string& part, SheetPieces& pieces, std::string* error) {
    // Created once and then used for all sheets of the process.
    static const std::string placeholder = PlaceholderName();
    pugi::xml_document doc;
    // Works on a copy, since the parsed sheet belongs to the template and may serve other entries.
    doc.reset(sheet);
    pugi::xml_node root = doc.document_element();
    pugi::xml_node data = Child(root, "sheetData");
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        for (pugi::xml_node c = row.first_child(); c;) {
            // Fetched first, because c may be removed from the row below.
            pugi::xml_node next = c.next_sibling();
            if (c.type() == pugi::node_element) {
                auto m = markerIndex.find(c.attribute("r").value());
                if (m != markerIndex.end()) {
                    std::string attributes;
                    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                        if (std::strcmp(a.name(), "t") == 0) continue;
                        attributes += ' ';
                        attributes += a.name();
                        attributes += "=\"";
                        AppendXmlAttribute(attributes, a.value());
                        attributes += '"';
                    }
                    pieces.Prefix.push_back(PrefixOf(c));
                    pieces.Attributes.push_back(std::move(attributes));
                    pieces.Marker.push_back(m->second);
                    // The placeholder takes the exact place of the cell, so the cells of a row
                    // stay in column order. The old content, marker text included, goes with the
                    // cell.
                    row.insert_child_before(placeholder.c_str(), c);
                    row.remove_child(c);
                }
            }
            c = next;
        }
    }
    // Raw output writes an empty element with no blank before the slash. With indented output this
    // search text would not be found.
    const std::string mark = "<" + placeholder + "/>";
    // The same document is serialized twice, and only the tab selection differs between the
    // passes.
    for (int selected = 0; selected < 2; ++selected) {
        for (pugi::xml_node v = Child(Child(root, "sheetViews"), "sheetView"); v; v = v.next_sibling()) {
            if (v.type() != pugi::node_element) continue;
            // Just the first page may have its tab selected. With several selected tabs the office
            // treats the sheets as a group, and an edit on one would go to all of them.
            if (selected) (v.attribute("tabSelected") ? v.attribute("tabSelected") : v.append_attribute("tabSelected")).set_value("1");
            else v.remove_attribute("tabSelected");
        }
        const std::string text = Serialize(doc);
        std::vector<std::string>& between = pieces.Between[selected];
        size_t from = 0;
        for (size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + mark.size())
            between.push_back(text.substr(from, at - from));
        between.push_back(text.substr(from));
        // Every placeholder must be found once in the text. Otherwise cells and pieces would no
        // longer match, so the report is refused.
        if (between.size() != pieces.Marker.size() + 1) {
            if (error) *error = part + ": シートを複製できません";
            return false;
        }
    }
    return true;
}

// A marker cell with its value; without one the cell is emptied.
void AppendCell(std::string& out, const SheetPieces& pieces, size_t k, const CellValue* v) {
    const std::string& prefix = pieces.Prefix[k];
    out += '<';
    out += prefix;
    out += 'c';
    out += pieces.Attributes[k];
    // The style stays, so an unfilled marker leaves an empty formatted cell such as <c r="B3"
    // s="2"/> and the marker text does not show in the report.
    if (!v) {
        out += "/>";
        return;
    }
    // A cell without a type is a number: 12.5 gives <c r="B3" s="2"><v>12.5</v></c>.
    if (v->Kind == CellValue::Type::Number && std::isfinite(v->Number)) {
        out += "><" + prefix + "v>" + NumberText(v->Number) + "</" + prefix + "v></" + prefix + "c>";
        return;
    }
    // An infinite or undefined number has no form as a cell value and is written as text instead.
    const std::string text = v->Kind == CellValue::Type::Number ? NumberText(v->Number) : v->Text;
    // Inline strings leave the shared string table as it is, so the pages need no new indexes into
    // it.
    out += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t";
    // Without this attribute a reader may drop blanks at the ends of the text.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.find_first_of("\t\r\n") != std::string::npos))
        out += " xml:space=\"preserve\"";
    out += '>';
    AppendXmlText(out, text);
    out += "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
}

}  // namespace

bool XlsxReportWriter::Write(std::string& out, std::string* error) const {
    const ZipParts& in = tmpl_.parts_;
    Output o{in, {}, {}, {}, {}, 0};
    // The template's names are reserved first, so no page part can take the place of one.
    for (const std::string& n : in.Names) o.Taken.insert(n);

    pugi::xml_document types;
    const std::string typesPart = in.Find(ContentTypesPart);
    if (typesPart.empty()) {
        if (error) *error = "[Content_Types].xml がありません";
        return false;
    }
    if (!ParseXml(types, in.Bytes.at(typesPart), typesPart, error)) return false;
    for (pugi::xml_node ov = types.document_element().first_child(); ov; ov = ov.next_sibling()) {
        if (ov.type() != pugi::node_element || !Is(ov, "Override")) continue;
        std::string name = ov.attribute("PartName").value();
        // Part names have a leading slash in the content types but none in the package:
        // "/xl/workbook.xml" is stored as "xl/workbook.xml".
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        o.ContentTypeOf[in.Find(name).empty() ? name : in.Find(name)] = ov.attribute("ContentType").value();
    }
    // Existing table ids stay unique.
    for (const std::string& n : in.Names) {
        // Only the highest id matters, because ClonePart counts on from it: after 4 the first
        // copied table gets 5. A table that cannot be parsed is passed over here.
        if (n.find("/tables/") == std::string::npos || !EndsWith(n, ".xml")) continue;
        pugi::xml_document t;
        if (t.load_buffer(in.Bytes.at(n).data(), in.Bytes.at(n).size(), ParseOptions))
            o.TableId = std::max(o.TableId, t.document_element().attribute("id").as_int());
    }

    const std::string& wbPart = tmpl_.workbookPart_;
    pugi::xml_document wb;
    if (!ParseXml(wb, in.Bytes.at(wbPart), wbPart, error)) return false;
    pugi::xml_document wbRels;
    const std::string wbRelsPart = in.Find(RelsPartOf(wbPart));
    // The page sheets are linked through this part, so without it there is nothing to attach them
    // to.
    if (wbRelsPart.empty()) {
        if (error) *error = wbPart + " の関係がありません";
        return false;
    }
    if (!ParseXml(wbRels, in.Bytes.at(wbRelsPart), wbRelsPart, error)) return false;

    // Workbook relationships: worksheets and the calculation chain go.
    std::string relPrefix = PrefixOf(wbRels.document_element());
    {
        pugi::xml_node root = wbRels.document_element();
        for (pugi::xml_node r = root.first_child(); r;) {
            pugi::xml_node next = r.next_sibling();
            // The chain lists formula cells of the template's sheets, which are no longer in the
            // workbook. Losing these relationships also makes the parts unreachable, and that is
            // what keeps them out of the result below.
            const std::string type = r.attribute("Type").value();
            if (r.type() == pugi::node_element && (EndsWith(type, RelTypeWorksheet) || EndsWith(type, RelTypeCalcChain)))
                root.remove_child(r);
            r = next;
        }
    }

    // The sheets list, keeping the attribute name of the relationship id.
    pugi::xml_node wbRoot = wb.document_element();
    pugi::xml_node sheetsNode = Child(wbRoot, "sheets");
    // Used when no sheet entry has an attribute of the relationships namespace; MendNamespaces
    // then declares the prefix.
    std::string idAttr = "r:id";
    for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling())
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
            if (const char* colon = std::strchr(a.name(), ':'); colon && std::strcmp(colon + 1, "id") == 0) {
                // The prefix is looked up where it stands, since the same local name could come
                // from another namespace. The tail fits both forms of the format.
                const char* uri = BoundAt(s, PrefixOfName(a.name()));
                if (uri && EndsWith(uri, "relationships")) idAttr = a.name();
            }
    Declarations wbDecls, wbRelsDecls, typesDecls;
    // Has to come before the sheets list is emptied: a producer may declare the id's prefix only
    // on the sheet elements, and the declaration would be lost with them.
    CollectDeclarations(wbRoot, wbDecls);
    CollectDeclarations(wbRels.document_element(), wbRelsDecls);
    CollectDeclarations(types.document_element(), typesDecls);
    const std::string sheetElem = PrefixOf(wbRoot) + "sheet";
    while (pugi::xml_node k = sheetsNode.first_child()) sheetsNode.remove_child(k);

    // Defined names local to a template sheet are repeated for every page made from it.
    pugi::xml_node names = Child(wbRoot, "definedNames");
    std::vector<std::pair<int, pugi::xml_document>> localNames;  // template sheet -> copy of the name
    if (names) {
        for (pugi::xml_node dn = names.first_child(); dn;) {
            pugi::xml_node next = dn.next_sibling();
            if (dn.type() == pugi::node_element && dn.attribute("localSheetId")) {
                // The copy lives in a document of its own, because removing the name from the list
                // destroys the node.
                localNames.emplace_back(dn.attribute("localSheetId").as_int(), pugi::xml_document());
                localNames.back().second.append_copy(dn);
                names.remove_child(dn);
            }
            dn = next;
        }
    }
    // localSheetId counts the sheets of the sheets list, whichever kind.
    std::vector<int> sheetListIndex(tmpl_.sheets_.size(), -1);
    {
        pugi::xml_document original;
        // The list in wb is empty by now, so the original order is read from the template's bytes
        // again.
        original.load_buffer(in.Bytes.at(wbPart).data(), in.Bytes.at(wbPart).size(), ParseOptions);
        int k = 0;
        // Every sheet counts here, including those Parse skipped. With a chart sheet first and a
        // worksheet second, sheets_ holds the worksheet at 0 and sheetListIndex[0] is 1.
        for (pugi::xml_node s = Child(Child(original.document_element(), "sheets"), "sheet"); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element) continue;
            for (size_t i = 0; i < tmpl_.sheets_.size(); ++i)
                if (tmpl_.sheets_[i].Name == s.attribute("name").value()) sheetListIndex[i] = k;
            ++k;
        }
    }

    // The type for page sheets until a template sheet brings one of its own.
    std::string sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    std::vector<std::string> pageParts;
    // The pieces are made once for each content, however many pages use it.
    std::map<const XlsxWorkbook::SheetContent*, SheetPieces> pieces;
    unsigned long long made = 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        const Page& page = pages_[i];
        // The page number is not given to another page: if the second of three pages has no sheet,
        // the result has sheets 1 and 3.
        if (page.Sheet < 0) continue;
        const XlsxWorkbook::Sheet& src = tmpl_.sheets_[page.Sheet];
        const int n = static_cast<int>(i) + 1;
        const std::string name = PageSheetName(static_cast<int>(i));

        const XlsxWorkbook::SheetContent* content = src.Content.get();
        auto cached = pieces.find(content);
        if (cached == pieces.end()) {
            cached = pieces.emplace(content, SheetPieces()).first;
            if (!MakePieces(*content->Xml, content->MarkerIndex, src.Part, cached->second, error)) return false;
        }
        const SheetPieces& sp = cached->second;
        const std::vector<std::string>& between = sp.Between[i == 0 ? 1 : 0];
        std::string xml;
        // Covers just the outer pieces; the string grows for the cells and what lies between them.
        xml.reserve(between.front().size() + between.back().size());
        for (size_t k = 0; k < sp.Marker.size(); ++k) {
            xml += between[k];
            auto f = page.Fills.find(sp.Marker[k]);
            AppendCell(xml, sp, k, f == page.Fills.end() ? nullptr : &f->second);
        }
        xml += between.back();
        // The limit is tested after each page, before its drawings and other parts are copied, so
        // an oversized report stops early. Only the sheets' own text counts.
        made += xml.size();
        if (made > MaxReportBytes) {
            if (error)
                *error = "帳票が大きすぎます (" + std::to_string(n) + " ページで上限 " +
                         std::to_string(MaxReportBytes >> 20) + " MB を超えます)";
            return false;
        }
        // Starts anew for every page, so each gets its own copies. The sheet itself is entered
        // first, so a part that refers back to it is led to this page's sheet.
        std::map<std::string, std::string> done;
        const std::string part = o.Unique(DirOf(src.Part) + "tavix_page" + std::to_string(n) + ".xml");
        done[src.Part] = part;
        // The sheet's own relationships: drawings, comments, printer settings ... are copied.
        const std::string relsPart = in.Find(RelsPartOf(src.Part));
        if (!relsPart.empty()) {
            pugi::xml_document rels;
            if (!ParseXml(rels, in.Bytes.at(relsPart), relsPart, error)) return false;
            for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
                if (r.type() != pugi::node_element || std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                    continue;
                const std::string target = r.attribute("Target").value();
                const std::string targetPart = in.Find(ResolveTarget(src.Part, target));
                if (targetPart.empty() || SharedPart(o, targetPart)) continue;
                const std::string cloned = ClonePart(o, targetPart, n, done, error);
                if (cloned.empty()) return false;
                // The copy lies in the original's folder, so "../drawings/drawing1.xml" becomes
                // "../drawings/tavix_page2_drawing1.xml" and the way there stays the same.
                r.attribute("Target").set_value((DirOf(target) + BaseOf(cloned)).c_str());
            }
            o.Made[RelsPartOf(part)] = Serialize(rels);
        }
        o.Made[part] = std::move(xml);
        auto ct = o.ContentTypeOf.find(src.Part);
        if (ct != o.ContentTypeOf.end()) sheetType = ct->second;
        // Each page gets an entry of its own, because the file extension alone does not tell a
        // worksheet from other XML.
        o.NewOverrides.emplace_back(part, sheetType);
        pageParts.push_back(part);

        const std::string rid = "rIdTavixPage" + std::to_string(n);
        pugi::xml_node rel = wbRels.document_element().append_child((relPrefix + "Relationship").c_str());
        rel.append_attribute("Id").set_value(rid.c_str());
        rel.append_attribute("Type").set_value(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
        // Targets relative to the workbook's folder.
        std::string target = part;
        const std::string wbDir = DirOf(wbPart);
        // With the workbook in "xl/", "xl/worksheets/tavix_page1.xml" is written as
        // "worksheets/tavix_page1.xml". A part elsewhere gets a leading slash and counts from the
        // root.
        if (target.compare(0, wbDir.size(), wbDir) == 0) target.erase(0, wbDir.size());
        else target = "/" + target;
        rel.append_attribute("Target").set_value(target.c_str());

        pugi::xml_node s = sheetsNode.append_child(sheetElem.c_str());
        s.append_attribute("name").set_value(name.c_str());
        // The page number serves as id; the template's entries are gone, so it is unique.
        s.append_attribute("sheetId").set_value(n);
        s.append_attribute(idAttr.c_str()).set_value(rid.c_str());

        const int listIndex = sheetListIndex[page.Sheet];
        for (const auto& [local, copy] : localNames) {
            if (local != listIndex) continue;
            pugi::xml_node dn = names.append_copy(copy.first_child());
            // Counts the sheets written so far, not the pages: after a skipped second page, page 3
            // is sheet 1 of the list, counted from 0.
            dn.attribute("localSheetId").set_value(static_cast<int>(pageParts.size()) - 1);
            // A print area, for example, still names the template sheet and has to point at the
            // page instead.
            dn.text().set(ReplaceSheetRefs(dn.text().get(), src.Name, name).c_str());
        }
    }
    if (pageParts.empty()) {
        if (error) *error = "ページがありません";
        return false;
    }
    if (names && !names.first_child()) wbRoot.remove_child(names);
    if (pugi::xml_node views = Child(wbRoot, "bookViews"))
        for (pugi::xml_node v = views.first_child(); v; v = v.next_sibling()) {
            // Both attributes are positions in the old sheets list and could lie beyond the new
            // one. Without them the first sheet is shown.
            v.remove_attribute("activeTab");
            v.remove_attribute("firstSheet");
        }
    // Template formulas are computed again for the filled values.
    pugi::xml_node calc = Child(wbRoot, "calcPr");
    if (!calc) {
        // The format fixes the order of the workbook's children: sheets, functionGroups,
        // externalReferences, definedNames, calcPr. The new element goes after the last of these
        // that is present, which is why an emptied definedNames is removed first.
        pugi::xml_node after = Child(wbRoot, "definedNames");
        if (!after) after = Child(wbRoot, "externalReferences");
        if (!after) after = Child(wbRoot, "functionGroups");
        if (!after) after = sheetsNode;
        calc = wbRoot.insert_child_after((PrefixOf(wbRoot) + "calcPr").c_str(), after);
    }
    (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad") : calc.append_attribute("fullCalcOnLoad"))
        .set_value("1");
    // Removed elements may have taken declarations with them, and new ones use prefixes too, so
    // this is done after the last change and before serializing.
    MendNamespaces(wbRoot, wbDecls);
    MendNamespaces(wbRels.document_element(), wbRelsDecls);
    // Stored under the original names, so Bytes gives the new versions from here on.
    o.Made[wbPart] = Serialize(wb);
    o.Made[wbRelsPart] = Serialize(wbRels);

    // Only what the package's relationships reach is written.
    std::set<std::string> reached;
    // The empty name stands for the package itself, whose relationships are in _rels/.rels.
    std::vector<std::string> todo{""};
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        const std::string relsName = part.empty() ? std::string(RootRelsPart) : RelsPartOf(part);
        std::string rels = o.Made.count(relsName) ? relsName : in.Find(relsName);
        const std::string* bytes = rels.empty() ? nullptr : o.Bytes(rels);
        // A part without relationships leads nowhere further; it was entered in reached when it
        // was found.
        if (!bytes) continue;
        reached.insert(rels);
        pugi::xml_document d;
        if (!ParseXml(d, *bytes, rels, error)) return false;
        for (const Relationship& r : ReadRels(d)) {
            if (r.External) continue;
            std::string target = ResolveTarget(part, r.Target);
            if (!o.Made.count(target)) target = in.Find(target);
            // The last test ends cycles, as when a sheet and a part of it refer to each other.
            if (target.empty() || !o.Bytes(target) || reached.count(target)) continue;
            reached.insert(target);
            todo.push_back(target);
        }
    }

    pugi::xml_node typesRoot = types.document_element();
    for (pugi::xml_node ov = typesRoot.first_child(); ov;) {
        pugi::xml_node next = ov.next_sibling();
        if (ov.type() == pugi::node_element && Is(ov, "Override")) {
            std::string name = ov.attribute("PartName").value();
            if (!name.empty() && name[0] == '/') name.erase(0, 1);
            const std::string found = in.Find(name);
            // An entry for a part that is not written goes, which covers the template's own sheets
            // unless something still refers to them.
            if (!reached.count(found.empty() ? name : found)) typesRoot.remove_child(ov);
        }
        ov = next;
    }
    const std::string overrideElem = PrefixOf(typesRoot) + "Override";
    for (const auto& [part, type] : o.NewOverrides) {
        if (!reached.count(part)) continue;
        pugi::xml_node ov = typesRoot.append_child(overrideElem.c_str());
        ov.append_attribute("PartName").set_value(("/" + part).c_str());
        ov.append_attribute("ContentType").set_value(type.c_str());
    }
    MendNamespaces(typesRoot, typesDecls);
    o.Made[typesPart] = Serialize(types);

    std::vector<std::pair<std::string, const std::string*>> entries;
    // No relationship leads to the content types, so they are added by hand. The entries hold
    // pointers into Made and the template's bytes, so neither may change until the package is
    // written.
    entries.emplace_back(typesPart, &o.Made[typesPart]);
    // Parts of the template keep their order, each in its rewritten version if there is one. The
    // new parts follow, sorted by name.
    for (const std::string& n : in.Names)
        if (n != typesPart && reached.count(n)) entries.emplace_back(n, o.Bytes(n));
    for (const auto& [n, bytes] : o.Made)
        if (!in.Has(n) && reached.count(n)) entries.emplace_back(n, &bytes);
    // Nothing malformed reaches the office, which would drop what it cannot read without a word.
    for (const auto& [n, bytes] : entries) {
        // Legacy drawings are left out of the test, since they need not be well-formed.
        if (!IsXmlPart(n)) continue;
        std::string why;
        if (!CheckWellFormed(*bytes, &why)) {
            if (error) *error = n + " が整形式の XML ではありません: " + why;
            return false;
        }
    }
    return WriteZip(entries, out, error, 1);
}

}  // namespace tavix
