// Row moves inside a sheet: where the block lands, what follows it (nodes,
// breakdowns, links, totals), and one undo step that gives it all back.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/rowmove.h"
#include "engine/rowops.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

class RowMoveTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        S = Top("共有");
        for (int i = 1; i <= 8; ++i) {
            TData* r = Row(T, "r" + std::to_string(i), std::to_string(i));
            b.Formula(r, "数量", "$PREV(金額)");  // the amount of the row above
        }
        R2 = RowAt(T, 1);
        R3 = RowAt(T, 2);
        TData* r21 = Row(R2, "r2-1", "20");
        Row(r21, "r2-1-1", "20");
        Total(r21, "小", "$SUM(金額)");
        Total(R2, "小", "$SUM(金額)");
        Row(R3, "r3-1", "30");
        Total(R3, "小", "$SUM(金額)");
        Total(T, "計", "$SUM(金額)");
        mirror = Row(S, "m");
        mirror->Link = R3->Seq;
        mirror->LinkTarget = R3;
        // r4 mirrors r3 inside the sheet: both may move together.
        TData* r4 = RowAt(T, 3);
        r4->Link = R3->Seq;
        r4->LinkTarget = R3;
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, R2);
        calc.RecalcAfterEdit(b.doc, R3);
    }
    std::string Above() {
        std::string s;
        for (const TData* p = T->Rows; p; p = p->Next) s += (p == T->Rows ? "" : ",") + b.Get(p, "数量");
        return s;
    }
    TData *T, *S, *R2, *R3, *mirror;
};

TEST_F(RowMoveTest, BlockLandsByTheGridsMove) {
    const struct {
        int from, to, count;
        const char* names;  // empty: nothing moves
    } cases[] = {
        {2, 6, 2, "r1,r4,r5,r6,r2,r3,r7,r8"},  // rows 2-3 dropped at 6 become rows 5 and 6
        {5, 2, 2, "r1,r5,r6,r2,r3,r4,r7,r8"},
        {1, 8, 1, "r2,r3,r4,r5,r6,r7,r8,r1"},
        {8, 1, 1, "r8,r1,r2,r3,r4,r5,r6,r7"},
        {7, 2, 5, "r1,r7,r8,r2,r3,r4,r5,r6"},  // the sheet ends before the selection does
        {3, 4, 3, "r1,r3,r4,r5,r2,r6,r7,r8"},  // down, into the block itself
        {2, 9, 2, ""},                          // below the last row
        {2, 3, 3, ""},                          // would start above the first row
        {2, 2, 1, ""},
        {3, 4, 2, ""},                          // the block would stay where it is
        {9, 2, 1, ""},                          // no row to move
    };
    const std::string before = Picture();
    const std::string names = Names(T);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to) + " x" + std::to_string(c.count));
        const EditResult r = MoveRows(ctx, T, c.from, c.to, c.count);
        const bool moves = *c.names != 0;
        EXPECT_EQ(Names(T), moves ? c.names : names);
        EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(r.Modified, moves);
        EXPECT_TRUE(r.ShownSheetChanged);  // the grid's row selection goes, moved or not
        EXPECT_EQ(r.Recalculated, moves);
        if (moves) {
            EXPECT_EQ(undo.UndoLast(defs, &calc).EntriesUndone, 2);
        }
        EXPECT_TRUE(undo.Empty());
        EXPECT_EQ(Picture(), before);
    }
}

TEST_F(RowMoveTest, NodesBreakdownsLinksAndTotalsFollow) {
    const std::string before = Picture();
    EXPECT_EQ(tree.Shape(), "総括(r2(r2-1),r3);共有");
    EXPECT_EQ(Above(), "1,1,20,30,30,5,6,7");
    const EditResult r = MoveRows(ctx, T, 2, 8, 3);
    EXPECT_EQ(Names(T), "r1,r5,r6,r7,r8,r2,r3,r4");
    EXPECT_EQ(tree.Shape(), "総括(r2(r2-1),r3);共有");
    EXPECT_TRUE(r.TreeChanged);
    EXPECT_EQ(r.Added.size(), 3u);
    EXPECT_EQ(r.Removed.size(), 3u);
    // Computed in the new order at once.
    EXPECT_EQ(Above(), "1,1,5,6,7,8,20,30");

    TData* r2 = RowAt(T, 5);
    TData* r3 = RowAt(T, 6);
    TData* r4 = RowAt(T, 7);
    EXPECT_EQ(r2->Seq, R2->Seq);  // a move keeps every Seq
    EXPECT_EQ(Names(r2), "r2-1");
    EXPECT_EQ(Names(r2->Rows), "r2-1-1");
    EXPECT_EQ(r2->Rows->Owner, r2);
    EXPECT_EQ(r2->TotalRows->Owner, r2);
    EXPECT_EQ(tree.Of(r2)->Record, r2);
    // Mirrors of a moved row follow it, from inside the block and from outside.
    EXPECT_EQ(mirror->LinkTarget, r3);
    EXPECT_EQ(r4->LinkTarget, r3);
    EXPECT_EQ(mirror->Link, R3->Seq);

    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(mirror->LinkTarget, R3);
    EXPECT_EQ(RowAt(T, 3)->LinkTarget, R3);
    EXPECT_EQ(Above(), "1,1,20,30,30,5,6,7");
}

TEST_F(RowMoveTest, AnyNumberOfRows) {
    for (int i = 9; i <= 300; ++i) Row(T, "r" + std::to_string(i), "1");
    calc.RecalcAfterEdit(b.doc, T);
    const std::string before = Picture();
    MoveRows(ctx, T, 101, 300, 150);
    EXPECT_EQ(RowAt(T, 100)->Values(0), "r251");
    EXPECT_EQ(RowAt(T, 150)->Values(0), "r101");
    EXPECT_EQ(RowAt(T, 299)->Values(0), "r250");
    EXPECT_EQ(CountRows(T), 300);
    EXPECT_EQ(undo.Count(), 2);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(RowMoveTest, EarlierStepsStillTakeBackTheirOwnRows) {
    const std::string before = Picture();
    // Three rows appended as one step, the middle one moved away, and a
    // row moved in between the other two: undoing the append must not take
    // that row with it.
    InsertMenuClick(ctx, T, 11, 0, 0);
    EXPECT_EQ(Names(T), "r1,r2,r3,r4,r5,r6,r7,r8,,,");
    RowAt(T, 9)->SetValues(Col("備考"), "x2");
    MoveRows(ctx, T, 10, 2, 1);
    MoveRows(ctx, T, 4, 10, 1);
    EXPECT_EQ(Names(T), "r1,,r2,r4,r5,r6,r7,r8,,r3,");
    EXPECT_EQ(b.Get(RowAt(T, 1), "備考"), "x2");
    EXPECT_EQ(undo.UndoLast(defs, &calc).EntriesUndone, 2);
    EXPECT_EQ(undo.UndoLast(defs, &calc).EntriesUndone, 2);
    EXPECT_EQ(Names(T), "r1,r2,r3,r4,r5,r6,r7,r8,,,");
    while (!undo.Empty()) undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

}  // namespace
