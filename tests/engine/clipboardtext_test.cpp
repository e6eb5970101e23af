// The clipboard text: the shapes a copy writes, how a pasted text is
// measured and split, and where a command goes.
#include <gtest/gtest.h>

#include "engine/clipboardtext.h"
#include "formula_fixture.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

// Lines joined by "|", fields by ",".
std::string Shape(const ClipboardText& clip) {
    std::string s;
    for (size_t i = 0; i < clip.Lines.size(); ++i) {
        if (i) s += "|";
        for (size_t k = 0; k < clip.Lines[i].size(); ++k) {
            if (k) s += ",";
            s += clip.Lines[i][k];
        }
    }
    return s;
}

std::string Tabs(int n) { return std::string(n, '\t'); }

TEST(ClipboardReadTest, LinesAndFieldsByTheMeasure) {
    const struct {
        std::string text;
        int lines, tabs;
        std::string shape;
    } cases[] = {
        {"", 0, 0, ""},
        {"x", 1, 1, "x"},                      // no line end, not empty: one line
        {"x\r", 1, 1, "x"},
        {"x\ry", 2, 1, "x|y"},                 // the last line counts without a line end
        {"x\ry\r", 2, 1, "x|y"},
        {"a\nb\n", 2, 1, "a|b"},               // LF alone ends a line
        {"a\r\nb", 2, 1, "a|b"},               // CR LF is one line end
        {"a\r\rb\n\rc", 5, 1, "a||b||c"},      // CR CR and LF CR are two
        {"\r", 1, 0, ""},                      // one empty line
        {"\r\n\r\n", 2, 0, "|"},
        {"\tx", 1, 1, ",x"},              // an empty first field
        {"a\t\tb\t", 1, 3, "a,,b,"},           // a trailing TAB gives an empty last field
        {"a\tb\r\nc\td\r\ne\tf\r\n", 3, 1, "a,b|c,d|e,f"},  // LibreOffice Calc, 3 x 2
        {"日本語\t１２\r", 1, 1, "日本語,１２"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ClipboardText clip = ReadClipboardText(c.text);
        EXPECT_EQ(clip.LineCount(), c.lines);
        EXPECT_EQ(clip.Tabs, c.tabs);
        EXPECT_EQ(Shape(clip), c.shape);
    }
}

TEST(ClipboardReadTest, SixtyFieldLinesAreWholeRows) {
    for (int tabs : {58, 59, 60}) {
        const std::string text = "a" + Tabs(tabs) + "z\rb" + Tabs(3) + "\r";
        const ClipboardText clip = ReadClipboardText(text);
        EXPECT_EQ(clip.Tabs, tabs);
        EXPECT_EQ(clip.WholeRowLines(), tabs == 59) << tabs;
        EXPECT_EQ(clip.Lines[0].size(), static_cast<size_t>(tabs + 1));
        EXPECT_EQ(clip.Lines[0].back(), "z");
        EXPECT_EQ(clip.Lines[1].size(), 4u);  // only the first line is measured
    }
}

class ClipboardWriteTest : public ::testing::Test {
protected:
    ClipboardWriteTest() : defs(FormulaDefinitions()), b(defs) {
        T = b.Top();
        for (int i = 1; i <= 3; ++i) {
            TData* r = b.Add(T);
            b.Set(r, "品名", "r" + std::to_string(i));
            b.Set(r, "数量", std::to_string(i * 10));
            b.Set(r, "単価", "1200");
            r->SetFormats(defs.ColumnIndex("単価"), "#,##0");
            b.Set(r, "備考", i == 2 ? "" : "n" + std::to_string(i));
        }
        TData* t = b.Total(T);
        b.Set(t, "品名", "計");
        RenumberSerials(T);
        view = {defs.ColumnIndex("品名"), defs.ColumnIndex("数量"), defs.ColumnIndex("単価"), defs.ColumnIndex("備考")};
    }
    // The selection (l, t)-(r, b) on sheet (T unless given) in the view.
    CommandTarget Sel(int left, int top, int right, int bottom, TData* sheet = nullptr) {
        CommandTarget s;
        s.Focus = FocusRole::Grid;
        s.Sheet = sheet ? sheet : T;
        for (int c : view) s.Columns.push_back({c, ""});
        s.Left = left;
        s.Top = top;
        s.Right = right;
        s.Bottom = bottom;
        s.CurrentCol = std::max(left, 1);
        s.CurrentRow = std::max(top, 1);
        return s;
    }
    Definitions defs;
    DocBuilder b;
    TData* T;
    std::vector<int> view;
};

TEST_F(ClipboardWriteTest, WholeRowsAreSixtyValuesEndedByCr) {
    const std::string text = CopyText(Sel(0, 2, 4, 3));
    // 60 values, catalogue order, whatever the view shows.
    std::string r2 = "r2\t20\t1200" + Tabs(57) + "\r";
    std::string r3 = "r3\t30\t1200\t\t\t\t\t\t\tn3" + Tabs(50) + "\r";
    EXPECT_EQ(text, r2 + r3);
    const ClipboardText back = ReadClipboardText(text);
    EXPECT_TRUE(back.WholeRowLines());
    EXPECT_EQ(back.LineCount(), 2);
    EXPECT_EQ(back.Lines[1].size(), 60u);

    // Grid rows past the last row (the band's place) are skipped, never the total row.
    EXPECT_EQ(CopyText(Sel(0, 3, 4, 9)), r3);
    EXPECT_EQ(CopyText(Sel(0, 5, 4, 9)), "");
    const CopyRange range = CopiedRange(Sel(0, 1, 4, 3));
    EXPECT_EQ(range.Shape, ClipShape::WholeRows);
    EXPECT_EQ(range.Rows.size(), 3u);
    EXPECT_EQ(range.Columns.size(), 60u);
}

TEST_F(ClipboardWriteTest, BlocksAndSingleCells) {
    const struct {
        CommandTarget sel;
        std::string text;
    } cases[] = {
        {Sel(3, 1, 3, 1), "1200"},                  // the raw value, no format, no line end
        {Sel(4, 2, 4, 2), ""},                      // an empty cell
        {Sel(2, 5, 2, 5), ""},                      // a cell below the last row
        {Sel(2, 1, 3, 2), "10\t1200\r20\t1200\r"},  // selected grid columns, left to right
        {Sel(3, 2, 1, 1), "r1\t10\t1200\rr2\t20\t1200\r"},  // any corner order
        {Sel(4, 2, 4, 3), "\rn3\r"},                // one column, two rows: still lines
        {Sel(1, 3, 4, 7), "r3\t30\t1200\tn3\r"},    // rows past the end skipped
        {Sel(2, 0, 2, 3), "10\r20\r30\r"},          // a whole column: every row
        {Sel(4, 1, 9, 1), "n1\r"},                  // grid columns past the view are left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CopyText(c.sel), c.text);
    }
    CommandTarget none = Sel(1, 1, 1, 1);
    none.Sheet = nullptr;
    EXPECT_EQ(CopyText(none), "");
}

TEST_F(ClipboardWriteTest, ColumnOfAOneRowSheetIsOneCell) {
    TData* one = b.Top();
    TData* r = b.Add(one);
    b.Set(r, "数量", "7");
    EXPECT_EQ(CopiedRange(Sel(2, 0, 2, 1, one)).Shape, ClipShape::SingleCell);
    EXPECT_EQ(CopyText(Sel(2, 0, 2, 1, one)), "7");
    EXPECT_EQ(CopyText(Sel(2, 0, 3, 1, one)), "7\t\r");
}

TEST(ClipboardRouteTest, EditorsTakeOnlyOneLineText) {
    EXPECT_EQ(CopyRoute(FocusRole::Grid), ClipRoute::Grid);
    for (FocusRole editor : {FocusRole::CellEditor, FocusRole::SummaryField, FocusRole::TitleField})
        EXPECT_EQ(CopyRoute(editor), ClipRoute::Editor);
    // Elsewhere no clipboard command goes anywhere, whatever is pasted.
    for (FocusRole elsewhere : {FocusRole::Tree, FocusRole::Other, FocusRole::None}) {
        EXPECT_EQ(CopyRoute(elsewhere), ClipRoute::Off);
        EXPECT_EQ(PasteRoute(elsewhere, "x"), ClipRoute::Off);
    }
    const struct {
        FocusRole focus;
        const char* text;
        ClipRoute route;
    } cases[] = {
        {FocusRole::Grid, "a\tb\rc", ClipRoute::Grid},
        {FocusRole::CellEditor, "1,200", ClipRoute::Editor},
        {FocusRole::CellEditor, "", ClipRoute::Editor},
        {FocusRole::CellEditor, "a\tb", ClipRoute::None},
        {FocusRole::SummaryField, "x\r", ClipRoute::None},
        {FocusRole::TitleField, "x\ny", ClipRoute::None},  // LF is a line end too
        {FocusRole::SummaryField, "工事名", ClipRoute::Editor},
    };
    for (const auto& c : cases) EXPECT_EQ(PasteRoute(c.focus, c.text), c.route) << c.text;
}

}  // namespace
