// The .xlsx template reader and report writer: markers found by their text,
// pages cloned and filled, and every other part of the template kept.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>

#include <map>
#include <string>
#include <vector>

#include "output/xlsx.h"
#include "output/zipparts.h"

namespace tavix {
namespace {

using namespace std::string_literals;

// Runs the workbook reader and the report writer against packages built in memory. A template is a
// map from part name to bytes; it is zipped, loaded into an XlsxWorkbook and handed to an
// XlsxReportWriter, which is driven through StartPage, SetValue and FinishPage for each page and
// then Write. The written bytes are usually loaded again, so most checks go through the reader,
// and the raw parts are searched where the reader shows too little. Further tests feed damaged,
// oversized or oddly declared packages and check both the refusal and the words of its message.
const std::string Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves two purposes: it is the namespace of the r:id attributes inside parts, and the leading
// piece of the Type values in relationship files, as in RelNs + "/worksheet".
const std::string RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the .rels files' own elements. It differs from RelNs, and swapping the two
// would leave a package whose relationships cannot be read.
const std::string PkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string Decl() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"; }

// A template with a cover (with a seal picture) and a page sheet.
std::map<std::string, std::string> TemplateParts() {
    // The map orders parts by name, and '[' sorts before '_' and the lower-case letters, so
    // [Content_Types].xml is the first entry Zip writes.
    std::map<std::string, std::string> p;
    // The picture has no Override and gets its type from the png Default. The overrides for both
    // sheets and for calcChain are there to disappear: the filled workbook must not list parts it
    // no longer holds.
    p["[Content_Types].xml"] =
        Decl() + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                 "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
                 "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                 "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                 "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                 "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
                 "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                 "</Types>";
    // The reader starts here to find the workbook part; the test of broken packages erases this
    // part and expects its name in the error.
    p["_rels/.rels"] = Decl() + "<Relationships xmlns=\"" + PkgRel + "\">"
                       "<Relationship Id=\"rId1\" Type=\"" + RelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" + RelNs + "/extended-properties\" Target=\"docProps/app.xml\"/>"
                       "</Relationships>";
    p["docProps/app.xml"] = Decl() + "<Properties><Application>Microsoft Excel</Application></Properties>";
    // The second sheet is the active one, so a writer that copied activeTab would open on the
    // wrong page. The defined names cover three cases: a reference with a bare sheet name, one
    // with a quoted sheet name, and a string constant that merely contains "見積1!" and must not be
    // taken for a reference. localSheetId counts from 0, so 1 means 見積1.
    p["xl/workbook.xml"] =
        Decl() + "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\"><bookViews><workbookView activeTab=\"1\"/></bookViews>"
                 "<sheets><sheet name=\"表紙1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"見積1\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                 "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">見積1!$A$1:$D$9</definedName>"
                 "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">'見積1'!$1:$2</definedName>"
                 "<definedName name=\"会社\">\"見積1!\"</definedName></definedNames>"
                 "<calcPr calcId=\"191029\"/></workbook>";
    // The first sheet's target is relative to xl/ and the second is absolute from the package
    // root. Both forms have to resolve to a part name such as xl/worksheets/sheet2.xml.
    p["xl/_rels/workbook.xml.rels"] =
        Decl() + "<Relationships xmlns=\"" + PkgRel + "\">"
                 "<Relationship Id=\"rId1\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" + RelNs + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
                 "<Relationship Id=\"rId3\" Type=\"" + RelNs + "/styles\" Target=\"styles.xml\"/>"
                 "<Relationship Id=\"rId4\" Type=\"" + RelNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                 "<Relationship Id=\"rId5\" Type=\"" + RelNs + "/theme\" Target=\"theme/theme1.xml\"/>"
                 "<Relationship Id=\"rId6\" Type=\"" + RelNs + "/calcChain\" Target=\"calcChain.xml\"/>"
                 "</Relationships>";
    // Three cell formats make 0, 1 and 2 the valid style indexes. The s attributes in the sheets
    // point here by position, which is why the styles part has to stay unchanged while cells keep
    // their s.
    p["xl/styles.xml"] = Decl() + "<styleSheet xmlns=\"" + Main + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                         "formatCode=\"#,##0\"/></numFmts><cellXfs count=\"3\"><xf/><xf numFmtId=\"164\"/><xf/></cellXfs></styleSheet>";
    p["xl/theme/theme1.xml"] = Decl() + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"/>";
    // Lists the formula cell D9 of the template's second sheet. The pages replace that sheet, so
    // the list would no longer match and is expected to be dropped.
    p["xl/calcChain.xml"] = Decl() + "<calcChain xmlns=\"" + Main + "\"><c r=\"D9\" i=\"2\"/></calcChain>";
    // 0: **COMPANY  1: rich text **品名 with a phonetic run  2: a plain text  3: **数量1 with blanks
    p["xl/sharedStrings.xml"] =
        Decl() + "<sst xmlns=\"" + Main + "\" count=\"5\" uniqueCount=\"5\"><si><t>**COMPANY</t></si>"
                 "<si><r><t>**品</t></r><r><t>名</t></r><rPh sb=\"0\" eb=\"1\"><t>ヒンメイ</t></rPh></si>"
                 "<si><t>御見積書</t></si><si><t xml:space=\"preserve\">  **数量1 </t></si><si><t>*not</t></si></sst>";
    // Holds plain text in A1 (shared string 2), a marker kept as shared string 0 in B3, and a
    // marker written inline in C3. There is no tabSelected here, so when the cover becomes the
    // first page the writer has to add it.
    p["xl/worksheets/sheet1.xml"] =
        Decl() + "<worksheet xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                 "<sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\" s=\"2\" t=\"s\"><v>2</v></c></row>"
                 "<row r=\"3\"><c r=\"B3\" s=\"2\" t=\"s\"><v>0</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>**品名</t></is></c></row>"
                 "</sheetData><pageSetup paperSize=\"9\" orientation=\"portrait\"/><drawing r:id=\"rId1\"/></worksheet>";
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        Decl() + "<Relationships xmlns=\"" + PkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
                 "/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>";
    // The rId1 in r:embed is looked up in this drawing's own relationship file, not in the
    // sheet's, although both use the same id. A copied drawing therefore needs its own copy of
    // that file beside it.
    p["xl/drawings/drawing1.xml"] = Decl() + "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                    "xmlns:r=\"" + RelNs + "\"><xdr:pic r:embed=\"rId1\"/></xdr:wsDr>";
    p["xl/drawings/_rels/drawing1.xml.rels"] =
        Decl() + "<Relationships xmlns=\"" + PkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
                 "/image\" Target=\"../media/image1.png\"/></Relationships>";
    // Binary, NULs included: the s suffix keeps every byte of the literal and no more.
    p["xl/media/image1.png"] = "\x89PNG\r\n\x1a\n\0\0binary"s;
    // A1 and B1 share string 1, so one marker sits in two cells. A2 has blanks around its marker,
    // and B2 has one asterisk only. A3 looks like a marker but has no t attribute, which makes it
    // a number cell. D9 is a formula with a stored result of 0. The layout elements around
    // sheetData are there to be compared after the copy.
    p["xl/worksheets/sheet2.xml"] =
        Decl() + "<worksheet xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\"><sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
                 "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                 "<cols><col min=\"1\" max=\"1\" width=\"24.5\" customWidth=\"1\"/></cols><sheetData>"
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"2\" t=\"s\"><v>1</v></c></row>"
                 "<row r=\"2\" ht=\"21\" customHeight=\"1\"><c r=\"A2\" s=\"1\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>4</v></c>"
                 "<c r=\"C2\" t=\"inlineStr\"><is><t>**品名1</t></is></c></row>"
                 "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>**数量2</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>**品名2</t></is></c>"
                 "<c r=\"D3\" t=\"inlineStr\"><is><t>**PAGE</t></is></c></row>"
                 "<row r=\"9\"><c r=\"D9\" s=\"1\"><f>SUM(A2:A3)</f><v>0</v></c></row></sheetData>"
                 "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
                 "<printOptions horizontalCentered=\"1\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                 "header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" orientation=\"landscape\" fitToHeight=\"1\"/>"
                 "<headerFooter><oddFooter>&amp;L見積 &amp;P</oddFooter></headerFooter></worksheet>";
    return p;
}

// Entries hold pointers into the caller's map, which outlives the call, so no part is copied
// before packing. EXPECT is used because gtest's ASSERT macros cannot appear in a function that
// returns a value; after a failure the caller still gets whatever is in the result string.
std::string Zip(const std::map<std::string, std::string>& parts) {
    std::vector<std::pair<std::string, const std::string*>> entries;
    for (const auto& [n, b] : parts) entries.emplace_back(n, &b);
    std::string out, error;
    EXPECT_TRUE(WriteZip(entries, out, &error)) << error;
    return out;
}

// Returns the first stretch from one text to the other, both included. In "x<a>1</a>" with "<a>"
// and "</a>", a is 1 and b is 5, so 5 + 4 - 1 = 8 characters are taken: "<a>1</a>". The search for
// the end begins at the start of the first text, not after it. When either is absent a placeholder
// naming it is returned, so a failed comparison says which element was lost.
std::string Between(const std::string& s, const std::string& from, const std::string& to) {
    const size_t a = s.find(from);
    if (a == std::string::npos) return "<missing " + from + ">";
    const size_t b = s.find(to, a);
    return b == std::string::npos ? "<unclosed " + from + ">" : s.substr(a, b + to.size() - a);
}

// Gives each test its own loaded template. The part map is kept beside the workbook so that output
// parts can be compared with the bytes that went in.
class XlsxTest : public ::testing::Test {
protected:
    void SetUp() override {
        parts = TemplateParts();
        std::string error;
        // A fatal failure here makes gtest skip the test body, so no test runs on a template that
        // did not load.
        ASSERT_TRUE(tmpl.LoadBytes(Zip(parts), &error)) << error;
    }
    std::map<std::string, std::string> parts;
    XlsxWorkbook tmpl;
};

// A marker lookup compares the cell's whole text, with outer blanks removed, against the whole
// marker. "**品名" therefore finds A1 and B1 but not C2, whose text is "**品名1".
TEST_F(XlsxTest, MarkersAreCellsWhoseWholeTextStartsWithTwoAsterisks) {
    EXPECT_EQ(tmpl.SheetNames(), (std::vector<std::string>{"表紙1", "見積1"}));
    EXPECT_TRUE(tmpl.HasSheet("見積1"));
    EXPECT_FALSE(tmpl.HasSheet("見積2"));
    // The shared string is split into the runs "**品" and "名", which have to be joined. The
    // phonetic text ヒンメイ inside the same string must stay out, or the cell would read "**品名ヒンメイ"
    // and not match.
    EXPECT_EQ(tmpl.MarkerCells("見積1", "**品名"), (std::vector<std::string>{"A1", "B1"})) << "rich text, phonetics aside";
    EXPECT_EQ(tmpl.MarkerCells("見積1", "**数量1"), (std::vector<std::string>{"A2"})) << "blanks around it";
    EXPECT_EQ(tmpl.MarkerCells("見積1", "**品名1"), (std::vector<std::string>{"C2"})) << "inline string";
    EXPECT_TRUE(tmpl.HasMarker("表紙1", "**COMPANY"));
    EXPECT_FALSE(tmpl.HasMarker("見積1", "*not"));
    EXPECT_FALSE(tmpl.HasMarker("見積1", "**数量2")) << "a number cell is no text";
    EXPECT_FALSE(tmpl.HasMarker("見積1", "**company")) << "letter case counts";
    // C3 of the cover holds "**品名", which is only the beginning of the marker asked for, and C2
    // with the full text is on the other sheet. Lookups are exact and limited to one sheet.
    EXPECT_FALSE(tmpl.HasMarker("表紙1", "**品名1"));
}

// Fills one cover and two body pages from the same template, then checks the result from the cell
// values down to the raw parts. The two body pages come from one sheet, so anything shared between
// copies by mistake would show as a difference between sheets "2" and "3".
TEST_F(XlsxTest, PagesAreFilledCopiesOfTheirSheetsAndEverythingElseIsKept) {
    XlsxReportWriter w(tmpl);
    w.StartPage("表紙1", PageKind::Cover);
    // Mixes characters that need escaping in XML with the byte 0x01, which XML 1.0 cannot hold
    // even as a character reference and which therefore has to be replaced.
    w.SetValue("**COMPANY", CellValue::OfText("株式会社 <&> \"サンプル\"\x01"));
    w.FinishPage();
    for (int page = 1; page <= 2; ++page) {
        w.StartPage("見積1", PageKind::Body);
        w.SetValue("**品名", CellValue::OfText("床仕上工事"));
        w.SetValue("**数量1", CellValue::OfNumber(-12.5));
        w.SetValue("**PAGE", CellValue::OfNumber(page));
        // A value for a marker the sheet does not have is ignored: the page still finishes and
        // Write still succeeds.
        w.SetValue("**品名9", CellValue::OfText("no such marker"));
        w.FinishPage();
    }
    std::string out, error;
    ASSERT_TRUE(w.Write(out, &error)) << error;

    XlsxWorkbook book;
    ASSERT_TRUE(book.LoadBytes(out, &error)) << error;
    // Written sheets are named by page number, counted over the whole report. The cover takes "1",
    // so the body pages for page 1 and page 2 are sheets "2" and "3".
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"1", "2", "3"}));
    XlsxCell c = book.Cell("1", "B3");
    EXPECT_EQ(c.Kind, XlsxCell::Type::Text);
    EXPECT_EQ(c.Text, "株式会社 <&> \"サンプル\"\xEF\xBF\xBD") << "a control character becomes U+FFFD";
    // The style index comes from the marker cell, so the value appears in the format the template
    // gave that place.
    EXPECT_EQ(c.Style, "2");
    EXPECT_EQ(book.Cell("1", "C3").Kind, XlsxCell::Type::Empty) << "an unfilled marker is emptied";
    EXPECT_EQ(book.Cell("1", "A1").Text, "御見積書");
    for (const char* sheet : {"2", "3"}) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(book.Cell(sheet, "A1").Text, "床仕上工事");
        EXPECT_EQ(book.Cell(sheet, "B1").Text, "床仕上工事");
        EXPECT_EQ(book.Cell(sheet, "B1").Style, "2");
        c = book.Cell(sheet, "A2");
        // The template cell was a shared string with index 3. Filling it with a number has to drop
        // that type too, or -12.5 would be read as an index into the shared strings.
        EXPECT_EQ(c.Kind, XlsxCell::Type::Number);
        EXPECT_EQ(c.Text, "-12.5");
        EXPECT_EQ(c.Style, "1");
        EXPECT_EQ(book.Cell(sheet, "B2").Text, "*not");
        EXPECT_EQ(book.Cell(sheet, "C2").Kind, XlsxCell::Type::Empty);
        EXPECT_EQ(book.Cell(sheet, "A3").Text, "**数量2") << "not a marker: left as it is";
        EXPECT_EQ(book.Cell(sheet, "D9").Kind, XlsxCell::Type::Formula);
        EXPECT_EQ(book.Cell(sheet, "D9").Text, "SUM(A2:A3)");
    }
    EXPECT_EQ(book.Cell("2", "D3").Text, "1");
    EXPECT_EQ(book.Cell("3", "D3").Text, "2");

    // From here on the checks look at the package's parts, since the cell reader does not show
    // whether a part was kept, renamed or left behind.
    const ZipParts& o = book.Parts();
    for (const char* same : {"xl/styles.xml", "xl/sharedStrings.xml", "xl/theme/theme1.xml", "xl/media/image1.png",
                             "docProps/app.xml", "_rels/.rels"}) {
        ASSERT_TRUE(o.Has(same)) << same;
        // Compared inside EXPECT_TRUE so that a mismatch prints the part's name and not the
        // picture's binary bytes. An unchanged sharedStrings.xml also shows that filled texts are
        // stored elsewhere than in the shared table.
        EXPECT_TRUE(o.Bytes.at(same) == parts.at(same)) << same << " changed";
    }
    // The template's sheets and drawing live on only as per-page copies under other names. Leaving
    // the originals would put parts into the report that belong to no page.
    for (const char* gone : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/calcChain.xml",
                             "xl/drawings/drawing1.xml"})
        EXPECT_FALSE(o.Has(gone)) << gone;

    // Each body page keeps the sheet's layout elements as they were.
    const std::string& src = parts.at("xl/worksheets/sheet2.xml");
    for (const char* page : {"3", "2"}) {
        const std::string& xml = o.Bytes.at(book.SheetPart(page));
        // Each pair is cut out of the page and out of the template sheet and compared as text. For
        // row 2 only the opening tag is compared, because its cells are filled; row 9 holds just
        // the formula and must match entirely. The search is case-sensitive, so "<pageSetup" does
        // not stop at the earlier "<pageSetUpPr".
        for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"<sheetPr>", "</sheetPr>"}, {"<cols>", "</cols>"}, {"<mergeCells", "</mergeCells>"},
                 {"<printOptions", "/>"}, {"<pageMargins", "/>"}, {"<pageSetup", "/>"},
                 {"<headerFooter>", "</headerFooter>"}, {"<row r=\"2\"", ">"}, {"<row r=\"9\"", "</row>"}})
            EXPECT_EQ(Between(xml, from, to), Between(src, from, to)) << "page " << page;
    }
    // The selection has to move: the template marks its second sheet, and the cover has no
    // tabSelected at all. Two selected sheets would open as a group in Excel, where an edit to one
    // changes the others, so the other pages must not carry it.
    EXPECT_NE(o.Bytes.at(book.SheetPart("1")).find("tabSelected=\"1\""), std::string::npos) << "the first page is selected";
    for (const char* page : {"2", "3"}) EXPECT_EQ(o.Bytes.at(book.SheetPart(page)).find("tabSelected"), std::string::npos);

    // The cover's picture: its own drawing, the same picture.
    const std::string coverPart = book.SheetPart("1");
    // A part's relationships lie in a _rels folder beside it, under its file name plus ".rels".
    // The copy's name is taken from SheetPart because the writer chooses it.
    const std::string rels = o.Bytes.at("xl/worksheets/_rels/" + coverPart.substr(coverPart.rfind('/') + 1) + ".rels");
    const size_t t = rels.find("Target=\"../drawings/");
    ASSERT_NE(t, std::string::npos) << rels;
    // The 20 is the length of the text found at t, Target="../drawings/, so t + 20 is the start of
    // the file name, which runs up to the next quote.
    const std::string drawing = "xl/drawings/" + rels.substr(t + 20, rels.find('"', t + 20) - t - 20);
    ASSERT_TRUE(o.Has(drawing)) << drawing;
    // The copy is identical to the last byte, which works because its r:embed id is resolved
    // through the relationship file checked next.
    EXPECT_EQ(o.Bytes.at(drawing), parts.at("xl/drawings/drawing1.xml"));
    // The 12 skips "xl/drawings/", leaving the file name to put under _rels.
    const std::string drawingRels = "xl/drawings/_rels/" + drawing.substr(12) + ".rels";
    ASSERT_TRUE(o.Has(drawingRels));
    EXPECT_NE(o.Bytes.at(drawingRels).find("Target=\"../media/image1.png\""), std::string::npos);

    // Print areas and titles for every page made from the sheet, formulas computed on opening.
    const std::string& wb = o.Bytes.at("xl/workbook.xml");
    // The template's single print area becomes one per body page. localSheetId is the zero-based
    // position in the new workbook, so sheet "2" has 1 and sheet "3" has 2. The name inside the
    // reference is quoted because a sheet name that begins with a digit needs quotes in a formula.
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'2'!$A$1:$D$9</definedName>"),
              std::string::npos) << wb;
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">'3'!$A$1:$D$9</definedName>"),
              std::string::npos);
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"2\">'3'!$1:$2</definedName>"),
              std::string::npos);
    // Here 見積1! is inside a string constant, not a reference, so replacing sheet names by plain
    // text search would damage it.
    EXPECT_NE(wb.find("<definedName name=\"会社\">\"見積1!\"</definedName>"), std::string::npos);
    // D9 still stores the template's result of 0 although A2 has been filled. The flag makes the
    // program that opens the workbook compute every formula again.
    EXPECT_NE(wb.find("fullCalcOnLoad=\"1\""), std::string::npos);
    EXPECT_EQ(wb.find("activeTab"), std::string::npos);
    const std::string& types = o.Bytes.at("[Content_Types].xml");
    EXPECT_EQ(types.find("sheet1.xml"), std::string::npos);
    EXPECT_EQ(types.find("calcChain"), std::string::npos);
    // Content types name parts with a leading slash, while SheetPart returns the name without one,
    // so it is added for the search.
    EXPECT_NE(types.find("/" + book.SheetPart("3") + "\" ContentType=\"application/vnd.openxmlformats-officedocument."
                         "spreadsheetml.worksheet+xml\""),
              std::string::npos);
    EXPECT_NE(types.find("/" + drawing + "\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\""),
              std::string::npos);
}

// What a namespace-aware reader finds wrong with a part: a prefix used where
// it is not bound, an ignorable prefix that is not declared, no XML at all.
std::string NamespaceProblem(const std::string& bytes) {
    const QString mc = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
    QXmlStreamReader r(QByteArray::fromStdString(bytes));
    // One entry per open element, holding the prefixes declared on it. An entry is pushed even
    // when it is empty, so that the pop at the end tag removes the right one.
    std::vector<QXmlStreamNamespaceDeclarations> scope;
    auto bound = [&](const QString& prefix) {
        for (const auto& level : scope)
            for (const QXmlStreamNamespaceDeclaration& d : level)
                if (d.prefix() == prefix) return true;
        return false;
    };
    // A prefix used on an element or attribute without a declaration is an error of the reader
    // itself and ends the loop. Prefixes listed in mc:Ignorable are plain text to it, so they are
    // checked by hand.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Pushed before the attributes are looked at, because a declaration on the same
            // element also binds the prefixes listed there. With x, mc and x15 declared on a root
            // whose list is "x15 xr", x15 is found and the result names xr.
            scope.push_back(r.namespaceDeclarations());
            for (const QXmlStreamAttribute& a : r.attributes())
                if (a.namespaceUri() == mc && a.name() == QStringLiteral("Ignorable"))
                    for (const QString& p : a.value().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        if (!bound(p)) return "ignorable prefix " + p.toStdString() + " is not declared";
        } else if (r.isEndElement()) {
            scope.pop_back();
        }
    }
    // An empty string means no problem. Malformed or truncated XML comes back as the reader's own
    // error text.
    return r.hasError() ? r.errorString().toStdString() : std::string();
}

// The relationship ids of the sheets list, read namespace-aware.
std::vector<std::string> SheetRelationshipIds(const std::string& workbook) {
    std::vector<std::string> ids;
    QXmlStreamReader r(QByteArray::fromStdString(workbook));
    // Elements are matched by local name, so both sheet and x:sheet count. The id is looked up by
    // namespace and not by prefix, so r:id and rel:id are both found. A sheet without one adds an
    // empty string, which keeps one entry per sheet for the caller's count.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QStringLiteral("sheet"))
            ids.push_back(r.attributes().value(QString::fromStdString(RelNs), QStringLiteral("id")).toString().toStdString());
    return ids;
}

// Builds the same small workbook in three styles of namespace declaration, adds pages to each and
// checks every written part with a namespace-aware reader. The writer adds elements to the sheet
// list, the relationships and the content types, and must use prefixes that are bound at the place
// where it puts them.
TEST(XlsxNamespacesTest, EveryChangedPartKeepsItsNamespacesWhereverTheTemplateDeclaredThem) {
    const std::string ct = "http://schemas.openxmlformats.org/package/2006/content-types";
    const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
    const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
    const std::string xr = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";
    // The three texts come without the XML declaration, which is put in front when the parts are
    // assembled. Producer also labels the failure output and selects the prefixed variant further
    // down.
    struct Case {
        const char* Producer;
        std::string Workbook, WorkbookRels, ContentTypes;
    };
    auto rels = [&](const std::string& open, const std::string& elem, const std::string& close) {
        return open + "<" + elem + " Id=\"rId1\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
               "<" + elem + " Id=\"rId2\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>" + close;
    };
    auto types = [&](const std::string& open, const std::string& elem, const std::string& close) {
        // "Override" has 8 letters, so cutting them off leaves only the prefix: "t:Override" gives
        // "t:" and then "t:Default", and plain "Override" gives "Default". The element name passed
        // in has to end in "Override".
        std::string t = open + "<" + elem.substr(0, elem.size() - 8) +
                        "Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
        t += "<" + elem + " PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
        for (const char* sheet : {"sheet1", "sheet2"})
            t += "<" + elem + " PartName=\"/xl/worksheets/" + sheet +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        return t + close;
    };
    const std::string plainRels = rels("<Relationships xmlns=\"" + PkgRel + "\">", "Relationship", "</Relationships>");
    const std::string plainTypes = types("<Types xmlns=\"" + ct + "\">", "Override", "</Types>");
    const std::vector<Case> cases = {
        // The relationships namespace on each sheet element, none on the root.
        {"per element", "<workbook xmlns=\"" + Main + "\"><sheets>"
                        "<sheet xmlns:r=\"" + RelNs + "\" name=\"表紙1\" sheetId=\"1\" r:id=\"rId1\"/>"
                        "<sheet xmlns:r=\"" + RelNs + "\" name=\"見積1\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>",
         plainRels, plainTypes},
        // Other prefixes, every one declared on the element that uses it; an
        // ignorable prefix declared only on the sheets; an extension list.
        {"prefixed", "<x:workbook xmlns:x=\"" + Main + "\" xmlns:mc=\"" + mc + "\" xmlns:x15=\"" + x15 +
                     "\" mc:Ignorable=\"x15 xr\"><x:sheets>"
                     "<x:sheet xmlns:rel=\"" + RelNs + "\" xmlns:xr=\"" + xr + "\" name=\"表紙1\" sheetId=\"1\" rel:id=\"rId1\" xr:uid=\"{1}\"/>"
                     "<x:sheet xmlns:rel=\"" + RelNs + "\" name=\"見積1\" sheetId=\"2\" rel:id=\"rId2\"/></x:sheets>"
                     "<x:extLst><x:ext xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" uri=\"{1}\">"
                     "<x14:workbookPr/></x:ext></x:extLst></x:workbook>",
         rels("<p:Relationships xmlns:p=\"" + PkgRel + "\">", "p:Relationship", "</p:Relationships>"),
         types("<t:Types xmlns:t=\"" + ct + "\">", "t:Override", "</t:Types>")},
        // The usual way: everything on the root.
        {"root", "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\" xmlns:mc=\"" + mc + "\" xmlns:xr=\"" + xr +
                 "\" mc:Ignorable=\"xr\"><sheets><sheet name=\"表紙1\" sheetId=\"1\" r:id=\"rId1\" xr:uid=\"{1}\"/>"
                 "<sheet name=\"見積1\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>",
         plainRels, plainTypes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Producer);
        std::map<std::string, std::string> p;
        p["[Content_Types].xml"] = Decl() + c.ContentTypes;
        p["_rels/.rels"] = Decl() + "<Relationships xmlns=\"" + PkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
        p["xl/workbook.xml"] = Decl() + c.Workbook;
        p["xl/_rels/workbook.xml.rels"] = Decl() + c.WorkbookRels;
        // The prefixed case also changes the sheets and adds a shared string, so that cells are
        // filled in sheets that use prefixes and not only in the workbook part.
        const bool prefixed = std::string(c.Producer) == "prefixed";
        for (const char* sheet : {"sheet1", "sheet2"}) {
            // The cover sheet gets "**品名" and the body sheet "**品名1", so each page has a marker of
            // its own to fill.
            const std::string marker = std::string("**品名") + (std::string(sheet) == "sheet2" ? "1" : "");
            // Prefixed: a main-namespace prefix on the root, and a marker cell declaring a prefix of its own.
            p[std::string("xl/worksheets/") + sheet + ".xml"] =
                prefixed ? Decl() + "<x:worksheet xmlns:x=\"" + Main + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
                                    "t=\"inlineStr\"><x:is><x:t>" + marker + "</x:t></x:is></x:c><m:c xmlns:m=\"" + Main +
                                    "\" r=\"B1\" t=\"s\"><m:v>0</m:v></m:c></x:row></x:sheetData></x:worksheet>"
                         : Decl() + "<worksheet xmlns=\"" + Main + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                                    "<is><t>" + marker + "</t></is></c></row></sheetData></worksheet>";
        }
        if (prefixed) {
            p["xl/sharedStrings.xml"] = Decl() + "<sst xmlns=\"" + Main + "\"><si><t>**数量1</t></si></sst>";
            // Inserted before the last "</", which is the root's closing tag, so the new element
            // is inside the root where the prefix p is bound.
            p["xl/_rels/workbook.xml.rels"].insert(p["xl/_rels/workbook.xml.rels"].rfind("</"),
                                                   "<p:Relationship Id=\"rId3\" Type=\"" + RelNs +
                                                       "/sharedStrings\" Target=\"sharedStrings.xml\"/>");
        }
        XlsxWorkbook book;
        std::string error;
        ASSERT_TRUE(book.LoadBytes(Zip(p), &error)) << error;
        XlsxReportWriter w(book);
        w.StartPage("表紙1", PageKind::Cover);
        w.SetValue("**品名", CellValue::OfText("総括"));
        w.FinishPage();
        for (int page = 0; page < 2; ++page) {
            w.StartPage("見積1", PageKind::Body);
            w.SetValue("**品名1", CellValue::OfText("床"));
            // Only the prefixed case has this marker, in B1 through the shared string; in the
            // others the value finds no cell and is ignored.
            w.SetValue("**数量1", CellValue::OfNumber(12.5));
            w.FinishPage();
        }
        std::string out;
        ASSERT_TRUE(w.Write(out, &error)) << error;
        ZipParts written;
        ASSERT_TRUE(written.ReadBytes(out, &error)) << error;
        // Goes over every part in the package, so a relationship file or content type list with a
        // broken prefix is caught as well as a sheet.
        for (const std::string& name : written.Names)
            EXPECT_EQ(NamespaceProblem(written.Bytes.at(name)), "") << name;
        const std::string wb = written.Bytes.at("xl/workbook.xml");
        const std::vector<std::string> ids = SheetRelationshipIds(wb);
        // One cover and two body pages make three entries, and the template's own two must be
        // gone.
        ASSERT_EQ(ids.size(), 3u) << wb;
        for (const std::string& id : ids) EXPECT_FALSE(id.empty()) << "a sheet without its relationship: " << wb;
        // An id that can be read is not enough: a relationship with the same id has to exist, or
        // the sheet would point to nothing.
        for (const std::string& id : ids)
            EXPECT_NE(written.Bytes.at("xl/_rels/workbook.xml.rels").find("Id=\"" + id + "\""), std::string::npos) << id;
        if (std::string(c.Producer) == "prefixed") {
            EXPECT_NE(wb.find("<x14:workbookPr/>"), std::string::npos) << "the extension list stays";
        }
        XlsxWorkbook again;
        ASSERT_TRUE(again.LoadBytes(out, &error)) << error;
        EXPECT_EQ(again.Cell("3", "A1").Text, "床");
        if (prefixed) {
            // This cell declares its own prefix m and was a shared string. After filling it must
            // be read as a number, so the rewritten cell is still recognised in the main
            // namespace.
            EXPECT_EQ(again.Cell("3", "B1").Kind, XlsxCell::Type::Number);
            EXPECT_EQ(again.Cell("3", "B1").Text, "12.5");
        }
        // Parts the writer does not change are the template's bytes.
        EXPECT_EQ(written.Bytes.at("_rels/.rels"), p["_rels/.rels"]);
    }
}

// Each refusal must return false and also leave a message. The error is cleared before each load,
// so a text left from the step before cannot satisfy the check.
TEST_F(XlsxTest, NoPagesAndBrokenPackagesAreRefused) {
    XlsxReportWriter w(tmpl);
    std::string out, error;
    EXPECT_FALSE(w.Write(out, &error));
    EXPECT_FALSE(error.empty());

    XlsxWorkbook book;
    error.clear();
    EXPECT_FALSE(book.LoadBytes("not a zip at all", &error));
    EXPECT_FALSE(error.empty());
    auto p = TemplateParts();
    p.erase("_rels/.rels");
    error.clear();
    EXPECT_FALSE(book.LoadBytes(Zip(p), &error));
    EXPECT_NE(error.find("_rels/.rels"), std::string::npos) << error;
    p = TemplateParts();
    // The elements are never closed, so the sheet is not XML. The message has to name the part,
    // which is what tells a user where the template is damaged.
    p["xl/worksheets/sheet2.xml"] = "<worksheet><sheetData><row>";
    error.clear();
    EXPECT_FALSE(book.LoadBytes(Zip(p), &error));
    EXPECT_NE(error.find("sheet2.xml"), std::string::npos) << error;
    p = TemplateParts();
    // The workbook and its relationships still list the sheet, only the part is gone. The message
    // is expected to name the sheet as the user sees it, 表紙1.
    p.erase("xl/worksheets/sheet1.xml");
    error.clear();
    EXPECT_FALSE(book.LoadBytes(Zip(p), &error));
    EXPECT_NE(error.find("表紙1"), std::string::npos) << error;
}

TEST(ZipPartsTest, ArchivesThatCannotBeReadAreToldInJapanese) {
    // Two hundred equal letters cannot contain either header signature, so the searches below find
    // the real headers.
    const std::string data(200, 'a');
    std::string good, error;
    ASSERT_TRUE(WriteZip({{"a.xml", &data}}, good, &error)) << error;
    // The entry's checksum changed in both headers: its data no longer matches it.
    std::string corrupt = good;
    // The checksum starts 14 bytes into the local header (PK 3 4) and 16 bytes into the central
    // directory entry (PK 1 2). Changing one alone would make the headers disagree with each
    // other, which is a different failure from data that does not match its checksum.
    for (const auto& [signature, offset] : {std::pair{std::string("PK\3\4"), 14}, {std::string("PK\1\2"), 16}}) {
        const size_t at = corrupt.find(signature);
        ASSERT_NE(at, std::string::npos);
        // XOR with a non-zero value always changes the byte, whatever the checksum was.
        corrupt[at + static_cast<size_t>(offset)] ^= 0x55;
    }
    // A zip's directory lies at its end, so half an archive has lost it and is told the same as a
    // text file. The changed checksum leaves the structure readable and is told as damage.
    const struct {
        const char* name;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"a text file", "not a zip at all", "ブック (.xlsx) ではありません"},
        {"a cut-off archive", good.substr(0, good.size() / 2), "ブック (.xlsx) ではありません"},
        {"a changed byte", corrupt, "壊れています"},
    };
    for (const auto& c : cases) {
        ZipParts parts;
        error.clear();
        EXPECT_FALSE(parts.ReadBytes(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.told), std::string::npos) << c.name << ": " << error;
        // libzip's own texts are English sentences.
        for (const char* english : {"Not a zip", "CRC", "error", "Zlib"})
            EXPECT_EQ(error.find(english), std::string::npos) << c.name << ": " << error;
    }
    // The unchanged archive still reads back, so the refusal of the third case is due to the
    // changed bytes alone.
    ZipParts parts;
    ASSERT_TRUE(parts.ReadBytes(good, &error)) << error;
    EXPECT_EQ(parts.Bytes.at("a.xml"), data);
}

// The template with one part changed.
std::string ZipWith(const std::string& part, std::string bytes) {
    // Works for replacing a part and for adding one, since the map creates a missing key. The
    // bytes are taken by value and moved, so a caller can hand over a very large string without
    // another copy.
    auto p = TemplateParts();
    p[part] = std::move(bytes);
    return Zip(p);
}

// Only the main namespace is declared, so the rows passed in cannot use r: attributes.
std::string Worksheet(const std::string& rows) {
    return Decl() + "<worksheet xmlns=\"" + Main + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

TEST(XlsxLimits, TemplatesThatWouldExhaustMemoryAreRefusedNamingWhy) {
    // 100,000 entries naming one sheet part: 4 MB of workbook, packed to a few hundred KB.
    std::string entries;
    // All entries point to rId2, so the package stays small and only the number of sheets is
    // excessive.
    for (int i = 1; i <= 100000; ++i)
        entries += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId2\"/>";
    const std::string manySheets = Decl() + "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\"><sheets>" +
                                   entries + "</sheets></workbook>";
    // 380 MB of one repeated row; and 48 MB of tiny cells, under the part limit but costly once parsed.
    std::string huge;
    {
        // A row is 26 bytes, so the loop passes 380 MB by less than one row and the size in the
        // message still comes out as 380.
        const std::string row = "<row><c><v>1</v></c></row>";
        huge.reserve(380u << 20);
        huge = Decl() + "<worksheet xmlns=\"" + Main + "\"><sheetData>";
        while (huge.size() < (380u << 20)) huge += row;
        huge += "</sheetData></worksheet>";
    }
    // Each cell takes 15 bytes, which gives over 3.3 million cells. The text is under the 64 MB
    // limit for a part, so the refusal has to come from the separate 512 MB limit.
    std::string dense = Decl() + "<worksheet xmlns=\"" + Main + "\"><sheetData><row>";
    while (dense.size() < (48u << 20)) dense += "<c><v>1</v></c>";
    dense += "</row></sheetData></worksheet>";

    const struct {
        const char* name;
        std::string zip;
        std::vector<std::string> says;
    } cases[] = {
        {"100,000 sheet entries", ZipWith("xl/workbook.xml", manySheets), {"xl/workbook.xml", "100000 枚", "1000 枚まで"}},
        {"a 380 MB sheet packed small", ZipWith("xl/worksheets/sheet2.xml", std::move(huge)),
         {"xl/worksheets/sheet2.xml", "展開後の大きさ (380 MB)", "上限 (64 MB)"}},
        {"a dense 48 MB sheet", ZipWith("xl/worksheets/sheet1.xml", std::move(dense)),
         {"xl/worksheets/sheet1.xml", "上限 (512 MB)"}},
        {"a document type in a part copied unchanged",
         ZipWith("xl/styles.xml", Decl() + "<!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><styleSheet xmlns=\"" +
                                      Main + "\">&x;</styleSheet>"),
         {"xl/styles.xml", "DOCTYPE"}},
    };
    for (const auto& c : cases) {
        // Makes sure the archive itself is small, so the refusal depends on what the parts unpack
        // to and not on the size of the file.
        EXPECT_LT(c.zip.size(), 8u << 20) << c.name << ": packs small";
        XlsxWorkbook book;
        std::string error;
        EXPECT_FALSE(book.LoadBytes(c.zip, &error)) << c.name;
        for (const std::string& s : c.says) EXPECT_NE(error.find(s), std::string::npos) << c.name << ": " << error;
        // A refused load leaves no sheets behind, so a caller cannot go on with a half-read
        // template.
        EXPECT_TRUE(book.SheetNames().empty()) << c.name;
    }
}

TEST(XlsxLimits, SheetEntriesSharingAPartShareItsMarkersAndPagesFillOnTheirOwn) {
    // As many entries as allowed, all naming the page sheet's part.
    std::string entries;
    // The count sits exactly on the limit and must still load; the test above covers a count
    // beyond it. The later lookups of 見積1000 need the limit to be at least 1000.
    for (size_t i = 1; i <= MaxTemplateSheets; ++i)
        entries += "<sheet name=\"見積" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId2\"/>";
    auto p = TemplateParts();
    p["xl/workbook.xml"] = Decl() + "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs + "\"><sheets>" + entries +
                           "</sheets></workbook>";
    XlsxWorkbook tmpl;
    std::string error;
    ASSERT_TRUE(tmpl.LoadBytes(Zip(p), &error)) << error;
    ASSERT_EQ(tmpl.SheetNames().size(), MaxTemplateSheets);
    // The last entry finds the marker as well, so markers are known for every sheet that names the
    // part and not just the first.
    EXPECT_EQ(tmpl.MarkerCells("見積1000", "**品名1"), (std::vector<std::string>{"C2"}));

    XlsxReportWriter w(tmpl);
    // Uses two entries of one part, and the first of them again after the other. Each page must
    // start from the unfilled sheet: if a fill reached the shared original, the marker would be
    // gone by the second page.
    for (const char* sheet : {"見積1", "見積1000", "見積1"}) {
        w.StartPage(sheet, PageKind::Body);
        w.SetValue("**品名1", CellValue::OfText(sheet));
        w.FinishPage();
    }
    std::string out;
    ASSERT_TRUE(w.Write(out, &error)) << error;
    XlsxWorkbook book;
    ASSERT_TRUE(book.LoadBytes(out, &error)) << error;
    EXPECT_EQ(book.Cell("1", "C2").Text, "見積1");
    EXPECT_EQ(book.Cell("2", "C2").Text, "見積1000");
    EXPECT_EQ(book.Cell("3", "C2").Text, "見積1");
    EXPECT_EQ(book.Cell("2", "A1").Kind, XlsxCell::Type::Empty) << "a marker left unfilled on its page";
}

TEST(XlsxWriter, ValuesKeepTheirTextAndTheWorkbookStaysWellFormed) {
    auto p = TemplateParts();
    // A marker cell whose attributes need escaping when the page is written.
    p["xl/worksheets/sheet2.xml"] = Worksheet(
        "<row r=\"2\"><c r=\"C2\" s=\"1\" t=\"inlineStr\" cm=\"&quot;&amp;&lt;\"><is><t>**品名1</t></is></c>"
        "<c r=\"D2\" t=\"inlineStr\"><is><t>**数量1</t></is></c></row>");
    XlsxWorkbook tmpl;
    std::string error;
    ASSERT_TRUE(tmpl.LoadBytes(Zip(p), &error)) << error;
    XlsxReportWriter w(tmpl);
    w.StartPage("見積1", PageKind::Body);
    // EF BF BF is U+FFFF and ED B2 80 encodes the lone surrogate U+DC80; XML allows neither, and
    // each should become a single U+FFFD. The blanks at both ends and the CR LF must survive. XML
    // readers turn a literal CR LF into LF, so the CR has to be written as a character reference.
    w.SetValue("**品名1", CellValue::OfText(" A\xEF\xBF\xBF<B>\xED\xB2\x80\r\n "));
    w.SetValue("**数量1", CellValue::OfNumber(-0.25));
    w.FinishPage();
    std::string out;
    ASSERT_TRUE(w.Write(out, &error)) << error;
    XlsxWorkbook book;
    ASSERT_TRUE(book.LoadBytes(out, &error)) << error;
    EXPECT_EQ(book.Cell("1", "C2").Text, " A\xEF\xBF\xBD<B>\xEF\xBF\xBD\r\n ");
    EXPECT_EQ(book.Cell("1", "C2").Style, "1");
    EXPECT_EQ(book.Cell("1", "D2").Kind, XlsxCell::Type::Number);
    EXPECT_EQ(book.Cell("1", "D2").Text, "-0.25");
    const std::string& page = book.Parts().Bytes.at(book.SheetPart("1"));
    // The attribute has no meaning for filling, yet it has to be kept, and its value escaped
    // again: the reader hands it over as the bare characters "&<, which would break the tag.
    EXPECT_NE(page.find("cm=\"&quot;&amp;&lt;\""), std::string::npos) << page;
}

TEST(XlsxWriter, ATemplatePartThatWouldBeWrittenMalformedFailsTheWorkbook) {
    // The parser that reads templates lets U+FFFF through; the check after writing does not.
    XlsxWorkbook tmpl;
    std::string error;
    // The odd character sits in A1, which is not a marker, so it is carried into the page as it
    // is. The value set for C2 is ordinary, so the failure comes from the template's text alone.
    ASSERT_TRUE(tmpl.LoadBytes(ZipWith("xl/worksheets/sheet2.xml",
                                       Worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>見\xEF\xBF\xBF</t></is></c>"
                                                 "<c r=\"C2\" t=\"inlineStr\"><is><t>**品名1</t></is></c></row>")),
                               &error))
        << error;
    XlsxReportWriter w(tmpl);
    w.StartPage("見積1", PageKind::Body);
    w.SetValue("**品名1", CellValue::OfText("x"));
    w.FinishPage();
    std::string out;
    EXPECT_FALSE(w.Write(out, &error));
    // The error names the page's part in the output, not the template's sheet2.xml, since it is
    // the written part that is checked.
    EXPECT_NE(error.find("tavix_page1.xml"), std::string::npos) << error;
    EXPECT_NE(error.find("整形式"), std::string::npos) << error;
}

TEST(XlsxWriter, LooselyWrittenLegacyDrawingsAreCopiedAsTheyAre) {
    // Comments' drawings as producers write them: markup, though not well-formed XML.
    const std::string vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape><div>メモ<br></div></v:shape></xml>";
    auto p = TemplateParts();
    // Gives the body sheet a relationship file, which the template does not have for it, so that
    // the drawing is reached the way a sheet's other parts are.
    p["xl/worksheets/_rels/sheet2.xml.rels"] =
        Decl() + "<Relationships xmlns=\"" + PkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
        "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>";
    p["xl/drawings/vmlDrawing1.vml"] = vml;
    XlsxWorkbook tmpl;
    std::string error;
    ASSERT_TRUE(tmpl.LoadBytes(Zip(p), &error)) << error;
    XlsxReportWriter w(tmpl);
    // No value is set between start and finish; a page may be finished without filling anything.
    w.StartPage("見積1", PageKind::Body);
    w.FinishPage();
    std::string out;
    ASSERT_TRUE(w.Write(out, &error)) << error;
    XlsxWorkbook book;
    ASSERT_TRUE(book.LoadBytes(out, &error)) << error;
    int copies = 0;
    // Looks for the copy by its ending and content, because the writer may give it another name.
    // The length test comes first, since size() - 4 would wrap around for a shorter name and
    // compare would throw.
    for (const auto& [name, bytes] : book.Parts().Bytes)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vml") == 0 && bytes == vml) ++copies;
    // Exactly one: zero would mean the drawing was lost or altered, and two would mean the
    // template's own part was kept beside the page's copy.
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace tavix
