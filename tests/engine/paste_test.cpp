// Paste and cut on the grid: the plan (rows made, cells written), the
// records afterwards, and one undo step that gives the document back.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/celledit.h"
#include "engine/paste.h"
#include "engine/rowblock.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

std::string Lines(int n, const std::string& fields) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fields + std::to_string(i) + "\r\n";
    return s;
}

std::string WholeRowLine(const std::string& name) { return name + std::string(59, '\t') + "\r"; }

class PasteTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        for (int i = 1; i <= 5; ++i) Row(T, "r" + std::to_string(i), std::to_string(i * 100));
        R2 = RowAt(T, 1);
        Row(R2, "r2-1", "7");
        Total(R2, "小計", "$SUM(金額)");
        Total(T, "計", "$SUM(金額)");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, R2);
        view = {Col("品名"), Col("数量"), Col("単価"), Col("金額"), Col("備考")};
    }
    CommandTarget At(int left, int top, int right, int bottom, TData* sheet = nullptr) {
        CommandTarget t;
        t.Sheet = sheet ? sheet : T;
        t.Left = left;
        t.Top = top;
        t.Right = right;
        t.Bottom = bottom;
        t.CurrentCol = std::max(left, 1);
        t.CurrentRow = std::max(top, 1);
        t.Focus = FocusRole::Grid;
        for (int c : view) t.Columns.push_back({c, ""});
        return t;
    }
    CommandTarget Cell(int col, int row) { return At(col, row, col, row); }
    // The tree a window opened on the document now would show.
    void Rebuild() {
        for (auto& r : b.doc.DataList) r->TreeNode = nullptr;
        tree.Tops.clear();
        tree.Build(b.doc, defs);
    }
    std::string Sum() { return b.Get(T->TotalRows, "金額"); }
    std::string Column(const TData* sheet, const char* col) {
        std::string s;
        for (const TData* p = sheet->Rows; p; p = p->Next) s += (p == sheet->Rows ? "" : ",") + b.Get(p, col);
        return s;
    }

    // The plan in one line: shape, rows made, then each write as
    // row<line(columns), "*" marking rows the paste makes.
    static std::string Describe(const PastePlan& plan) {
        static const char* const names[] = {"Nothing", "WholeRows", "RowsAtCell", "Cell", "Block"};
        std::string s = names[static_cast<int>(plan.Shape)];
        if (plan.Append) s += " +" + std::to_string(plan.Append);
        if (plan.Insert) s += " ^" + std::to_string(plan.InsertAt) + "x" + std::to_string(plan.Insert);
        for (const PasteWrite& w : plan.Writes) {
            s += " " + std::to_string(w.Row) + (w.NewRow ? "*" : "") + "<" + std::to_string(w.Line) + "(";
            if (w.WholeRow) {
                s += "n=" + std::to_string(w.Columns.size());
            } else {
                for (size_t k = 0; k < w.Columns.size(); ++k) s += (k ? "," : "") + std::to_string(w.Columns[k]);
            }
            s += ")";
        }
        return s;
    }

    TData *T, *R2;
    std::vector<int> view;
};

TEST_F(PasteTest, PlanByShapeOfSelectionAndText) {
    const std::string whole2 = WholeRowLine("x") + WholeRowLine("y");
    const struct {
        CommandTarget target;
        std::string text;
        std::string plan;
    } cases[] = {
        // A single cell takes a block of the text's size, up to the last grid column.
        {Cell(2, 2), "x", "Cell 2<0(1,2,3,9)"},
        {Cell(5, 1), "a\tb", "Cell 1<0(9)"},
        // LibreOffice Calc's 3 x 2 block on the last row: two rows appended.
        {Cell(2, 5), "1\t2\r\n3\t4\r\n5\t6\r\n", "Cell +2 5<0(1,2,3,9) 6*<1(1,2,3,9) 7*<2(1,2,3,9)"},
        // Below the last row: blank rows fill the gap.
        {Cell(1, 8), "a\rb", "Cell +4 8*<0(0,1,2,3,9) 9*<1(0,1,2,3,9)"},
        {Cell(1, 1), "", "Nothing"},
        {Cell(6, 1), "x", "Nothing"},  // a cell past the view's columns
        // A block takes no more than its own size.
        {At(2, 2, 3, 3), "1\t2\t3\r4\t5\t6\r7\t8\t9\r", "Block 2<0(1,2) 3<1(1,2)"},
        {At(2, 4, 3, 7), "a\rb", "Block +2 4<0(1,2) 5<1(1,2)"},
        {At(3, 2, 2, 1), "a\rb", "Block 1<0(1,2) 2<1(1,2)"},
        {At(2, 0, 2, 5), "a\rb\rc", "Block 1<0(1) 2<1(1) 3<2(1)"},  // a whole column from row 1
        {At(1, 2, 5, 2), whole2, "Nothing"},  // whole-row lines on one row of a block
        {At(1, 2, 5, 3), whole2, "Block 2<0(0,1,2,3,9) 3<1(0,1,2,3,9)"},
        // Whole rows: existing rows only, never more.
        {At(0, 2, 5, 3), whole2, "WholeRows 2<0(n=60) 3<1(n=60)"},
        {At(0, 4, 5, 7), whole2 + WholeRowLine("z"), "WholeRows 4<0(n=60) 5<1(n=60)"},
        {At(0, 1, 5, 3), "a\tb\r", "WholeRows 1<0(n=2)"},
        {At(0, 6, 5, 7), whole2, "Nothing"},
        {At(0, 1, 5, 1), "", "Nothing"},
        // Whole-row lines on a single cell make a row for each line.
        {Cell(1, 2), whole2, "RowsAtCell ^2x2 2*<0(n=60) 3*<1(n=60)"},
        {Cell(3, 7), whole2, "RowsAtCell +3 7*<0(n=60) 8*<1(n=60)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Describe(PlanPaste(c.target, ReadClipboardText(c.text))), c.plan);
    }
}

TEST_F(PasteTest, SpreadsheetBlockOnTheLastRowIsOneUndoStep) {
    const std::string before = Picture();
    const std::string total = Sum();
    const EditResult r = Paste(ctx, Cell(2, 5), "1\t2\r\n3\t4\r\n5\t6\r\n");
    EXPECT_EQ(Names(T), "r1,r2,r3,r4,r5,,");
    EXPECT_EQ(Column(T, "数量"), ",,,,1,3,5");
    EXPECT_EQ(Column(T, "単価"), ",,,,2,4,6");
    // The appended rows come from the default template, formula included.
    EXPECT_EQ(Column(T, "区分"), ",,,,,標準,標準");
    EXPECT_EQ(Column(T, "金額"), "100,7,300,400,500,12,30");
    EXPECT_EQ(Sum(), "1349");
    EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(r.Modified && r.Recalculated);
    EXPECT_EQ(r.Added.size(), 2u);
    ASSERT_EQ(r.Changed.size(), 1u);
    EXPECT_EQ(r.Changed[0]->Values(0), "r5");
    // One entry for the appended rows, one for the changed row, one group.
    ASSERT_EQ(undo.Count(), 2);
    EXPECT_EQ(undo.Entry(0).EntryKind, undokind::Added);
    EXPECT_EQ(undo.Entry(1).EntryKind, undokind::Changed);
    EXPECT_EQ(undo.Entry(0).Group, undo.Entry(1).Group);

    const UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.EntriesUndone, 2);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(Sum(), total);
}

TEST_F(PasteTest, GridGrowsForEveryLine) {
    const std::string before = Picture();
    // Ten lines on the last data row add nine rows.
    Paste(ctx, Cell(1, 5), Lines(10, "p"));
    EXPECT_EQ(CountRows(T), 14);
    EXPECT_EQ(b.Get(RowAt(T, 13), "品名"), "p9");
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    // Far past the old grid's 99 rows.
    Paste(ctx, Cell(2, 3), Lines(150, ""));
    EXPECT_EQ(CountRows(T), 152);
    EXPECT_EQ(b.Get(RowAt(T, 151), "数量"), "149");
    EXPECT_EQ(b.Get(RowAt(T, 2), "品名"), "r3");
    EXPECT_EQ(undo.Count(), 4);  // the appended rows, and rows 3 to 5
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(PasteTest, WholeRowsOverwriteEveryValueAndRenameNodes) {
    b.Set(RowAt(T, 3), "備考", "四");
    const std::string before = Picture();
    const std::string text = CopyText(At(0, 4, 5, 5));
    const EditResult r = Paste(ctx, At(0, 2, 5, 3), text);
    EXPECT_EQ(Names(T), "r1,r4,r5,r4,r5");
    EXPECT_EQ(b.Get(R2, "備考"), "四");
    EXPECT_EQ(tree.Of(R2)->Caption, "r4");
    EXPECT_TRUE(r.TreeChanged);
    EXPECT_EQ(R2->Rows->Values(0), "r2-1");  // the breakdown stays
    EXPECT_EQ(undo.Count(), 2);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(tree.Of(R2)->Caption, "r2");
}

TEST_F(PasteTest, WholeRowLinesOnACellInsertRows) {
    const std::string before = Picture();
    Paste(ctx, Cell(3, 2), WholeRowLine("x") + WholeRowLine("y"));
    EXPECT_EQ(Names(T), "r1,x,y,r2,r3,r4,r5");
    EXPECT_EQ(tree.Shape(), "総括(r2)");
    // The new rows need no change entries: taking them away is enough.
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Entry(0).EntryKind, undokind::Added);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(PasteTest, OneRowBlockOfWholeRowLinesAndEmptyTextStillMarkModified) {
    const std::string before = Picture();
    for (const std::string& text : {WholeRowLine("x") + WholeRowLine("y"), std::string()}) {
        const EditResult r = Paste(ctx, text.empty() ? Cell(2, 2) : At(1, 2, 5, 2), text);
        EXPECT_TRUE(r.Modified);
        EXPECT_TRUE(r.Recalculated);
        EXPECT_TRUE(r.Changed.empty() && r.Added.empty());
        EXPECT_TRUE(undo.Empty());
        EXPECT_EQ(Picture(), before);
    }
}

TEST_F(PasteTest, AbandonedPromptKeepsTheRowsMadeBefore) {
    CommandTarget t = Cell(2, 6);
    t.DefaultTemplate = 2;  // asks for 品名
    prompt.Answers = {std::string("名"), std::nullopt};
    const std::string before = Picture();
    Paste(ctx, t, "1\r2\r3\r");
    EXPECT_EQ(Names(T), "r1,r2,r3,r4,r5,名");
    EXPECT_EQ(b.Get(RowAt(T, 5), "数量"), "1");
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(PasteTest, PasteOverMoreRowsThanTheJournalHoldsIsStillOneStep) {
    for (int i = 6; i <= 300; ++i) Row(T, "r" + std::to_string(i), "1");
    TData* shared = Top("共有");
    TData* mirror = Row(shared, "m");
    mirror->Link = R2->Seq;
    mirror->LinkTarget = R2;
    Rebuild();
    calc.RecalcAfterEdit(b.doc, T);
    // An earlier step that must survive the paste.
    CellEdit e;
    e.At.Sheet = T;
    e.At.CurrentRow = 300;
    e.At.Visible = 400;
    e.Column = "備考";
    e.Text = "前";
    CommitCell(ctx, e);
    const std::string before = Picture();

    const EditResult r = Paste(ctx, Cell(5, 1), Lines(250, "q"));
    EXPECT_EQ(b.Get(RowAt(T, 0), "備考"), "q0");
    EXPECT_EQ(b.Get(RowAt(T, 249), "備考"), "q249");
    EXPECT_EQ(b.Get(RowAt(T, 250), "備考"), "");
    EXPECT_EQ(b.Get(RowAt(T, 299), "備考"), "前");
    EXPECT_LE(undo.Count(), 4);
    EXPECT_EQ(r.Changed.size(), 250u);
    // The row the shared sheet mirrors is still mirrored, breakdown and node included.
    TData* nowR2 = RowAt(T, 1);
    EXPECT_EQ(mirror->LinkTarget, nowR2);
    EXPECT_EQ(nowR2->Seq, R2->Seq);
    EXPECT_EQ(tree.Of(nowR2)->Caption, "r2");
    EXPECT_EQ(nowR2->Rows->Values(0), "r2-1");

    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(mirror->LinkTarget, R2);
    EXPECT_EQ(undo.Count(), 1);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(b.Get(RowAt(T, 299), "備考"), "");
}

TEST_F(PasteTest, EditorPasteMarksModifiedAndRecalculates) {
    RowAt(T, 0)->SetValues(Col("金額"), "1");
    const EditResult r = EditorPasted(ctx, T);
    EXPECT_TRUE(r.Modified && r.Recalculated);
    EXPECT_EQ(Sum(), "1208");
    EXPECT_TRUE(undo.Empty());
    // Only a field editor keeps its text over the forms' refresh.
    EXPECT_FALSE(r.KeepFieldText);
    EXPECT_TRUE(EditorPasted(ctx, T, true).KeepFieldText);
}

TEST_F(PasteTest, CutClearsWhatItCopiesAsOneUndoStep) {
    const struct {
        CommandTarget target;
        std::string text;
        std::string names;
        std::string amounts;
        std::string caption;
        int entries;
    } cases[] = {
        {Cell(4, 3), "300", "r1,r2,r3,r4,r5", "100,7,,400,500", "r2", 1},
        // A row owning a breakdown gets its roll-up back at once.
        {At(1, 2, 4, 3), "r2\t\t\t7\rr3\t\t\t300\r", "r1,,,r4,r5", "100,7,,400,500", "", 2},
        {At(0, 2, 5, 3), "", "r1,,,r4,r5", "100,7,,400,500", "", 2},
        {Cell(5, 1), "", "r1,r2,r3,r4,r5", "100,7,300,400,500", "r2", 0},  // nothing there to cut
    };
    const std::string before = Picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        const std::string copied = CopyText(c.target);
        const CutResult r = Cut(ctx, c.target);
        if (!c.text.empty()) {
            EXPECT_EQ(r.Text, c.text);
        }
        EXPECT_EQ(r.Text, copied);
        EXPECT_EQ(Names(T), c.names);
        EXPECT_EQ(Column(T, "金額"), c.amounts);
        EXPECT_EQ(tree.Of(R2)->Caption, c.caption);
        EXPECT_EQ(undo.Count(), c.entries);
        EXPECT_EQ(r.Edit.Modified, c.entries > 0);
        EXPECT_EQ(r.Edit.Recalculated, c.entries > 0);
        if (c.entries) {
            // Totals follow at once.
            EXPECT_NE(Sum(), "1307");
            undo.UndoLast(defs, &calc);
        }
        EXPECT_EQ(Picture(), before);
        EXPECT_EQ(Sum(), "1307");
    }
}

TEST_F(PasteTest, CutOfManyWholeRowsIsOneStep) {
    for (int i = 6; i <= 200; ++i) Row(T, "r" + std::to_string(i), "1");
    Rebuild();
    calc.RecalcAfterEdit(b.doc, T);
    const std::string before = Picture();
    const CutResult r = Cut(ctx, At(0, 1, 5, 200));
    EXPECT_EQ(ReadClipboardText(r.Text).LineCount(), 200);
    EXPECT_EQ(Sum(), "7");  // only the breakdown's roll-up is left
    EXPECT_EQ(b.Get(RowAt(T, 150), "品名"), "");
    EXPECT_EQ(tree.Of(RowAt(T, 1))->Caption, "");
    EXPECT_EQ(undo.Count(), 2);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

}  // namespace
