// Writes the sample installation's report template "見積書.xlsx": a cover
// sheet 表紙1, the page sheet 見積1 for the summary sheet and 見積2 for every
// breakdown level below it, with the markers the report fills, styles, merged
// cells, column widths, row heights, A4 page setup, print areas, a footer and
// a seal picture.
//   tavix-report-template OUT.xlsx
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "output/zipparts.h"

namespace {

// Makes text fit for XML content and double-quoted attributes. It works byte by byte and appends
// to a new string, so an ampersand it has just written is not escaped again: "a&b" becomes
// "a&amp;b". The bytes of a multibyte UTF-8 character match none of the cases and pass through
// unchanged.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Column letters have no zero digit, so the number is raised by one first and lowered by one at
// each step. 25 gives Z; 26 becomes 27, which yields A, then (27 - 1) / 26 = 1, which yields a
// second A, so AA. Letters are found from the right and inserted in front. A negative col gives an
// empty string.
std::string ColumnName(int col) {  // 0 -> A
    std::string s;
    for (++col; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    return s;
}

// Columns count from 0 but rows from 1, as in the sheet itself: Ref(7, 2) is "H2". The same
// convention holds for Put and Merge.
std::string Ref(int col, int row) { return ColumnName(col) + std::to_string(row); }

// Cell styles (indexes into cellXfs below).
enum Style {
    // Each value is the position of an xf in the cellXfs of StylesXml, and is written as the s
    // attribute of a cell. A new style goes at the end of both lists; one inserted in the middle
    // would shift the look of the cells whose styles come after it.
    Plain = 0,
    Title = 1,
    Label = 2,
    TextBox = 3,
    AmountBox = 4,
    Heading = 5,
    // The number format puts dashes around the value: 3 shows as "- 3 -". It takes effect on a
    // number, not on the marker text.
    PageNo = 6,
    // Shows a number in parentheses, in the small gray font: 2 becomes "(2)".
    PartNo = 7,
    // Adds a yen sign and thousands separators, so 1234567 shows as ¥1,234,567, with a medium line
    // below the cell.
    BigAmount = 8,
    Small = 9,
    Company = 10,
    // Aligned right like AmountBox, but with the general number format, so decimals in a quantity
    // are not rounded away as "#,##0" would do.
    QuantityBox = 11,
    Underlined = 12,
};

// The string table shared by the three sheets. A cell stores a position in this vector, so entries
// may only be appended, and the table can be written out only once the sheets are built.
std::vector<std::string> SharedStrings;
std::map<std::string, int> StringIndex;

// Returns the position of s in the table and adds it on first use. A text such as "**COMPANY",
// which stands on all three sheets, is stored once and has one index.
int Shared(const std::string& s) {
    auto it = StringIndex.find(s);
    if (it != StringIndex.end()) return it->second;
    SharedStrings.push_back(s);
    return StringIndex[s] = static_cast<int>(SharedStrings.size()) - 1;
}

// One worksheet held in memory until Xml turns it into a part. The nested maps keep rows and
// columns in ascending order, the order in which the file format expects them, so cells can be put
// in any order.
struct Sheet {
    std::string Name;
    // Widths start at column A, with one entry for each column, in the spreadsheet's character
    // units. Heights are keyed by row number and measured in points.
    std::vector<double> Widths;
    std::map<int, double> Heights;
    std::map<int, std::map<int, std::pair<int, int>>> Cells;  // row -> col -> (style, string index or -1)
    std::vector<std::string> Merges;
    // An absolute range without the sheet name; main puts the quoted name in front of it.
    std::string PrintArea;
    // May be set on the first sheet alone: Xml then refers to rId1, and main writes a
    // relationships part just for sheet1.
    bool Picture = false;

    void Put(int col, int row, const std::string& text, int style) {
        // Empty text is stored as -1, which leaves a styled cell without a value. A second Put on
        // the same cell replaces the first.
        Cells[row][col] = {style, text.empty() ? -1 : Shared(text)};
    }
    // A merged range whose every cell carries the style (so borders show).
    void Merge(int col1, int row1, int col2, int row2, const std::string& text, int style) {
        // Both corners are inclusive. The text goes into the top left cell, the one a spreadsheet
        // shows for a merged range; the others get the style alone.
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c) Put(c, r, r == row1 && c == col1 ? text : std::string(), style);
        // A range of one cell is not recorded, since a merge needs at least two. Merge(0, 2, 7, 2,
        // ...) records "A2:H2". Overlaps with earlier ranges are not checked, and spreadsheets
        // reject overlapping merges.
        if (col1 != col2 || row1 != row2) Merges.push_back(Ref(col1, row1) + ":" + Ref(col2, row2));
    }

    // Builds the worksheet part as one string. The schema fixes the order of the elements:
    // sheetPr, sheetViews, sheetFormatPr, cols, sheetData, mergeCells, printOptions, pageMargins,
    // pageSetup, headerFooter, drawing. A new element has to go in its place in that order, or a
    // spreadsheet may report the file as damaged.
    std::string Xml(bool selected) const {
        std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                        "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
        x += "<sheetViews><sheetView showGridLines=\"0\" workbookViewId=\"0\"";
        // Passed as true for one sheet, the one activeTab names in the workbook. With several tabs
        // selected, a spreadsheet would edit those sheets as a group.
        if (selected) x += " tabSelected=\"1\"";
        x += "/></sheetViews><sheetFormatPr defaultRowHeight=\"18\" customHeight=\"1\"/><cols>";
        for (size_t i = 0; i < Widths.size(); ++i) {
            char w[32];
            std::snprintf(w, sizeof w, "%.2f", Widths[i]);
            // Column numbers in cols count from 1, so the first width, at index 0, is written as
            // min 1 and max 1.
            x += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\"" + w +
                 "\" customWidth=\"1\"/>";
        }
        x += "</cols><sheetData>";
        // Collects the row numbers from both maps, so a row that has just a height still gets its
        // element, and a row in both is written once.
        std::map<int, bool> rows;
        for (const auto& [r, _] : Cells) rows[r] = true;
        for (const auto& [r, _] : Heights) rows[r] = true;
        for (const auto& [r, _] : rows) {
            x += "<row r=\"" + std::to_string(r) + "\"";
            auto h = Heights.find(r);
            if (h != Heights.end()) {
                char ht[32];
                std::snprintf(ht, sizeof ht, "%.1f", h->second);
                // Without customHeight, a spreadsheet may treat the height as automatic and fit it
                // to the content again.
                x += std::string(" ht=\"") + ht + "\" customHeight=\"1\"";
            }
            x += ">";
            auto cells = Cells.find(r);
            if (cells != Cells.end()) {
                for (const auto& [c, v] : cells->second) {
                    x += "<c r=\"" + Ref(c, r) + "\" s=\"" + std::to_string(v.first) + "\"";
                    // t="s" says that the value is an index into the shared strings and not a
                    // number to show. A cell with -1 is closed without a value but keeps its
                    // style.
                    if (v.second >= 0) x += " t=\"s\"><v>" + std::to_string(v.second) + "</v></c>";
                    else x += "/>";
                }
            }
            x += "</row>";
        }
        x += "</sheetData>";
        // The element is left out when there are no merges, since the schema does not allow an
        // empty mergeCells.
        if (!Merges.empty()) {
            x += "<mergeCells count=\"" + std::to_string(Merges.size()) + "\">";
            for (const std::string& m : Merges) x += "<mergeCell ref=\"" + m + "\"/>";
            x += "</mergeCells>";
        }
        // Paper size 9 is A4. Fitting to one page by one page works because sheetPr above turns on
        // fitToPage. In the footer, &L chooses the left section and &8 the font size, with each
        // ampersand escaped for XML.
        x += "<printOptions horizontalCentered=\"1\"/>"
             "<pageMargins left=\"0.6\" right=\"0.6\" top=\"0.7\" bottom=\"0.7\" header=\"0.3\" footer=\"0.3\"/>"
             "<pageSetup paperSize=\"9\" orientation=\"portrait\" fitToWidth=\"1\" fitToHeight=\"1\"/>"
             "<headerFooter><oddFooter>&amp;L&amp;8Tavix 見積書</oddFooter></headerFooter>";
        // rId1 is looked up in the sheet's own relationships part, so it has no link with rId1 of
        // the workbook.
        if (Picture) x += "<drawing r:id=\"rId1\"/>";
        x += "</worksheet>";
        return x;
    }
};

// The cover uses eight columns, A to H. Texts beginning with two asterisks are the markers to be
// filled, each in a cell that already has the style its value needs.
Sheet Cover() {
    Sheet s;
    s.Name = "表紙1";
    s.Widths = {12, 10, 12, 12, 10, 10, 12, 12};
    s.Heights = {{2, 40}, {13, 30}};
    // The style names are unscoped enum values, so they convert to the int that Merge and Put
    // take.
    s.Merge(0, 2, 7, 2, "御　見　積　書", Title);
    s.Put(5, 4, "見積番号", Label);
    s.Merge(6, 4, 7, 4, "**DOCUMENT", TextBox);
    s.Put(5, 5, "見積日", Label);
    s.Merge(6, 5, 7, 5, "**見積日", TextBox);
    // Pairs of a printed label and its marker. The loop below has the count of five written out,
    // so a new pair needs a change there, and moves the block closer to the amounts in row 13.
    const char* fields[][2] = {{"工事名", "**工事名"}, {"工事場所", "**工事場所"}, {"工期", "**工期"},
                               {"有効期限", "**有効期限"}, {"支払条件", "**支払条件"}};
    // The pairs fill rows 7 to 11: for i = 4 the label is in A11 and the box spans B11:H11.
    for (int i = 0; i < 5; ++i) {
        s.Put(0, 7 + i, fields[i][0], Label);
        s.Merge(1, 7 + i, 7, 7 + i, fields[i][1], TextBox);
    }
    s.Merge(0, 13, 1, 13, "御見積金額", Heading);
    s.Merge(2, 13, 4, 13, "**金額", BigAmount);
    s.Put(5, 13, "(税込)", Plain);
    s.Merge(0, 14, 1, 14, "工事価格", Label);
    s.Merge(2, 14, 4, 14, "**税抜金額", AmountBox);
    s.Merge(0, 15, 1, 15, "消費税", Label);
    s.Merge(2, 15, 4, 15, "**消費税", AmountBox);
    s.Merge(3, 18, 6, 18, "**COMPANY", Company);
    s.Merge(3, 19, 6, 19, "**ADDRESS", Plain);
    s.Put(3, 20, "TEL", Plain);
    s.Merge(4, 20, 6, 20, "**TEL", Plain);
    s.Put(3, 21, "FAX", Plain);
    s.Merge(4, 21, 6, 21, "**FAX", Plain);
    s.Put(3, 22, "担当", Plain);
    s.Merge(4, 22, 6, 22, "**STAFF", Plain);
    // Covers the eight columns and runs two rows past the last text, in row 22.
    s.PrintArea = "$A$1:$H$24";
    s.Picture = true;
    return s;
}

// The summary sheet: 10 row slots.
Sheet SummaryPage() {
    Sheet s;
    s.Name = "見積1";
    s.Widths = {26, 22, 8, 6, 14, 18};
    s.Heights = {{1, 30}};
    // Slot numbers count from 1 and the headings stand in row 4, so slot 1 is row 5 and slot 10 is
    // row 14. The marker loop below uses the same offset.
    for (int slot = 1; slot <= 10; ++slot) s.Heights[4 + slot] = 26;
    s.Merge(0, 1, 5, 1, "工　事　費　総　括　表", Title);
    s.Put(0, 2, "**工事名", Underlined);
    s.Put(4, 2, "見積番号", Plain);
    s.Put(5, 2, "**DOCUMENT", Plain);
    // The three arrays run in parallel, one entry for each of the six columns. Headings and
    // markers may differ: the column headed 名称 holds the field 品名, and 摘要 holds 規格.
    const char* heads[] = {"名称", "摘要", "数量", "単位", "金額", "備考"};
    const char* fields[] = {"品名", "規格", "数量", "単位", "金額", "備考"};
    const int styles[] = {TextBox, TextBox, QuantityBox, TextBox, AmountBox, TextBox};
    for (int c = 0; c < 6; ++c) s.Put(c, 4, heads[c], Heading);
    // The slot number ends the marker: slot 3 of the first column is "**品名3" in A7. It tells the
    // row slots apart from the markers without a number, such as "**工事名" above.
    for (int slot = 1; slot <= 10; ++slot)
        for (int c = 0; c < 6; ++c) s.Put(c, 4 + slot, std::string("**") + fields[c] + std::to_string(slot), styles[c]);
    s.Merge(0, 16, 1, 16, "**COMPANY", Small);
    s.Put(4, 16, "**PAGE", PageNo);
    // Ends at row 17, so the company and page number in row 16 are printed too.
    s.PrintArea = "$A$1:$F$17";
    return s;
}

// Breakdown sheets: 15 row slots.
Sheet BreakdownPage() {
    Sheet s;
    s.Name = "見積2";
    s.Widths = {6, 8, 22, 18, 7, 5, 10, 12, 12};
    s.Heights = {{1, 30}};
    // Slots 1 to 15 take rows 5 to 19, which leaves row 20 empty above the company line in row 21.
    for (int slot = 1; slot <= 15; ++slot) s.Heights[4 + slot] = 24;
    s.Merge(0, 1, 8, 1, "内　訳　明　細　書", Title);
    // These two markers have no number, so they stay distinct from "**品名1" and "**規格1" in the row
    // slots below.
    s.Merge(0, 2, 3, 2, "**品名", Underlined);
    s.Merge(4, 2, 8, 2, "**規格", Plain);
    const char* heads[] = {"区分", "コード", "品名", "規格", "数量", "単位", "単価", "金額", "備考"};
    const char* fields[] = {"区分", "コード", "品名", "規格", "数量", "単位", "単価", "金額", "備考"};
    // One style for each of the nine columns, in the order of heads and fields. The three arrays
    // and the 9 in the loops have to change together.
    const int styles[] = {TextBox, TextBox, TextBox, TextBox, QuantityBox, TextBox, AmountBox, AmountBox, TextBox};
    for (int c = 0; c < 9; ++c) s.Put(c, 4, heads[c], Heading);
    for (int slot = 1; slot <= 15; ++slot)
        for (int c = 0; c < 9; ++c) s.Put(c, 4 + slot, std::string("**") + fields[c] + std::to_string(slot), styles[c]);
    s.Merge(0, 21, 3, 21, "**COMPANY", Small);
    // The part number and the page number have cells of their own, because each needs its own
    // number format.
    s.Put(6, 21, "**SPLIT", PartNo);
    s.Put(7, 21, "**PAGE", PageNo);
    s.PrintArea = "$A$1:$I$22";
    return s;
}

// Parts of this sheet refer to each other by position from 0: fontId, fillId and borderId count
// within their lists. Label, value 2, is the third xf and uses fill 2 and border 1. The first two
// fills are reserved by spreadsheets, so the first one of choice is 2, and custom number formats
// start at 164, above the built-in ones. The count attributes are written by hand and have to
// follow the lists.
const char* StylesXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"4\">"
    "<numFmt numFmtId=\"164\" formatCode=\"#,##0\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;- &quot;0&quot; -&quot;\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"&quot;(&quot;0&quot;)&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"&quot;¥&quot;#,##0\"/>"
    "</numFmts>"
    "<fonts count=\"5\">"
    "<font><sz val=\"10\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/><charset val=\"128\"/></font>"
    "<font><b/><sz val=\"18\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/><charset val=\"128\"/></font>"
    "<font><b/><sz val=\"12\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/><charset val=\"128\"/></font>"
    "<font><sz val=\"8\"/><color rgb=\"FF595959\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/><charset val=\"128\"/></font>"
    "<font><b/><sz val=\"12\"/><name val=\"ＭＳ 明朝\"/><family val=\"1\"/><charset val=\"128\"/></font>"
    "</fonts>"
    "<fills count=\"3\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFE7EEF6\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"3\">"
    "<border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
    "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"medium\"><color auto=\"1\"/></bottom><diagonal/></border>"
    "</borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    // Boxes shrink what does not fit: a spreadsheet prints a number too wide for its column as ###.
    "<cellXfs count=\"13\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"distributed\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\" applyAlignment=\"1\"><alignment vertical=\"center\" shrinkToFit=\"1\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\" vertical=\"center\" shrinkToFit=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"166\" fontId=\"3\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"167\" fontId=\"2\" fillId=\"0\" borderId=\"2\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\" vertical=\"center\" shrinkToFit=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"3\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"><alignment vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"4\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"><alignment vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\" vertical=\"center\" shrinkToFit=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"2\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"><alignment vertical=\"center\"/></xf>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"標準\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// A red seal of the sample company, drawn rather than kept as a binary.
std::string SealPng() {
    QImage img(120, 120, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it has to be filled before painting. Transparent lets
    // the cells show through around the rings.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(200, 30, 30));
    pen.setWidth(6);
    p.setPen(pen);
    // Half of the 6 pixel pen falls outside the ellipse, so the ring reaches from 5 to 115 and
    // stays inside the 120 pixels. The inner ring has the same center, (60, 60).
    p.drawEllipse(8, 8, 104, 104);
    pen.setWidth(3);
    // The painter holds its own copy of the pen, so a new width takes effect only when the pen is
    // set again.
    p.setPen(pen);
    p.drawEllipse(20, 20, 80, 80);
    // Where this font is not installed, Qt picks another one, so the picture can differ between
    // machines.
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(20, 20, 80, 80), Qt::AlignCenter, QStringLiteral("見積\n之印"));
    // Painting ends before the image is read for saving.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to take it from.
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

}  // namespace

// Builds the workbook as a map from part name to bytes, zips it and writes the file. Returns 0 on
// success, 64 for a wrong number of arguments and 1 when zipping or writing fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavix-report-template OUT.xlsx\n");
        return 64;
    }
    // Has to come before the application object, which loads the platform plugin when it is
    // constructed. With offscreen, no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing the text of the seal needs fonts, and Qt provides them only while a QGuiApplication
    // exists.
    QGuiApplication app(argc, argv);

    // Building the sheets also fills SharedStrings, so this comes before the string table is
    // written. The order sets the part numbers: the cover has to be sheet1, the part that gets the
    // drawing relationship.
    const std::vector<Sheet> sheets = {Cover(), SummaryPage(), BreakdownPage()};
    std::map<std::string, std::string> parts;
    // Gives the type of each part, by extension or by name. A fourth sheet would need an Override
    // of its own here; otherwise it would count as plain XML.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "</Types>";
    // A reader starts here: the officeDocument relationship leads to the workbook, and the targets
    // are relative to the root of the package.
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
        "</Relationships>";
    parts["docProps/core.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>見積書</dc:title><dc:creator>Tavix</dc:creator>"
        "</cp:coreProperties>";
    parts["docProps/app.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>Tavix</Application></Properties>";

    std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string names = "<definedNames>";
    // One pass writes the three places that have to agree on a sheet. For i = 1: sheet 見積1 with
    // sheetId 2 and rId2, the target worksheets/sheet2.xml, and the print area '見積1'!$A$1:$F$17.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + Escape(sheets[i].Name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        // localSheetId is the position of the sheet counted from 0, unlike sheetId and rId, which
        // count from 1 here.
        names += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" + std::to_string(i) + "\">'" +
                 Escape(sheets[i].Name) + "'!" + sheets[i].PrintArea + "</definedName>";
        parts["xl/worksheets/sheet" + n + ".xml"] = sheets[i].Xml(i == 0);
    }
    // The schema wants definedNames after sheets and before calcPr, which is why the names are
    // gathered in a string of their own.
    workbook += "</sheets>" + names + "</definedNames><calcPr calcId=\"0\"/></workbook>";
    // The ids go on after those of the sheets so that they stay unique: with three sheets, styles
    // is rId4 and the shared strings are rId5.
    const int base = static_cast<int>(sheets.size());
    rels += "<Relationship Id=\"rId" + std::to_string(base + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId" + std::to_string(base + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/></Relationships>";
    parts["xl/workbook.xml"] = workbook;
    parts["xl/_rels/workbook.xml.rels"] = rels;
    parts["xl/styles.xml"] = StylesXml;

    std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                      std::to_string(SharedStrings.size()) + "\" uniqueCount=\"" +
                      std::to_string(SharedStrings.size()) + "\">";
    // Written in the order of the vector, because a cell finds its text by position alone. Sorting
    // or skipping an entry would give cells the wrong text.
    for (const std::string& s : SharedStrings) sst += "<si><t>" + Escape(s) + "</t></si>";
    sst += "</sst>";
    parts["xl/sharedStrings.xml"] = sst;

    // The name follows the package rule: a _rels folder beside the part, and the part's name with
    // .rels added. The target is relative to xl/worksheets, so it leads to
    // xl/drawings/drawing1.xml.
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
        "Target=\"../drawings/drawing1.xml\"/></Relationships>";
    // The seal over the company block of the cover, columns G to H, rows 18 to 22.
    parts["xl/drawings/drawing1.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:oneCellAnchor><xdr:from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>17</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"720000\" cy=\"720000\"/>"
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"社印\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
        "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch>"
        "</xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"720000\" cy=\"720000\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>"
        "</xdr:wsDr>";
    // The rId1 here belongs to the drawing, whose blip embeds it, and is separate from the rId1 of
    // the sheet.
    parts["xl/drawings/_rels/drawing1.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"../media/image1.png\"/></Relationships>";
    parts["xl/media/image1.png"] = SealPng();

    // Holds pointers to the strings in parts, not copies, so parts has to stay unchanged until
    // WriteZip returns.
    std::vector<std::pair<std::string, const std::string*>> entries;
    // The content types go first in the archive, whatever the names of the other parts sort to;
    // the loop then skips that part so that it is not stored twice.
    entries.emplace_back("[Content_Types].xml", &parts["[Content_Types].xml"]);
    for (const auto& [name, bytes] : parts)
        if (name != "[Content_Types].xml") entries.emplace_back(name, &bytes);
    std::string zip, error;
    if (!tavix::WriteZip(entries, zip, &error)) {
        std::fprintf(stderr, "tavix-report-template: %s\n", error.c_str());
        return 1;
    }
    // The bytes go to a temporary file beside the target first, so a failed write does not leave a
    // half-written workbook under the final name. The same folder also keeps the rename within one
    // file system.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    // The checks run from left to right, so nothing is written to a null file. The result of
    // fclose counts too: buffered bytes may reach the disk only then, and a full disk can show up
    // there first.
    if (!f || std::fwrite(zip.data(), 1, zip.size(), f) != zip.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tavix-report-template: cannot write %s\n", tmp.c_str());
        return 1;
    }
    // Comes after the file is closed, so the final name is given to a complete file.
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "tavix-report-template: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
