// Document file reader on arbitrary bytes: nothing may crash, every record
// read is linked into a tree that the walks of the editor finish, and what is
// written of it reads back to the same bytes (a second save changes nothing,
// undecodable bytes included).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/docfile.h"
#include "engine/encoding.h"
#include "engine/record.h"

namespace {

using namespace tavix;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "docfile_fuzz: %s\n", what);
        std::abort();
    }
}

Definitions Fixed() {
    Definitions d;
    for (const char* name : {"品名", "規格", "数量", "金額"}) {
        TClass c;
        c.FieldName = name;
        d.ClassDef.Columns.push_back(c);
    }
    TTreeClass t;
    t.CaptionCols = {0, 1};
    d.TreeClasses = {t, t};
    return d;
}

// Read, link and walk as the editor does; the bytes a save would write, or
// nothing for bytes that are no document.
std::optional<std::string> ReadAndWrite(std::string_view bytes, const Definitions& defs, int* records = nullptr) {
    Document doc;
    TRecordData header;
    const ReadResult r = ReadDocumentText(bytes, doc, header, defs.ClassDef);
    if (!r.ok) {
        Check(!r.error.empty(), "a refusal without its reason");
        Check(doc.DataList.empty(), "a refused file left records");
        return std::nullopt;
    }
    Check(r.records == static_cast<int>(doc.DataList.size()), "record count");
    for (const auto& rec : doc.DataList) Check(rec->Seq != 0, "a record without Seq was kept");
    LinkRecords(doc);
    ResolveLinks(doc);
    const std::vector<const TData*> order = RecordsInFileOrder(doc);
    Check(order.size() <= doc.DataList.size(), "a record written twice");
    const std::vector<SheetTreeEntry> nodes = SheetTreeEntries(defs, doc);
    Check(nodes.size() <= doc.DataList.size(), "more nodes than records");
    for (const SheetTreeEntry& n : nodes) Check(IsEngineText(n.Caption), "a caption is not UTF-8 with escaped bytes");
    if (records) *records = static_cast<int>(order.size());
    return DocumentBytes(doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Definitions fixed = Fixed();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // With the installation's catalogue, and with the file's own header as
    // the catalogue (what tavix-cli dump does without an installation).
    Document probe;
    TRecordData header;
    ReadDocumentText(bytes, probe, header, TClassDef{});
    Definitions own;
    own.ClassDef = CatalogueFromHeader(header);
    own.TreeClasses = fixed.TreeClasses;
    // A name holding a CR cannot be a field name of a file (the loader warns
    // about such catalogue columns): its values are lost by design.
    std::erase_if(own.ClassDef.Columns,
                  [](const TClass& c) { return c.FieldName.find('\r') != std::string::npos; });

    const Definitions* both[] = {&fixed, &own};
    for (const Definitions* defs : both) {
        int written = 0, again = 0;
        const std::optional<std::string> first = ReadAndWrite(bytes, *defs, &written);
        if (!first) continue;
        const std::optional<std::string> second = ReadAndWrite(*first, *defs, &again);
        Check(second.has_value(), "a saved file is refused");
        Check(written == again, "a saved record was lost on reading it back");
        Check(first == second, "a second save changed the file");
    }
    return 0;
}
