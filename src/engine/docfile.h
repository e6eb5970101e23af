// The document file: a TAB-separated header line naming the fields, then one
// line per record. CP932 with CR LF on disk; UTF-8 with a byte-order mark when
// the document holds characters CP932 cannot write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "engine/safefile.h"

namespace tavix {

// The field names of a file: the first line of this program's own document format.
struct TRecordData {
    std::vector<std::string> Names;
    int Count() const { return static_cast<int>(Names.size()); }
};

inline constexpr const char* FixedFieldNames[12] = {
    "HEADER", "DATA", "SEQ", "PARENTSEQ", "SERIAL", "LINK",
    "BASE", "ADD", "LEVELED", "GROUP", "PAGE", "LEVEL"};

// The twelve fixed names, every column name, then every column name + "_FORMAT".
TRecordData BuildDefaultHeader(const TClassDef& classDef);

// A catalogue of text columns named by a file header: every name that is not
// a fixed field and does not end in "_FORMAT", in header order.
TClassDef CatalogueFromHeader(const TRecordData& header);

// Cell attributes from the nine-field cell format string.
CellFormat ParseCellFormat(std::string_view text);
// The nine-field string of a cell's attributes; characters that would break
// the file (";", TAB, CR, LF) are written as blanks.
std::string CellFormatString(const CellFormat& f);

// Splits at TAB; a trailing TAB gives no empty last field.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields);

struct ReadResult {
    bool ok = false;
    std::string error;       // why the file could not be read
    int firstBadLine = 0;    // first line (1-based) with bytes that are not text; 0 none
    bool utf8 = false;       // read as UTF-8: the file carried its byte-order mark, or its first line was UTF-8
    int records = 0;         // records appended
    std::string warning;     // e.g. where the copy of an interrupted save lies
};

// Appends the file's records to doc.DataList in file order, raises MaxSeq and
// replaces header with the file's names. The caller links the records.
ReadResult ReadDocument(const std::string& path, Document& doc, TRecordData& header, const TClassDef& classDef);
// Same, from bytes already in memory.
ReadResult ReadDocumentText(std::string_view bytes, Document& doc, TRecordData& header, const TClassDef& classDef);

struct WriteResult {
    bool ok = false;
    std::string error;
    std::string warning;  // saved, but e.g. the backup could not be made
    std::string target;   // the file written (a symbolic link's target)
    bool inPlace = false; // saved in place (several hard links, or an owner that could not be kept)
    bool utf8 = false;    // written as UTF-8 because CP932 could not hold every character
};

// Writes the records reachable from the top sheets, tree by tree in pre-order,
// with the fields of header, through the safe writer (engine/safefile.h): the
// previous file is replaced only once the new one is completely on disk, and
// on failure it stays as it was; options.Backup keeps it as path + ".bak".
WriteResult WriteDocument(const Document& doc, const TRecordData& header, const TClassDef& classDef,
                          const std::string& path, const SafeWriteOptions& options = {});
// The file's bytes, as WriteDocument would write them.
std::string DocumentBytes(const Document& doc, const TRecordData& header, const TClassDef& classDef,
                          bool* utf8 = nullptr);

// Records in file order: each top sheet's subtree in pre-order (rows, then total rows).
std::vector<const TData*> RecordsInFileOrder(const Document& doc);

}  // namespace tavix
