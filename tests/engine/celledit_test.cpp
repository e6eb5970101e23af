// Commits of the cell editor and of the summary and title fields.
#include <gtest/gtest.h>

#include "engine/celledit.h"
#include "edit_fixture.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

class CellEditTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        for (int i = 1; i <= 10; ++i) Row(T, "r" + std::to_string(i), "1");
        Total(T, "小計", "$SUM(金額)");
        Total(T, "計", "$SUM(金額)*2");
        B = RowAt(T, 1);
        Row(B, "b1", "4");
        Total(B, "内計", "$SUM(金額)");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, B);
        calc.RecalcAfterEdit(b.doc, T);
    }
    CellEdit Edit(TData* sheet, int row, const char* column, const char* text, const char* orig = "") {
        CellEdit e;
        e.At.Sheet = sheet;
        e.At.CurrentRow = row;
        e.At.Visible = 20;
        e.Column = column;
        e.Text = text;
        e.OrigText = orig;
        return e;
    }
    TData *T, *B;
};

TEST_F(CellEditTest, TypingOnTheThirdBlankLineMakesThreeRows) {
    const std::string before = Picture();
    CellCommit c = CommitCell(ctx, Edit(T, 13, "数量", "5"));
    EXPECT_EQ(c.Appended, 3);
    EXPECT_TRUE(c.Stored);
    ASSERT_EQ(CountRows(T), 13);
    EXPECT_EQ(c.Record, RowAt(T, 12));
    EXPECT_EQ(b.Get(RowAt(T, 12), "数量"), "5");
    for (int i = 10; i < 12; ++i) {
        EXPECT_EQ(b.Get(RowAt(T, i), "数量"), "");
        EXPECT_EQ(b.Get(RowAt(T, i), "区分"), "標準");  // the default row template
    }
    EXPECT_EQ(Serials(T).back(), 13);
    EXPECT_TRUE(c.Modified);
    // Appended rows are the whole step: no separate change entry.
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Newest().EntryKind, undokind::Added);
    EXPECT_EQ(undo.Newest().First, RowAt(T, 10));
    EXPECT_EQ(undo.Newest().Last, RowAt(T, 12));
    UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.EntriesUndone, 1);
    EXPECT_EQ(u.Select, T);
    EXPECT_EQ(Picture(), before);
}

TEST_F(CellEditTest, UnchangedTextChangesNothing) {
    const std::string before = Picture();
    // Left without typing: on a blank line and on a row; typed and typed
    // back; a text equal to what the cell holds; no sheet.
    for (const CellEdit& e : {Edit(T, 15, "数量", "", ""), Edit(T, 1, "金額", "1", "1"), Edit(T, 1, "金額", "1", "2"),
                              Edit(nullptr, 1, "金額", "x")}) {
        const CellCommit c = CommitCell(ctx, e);
        EXPECT_EQ(c.Appended, 0);
        EXPECT_FALSE(c.Stored);
        EXPECT_FALSE(c.Modified);
    }
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(Picture(), before);
}

TEST_F(CellEditTest, ChangedCellIsJournaledStoredAndRecalculated) {
    const std::string before = Picture();
    CellCommit c = CommitCell(ctx, Edit(B, 1, "金額", "6", "4"));
    EXPECT_TRUE(c.Stored);
    EXPECT_EQ(c.Appended, 0);
    EXPECT_EQ(b.Get(B->Rows, "金額"), "6");
    EXPECT_EQ(b.Get(B, "金額"), "6");                // rolled up into the owning row
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "15");   // and on to the summary sheet
    EXPECT_TRUE(c.Modified);
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Newest().EntryKind, undokind::Changed);
    EXPECT_EQ(undo.Newest().First, B->Rows);
    EXPECT_TRUE(undo.Newest().SelectOwner);
    EXPECT_EQ(b.Get(undo.Newest().Snapshot.get(), "金額"), "4");
    UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.Select, B);
    EXPECT_EQ(Picture(), before);
}

TEST_F(CellEditTest, CaptionColumnRenamesTheNode) {
    CommitCell(ctx, Edit(T, 2, "品名", "内訳B", "r2"));
    EXPECT_EQ(tree.Of(B)->Caption, "内訳B");
    undo.UndoLast(defs);
    EXPECT_EQ(tree.Of(B)->Caption, "r2");
}

TEST_F(CellEditTest, TotalBandTakesTextOnlyIntoATotalRow) {
    // Visible 20 rows, two total rows: grid rows 19 and 20 are the band.
    b.Formula(T->TotalRows->Next, "金額", "");
    CellCommit c = CommitCell(ctx, Edit(T, 20, "金額", "99"));
    EXPECT_TRUE(c.Stored);
    EXPECT_EQ(c.Record, T->TotalRows->Next);
    EXPECT_EQ(c.Appended, 0);
    EXPECT_EQ(CountRows(T), 10);
    EXPECT_EQ(b.Get(T->TotalRows->Next, "金額"), "99");
    // The row above the band is a blank line: rows are made up to it.
    c = CommitCell(ctx, Edit(T, 18, "金額", "7"));
    EXPECT_EQ(c.Appended, 8);
    EXPECT_EQ(undo.Count(), 2);
}

TEST_F(CellEditTest, AbandonedTemplateStoresNothing) {
    // A default row template that asks: abandoned on the first new row.
    prompt.Answers.push_back(std::nullopt);
    CellEdit e = Edit(T, 12, "数量", "3");
    e.At.DefaultTemplate = 2;
    CellCommit c = CommitCell(ctx, e);
    EXPECT_EQ(c.Appended, 0);
    EXPECT_FALSE(c.Stored);
    EXPECT_EQ(CountRows(T), 10);
    EXPECT_TRUE(undo.Empty());
}

TEST_F(CellEditTest, LockRule) {
    TData* r = RowAt(T, 0);
    const int c = Col("単価");
    const struct {
        const char* lock;
        bool editable;
    } cases[] = {{"0", true}, {"1", false}, {"", false}, {"2", false}};
    for (const auto& k : cases) {
        r->SetLocks(c, k.lock);
        EXPECT_EQ(CellEditable(r, c), k.editable) << "'" << k.lock << "'";
    }
    EXPECT_TRUE(CellEditable(nullptr, c));  // a blank line
    EXPECT_TRUE(CellEditable(RowAt(T, 1), c));
}

TEST_F(CellEditTest, EveryFieldVisitIsAnUndoStep) {
    const std::string before = Picture();
    // Three visits without typing.
    for (const char* col : {"備考", "区分", "品名"}) {
        FieldCommit f = CommitField(ctx, T, col, T->Values(Col(col)));
        EXPECT_TRUE(f.Recorded);
        EXPECT_FALSE(f.ValueChanged);
        EXPECT_FALSE(f.Modified);
    }
    EXPECT_EQ(undo.Count(), 3);
    EXPECT_FALSE(undo.Newest().SelectOwner);
    for (int i = 0; i < 3; ++i) {
        UndoResult u = undo.UndoLast(defs);
        EXPECT_EQ(u.EntriesUndone, 1);
        EXPECT_EQ(u.Select, T);  // its own node
    }
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(Picture(), before);
    // A change: stored without recalculation, Modified, the node renamed.
    FieldCommit f = CommitField(ctx, B, "品名", "表題");
    EXPECT_TRUE(f.ValueChanged);
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(tree.Of(B)->Caption, "表題");
    b.Set(B->Rows, "金額", "100");
    CommitField(ctx, B, "備考", "x");
    EXPECT_EQ(b.Get(B, "金額"), "4");
    EXPECT_FALSE(CommitField(ctx, nullptr, "備考", "x").Recorded);
    undo.UndoLast(defs);
    undo.UndoLast(defs);
    EXPECT_EQ(b.Get(B, "品名"), "r2");
    EXPECT_EQ(tree.Of(B)->Caption, "r2");
}

}  // namespace
