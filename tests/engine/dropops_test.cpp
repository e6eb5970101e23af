// Drag and drop: every source (own tree, another window's tree, own grid,
// another window's grid, a master record) onto a tree node and onto a grid
// row, the refusals, and one undo step per drop.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/dropops.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::EditTest;
using tavix::testing::FakeTree;

namespace {

class DropTest : public EditTest {
protected:
    DropTest() : y(defs) {}

    // This window: 総括 (A (a1, B (b1, b2 (b2-1)), a3), C (c1), D, E, F) and 共有.
    // The other window: 他 (y1, y2 (y2-1 mirroring y1, y2-2 mirroring y2-1), y3).
    void SetUp() override {
        T = Top("総括");
        A = Row(T, "A");
        C = Row(T, "C");
        Row(T, "D", "1");
        Row(T, "E", "2");
        Row(T, "F", "3");
        Row(A, "a1", "100");
        B = Row(A, "B");
        Row(A, "a3", "0");
        Row(B, "b1", "10");
        b2 = Row(B, "b2");
        Row(b2, "b2-1", "5");
        Total(b2, "小", "$SUM(金額)");
        Total(B, "小", "$SUM(金額)");
        Total(A, "小", "$SUM(金額)");
        Row(C, "c1", "1000");
        Total(C, "小", "$SUM(金額)");
        Total(T, "計", "$SUM(金額)");
        S = Top("共有");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, b2);

        Y = y.Top();
        y.Set(Y, "品名", "他");
        y1 = YRow(Y, "y1", "7");
        y2 = YRow(Y, "y2", "");
        YRow(Y, "y3", "9");
        TData* y21 = YRow(y2, "y2-1", "40");
        TData* y22 = YRow(y2, "y2-2", "");
        y21->Link = y1->Seq;
        y21->LinkTarget = y1;
        y22->Link = y21->Seq;
        y22->LinkTarget = y21;
        TData* yt = y.Total(y2);
        y.Formula(yt, "金額", "$SUM(金額)");
        ytree.Build(y.doc, defs);
        calc.RecalcAfterEdit(y.doc, y2);
        yBefore = YPicture();
    }
    void TearDown() override { EXPECT_EQ(YPicture(), yBefore) << "the other document changed"; }

    TData* YRow(TData* owner, const std::string& name, const std::string& amount) {
        TData* r = y.Add(owner);
        y.Set(r, "品名", name);
        y.Set(r, "金額", amount);
        r->Leveled = 1;
        RenumberSerials(owner);
        return r;
    }
    std::string YPicture() {
        std::string links;
        for (const auto& r : y.doc.DataList) links += std::to_string(r->Link) + (r->LinkTarget ? "+ " : "- ");
        return DocumentBytes(y.doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef) + links + ytree.Shape();
    }
    std::string Amount(const TData* r) { return b.Get(r, "金額"); }

    DragSource FromTree(Document& doc, TData* sheet) {
        DragSource s;
        s.Kind = DragKind::Tree;
        s.Doc = &doc;
        s.Sheet = sheet;
        return s;
    }
    DragSource FromGrid(Document& doc, TData* sheet, int top, int bottom) {
        DragSource s;
        s.Kind = DragKind::Grid;
        s.Doc = &doc;
        s.Sheet = sheet;
        s.Rows = DraggedRows(sheet, top, bottom);
        return s;
    }
    DragSource FromMaster() {
        DragSource s;
        s.Kind = DragKind::Master;
        s.Record = {{"コード", std::string("K-1")},
                    {"品名", std::string("鋼材")},
                    {"数量", std::nullopt},         // null: the cell keeps its value
                    {"仕入先", std::string("某社")},  // no such column: skipped, not written to 品名
                    {"単価", std::string("250")},
                    {"区分", std::string("材料")}};
        return s;
    }
    // Undoes the drop's one step and checks the document came back whole.
    void UndoAndCompare(const std::string& before) {
        ASSERT_FALSE(undo.Empty());
        const int group = undo.Newest().Group;
        for (int i = 0; i < undo.Count(); ++i) EXPECT_EQ(undo.Entry(i).Group, group) << "one step per drop";
        for (int i = 0; i < undo.Count(); ++i) EXPECT_EQ(undo.Entry(i).Window, &b.doc);
        undo.UndoLast(defs, &calc);
        EXPECT_TRUE(undo.Empty());
        EXPECT_EQ(Picture(), before);
    }

    DocBuilder y;
    FakeTree ytree;
    std::string yBefore;
    TData *T, *A, *B, *C, *S, *b2, *Y, *y1, *y2;
};

TEST_F(DropTest, RefusalsAndDropsThatDoNothing) {
    const struct {
        const char* what;
        DragSource source;
        TData* target;
        bool ctrl;
        std::string message;
    } cases[] = {
        {"sheet onto its parent", FromTree(b.doc, B), A, false, "B" + std::string(MoveSameParentText)},
        {"sheet into its breakdown", FromTree(b.doc, B), b2, false, "B" + std::string(MoveIntoOwnBreakdownText)},
        {"sheet onto itself", FromTree(b.doc, B), B, false, ""},
        {"top sheet", FromTree(b.doc, T), C, false, ""},
        {"rows onto their own sheet", FromGrid(b.doc, A, 2, 3), A, false, "B" + std::string(WriteSameParentText)},
        {"row onto its own breakdown", FromGrid(b.doc, A, 2, 2), B, false, "B" + std::string(WriteCycleText)},
        {"the same with Ctrl", FromGrid(b.doc, A, 2, 3), B, true, "B" + std::string(WriteCycleText)},
        {"below a dragged row", FromGrid(b.doc, A, 1, 2), b2, true, "a1" + std::string(WriteCycleText)},
        {"no rows", FromGrid(b.doc, A, 9, 9), C, false, ""},
    };
    const std::string before = Picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EditResult r = DropOnTree(ctx, c.source, c.target, c.ctrl, T, 0);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_FALSE(r.ChangedAnything());
        EXPECT_FALSE(r.Modified);
        EXPECT_EQ(r.Icon, r.Message.empty() ? MessageIcon::Information : MessageIcon::Error);
        EXPECT_TRUE(undo.Empty());
        EXPECT_EQ(Picture(), before);
    }
    // Onto the grid: this window's tree and grid drop nothing.
    for (const DragSource& s : {FromTree(b.doc, B), FromGrid(b.doc, A, 1, 2)}) {
        const EditResult r = DropOnGrid(ctx, s, T, 2, 0);
        EXPECT_FALSE(r.ChangedAnything());
        EXPECT_EQ(Picture(), before);
    }
    EXPECT_FALSE(DropOnTree(ctx, FromTree(y.doc, y2), nullptr, false, T, 0).ChangedAnything());
    EXPECT_FALSE(DropOnGrid(ctx, FromMaster(), nullptr, 1, 0).ChangedAnything());
}

TEST_F(DropTest, SheetMovesInsideTheTreeWithItsBreakdown) {
    const std::string before = Picture();
    EXPECT_EQ(Amount(A), "115");
    EXPECT_EQ(Amount(C), "1000");
    const EditResult r = DropOnTree(ctx, FromTree(b.doc, B), C, false, b2, 0);
    EXPECT_EQ(Names(A), "a1,a3");
    EXPECT_EQ(Names(C), "c1,B");
    EXPECT_EQ(tree.Shape(), "総括(A,C(B(b2)));共有");
    EXPECT_EQ(Serials(A), (std::vector<int>{1, 2}));
    EXPECT_EQ(Serials(C), (std::vector<int>{1, 2}));
    // Totals of both sheets follow at once.
    EXPECT_EQ(Amount(A), "100");
    EXPECT_EQ(Amount(C), "1015");
    EXPECT_TRUE(r.Recalculated && r.Modified && r.TreeChanged && r.ShownSheetChanged);
    // The selected sheet was inside the moved one: its new record is shown.
    ASSERT_NE(r.Show, nullptr);
    EXPECT_EQ(Names(r.Show), "b2-1");
    EXPECT_EQ(r.Show->Seq, b2->Seq);
    UndoAndCompare(before);

    // Into another top sheet's tree: both trees are recalculated.
    EXPECT_TRUE(DropOnTree(ctx, FromTree(b.doc, B), S, false, T, 0).Modified);
    EXPECT_EQ(Names(S), "B");
    EXPECT_EQ(tree.Shape(), "総括(A,C);共有(B(b2))");
    EXPECT_EQ(Amount(A), "100");
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "1106");
    UndoAndCompare(before);
}

TEST_F(DropTest, OwnRowsOnANodeAreLinkedOrWithCtrlCopied) {
    const std::string before = Picture();
    const EditResult linked = DropOnTree(ctx, FromGrid(b.doc, A, 2, 3), C, false, A, 0);
    EXPECT_EQ(Names(C), "c1,B,a3");
    TData* lb = RowAt(C, 1);
    EXPECT_EQ(lb->LinkTarget, B);
    EXPECT_EQ(lb->Link, B->Seq);
    EXPECT_EQ(lb->Base, 0);
    EXPECT_EQ(RowAt(C, 2)->LinkTarget, RowAt(A, 2));
    EXPECT_EQ(lb->Rows, nullptr);  // a linked row mirrors, it owns nothing
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),C);共有");
    EXPECT_EQ(Amount(lb), "15");   // the mirrored roll-up
    EXPECT_EQ(Amount(C), "1015");
    EXPECT_EQ(linked.Added.size(), 2u);
    EXPECT_TRUE(linked.Modified);
    UndoAndCompare(before);

    const EditResult copied = DropOnTree(ctx, FromGrid(b.doc, A, 2, 3), C, true, A, 0);
    EXPECT_EQ(Names(C), "c1,B,a3");
    TData* cb = RowAt(C, 1);
    EXPECT_EQ(cb->LinkTarget, nullptr);
    EXPECT_NE(cb->Seq, B->Seq);
    EXPECT_EQ(Names(cb), "b1,b2");
    EXPECT_EQ(Names(RowAt(cb, 1)), "b2-1");
    EXPECT_NE(RowAt(cb, 1)->Seq, b2->Seq);
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),C(B(b2)));共有");
    EXPECT_EQ(Amount(C), "1015");
    EXPECT_EQ(Names(B), "b1,b2");  // the source stays
    EXPECT_TRUE(copied.TreeChanged);
    UndoAndCompare(before);
}

TEST_F(DropTest, OtherWindowsRowsAndSheetsOnANode) {
    const std::string before = Picture();
    const int lastSeq = b.doc.MaxSeq;
    DropOnTree(ctx, FromGrid(y.doc, Y, 2, 3), C, false, T, 0);
    EXPECT_EQ(Names(C), "c1,y2,y3");
    TData* cy2 = RowAt(C, 1);
    EXPECT_EQ(Names(cy2), "y2-1,y2-2");
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),C(y2));共有");
    // Links inside the copied breakdown follow the copies; a link out of it
    // would name a record of the other document and is dropped.
    TData* c21 = cy2->Rows;
    TData* c22 = c21->Next;
    EXPECT_EQ(c21->LinkTarget, nullptr);
    EXPECT_EQ(c21->Link, 0);
    EXPECT_EQ(c22->LinkTarget, c21);
    EXPECT_EQ(c22->Link, c21->Seq);
    for (const TData* r : {cy2, c21, c22, RowAt(C, 2)}) EXPECT_GT(r->Seq, lastSeq) << "a new Seq of this document";
    // Its breakdown's roll-up: 7 and 7, what the mirrors held when copied.
    EXPECT_EQ(Amount(cy2), "14");
    EXPECT_EQ(Amount(C), "1023");
    UndoAndCompare(before);

    const EditResult r = DropOnTree(ctx, FromTree(y.doc, y2), C, false, T, 0);
    EXPECT_EQ(Names(C), "c1,y2");
    EXPECT_EQ(Names(RowAt(C, 1)), "y2-1,y2-2");
    EXPECT_EQ(r.Show, C);
    EXPECT_TRUE(r.Recalculated);
    EXPECT_EQ(Amount(C), "1014");
    UndoAndCompare(before);
}

TEST_F(DropTest, OtherWindowsRowsOnTheGrid) {
    const std::string before = Picture();
    // Onto row 2 of the 5-row sheet: rows 2, 3 in their order.
    const EditResult r = DropOnGrid(ctx, FromGrid(y.doc, Y, 1, 2), T, 2, 0);
    EXPECT_EQ(Names(T), "A,y1,y2,C,D,E,F");
    EXPECT_EQ(r.GridRow, 4);
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),y2,C);共有");
    EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    UndoAndCompare(before);

    // Onto row 8: blank rows 6 and 7 first.
    DropOnGrid(ctx, FromGrid(y.doc, Y, 1, 2), T, 8, 0);
    EXPECT_EQ(Names(T), "A,C,D,E,F,,,y1,y2");
    EXPECT_EQ(b.Get(RowAt(T, 5), "区分"), "標準");
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),C,y2);共有");
    UndoAndCompare(before);

    // A sheet from the other window's tree, before a row and below the last.
    DropOnGrid(ctx, FromTree(y.doc, y2), T, 2, 0);
    EXPECT_EQ(Names(T), "A,y2,C,D,E,F");
    EXPECT_EQ(tree.Shape(), "総括(A(B(b2)),y2,C);共有");
    UndoAndCompare(before);
    DropOnGrid(ctx, FromTree(y.doc, y2), T, 8, 0);
    EXPECT_EQ(Names(T), "A,C,D,E,F,,,y2");
    EXPECT_EQ(Amount(T->TotalRows), "1135");
    UndoAndCompare(before);
}

TEST_F(DropTest, MasterRecordFillsOneNewRow) {
    const std::string before = Picture();
    // Grid row 12 of a 5-row sheet: appended as row 6, no gap.
    const EditResult r = DropOnGrid(ctx, FromMaster(), T, 12, 0);
    EXPECT_EQ(Names(T), "A,C,D,E,F,鋼材");
    TData* m = RowAt(T, 5);
    EXPECT_EQ(b.Get(m, "単価"), "250");
    EXPECT_EQ(b.Get(m, "区分"), "材料");
    EXPECT_EQ(b.Get(m, "数量"), "");
    EXPECT_EQ(m->Formulas(Col("金額")), "数量*単価");  // from the default template
    EXPECT_TRUE(r.Modified && r.ShownSheetChanged);
    UndoAndCompare(before);

    DropOnGrid(ctx, FromMaster(), T, 3, 0);
    EXPECT_EQ(Names(T), "A,C,鋼材,D,E,F");
    UndoAndCompare(before);

    b.Set(RowAt(C, 0), "数量", "2");
    const std::string before2 = Picture();
    DropOnTree(ctx, FromMaster(), C, false, T, 0);
    EXPECT_EQ(Names(C), "c1,鋼材");
    UndoAndCompare(before2);
}

TEST_F(DropTest, DeepBreakdownsNeedNoDeepStack) {
    // 5,000 levels below y3 and below D; no tree to keep in step.
    auto deepen = [](DocBuilder& d, TData* row) {
        for (int i = 0; i < 5000; ++i) {
            TData* r = d.Add(row);
            d.Set(r, "品名", "d" + std::to_string(i));
            row = r;
        }
    };
    deepen(y, RowAt(Y, 2));
    TData* D = RowAt(T, 2);
    deepen(b, D);
    yBefore = YPicture();
    EditContext flat{b.doc, defs, undo, prompt, nullptr, &calc};
    const size_t records = b.doc.DataList.size();
    ASSERT_TRUE(tavix::testing::RunWithSmallStack([&] {
        DropOnTree(flat, FromTree(y.doc, RowAt(Y, 2)), C, false, T, 0);
        DropOnTree(flat, FromTree(b.doc, D), A, false, T, 0);
    }));
    EXPECT_EQ(Names(C), "c1,y3");
    EXPECT_EQ(Names(A), "a1,B,a3,D");
    EXPECT_EQ(b.doc.DataList.size(), records + 5001);
    ASSERT_TRUE(tavix::testing::RunWithSmallStack([&] {
        undo.UndoLast(defs, &calc);
        undo.UndoLast(defs, &calc);
    }));
    EXPECT_EQ(Names(C), "c1");
    EXPECT_EQ(Names(T), "A,C,D,E,F");
    EXPECT_EQ(b.doc.DataList.size(), records);
}

}  // namespace
