#include <iostream>
#include <sstream>

#include "cli/cli.h"
#include "engine/docfile.h"
#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix::cli {

namespace {

int Depth(const TData* r) {
    int d = 0;
    for (const TData* p = r->Owner; p; p = p->Owner) ++d;
    return d;
}

void AppendOneLine(std::string& out, const std::string& s) {
    for (char c : s) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
}

}  // namespace

std::string DumpText(const std::string& path, const TClassDef* catalogue, bool formatted, std::string* error) {
    Document doc;
    TRecordData header;
    // Without an installation the file's own header names the columns; the
    // header must be read first to know them.
    TClassDef fromHeader;
    if (!catalogue) {
        Document probe;
        TRecordData h;
        ReadResult r = ReadDocument(path, probe, h, TClassDef{});
        if (!r.ok) {
            if (error) *error = r.error;
            return {};
        }
        fromHeader = CatalogueFromHeader(h);
        catalogue = &fromHeader;
    }
    ReadResult r = ReadDocument(path, doc, header, *catalogue);
    if (!r.ok) {
        if (error) *error = r.error;
        return {};
    }
    if (r.firstBadLine && error)
        *error = "警告: " + path + " の " + std::to_string(r.firstBadLine) + " 行目に文字として読めないバイトがあります";
    LinkRecords(doc);
    std::string out;
    for (const TData* rec : RecordsInFileOrder(doc)) {
        out += std::to_string(Depth(rec));
        out += '\t' + std::to_string(rec->Kind) + '\t' + std::to_string(rec->Seq) + '\t' + std::to_string(rec->Serial);
        for (int i = 0; i < catalogue->ColumnCount(); ++i) {
            const std::string& v = rec->Values(i);
            if (v.empty()) continue;
            out += '\t';
            AppendOneLine(out, catalogue->Columns[i].FieldName);
            out += '=';
            AppendOneLine(out, formatted ? FormatValue(rec->Formats(i), v) : v);
        }
        out += '\n';
    }
    return out;
}

int Dump(Context& ctx, const std::vector<std::string>& args) {
    std::string path;
    bool formatted = false;
    for (const std::string& a : args) {
        if (a == "--formatted") formatted = true;
        else if (path.empty()) path = a;
        else {
            *ctx.err << "dump: 余分な引数です: " << a << "\n";
            return 64;
        }
    }
    if (path.empty()) {
        *ctx.err << "使い方: tavix-cli dump FILE [--formatted]\n";
        return 64;
    }
    const TClassDef* catalogue = ctx.installationCatalogue ? ctx.installationCatalogue(ctx) : nullptr;
    std::string error;
    std::string text = DumpText(path, catalogue, formatted, &error);
    if (text.empty() && !error.empty()) {
        *ctx.err << error << "\n";
        return 1;
    }
    if (!error.empty()) *ctx.err << error << "\n";
    *ctx.out << text;
    return 0;
}

}  // namespace tavix::cli
