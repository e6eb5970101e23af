// The template scan and the sheet printers on a template that is a table of
// markers and a sink that records every page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "output/reportbuilder.h"

namespace tavix {
namespace {

// Tests how a template is scanned and how a document's sheets are spread over pages, without any
// workbook file. A fake template answers which sheets and markers exist, the scan turns that into
// page layouts, and the builder sends pages and values to a sink that records them. The fixture's
// helpers grow a document tree, run scan and build together and return the recorded pages, which
// the tests query by marker or by row name. These enumerators are column indexes and must keep the
// order of the columns in MakeDefs.
enum Col { Name = 0, Qty = 1, Unit = 2, Amount = 3, Note = 4 };

// The second value of a column is its value type: 0 is written as text, 1 as a number where the
// text parses as one, 2 is not written. The mask leaves 数量 out of a row whose 単位 is 式. EcoMap
// stays empty, so a test that wants heading lines in same-page mode has to fill it.
Definitions MakeDefs() {
    Definitions d;
    d.ClassDef.Columns = {{"品名", 0, "", 0, 0}, {"数量", 1, "", 0, 0}, {"単位", 0, "", 0, 0},
                          {"金額", 1, "", 0, 0}, {"備考", 2, "", 0, 0}};
    d.TreeClasses = {{"見積", {Name}, "見積", 1}, {"共有", {Name}, "共有", 1}};
    d.Masks = {{"数量", "単位='式'"}};
    return d;
}

class FakeTemplate : public ReportTemplate {
public:
    // Marker names by sheet. A sheet with an empty set exists but has no markers, which is enough
    // for a cover to be counted.
    std::map<std::string, std::set<std::string>> Sheets;
    bool HasSheet(const std::string& s) const override { return Sheets.count(s) != 0; }
    bool HasMarker(const std::string& s, const std::string& m) const override {
        auto it = Sheets.find(s);
        return it != Sheets.end() && it->second.count(m) != 0;
    }
    // A page sheet with header markers and `slots` numbered markers per row column.
    void Page(const std::string& sheet, const std::vector<std::string>& heads, const std::vector<std::string>& rows,
              int slots) {
        // Adds to the sheet if it is already there, so a test can call this and then insert
        // further markers by hand. With two slots the row column 品名 gives **品名1 and **品名2;
        // numbering starts at 1.
        std::set<std::string>& m = Sheets[sheet];
        for (const std::string& h : heads) m.insert("**" + h);
        for (const std::string& r : rows)
            for (int i = 1; i <= slots; ++i) m.insert("**" + r + std::to_string(i));
        m.insert("**PAGE");
        m.insert("**SPLIT");
    }
};

struct RecordedPage {
    std::string Sheet;
    PageKind Kind;
    // Keyed by the whole marker, asterisks and slot number included.
    std::map<std::string, CellValue> Values;
    bool Finished = false;

    bool Has(const std::string& marker) const { return Values.count(marker) != 0; }
    // The placeholder sets a marker that was never written apart from one written with empty text.
    std::string Text(const std::string& marker) const {
        auto it = Values.find(marker);
        return it == Values.end() ? std::string("<none>") : it->second.Text;
    }
    // A missing marker and a text value both give -1e300, which no test expects, so a number
    // written as text fails the comparison too.
    double Number(const std::string& marker) const {
        auto it = Values.find(marker);
        return it == Values.end() || it->second.Kind != CellValue::Type::Number ? -1e300 : it->second.Number;
    }
    // The slot holding the row whose 品名 is name; 0 when none.
    int SlotOf(const std::string& name) const {
        // "**品名" is 8 bytes in UTF-8: two asterisks and two characters of three bytes each. For
        // "**品名12" the rest from byte 8 is "12", so the slot is 12. The length test passes over
        // the unnumbered header marker, on which stoi would throw. The map is in text order, 10
        // before 2, so row names should be unique on a page.
        for (const auto& [marker, v] : Values)
            if (marker.rfind("**品名", 0) == 0 && marker.size() > 8 && v.Text == name)
                return std::stoi(marker.substr(8));
        return 0;
    }
};

// Enforces the order the builder has to keep: start a page, write its values, finish it, and only
// then start the next. A second write to a marker replaces the first.
class RecordingSink : public PageSink {
public:
    std::vector<RecordedPage> Pages;
    bool Open = false;
    void StartPage(const std::string& sheet, PageKind kind) override {
        EXPECT_FALSE(Open) << "page started while another is open";
        Pages.push_back({sheet, kind, {}, false});
        Open = true;
    }
    void SetValue(const std::string& marker, const CellValue& v) override {
        // ASSERT leaves the function here, so a value sent before the first page doesn't reach
        // back() on an empty vector.
        ASSERT_TRUE(Open) << marker << " written outside a page";
        Pages.back().Values[marker] = v;
    }
    void FinishPage() override {
        ASSERT_TRUE(Open);
        Pages.back().Finished = true;
        Open = false;
    }
};

class ReportBuilderTest : public ::testing::Test {
protected:
    Definitions defs = MakeDefs();
    Document doc;
    FakeTemplate tmpl;
    ReportOptions options;
    // TEL is empty on purpose: an empty company value must not reach a page.
    CompanyInfo company{{"COMPANY", "株式会社サンプル"}, {"TEL", ""}, {"STAFF", "山田"}};

    // A node without a parent is a top sheet. Its Serial is the index in TreeClasses plus one, so
    // Top(0) gets 1 for 見積 and Top(1) gets 2 for 共有.
    TData* Top(int treeClass) {
        TData* t = AppendChild(doc, nullptr, 0, defs.ColumnCount());
        t->Serial = treeClass + 1;
        return t;
    }
    // Kind 0 is an ordinary row and kind 1 a total row. The node returned can own rows itself,
    // which makes it a sheet one level down.
    TData* Row(TData* sheet, const std::string& name, int kind = 0) {
        TData* r = AppendChild(doc, sheet, kind, defs.ColumnCount());
        r->SetValues(Name, name);
        return r;
    }
    // count rows "R1".."Rn" and totals "T1".."Tm" under owner.
    void Fill(TData* owner, int rows, int totals, const std::string& tag = "") {
        for (int i = 1; i <= rows; ++i) Row(owner, tag + "R" + std::to_string(i));
        for (int i = 1; i <= totals; ++i) Row(owner, tag + "T" + std::to_string(i), 1);
    }
    // Scans the template anew each time, so markers and options changed between two runs take
    // effect. classIndex must fit the tree of node, since it selects the sheet names that are
    // looked for.
    RecordingSink Run(const TData* node, int classIndex = 0) {
        TemplateScan scan =
            ScanTemplate(tmpl, defs.ClassDef, defs.TreeClasses[classIndex].Name, classIndex, options.PrintCover);
        RecordingSink sink;
        counts = BuildReport(defs, doc, node, scan, company, options, sink);
        // Each run also checks that the builder finished its last page.
        EXPECT_FALSE(sink.Open);
        return sink;
    }
    // Belongs to the latest Run.
    ReportCounts counts;
};

TEST_F(ReportBuilderTest, ScanTakesTheSmallestRunOfNumberedMarkersAndStopsAtAMissingSheet) {
    // 品名 has 12 slots, 数量 10, 金額 14 (more than 10: not a row column), 単位 8.
    tmpl.Page("見積1", {"品名", "備考"}, {}, 0);
    // A row takes the same slot number in each of its columns, so the shortest run among them
    // limits the page: of 12, 10 and 8 slots the page gets 8 rows.
    for (int i = 1; i <= 12; ++i) tmpl.Sheets["見積1"].insert("**品名" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) tmpl.Sheets["見積1"].insert("**数量" + std::to_string(i));
    for (int i = 1; i <= 8; ++i) tmpl.Sheets["見積1"].insert("**単位" + std::to_string(i));
    for (int i = 1; i <= 14; ++i) tmpl.Sheets["見積1"].insert("**金額" + std::to_string(i));
    tmpl.Sheets["見積1"].insert("**数量12");  // not consecutive: does not count
    tmpl.Page("見積2", {}, {"品名"}, 5);
    tmpl.Page("見積4", {}, {"品名"}, 5);  // after a gap: never reached
    // The bare subscript creates a cover sheet without markers. 表紙3 is missing, so the count stops
    // at 2 although 表紙4 exists.
    tmpl.Sheets["表紙1"];
    tmpl.Sheets["表紙2"];
    tmpl.Sheets["表紙4"];

    TemplateScan s = ScanTemplate(tmpl, defs.ClassDef, "見積", 0, true);
    EXPECT_EQ(s.CoverCount, 2);
    ASSERT_EQ(s.PageLayouts.size(), 2u);
    // 備考 is listed although its value type keeps it from being written: the scan goes by markers,
    // and the type takes effect when values are written.
    EXPECT_EQ(s.PageLayouts[0].HeadFields, (std::vector<int>{Name, Note}));
    EXPECT_EQ(s.PageLayouts[0].RowFields, (std::vector<int>{Name, Qty, Unit}));
    EXPECT_EQ(s.PageLayouts[0].RowsPerPage, 8);
    EXPECT_EQ(s.PageLayouts[1].RowsPerPage, 5);
    EXPECT_TRUE(s.SheetWithoutRows.empty());

    EXPECT_EQ(ScanTemplate(tmpl, defs.ClassDef, "見積", 0, false).CoverCount, 0);
    EXPECT_EQ(ScanTemplate(tmpl, defs.ClassDef, "見積", 1, true).CoverCount, 0) << "covers only for class index 0";
    EXPECT_TRUE(ScanTemplate(tmpl, defs.ClassDef, "共有", 1, true).PageLayouts.empty());

    tmpl.Page("見積3", {"品名"}, {}, 0);  // no numbered marker: the scan ends here
    s = ScanTemplate(tmpl, defs.ClassDef, "見積", 0, true);
    EXPECT_EQ(s.SheetWithoutRows, "見積3");
    // The new sheet closes the gap before 見積4, yet that sheet is still not reached: a sheet
    // without numbered markers is kept as the last layout, with NoRowsPerPage in place of a row
    // count.
    ASSERT_EQ(s.PageLayouts.size(), 3u);
    EXPECT_EQ(s.PageLayouts[2].RowsPerPage, NoRowsPerPage);
}

TEST_F(ReportBuilderTest, FirstPageCountsFromTheFirstBodyPageAfterTheCovers) {
    tmpl.Sheets["表紙1"] = {"**品名", "**COMPANY", "**PAGE"};
    tmpl.Sheets["表紙2"] = {"**STAFF"};
    tmpl.Page("見積1", {"品名"}, {"品名"}, 10);
    // The number for the first body page. Covers take none: with two covers in front, pages three
    // and four of the output carry 5 and 6.
    options.FirstPage = 5;
    options.SamePage = false;
    TData* top = Top(0);
    top->SetValues(Name, "総括");
    // Fifteen rows fill ten slots and then five, and the total fits below them, which gives two
    // body pages.
    Fill(top, 15, 1);

    RecordingSink sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 4u);
    EXPECT_EQ(counts.PageCount, 4);
    EXPECT_EQ(counts.CoverCount, 2);
    EXPECT_EQ(counts.BodyPageCount, 2);
    EXPECT_EQ(sink.Pages[0].Sheet, "表紙1");
    EXPECT_EQ(sink.Pages[0].Kind, PageKind::Cover);
    EXPECT_EQ(sink.Pages[1].Sheet, "表紙2");
    // The cover does have the marker; the builder leaves it unwritten because covers are not
    // numbered.
    EXPECT_FALSE(sink.Pages[0].Has("**PAGE"));
    EXPECT_EQ(sink.Pages[0].Text("**品名"), "総括");
    EXPECT_EQ(sink.Pages[0].Text("**COMPANY"), "株式会社サンプル");
    EXPECT_EQ(sink.Pages[1].Text("**STAFF"), "山田");
    EXPECT_FALSE(sink.Pages[1].Has("**TEL")) << "empty values are not written";
    // Page 3 of the report is body page 5.
    EXPECT_EQ(sink.Pages[2].Kind, PageKind::Body);
    EXPECT_EQ(sink.Pages[2].Number("**PAGE"), 5);
    EXPECT_EQ(sink.Pages[3].Number("**PAGE"), 6);
}

struct SplitCase {
    int Rows, Totals;
    // per page: first row on it, last row, slots of the total rows; whether it has the header values
    std::vector<std::vector<int>> PageRows;  // {first, last} (0 0 when none)
    std::vector<int> TotalSlots;             // slots of T1.. on the last pages, in order
    // Stays 0 in cases without totals; the header check below starts at page 1, so it never meets
    // that value.
    int TotalPage;                           // page index of T1
    bool TotalPageHasHeader;
};

TEST_F(ReportBuilderTest, NormalModeSplitsASheetIntoPartsAndPutsTheTotalRowsAtTheBottom) {
    // Totals go to the bottom of the last page: two totals in ten slots stand in 9 and 10,
    // provided the rows leave both free. After nine rows they move to a new page, still at its
    // bottom and with headers. After exactly ten rows no part is left over, so they start at slot
    // 1 of a page without headers.
    const std::vector<SplitCase> cases = {
        {25, 2, {{1, 10}, {11, 20}, {21, 25}}, {9, 10}, 2, true},
        {10, 2, {{1, 10}, {0, 0}}, {1, 2}, 1, false},  // exactly full: totals on top of a page without headers
        {9, 2, {{1, 9}, {0, 0}}, {9, 10}, 1, true},    // slot 10 alone cannot hold two totals
        {8, 2, {{1, 8}}, {9, 10}, 0, true},
        {3, 0, {{1, 3}}, {}, 0, true},
        {10, 0, {{1, 10}}, {}, 0, true},  // exactly full without totals: no empty page after
        {20, 0, {{1, 10}, {11, 20}}, {}, 0, true},
    };
    tmpl.Page("見積1", {"品名", "数量"}, {"品名", "数量", "単位"}, 10);
    options.SamePage = false;
    // Without covers the index in Pages runs along with the page numbers, which the checks on p +
    // 1 rely on.
    options.PrintCover = false;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rows) + " rows, " + std::to_string(c.Totals) + " totals");
        // Clearing the document ends the previous case's nodes, so each case builds its own top
        // sheet.
        doc.Clear();
        TData* top = Top(0);
        top->SetValues(Name, "見出し");
        Fill(top, c.Rows, c.Totals);
        RecordingSink sink = Run(top);
        ASSERT_EQ(sink.Pages.size(), c.PageRows.size());
        for (size_t p = 0; p < sink.Pages.size(); ++p) {
            const RecordedPage& page = sink.Pages[p];
            EXPECT_EQ(page.Sheet, "見積1");
            // SPLIT numbers the parts of one sheet and PAGE the pages of the report. They agree
            // here because the report consists of a single sheet.
            EXPECT_EQ(page.Number("**SPLIT"), static_cast<double>(p + 1));
            EXPECT_EQ(page.Number("**PAGE"), static_cast<double>(p + 1));
            // The page sheet has no COMPANY marker, yet the value is expected: the builder passes
            // company values on without asking the template, and only with the first part.
            EXPECT_EQ(page.Text("**COMPANY"), p == 0 ? "株式会社サンプル" : "<none>");
            const int first = c.PageRows[p][0], last = c.PageRows[p][1];
            // A first row of 0 marks a page without ordinary rows and skips the loop. Otherwise
            // slots restart on each page: row 21 stands in slot 1 of the third page and row 25 in
            // slot 5.
            for (int r = first; first && r <= last; ++r)
                EXPECT_EQ(page.SlotOf("R" + std::to_string(r)), r - first + 1) << "row " << r;
        }
        for (size_t t = 0; t < c.TotalSlots.size(); ++t)
            EXPECT_EQ(sink.Pages[c.TotalPage].SlotOf("T" + std::to_string(t + 1)), c.TotalSlots[t]);
        // Continuation pages repeat the sheet's own value in the unnumbered row-column marker.
        for (size_t p = 1; p < sink.Pages.size(); ++p) {
            // Only the page that holds nothing but totals after an exactly full one lacks the
            // header. With 25 rows and 2 totals the last page still carries ordinary rows and
            // keeps it.
            const bool header = static_cast<int>(p) != c.TotalPage || c.TotalPageHasHeader;
            EXPECT_EQ(sink.Pages[p].Text("**品名"), header ? "見出し" : "<none>") << "page " << p;
        }
        EXPECT_EQ(sink.Pages[0].Text("**品名"), "見出し");
    }
}

TEST_F(ReportBuilderTest, TotalRowsThatOutnumberTheSlotsContinueOnFurtherPages) {
    tmpl.Page("見積1", {}, {"品名"}, 4);
    options.SamePage = false;
    TData* top = Top(0);
    Fill(top, 2, 7);
    RecordingSink sink = Run(top);
    std::vector<std::string> printed;
    // Collects the slots in page order, so the check covers the sequence and that nothing is lost
    // or doubled, but not which slots the totals land in. Nine entries at four per page need at
    // least three pages.
    for (const RecordedPage& p : sink.Pages)
        for (int s = 1; s <= 4; ++s)
            if (p.Has("**品名" + std::to_string(s))) printed.push_back(p.Text("**品名" + std::to_string(s)));
    EXPECT_EQ(printed, (std::vector<std::string>{"R1", "R2", "T1", "T2", "T3", "T4", "T5", "T6", "T7"}));
    EXPECT_EQ(sink.Pages.size(), 3u);
}

TEST_F(ReportBuilderTest, LowerLevelsUseTheirPageSheetAndTheLastSheetServesDeeperLevels) {
    tmpl.Page("見積1", {"品名"}, {"品名"}, 10);
    tmpl.Page("見積2", {"品名"}, {"品名"}, 10);
    options.SamePage = false;
    TData* top = Top(0);
    TData* a = Row(top, "A");
    TData* b = Row(top, "B");
    Fill(a, 2, 0, "a");
    TData* a2 = Row(a, "A2");
    // A2 is two levels below the top sheet and there is no 見積3, so its page has to fall back on
    // 見積2.
    Fill(a2, 1, 0, "a2");
    Fill(b, 1, 0, "b");
    TData* shared = Top(1);
    Fill(shared, 1, 0, "s");  // another tree: not printed
    RecordingSink sink = Run(a2);  // any node prints its whole tree
    std::vector<std::string> order;
    for (const RecordedPage& p : sink.Pages) order.push_back(p.Sheet + ":" + p.Text("**品名"));
    // Sheets come level by level: both sheets of the second level precede A2, although A2 hangs
    // below A. The top sheet has no 品名, hence the placeholder, and rows without rows of their own
    // get no page.
    EXPECT_EQ(order, (std::vector<std::string>{"見積1:<none>", "見積2:A", "見積2:B", "見積2:A2"}));
}

TEST_F(ReportBuilderTest, AnExactlyFullSheetWithoutTotalRowsEndsOnItsPageAndTheNumbersCloseUp) {
    tmpl.Page("見積1", {}, {"品名"}, 10);
    tmpl.Page("見積2", {}, {"品名"}, 10);
    options.SamePage = false;
    TData* top = Top(0);
    Fill(top, 9, 0);
    TData* a = Row(top, "A");  // the tenth row
    Fill(a, 2, 0, "a");
    RecordingSink sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 2u);
    // Nine plain rows and A fill the ten slots exactly. An empty page opened after them would push
    // the sheet of A to page 3.
    EXPECT_EQ(sink.Pages[0].SlotOf("A"), 10);
    EXPECT_EQ(sink.Pages[0].Number("**PAGE"), 1);
    EXPECT_EQ(sink.Pages[1].Sheet, "見積2");
    EXPECT_EQ(sink.Pages[1].Number("**PAGE"), 2);
    EXPECT_EQ(sink.Pages[1].SlotOf("aR2"), 2);
}

TEST_F(ReportBuilderTest, SamePageModeSharesPagesWithinALevelAndStartsEachLevelOnANewPage) {
    // The usable pair gives each sheet a line of its own in the 品名 row column, ahead of its rows.
    // That is why 総括 takes slot 1 and A follows in slot 2.
    defs.EcoMap.Pairs = {{"品名", "品名"}, {"備考", "品名"}};  // 備考 is no row column: skipped
    tmpl.Page("見積1", {}, {"品名"}, 10);
    tmpl.Page("見積2", {}, {"品名"}, 10);
    options.SamePage = true;
    TData* top = Top(0);
    top->SetValues(Name, "総括");
    TData* a = Row(top, "A");
    TData* b = Row(top, "B");
    Fill(a, 3, 0, "a");
    Fill(b, 3, 0, "b");
    RecordingSink sink = Run(top);
    // The first page has seven free slots, but the next level still begins on a new page.
    ASSERT_EQ(sink.Pages.size(), 2u);
    const RecordedPage& first = sink.Pages[0];
    EXPECT_EQ(first.SlotOf("総括"), 1);
    EXPECT_EQ(first.SlotOf("A"), 2);
    EXPECT_EQ(first.SlotOf("B"), 3);
    EXPECT_EQ(first.Text("**COMPANY"), "株式会社サンプル");
    EXPECT_EQ(first.Number("**PAGE"), 1);
    const RecordedPage& shared = sink.Pages[1];
    EXPECT_EQ(shared.Sheet, "見積2");
    // The ten slots of the shared page: A in 1, its rows in 2 to 4, slot 5 empty, B in 6, its rows
    // in 7 to 9.
    EXPECT_EQ(shared.SlotOf("A"), 1);
    EXPECT_EQ(shared.SlotOf("aR1"), 2);
    EXPECT_EQ(shared.SlotOf("aR3"), 4);
    EXPECT_FALSE(shared.Has("**品名5")) << "one empty slot between sheets";
    EXPECT_EQ(shared.SlotOf("B"), 6);
    EXPECT_EQ(shared.SlotOf("bR1"), 7);
    EXPECT_EQ(shared.SlotOf("bR3"), 9);
    EXPECT_EQ(shared.Number("**PAGE"), 2);
    EXPECT_FALSE(shared.Has("**COMPANY")) << "company values only on level-0 pages";
    EXPECT_FALSE(shared.Has("**SPLIT"));
    EXPECT_EQ(counts.PageCount, 2);
}

TEST_F(ReportBuilderTest, SamePageModeBreaksAFullPageAndClosesTheLastOne) {
    tmpl.Page("見積1", {}, {"品名"}, 4);
    options.SamePage = true;
    TData* top = Top(0);
    // EcoMap is empty here, so no heading line takes a slot and four rows are enough to fill the
    // page.
    Fill(top, 4, 0);  // exactly full: finished at once, no empty page after
    RecordingSink sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 1u);
    EXPECT_TRUE(sink.Pages[0].Finished);

    doc.Clear();
    // The earlier top was a node of the document just cleared, so the pointer has to be set again.
    top = Top(0);
    Fill(top, 5, 2);
    sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 2u);
    EXPECT_EQ(sink.Pages[1].SlotOf("R5"), 1);
    // In this mode totals follow the rows directly: R5, T1 and T2 take slots 1 to 3. In normal
    // mode two totals would stand at the bottom, in 3 and 4.
    EXPECT_EQ(sink.Pages[1].SlotOf("T2"), 3);
    EXPECT_EQ(sink.Pages[1].Number("**PAGE"), 2);
}

TEST_F(ReportBuilderTest, ValuesAreTypedByTheColumnAndMaskedRowValuesAreLeftOut) {
    tmpl.Page("見積1", {"品名", "数量", "金額", "備考"}, {"品名", "数量", "単位", "金額", "備考"}, 10);
    options.SamePage = false;
    TData* top = Top(0);
    top->SetValues(Qty, "1");
    // The top sheet meets the mask's condition as well, which shows that the mask works on row
    // slots and not on header values.
    top->SetValues(Unit, "式");
    top->SetValues(Amount, "1,234");
    top->SetValues(Note, "not written: value type 2");
    TData* r1 = Row(top, "lump");
    r1->SetValues(Qty, "3");
    r1->SetValues(Unit, "式");
    TData* r2 = Row(top, "item");
    r2->SetValues(Qty, "-12.5");
    r2->SetValues(Unit, "m");
    r2->SetValues(Amount, "1,234");
    RecordingSink sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 1u);
    const RecordedPage& p = sink.Pages[0];
    EXPECT_EQ(p.Values.at("**数量"), CellValue::OfNumber(1)) << "header values are never masked";
    // 金額 is a number column, but "1,234" with its comma doesn't count as a number and goes out
    // unchanged as text.
    EXPECT_EQ(p.Values.at("**金額"), CellValue::OfText("1,234"));
    EXPECT_FALSE(p.Has("**備考"));
    EXPECT_FALSE(p.Has("**数量1")) << "masked: 単位 is 式";
    // The mask removes only the column it names; the rest of the row is still written.
    EXPECT_EQ(p.Values.at("**単位1"), CellValue::OfText("式"));
    // The unit here is m, so the mask's condition fails and the quantity is written, as a number
    // with sign and fraction.
    EXPECT_EQ(p.Values.at("**数量2"), CellValue::OfNumber(-12.5));
    EXPECT_EQ(p.Values.at("**金額2"), CellValue::OfText("1,234"));
    EXPECT_EQ(p.Values.at("**品名2"), CellValue::OfText("item"));
}

TEST_F(ReportBuilderTest, SheetsWithoutRowsAndTemplatesWithoutPageSheetsGiveNoBodyPages) {
    tmpl.Sheets["表紙1"] = {"**品名"};
    options.PrintCover = true;
    TData* top = Top(0);
    top->SetValues(Name, "総括");
    RecordingSink sink = Run(top);
    ASSERT_EQ(sink.Pages.size(), 1u) << "only the cover";
    EXPECT_FALSE(sink.Pages[0].Has("**品名")) << "a summary sheet without rows has no header values";

    tmpl.Page("見積1", {}, {"品名"}, 10);
    // Both printing modes are tried; the one page that remains is the cover.
    for (bool same : {false, true}) {
        options.SamePage = same;
        sink = Run(top);
        EXPECT_EQ(sink.Pages.size(), 1u) << "a top sheet without rows prints nothing";
    }
    // A tree of another class: no covers.
    TData* shared = Top(1);
    Fill(shared, 1, 0);
    tmpl.Page("共有1", {}, {"品名"}, 10);
    sink = Run(shared, 1);
    // 表紙1 exists and covers are switched on, yet no cover appears, because covers belong to class
    // index 0.
    ASSERT_EQ(sink.Pages.size(), 1u);
    EXPECT_EQ(sink.Pages[0].Sheet, "共有1");
}

TEST_F(ReportBuilderTest, ProgressRunsOverTheNodesOfTheSheetTree) {
    tmpl.Page("見積1", {}, {"品名"}, 10);
    TData* top = Top(0);
    Fill(Row(top, "A"), 1, 0);
    // A second tree in the same document. Its two nodes must not count towards the maximum.
    Fill(Top(1), 1, 0);
    TemplateScan scan = ScanTemplate(tmpl, defs.ClassDef, "見積", 0, false);
    RecordingSink sink;
    std::vector<std::pair<int, int>> seen;
    BuildReport(defs, doc, top, scan, company, options, sink, [&](int pos, int max) { seen.emplace_back(pos, max); });
    ASSERT_FALSE(seen.empty());
    // The tree printed has three nodes: the top sheet, A and its row. Progress starts at 0 and
    // ends at the maximum; the steps between are left open.
    EXPECT_EQ(seen.front(), std::make_pair(0, 3));
    EXPECT_EQ(seen.back(), std::make_pair(3, 3));
}

}  // namespace
}  // namespace tavix
