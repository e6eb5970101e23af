// Building a report from a document's sheet tree into a template workbook:
// the template scan (cover sheets, page sheets and their markers) and the page,
// slot and counter rules of the normal and the same-page sheet printers. The
// rules are written against two small interfaces, a template that answers
// which worksheets and markers exist and a sink that receives pages, so that
// they are tested without any file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"

namespace tavix {

// The markers the printers write besides "**" + field name [+ slot].
inline constexpr char MarkerPrefix[] = "**";
inline constexpr char PageMarker[] = "**PAGE";
inline constexpr char SplitMarker[] = "**SPLIT";
inline constexpr char CoverSheetPrefix[] = "表紙";
inline constexpr int NoRowsPerPage = 9999;

// (CLASS, VALUE) pairs of INFO in SERIAL order.
using CompanyInfo = std::vector<std::pair<std::string, std::string>>;

// What the template holds, as far as the scan asks.
class ReportTemplate {
public:
    virtual ~ReportTemplate() = default;
    virtual bool HasSheet(const std::string& worksheet) const = 0;
    virtual bool HasMarker(const std::string& worksheet, const std::string& marker) const = 0;
};

struct CellValue {
    enum class Type { Text, Number };
    Type Kind = Type::Text;
    std::string Text;   // Type::Text
    double Number = 0;  // Type::Number

    static CellValue OfText(std::string text) { return {Type::Text, std::move(text), 0}; }
    static CellValue OfNumber(double n) { return {Type::Number, std::string(), n}; }
    bool operator==(const CellValue&) const = default;
};

enum class PageKind { Cover, Body };

// Receives the report page by page.
class PageSink {
public:
    virtual ~PageSink() = default;
    // A new page as a copy of worksheet (which the scan found).
    virtual void StartPage(const std::string& worksheet, PageKind kind) = 0;
    // The value of every cell of the current page marked marker; a marker the
    // page lacks is ignored.
    virtual void SetValue(const std::string& marker, const CellValue& value) = 0;
    virtual void FinishPage() = 0;
};

struct PageLayout {
    std::string Worksheet;
    std::vector<int> HeadFields;  // catalogue indexes, in catalogue order
    std::vector<int> RowFields;
    int RowsPerPage = NoRowsPerPage;
};

struct TemplateScan {
    int CoverCount = 0;
    std::string PagePrefix;
    std::vector<PageLayout> PageLayouts;
    // The page sheet that ended the scan because it has no numbered marker;
    // empty when every page sheet found has row slots.
    std::string SheetWithoutRows;
};

struct ReportOptions {
    int FirstPage = 1;
    bool PrintCover = true;
    bool SamePage = true;
};

// Scans the page sheets (and the covers, for class index 0 with PrintCover).
TemplateScan ScanTemplate(const ReportTemplate& tmpl, const TClassDef& classDef, const std::string& pagePrefix,
                          int classIndex, bool printCover);

// Progress while the sheets are printed: position and maximum.
using ReportProgress = std::function<void(int position, int maximum)>;

struct ReportCounts {
    int PageCount = 0;  // pages of the report, covers included
    int CoverCount = 0;
    int BodyPageCount = 0;
    // Characters no workbook can hold (see MakeXmlSafe), written as U+FFFD:
    // how many, and a warning naming sheet, row and column of each value
    // (the first few; the last line counts the rest).
    int ReplacedCharacters = 0;
    std::vector<std::string> Warnings;
};

// The sheet tree of a document: a node for every top sheet and every record
// that owns rows, children in row order.
std::vector<const TData*> SheetTreeNodes(const Document& doc);

// Builds the report of node's tree into sink. doc gives the summary sheet for
// the covers; masks are evaluated with a formula engine over defs.
ReportCounts BuildReport(const Definitions& defs, const Document& doc, const TData* node, const TemplateScan& scan,
                         const CompanyInfo& company, const ReportOptions& options, PageSink& sink,
                         const ReportProgress& progress = {});

// The value of column c of a record as the printers write it: text or number
// by the column's value type; nothing for an empty value or another type.
bool ColumnCellValue(const TClassDef& classDef, int c, const std::string& value, CellValue& out);

}  // namespace tavix
