// Lower sheets: creation in row order, total rows, deletion and its undo,
// navigation, and the dissolving of empty breakdowns.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/search.h"
#include "engine/sheetops.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

class SheetOpsTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        S = Top("共有");
        for (int i = 1; i <= 9; ++i) Row(T, "r" + std::to_string(i), std::to_string(i));
        Total(T, "計", "$SUM(金額)");
        for (int i : {2, 8}) {
            TData* r = RowAt(T, i - 1);
            Row(r, r->Values(0) + "a", "10");
            Row(r, r->Values(0) + "b", "20");
            Total(r, "小計", "$SUM(金額)");
        }
        // r2a owns a breakdown of its own.
        Row(RowAt(T, 1)->Rows, "r2a-x", "1");
        Row(S, "s1");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, RowAt(T, 1)->Rows);
        calc.RecalcAfterEdit(b.doc, RowAt(T, 1));
        tree.Log.clear();
    }
    TData* R(int i) { return RowAt(T, i - 1); }
    TData *T, *S;
};

TEST_F(SheetOpsTest, NewNodeKeepsRowOrderAmongSiblings) {
    SheetResult r = SheetCreate(ctx, T, R(5), 0);
    EXPECT_EQ(r.Result, SheetResult::Created);
    EXPECT_EQ(r.Select, R(5));
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r5,r8);共有");
    EXPECT_EQ(SheetCreate(ctx, T, R(9), 0).Result, SheetResult::Created);
    EXPECT_EQ(SheetCreate(ctx, T, R(1), 0).Result, SheetResult::Created);
    EXPECT_EQ(tree.Shape(), "総括(r1,r2(r2a),r5,r8,r9);共有");
    // The new sheet: no rows, the template's total rows.
    TData* s = R(5);
    EXPECT_EQ(s->Rows, nullptr);
    ASSERT_EQ(CountList(s->TotalRows), 2);
    int serial = 0;
    for (TData* t = s->TotalRows; t; t = t->Next) {
        EXPECT_EQ(t->Kind, 1);
        EXPECT_EQ(t->Owner, s);
        EXPECT_EQ(t->ParentSeq, s->Seq);
        EXPECT_EQ(t->Serial, ++serial);
        EXPECT_TRUE(InDataList(t));
        if (t->Next) {
            EXPECT_EQ(t->Next->Prev, t);
        }
    }
    EXPECT_EQ(s->TotalRows->Values(0), "小計");
    EXPECT_EQ(s->TotalRows->Next->Seq, b.doc.MaxSeq - 4);  // r9 and r1 came later
    EXPECT_TRUE(undo.Empty());
}

TEST_F(SheetOpsTest, ExistingSheetsAndLinkTargetsAreOpened) {
    EXPECT_EQ(SheetCreate(ctx, T, R(2), 0).Select, R(2));
    // A row mirroring r8 opens r8's sheet; one mirroring r4 makes r4's.
    R(6)->LinkTarget = R(8);
    SheetResult r = SheetCreate(ctx, T, R(6), 0);
    EXPECT_EQ(r.Result, SheetResult::Opened);
    EXPECT_EQ(r.Select, R(8));
    EXPECT_TRUE(tree.Log.empty());
    R(6)->LinkTarget = R(4);
    r = SheetCreate(ctx, T, R(6), 0);
    EXPECT_EQ(r.Result, SheetResult::Created);
    EXPECT_EQ(r.Select, R(4));
    EXPECT_EQ(R(6)->TreeNode, nullptr);
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r4,r8);共有");
}

TEST_F(SheetOpsTest, RefusalsAndSilentEnds) {
    const std::string before = Picture();
    // The refusal says which kind of record cannot own a lower sheet.
    R(3)->Leveled = 0;
    SheetResult r = SheetCreate(ctx, T, R(3), 0);
    EXPECT_EQ(r.Result, SheetResult::Refused);
    EXPECT_EQ(r.Message, "'r3' は内訳を作成できません。\nこの行の種類 (LEVELED 0) は内訳を持てません。"
                         "内訳を持てるのは LEVELED 1 の行です。");
    R(4)->Leveled = 2;
    EXPECT_EQ(SheetCreate(ctx, T, R(4), 0).Message,
              "'r4' は内訳を作成できません。\n範囲の区切りの行 (LEVELED 2) は内訳を持てません。");
    TData* total = T->TotalRows;
    ASSERT_TRUE(total);
    const int leveled = total->Leveled;
    total->Leveled = 0;
    r = SheetCreate(ctx, T, total, 0);
    EXPECT_EQ(r.Result, SheetResult::Refused);
    EXPECT_EQ(r.Message, "'" + TreeCaption(defs, total) + "' は内訳を作成できません。\n合計行は内訳を持てません。");
    total->Leveled = leveled;
    EXPECT_EQ(SheetCreate(ctx, nullptr, R(5), 0).Result, SheetResult::Nothing);
    EXPECT_EQ(SheetCreate(ctx, T, nullptr, 0).Result, SheetResult::Nothing);
    R(3)->Leveled = 1;
    R(4)->Leveled = 1;
    EXPECT_EQ(Picture(), before);
    // A record without owner (here a top sheet the tree does not show).
    TData* loose = Top("浮");
    loose->Leveled = 1;
    EXPECT_EQ(SheetCreate(ctx, T, loose, 0).Result, SheetResult::Nothing);
    EXPECT_EQ(loose->TotalRows, nullptr);
}

TEST_F(SheetOpsTest, TotalRowsAreReplacedByTheTemplate) {
    TData* s = R(2);
    TData* old = s->TotalRows;
    ASSERT_TRUE(FotterCreateClick(ctx, s, 0));
    EXPECT_NE(s->TotalRows, old);
    EXPECT_TRUE(InDataList(old));  // unlinked, not freed
    EXPECT_EQ(CountList(s->TotalRows), 2);
    // Recalculated: 10 + 20 summed, doubled in the last total row, rolled up.
    EXPECT_EQ(b.Get(s->TotalRows, "金額"), "30");
    EXPECT_EQ(b.Get(s, "金額"), "60");
    // No total rows in the template: the current ones stay.
    TData* now = s->TotalRows;
    EXPECT_TRUE(FotterCreate(ctx, s, 1));
    EXPECT_EQ(s->TotalRows, now);
    EXPECT_FALSE(FotterCreate(ctx, s, 9));
    EXPECT_FALSE(FotterCreate(ctx, nullptr, 0));
    // A parameter: asked once; abandoned, nothing changes.
    const size_t owned = b.doc.DataList.size();
    const int maxSeq = b.doc.MaxSeq;
    prompt.Answers.push_back(std::nullopt);
    EXPECT_FALSE(FotterCreate(ctx, s, 2));
    EXPECT_EQ(s->TotalRows, now);
    EXPECT_EQ(b.doc.DataList.size(), owned);
    EXPECT_EQ(b.doc.MaxSeq, maxSeq);
    prompt.Answers.push_back("5");
    EXPECT_TRUE(FotterCreate(ctx, s, 2));
    EXPECT_EQ(s->TotalRows->Formulas(Col("金額")), "\"5\"");
    EXPECT_EQ(b.Get(s, "金額"), "5");
    // Abandoned while creating a sheet: no node is left behind.
    prompt.Answers.push_back(std::nullopt);
    EXPECT_EQ(SheetCreate(ctx, T, R(5), 2).Result, SheetResult::Abandoned);
    EXPECT_EQ(R(5)->TreeNode, nullptr);
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r8);共有");
}

TEST_F(SheetOpsTest, DeletedLowerSheetComesBackWithItsNodes) {
    const std::string before = Picture();
    TData* s = R(2);
    TData* totals = s->TotalRows;
    TData* first = s->Rows;
    ASSERT_TRUE(SheetDeleteClick(ctx, s));
    EXPECT_EQ(s->Rows, nullptr);
    EXPECT_EQ(s->TreeNode, nullptr);
    EXPECT_EQ(s->TotalRows, totals);
    EXPECT_EQ(first->TreeNode, nullptr);
    EXPECT_FALSE(InDataList(first));
    EXPECT_FALSE(InDataList(first->Rows));
    EXPECT_EQ(tree.Shape(), "総括(r8);共有");
    EXPECT_EQ(tree.Log, std::vector<std::string>{"remove r2"});
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Newest().EntryKind, undokind::Deleted);
    EXPECT_TRUE(undo.Newest().SelectOwner);
    UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.Select, s);
    EXPECT_EQ(Picture(), before);  // r2 in its place before r8, and r2a below it

    // A sheet without rows: only its node goes, nothing is journaled.
    SheetCreate(ctx, T, R(4), 0);
    ASSERT_TRUE(SheetDeleteClick(ctx, R(4)));
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r8);共有");
    EXPECT_FALSE(SheetDeleteClick(ctx, T->TotalRows));
    EXPECT_FALSE(SheetDeleteClick(ctx, nullptr));
}

TEST_F(SheetOpsTest, LinksIntoADeletedSheetAreDropped) {
    TData* target = R(8)->Rows;
    R(1)->Link = target->Seq;
    R(1)->LinkTarget = target;
    SheetDeleteClick(ctx, R(8));
    EXPECT_EQ(R(1)->LinkTarget, nullptr);
    undo.UndoLast(defs);
    EXPECT_EQ(R(1)->LinkTarget, target);
}

TEST_F(SheetOpsTest, EmptyBreakdownDissolvesWhenLeft) {
    // A fresh sheet left without rows.
    SheetCreate(ctx, T, R(5), 0);
    TData* totals = R(5)->TotalRows;
    EXPECT_TRUE(DissolveEmptySheet(ctx, R(5)));
    EXPECT_EQ(R(5)->TreeNode, nullptr);
    EXPECT_EQ(R(5)->TotalRows, nullptr);
    EXPECT_TRUE(InDataList(totals));
    EXPECT_EQ(R(5)->Owner, T);
    EXPECT_FALSE(DissolveEmptySheet(ctx, R(5)));  // a plain row now
    // Sheets with rows, and top sheets, stay.
    EXPECT_FALSE(DissolveEmptySheet(ctx, R(2)));
    TData* empty = Top("空");
    EXPECT_FALSE(DissolveEmptySheet(ctx, empty));
    EXPECT_FALSE(DissolveEmptySheet(ctx, nullptr));
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r8);共有");
}

TEST_F(SheetOpsTest, UndoRevivesADissolvedBreakdown) {
    const std::string before = Picture();
    CommandTarget all;
    all.Sheet = R(8);
    all.Left = 0;
    all.Top = 1;
    all.Bottom = 2;
    all.Visible = 20;
    DataDelete(ctx, all);
    EXPECT_EQ(CountRows(R(8)), 0);
    ASSERT_TRUE(DissolveEmptySheet(ctx, R(8)));
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);  // rows, node and total rows
}

TEST_F(SheetOpsTest, UndoingARowDeletionShowsItsRowlessSheetAgain) {
    // r5 owns a fresh sheet (total rows, no rows yet); r4 only keeps the
    // total rows of a sheet deleted earlier and shows none.
    SheetCreate(ctx, T, R(4), 0);
    SheetDeleteClick(ctx, R(4));
    SheetCreate(ctx, T, R(5), 0);
    ASSERT_EQ(tree.Shape(), "総括(r2(r2a),r5,r8);共有");
    CommandTarget sel;
    sel.Sheet = T;
    sel.Left = 0;
    sel.Top = 4;
    sel.Bottom = 6;
    sel.CurrentRow = 4;
    sel.Visible = 20;
    ASSERT_EQ(DataDelete(ctx, sel).Deleted, 3);
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r8);共有");
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(tree.Shape(), "総括(r2(r2a),r5,r8);共有");
    EXPECT_NE(R(5)->TreeNode, nullptr);
    EXPECT_EQ(R(4)->TreeNode, nullptr);
}

TEST_F(SheetOpsTest, MovingUpAndDown) {
    EXPECT_EQ(UpperSheet(R(2)), T);
    EXPECT_EQ(UpperSheet(R(2)->Rows), R(2));
    EXPECT_EQ(UpperSheet(T), nullptr);
    // The command's result: the sheet above, the keys on the row left.
    EXPECT_EQ(MoveToUpperSheet(R(5)).Show, T);
    EXPECT_EQ(MoveToUpperSheet(R(5)).GridRow, SearchGridRow(R(5)));
    EXPECT_EQ(MoveToUpperSheet(R(5)).GridRow, 5);
    EXPECT_EQ(MoveToUpperSheet(T).Show, nullptr);
    EXPECT_EQ(SheetLevel(T), 0);
    EXPECT_EQ(SheetLevel(R(2)->Rows), 2);
    // Offered below a sheet of the first class: Tree 0 or 1, Level 0 or level + 2.
    EXPECT_EQ(LowerSheetTemplates(defs, T), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LowerSheetTemplates(defs, S), (std::vector<int>{0, 1}));
    TData* s1 = RowAt(S, 0);
    EXPECT_EQ(LowerSheetTemplates(defs, s1), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(OwnSheetTemplates(defs, s1), (std::vector<int>{0, 1}));
    EXPECT_TRUE(LowerSheetTemplates(defs, nullptr).empty());

    GridRowRef row{R(3), false}, band{T->TotalRows, true}, blank{nullptr, false};
    EXPECT_TRUE(LowerSheetEnabled(row));
    EXPECT_FALSE(LowerSheetEnabled(band));
    EXPECT_FALSE(LowerSheetEnabled(blank));

    EXPECT_EQ(LowerSheet(ctx, T, R(2)).Result, SheetResult::Opened);
    SheetResult made = LowerSheet(ctx, T, R(3));  // the first offered template
    EXPECT_EQ(made.Result, SheetResult::Created);
    EXPECT_EQ(CountList(R(3)->TotalRows), 2);
    // No template offered: nothing.
    Definitions bare = tavix::testing::EditDefinitions();
    bare.SheetDefs.clear();
    EditContext none{b.doc, bare, undo, prompt, &tree, &calc};
    EXPECT_EQ(LowerSheet(none, T, R(4)).Result, SheetResult::Nothing);
    EXPECT_EQ(R(4)->TreeNode, nullptr);
}

}  // namespace
