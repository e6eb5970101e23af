/*
 * Turns a document into plain text for reading or comparing. Dump sorts out the arguments and
 * takes the catalogue from the installation if there is one; DumpText then reads the file, links
 * the records and builds the whole text in memory before anything is printed. Both failures and
 * warnings come back in the one error string: with an empty text it is a failure, beside a text it
 * is a warning.
 */
#include <iostream>
#include <sstream>
#include <unordered_map>

#include "cli/cli.h"
#include "engine/docfile.h"
#include "engine/encoding.h"
#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix::cli {

namespace {

// Bytes the file held undecoded are shown as U+FFFD: the dump is UTF-8.
void AppendOneLine(std::string& out, const std::string& s) {
    // Tabs separate fields and a line feed ends a record, so either inside a name or value becomes
    // a space.
    for (char c : FindEscapedByte(s, 0) == std::string::npos ? s : ReplaceEscapedBytes(s))
        out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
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
        // fromHeader is declared outside this block because the pointer is used until the end of
        // the function.
        catalogue = &fromHeader;
    }
    ReadResult r = ReadDocument(path, doc, header, *catalogue);
    if (!r.ok) {
        if (error) *error = r.error;
        return {};
    }
    if (r.firstBadLine && error)
        *error = "警告: " + path + " の " + std::to_string(r.firstBadLine) + " 行目に文字として読めないバイトがあります";
    // Appends to what the caller passed in, so error must start out empty; a second warning goes
    // on its own line.
    if (!r.warning.empty() && error) *error += (error->empty() ? "警告: " : "\n警告: ") + r.warning;
    LinkRecords(doc);
    std::string out;
    // Pre-order puts every owner before its records, so a depth is its
    // owner's plus one: linear however deep the tree.
    std::unordered_map<const TData*, int> depth;
    for (const TData* rec : RecordsInFileOrder(doc)) {
        int d = 0;
        if (rec->Owner) {
            auto it = depth.find(rec->Owner);
            // A sheet gets 0, its rows 1 and their rows 2. An owner not met before also gives 0.
            d = it == depth.end() ? 0 : it->second + 1;
        }
        // Only records that own others are looked up later, so the rest need no entry.
        if (rec->Rows || rec->TotalRows) depth.emplace(rec, d);
        out += std::to_string(d);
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
    // An empty text without a message is a success that prints nothing.
    if (text.empty() && !error.empty()) {
        *ctx.err << error << "\n";
        return 1;
    }
    if (!error.empty()) *ctx.err << error << "\n";
    *ctx.out << text;
    return 0;
}

}  // namespace tavix::cli
