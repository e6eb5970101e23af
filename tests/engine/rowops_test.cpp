// Row primitives, the template and shared-row inserts, and row deletion.
#include <gtest/gtest.h>

#include "edit_fixture.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

// Checks how rows enter and leave a sheet, on a summary sheet T with five rows and a total and a
// second top sheet S whose rows are offered for insertion. DataAppend and DataInsert only link,
// number and copy a row, while the menu and share inserts build on a position in the grid and
// journal one undo step. DataDelete takes a grid selection and must also clear tree nodes, the
// record list and links to the rows it removes. Most undo checks compare Picture() from before the
// edit with Picture() after undoing it, so a test takes its picture once its own setup is
// finished.
class RowOpsTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        S = Top("共有");
        for (int i = 1; i <= 5; ++i) Row(T, "r" + std::to_string(i), std::to_string(i * 100));
        Total(T, "計", "$SUM(金額)");
        Row(S, "s1");
        TData* s2 = Row(S, "s2", "7");
        b.Set(s2, "数量", "2");
        b.Set(s2, "単価", "3");
        b.Formula(s2, "金額", "数量*単価");
        // Build comes after the rows exist and gives T the tree node that WithBreakdown hangs its
        // own nodes under.
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, T);
    }
    // Row i (1-based) of T owns a breakdown with one row.
    TData* WithBreakdown(int i) {
        // Grid rows count from 1 but RowAt from 0, hence the minus one.
        TData* r = RowAt(T, i - 1);
        Row(r, r->Values(0) + "-1");
        // The tree was built before this row had a breakdown, so its node has to be added here.
        r->TreeNode = tree.InsertNode(T->TreeNode, nullptr, r->Values(0), r);
        return r;
    }
    // Whole rows top to bottom of sheet selected through the row numbers.
    CommandTarget Rows(TData* sheet, int top, int bottom, int current) {
        // Top and bottom are 1-based and both included: Rows(T, 2, 3, 2) deletes two rows. Left at
        // 0 is what makes the selection whole rows; a test that sets it to 1 gets no deletion.
        CommandTarget sel;
        sel.Focus = FocusRole::Grid;
        sel.Sheet = sheet;
        sel.Left = 0;
        sel.Top = top;
        sel.Bottom = bottom;
        sel.CurrentRow = current;
        sel.Visible = 20;
        return sel;
    }
    TData *T, *S;
};

// The primitives are called directly, first on r1, which has no rows yet and so serves as an empty
// sheet, then on T with its five rows.
TEST_F(RowOpsTest, AppendAndInsertLinkNumberAndCopy) {
    const TData* templ = RowTemplate(defs, 1);
    ASSERT_NE(templ, nullptr);
    // Into an empty sheet, then behind the last row.
    TData* sheet = RowAt(T, 0);
    TData* a = DataAppend(ctx, sheet, templ);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sheet->Rows, a);
    EXPECT_EQ(a->Owner, sheet);
    EXPECT_EQ(a->ParentSeq, sheet->Seq);
    // A new record takes the next highest number in the document, so its Seq equals MaxSeq right
    // after the append.
    EXPECT_EQ(a->Seq, b.doc.MaxSeq);
    EXPECT_EQ(a->Kind, 0);
    EXPECT_EQ(a->Leveled, 1);
    EXPECT_EQ(a->Add, 1);
    EXPECT_EQ(b.Get(a, "区分"), "内訳");
    EXPECT_EQ(a->Formulas(Col("金額")), "数量*単価");
    TData* z = DataAppend(ctx, sheet, nullptr);  // a blank row
    EXPECT_EQ(a->Next, z);
    EXPECT_EQ(z->Prev, a);
    EXPECT_EQ(z->Serial, 2);
    EXPECT_EQ(z->Leveled, 0);
    EXPECT_EQ(z->Locks(0), "0");
    EXPECT_TRUE(InDataList(a) && InDataList(z));
    EXPECT_EQ(DataAppend(ctx, nullptr, templ), nullptr);

    // Before the head, in the middle, and where no row is.
    TData* head = DataInsert(ctx, T, 1, templ);
    EXPECT_EQ(T->Rows, head);
    EXPECT_EQ(head->Owner, T);
    // The row put in at the head has already shifted the others, so position 3 is now r2 and the
    // blank row lands between r1 and r2.
    TData* mid = DataInsert(ctx, T, 3, nullptr);
    EXPECT_EQ(mid->Prev->Values(0), "r1");
    EXPECT_EQ(mid->Next->Values(0), "r2");
    EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Names(T), ",r1,,r2,r3,r4,r5");
    // T has seven rows here, so 8 is one past the end and 0 lies before the start. DataInsert
    // refuses both instead of appending, and the unchanged list size shows that no unlinked record
    // stays behind.
    const size_t owned = b.doc.DataList.size();
    EXPECT_EQ(DataInsert(ctx, T, 8, templ), nullptr);
    EXPECT_EQ(DataInsert(ctx, T, 0, templ), nullptr);
    EXPECT_EQ(b.doc.DataList.size(), owned);
    EXPECT_TRUE(undo.Empty());  // the primitives journal nothing themselves
}

// One insert into a fresh sheet, with the expected names and 区分 values as comma-joined lists from
// top to bottom.
struct InsertCase {
    int rows;        // rows of the sheet before
    int position;    // current grid row
    bool shared;     // a shared row instead of template 1
    std::string names, kinds;
};

TEST_F(RowOpsTest, InsertsFillTheGapAndUndoAsOneStep) {
    // A position past the end is reached by filling the gap with rows of the default template, and
    // only the last row is the requested one: 3 rows and position 6 give two 標準 rows, then one 内訳.
    // A position on an existing row inserts before it. The shared row s2 has no 区分, so its list
    // ends in an empty entry.
    const InsertCase cases[] = {
        {3, 6, false, "r1,r2,r3,,,", "標準,標準,標準,標準,標準,内訳"},
        {3, 2, false, "r1,,r2,r3", "標準,内訳,標準,標準"},
        {5, 8, true, "r1,r2,r3,r4,r5,,,s2", "標準,標準,標準,標準,標準,標準,標準,"},
        {0, 1, false, "", "内訳"},
        {3, 4, true, "r1,r2,r3,s2", "標準,標準,標準,"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.names);
        // A sheet of c.rows rows of the default kind.
        TData* sheet = Row(T, "sheet");
        // These appends journal nothing, so the insert under test is the only undo step counted
        // below.
        for (int i = 1; i <= c.rows; ++i) b.Set(DataAppend(ctx, sheet, RowTemplate(defs, 0)), "品名", "r" + std::to_string(i));
        const std::string before = Picture();
        TData* shared = RowAt(S, 1);
        InsertResult r = c.shared ? InsertShareClick(ctx, sheet, c.position, shared, 0)
                                  : InsertMenuClick(ctx, sheet, c.position, 1, 0);
        EXPECT_EQ(Names(sheet), c.names);
        std::string kinds;
        for (TData* p = sheet->Rows; p; p = p->Next) kinds += (kinds.empty() ? "" : ",") + b.Get(p, "区分");
        EXPECT_EQ(kinds, c.kinds);
        std::vector<int> serials;
        for (int i = 1; i <= CountRows(sheet); ++i) serials.push_back(i);
        EXPECT_EQ(Serials(sheet), serials);
        // Position 6 on 3 rows makes 3 rows; position 2 on 3 rows gives -1, raised to the single
        // row that is inserted.
        EXPECT_EQ(r.Created, std::max(1, c.position - c.rows));
        EXPECT_EQ(r.Last, RowAt(sheet, c.position - 1));
        EXPECT_TRUE(r.Modified);
        ASSERT_EQ(undo.Count(), 1);
        EXPECT_EQ(undo.Newest().EntryKind, undokind::Added);
        EXPECT_TRUE(undo.Newest().SelectOwner);
        UndoResult u = undo.UndoLast(defs);
        EXPECT_EQ(u.Select, sheet);
        EXPECT_EQ(Picture(), before);
    }
}

TEST_F(RowOpsTest, InsertedSharedRowIsCopiedAndRecalculated) {
    // Position 7 on five rows makes a filler row 6 and the copy of s2 as row 7.
    InsertResult r = InsertShareClick(ctx, T, 7, RowAt(S, 1), 0);
    ASSERT_EQ(r.Created, 2);
    EXPECT_EQ(b.Get(r.Last, "金額"), "6");  // 2 * 3 computed in its new place
    // 100 to 500 add up to 1500, the filler row adds nothing and the copy adds 6.
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "1506");
    // The copy stands on its own and does not mirror the shared row it came from.
    EXPECT_EQ(r.Last->LinkTarget, nullptr);
    // Nothing to do without a sheet or a source.
    for (const InsertResult& none : {InsertShareClick(ctx, nullptr, 1, RowAt(S, 1), 0),
                                     InsertShareClick(ctx, T, 1, nullptr, 0), InsertMenuClick(ctx, T, 1, 9, 0)}) {
        EXPECT_EQ(none.Created, 0);
        EXPECT_FALSE(none.Modified);
    }
    // Still the one step of the first insert; the three calls without effect journaled nothing.
    EXPECT_EQ(undo.Count(), 1);
}

TEST_F(RowOpsTest, AbandonedPromptKeepsWhatWasMadeUndoable) {
    const std::string before = Picture();
    const size_t owned = b.doc.DataList.size();
    prompt.Answers.push_back(std::nullopt);
    InsertResult r = InsertMenuClick(ctx, T, 8, 2, 0);  // rows 6 and 7 blank, 8 asks
    EXPECT_TRUE(r.Abandoned);
    EXPECT_EQ(r.Created, 2);
    EXPECT_EQ(CountRows(T), 7);
    // Only the two filler rows were added to the list; the record whose prompt was abandoned is
    // not kept.
    EXPECT_EQ(b.doc.DataList.size(), owned + 2);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    // Abandoned on the only row: nothing made, nothing journaled.
    prompt.Answers.push_back(std::nullopt);
    // Row 2 exists, so there is no gap to fill and the abandoned row would have been the only one.
    r = InsertMenuClick(ctx, T, 2, 2, 0);
    EXPECT_TRUE(r.Abandoned);
    EXPECT_EQ(r.Created, 0);
    EXPECT_TRUE(undo.Empty());
    EXPECT_FALSE(r.Modified);
    EXPECT_EQ(b.doc.DataList.size(), owned);
    // Answered: the name comes from the prompt.
    prompt.Answers.push_back("名");
    r = InsertMenuClick(ctx, T, 2, 2, 0);
    EXPECT_EQ(b.Get(r.Last, "品名"), "名");
}

TEST_F(RowOpsTest, DeletingRowsTwoAndThree) {
    TData* r2 = WithBreakdown(2);
    TData* r3 = WithBreakdown(3);
    WithBreakdown(5);
    // Emptied so that the log compared below holds the deletion's entries alone.
    tree.Log.clear();
    calc.RecalcAfterEdit(b.doc, T);
    const std::string before = Picture();
    DeleteResult d = DataDelete(ctx, Rows(T, 2, 3, 2));
    EXPECT_EQ(d.Deleted, 2);
    EXPECT_EQ(d.First, r2);
    EXPECT_EQ(d.Last, r3);
    EXPECT_EQ(d.NewRow, 2);
    EXPECT_EQ(Names(T), "r1,r4,r5");
    EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tree.Log, (std::vector<std::string>{"remove r2", "remove r3"}));
    // Only r5 still has a node, since r2 and r3 lost theirs along with their breakdowns.
    EXPECT_EQ(tree.Shape(), "総括(r5);共有");
    EXPECT_EQ(r2->TreeNode, nullptr);
    // The removed block is cut off from r4, which followed it, so First to Last in the undo entry
    // spans just the deleted rows.
    EXPECT_EQ(r3->Next, nullptr);
    EXPECT_FALSE(InDataList(r2));
    // The rows of a deleted row's breakdown leave the record list with it.
    EXPECT_FALSE(InDataList(r3->Rows));
    // 100 + 400 + 500, the amounts of the rows that stay.
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "1000");
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Focus, FocusBack::Grid);
    const UndoEntry& e = undo.Newest();
    EXPECT_EQ(e.EntryKind, undokind::Deleted);
    EXPECT_EQ(e.First, r2);
    EXPECT_EQ(e.Last, r3);
    EXPECT_TRUE(e.SelectOwner);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(tree.Shape(), "総括(r2,r3,r5);共有");
}

TEST_F(RowOpsTest, DeletionAtTheEndsAndOfEverything) {
    const std::string before = Picture();
    // Head, tail, a selection reaching past the end, then all rows.
    EXPECT_EQ(DataDelete(ctx, Rows(T, 1, 1, 1)).NewRow, 1);
    EXPECT_EQ(Names(T), "r2,r3,r4,r5");
    EXPECT_EQ(T->Rows->Prev, nullptr);
    // Four rows are left, so the selection 3 to 9 covers only r4 and r5. The current row would lie
    // past the end and moves up to the last remaining row, 2.
    DeleteResult d = DataDelete(ctx, Rows(T, 3, 9, 9));
    EXPECT_EQ(d.Deleted, 2);
    EXPECT_EQ(d.NewRow, 2);
    EXPECT_EQ(Names(T), "r2,r3");
    EXPECT_EQ(RowAt(T, 1)->Next, nullptr);
    d = DataDelete(ctx, Rows(T, 1, 2, 2));
    EXPECT_EQ(CountRows(T), 0);
    // Even an empty sheet keeps grid row 1 as the current row, never 0.
    EXPECT_EQ(d.NewRow, 1);
    while (!undo.Empty()) undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(RowOpsTest, NothingIsDeletedOutsideWholeRows) {
    const std::string before = Picture();
    // Starts at column 1, so it is a block of cells and not whole rows.
    CommandTarget cells = Rows(T, 1, 2, 1);
    cells.Left = 1;
    CommandTarget band = Rows(T, 20, 20, 20);  // the last visible row holds the total row
    // Rows 8 and 9 lie below the five rows of T, so there is nothing to delete.
    CommandTarget blank = Rows(T, 8, 9, 8);
    for (const CommandTarget& sel : {cells, band, blank}) {
        DeleteResult d = DataDelete(ctx, sel);
        EXPECT_EQ(d.Deleted, 0);
        EXPECT_EQ(d.NewRow, sel.CurrentRow);
        EXPECT_TRUE(d.Modified);  // marked all the same
        EXPECT_EQ(d.Focus, FocusBack::Grid);
    }
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(Picture(), before);
}

TEST_F(RowOpsTest, LinksToDeletedRowsAreDropped) {
    // r1 of the summary mirrors s1; a row of a breakdown mirrors r3.
    TData* r1 = RowAt(T, 0);
    TData* s1 = RowAt(S, 0);
    r1->Link = s1->Seq;
    r1->LinkTarget = s1;
    TData* owner = WithBreakdown(5);
    TData* mirror = owner->Rows;
    TData* r3 = RowAt(T, 2);
    mirror->Link = r3->Seq;
    mirror->LinkTarget = r3;
    DataDelete(ctx, Rows(T, 3, 3, 3));
    // The pointer must go, as the mirror would otherwise refer to a row that is no longer in the
    // sheet; the number in Link stays, so the link can be restored.
    EXPECT_EQ(mirror->LinkTarget, nullptr);
    EXPECT_EQ(mirror->Link, r3->Seq);  // still written to the file
    EXPECT_EQ(r1->LinkTarget, s1);  // the shared sheet is part of the document
    DataDelete(ctx, Rows(S, 1, 1, 1));
    EXPECT_EQ(r1->LinkTarget, nullptr);
    // Undo brings the targets and the links back.
    undo.UndoLast(defs);
    // Steps are undone newest first, so the link to s1 returns before the one to r3.
    EXPECT_EQ(r1->LinkTarget, s1);
    undo.UndoLast(defs);
    EXPECT_EQ(mirror->LinkTarget, r3);
}

TEST_F(RowOpsTest, SharedRowItems) {
    auto items = SharedRowItems(b.doc, defs);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Caption, "s1 挿入");
    EXPECT_EQ(items[1].Row, RowAt(S, 1));
    EXPECT_EQ(SharedSheet(b.doc), S);
    // A document with a single top sheet has no shared sheet, hence no items to offer.
    Document single;
    auto top = NewRecord(defs.ColumnCount());
    top->Seq = 1;
    single.Append(std::move(top));
    EXPECT_TRUE(SharedRowItems(single, defs).empty());
    EXPECT_EQ(SharedSheet(single), nullptr);
}

}  // namespace
