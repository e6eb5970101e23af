// The report component over ".xlsx" workbooks, at the XML level: the template
// reader (worksheets by name, marker cells by their text) and the report
// writer, which clones a page sheet for every report page and fills its
// marked cells while keeping everything else of the template.
//
// A cell is a marker when its whole text, leading and trailing blanks aside,
// begins with "**"; the marker's name is that text. Names are compared exactly
// (letter case and full or half width count). A marker may stand in several
// cells of a sheet: all of them get the value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/reportbuilder.h"
#include "output/zipparts.h"

namespace pugi {
class xml_document;
}

namespace tavix {

// What a cell of a workbook holds, for readers and tests.
struct XlsxCell {
    enum class Type { Missing, Empty, Number, Text, Formula };
    Type Kind = Type::Missing;
    std::string Text;  // the number's text, the string, or the formula
    std::string Style; // the s attribute
};

class XlsxWorkbook : public ReportTemplate {
public:
    XlsxWorkbook();
    ~XlsxWorkbook() override;
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Reads the package; false with the reason when it is no workbook.
    bool Load(const std::string& path, std::string* error);
    bool LoadBytes(std::string_view bytes, std::string* error);

    std::vector<std::string> SheetNames() const;
    // Index of the worksheet of that name (exact, else ASCII letter case
    // ignored); -1 when none.
    int SheetIndex(const std::string& name) const;
    bool HasSheet(const std::string& worksheet) const override { return SheetIndex(worksheet) >= 0; }
    bool HasMarker(const std::string& worksheet, const std::string& marker) const override;
    // Cell references ("B7") of a marker on a sheet, in sheet order.
    std::vector<std::string> MarkerCells(const std::string& worksheet, const std::string& marker) const;
    XlsxCell Cell(const std::string& worksheet, const std::string& ref) const;
    // Package part path of a worksheet ("xl/worksheets/sheet1.xml").
    std::string SheetPart(const std::string& worksheet) const;
    const ZipParts& Parts() const { return parts_; }

private:
    friend class XlsxReportWriter;
    // A worksheet part, parsed once however many sheet entries name it.
    struct SheetContent {
        std::unique_ptr<pugi::xml_document> Xml;
        // marker -> indexes into MarkerRefs
        std::unordered_map<std::string, std::vector<int>> Markers;
        std::vector<std::string> MarkerRefs;
        std::unordered_map<std::string, int> MarkerIndex;  // ref -> index into MarkerRefs
    };
    struct Sheet {
        std::string Name;
        std::string Part;
        std::shared_ptr<const SheetContent> Content;
    };
    bool Parse(std::string* error);
    // Refuses parts that would take too much memory once parsed, and
    // document type declarations (entities and outside references).
    bool CheckParts(std::string* error) const;
    void IndexSheet(SheetContent& sheet) const;
    std::string CellText(const void* cellNode) const;

    ZipParts parts_;
    std::string workbookPart_;
    std::vector<std::string> sharedStrings_;
    std::vector<Sheet> sheets_;
};

// Receives the report's pages and writes them as a workbook whose sheets are
// the pages in order, each a copy of its template sheet.
class XlsxReportWriter : public PageSink {
public:
    explicit XlsxReportWriter(const XlsxWorkbook& tmpl);
    ~XlsxReportWriter() override;

    void StartPage(const std::string& worksheet, PageKind kind) override;
    void SetValue(const std::string& marker, const CellValue& value) override;
    void FinishPage() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The name of page i's sheet in the written workbook.
    static std::string PageSheetName(int i);

    // The filled workbook; every XML part in it is checked to be well-formed.
    bool Write(std::string& out, std::string* error) const;

private:
    struct Page {
        int Sheet = -1;
        PageKind Kind = PageKind::Body;
        std::unordered_map<int, CellValue> Fills;  // marker cell index -> value
    };
    const XlsxWorkbook& tmpl_;
    std::vector<Page> pages_;
    bool open_ = false;
};

// Sheet entries a template may have: more than any report can use (covers
// and a page sheet per tree level).
inline constexpr size_t MaxTemplateSheets = 1000;
// What the parsed XML parts of a template may take in memory, estimated from
// their bytes and markup before any is parsed.
inline constexpr unsigned long long MaxParsedBytes = 512ull << 20;
// What a filled workbook's parts may add up to before it is packed.
inline constexpr unsigned long long MaxReportBytes = 1ull << 30;

}  // namespace tavix
