// The undo journal: entries of each kind, groups, the size limit, windows.
#include <gtest/gtest.h>

#include <functional>

#include "engine/celledit.h"
#include "edit_fixture.h"
#include "engine/sheetops.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

class UndoTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        S = Top("共有");
        A = Row(T, "A", "100");
        B = Row(T, "B");
        b1 = Row(B, "b1", "10");
        b2 = Row(B, "b2", "20");
        Total(B, "小計", "$SUM(金額)");
        C = Row(T, "C", "5");
        Total(T, "計", "$SUM(金額)");
        s1 = Row(S, "s1", "1");
        s2 = Row(S, "s2", "2");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, B);
    }
    TData *T, *S, *A, *B, *b1, *b2, *C, *s1, *s2;

    // Whole rows top to bottom of sheet.
    CommandTarget Rows(TData* sheet, int top, int bottom) {
        CommandTarget sel;
        sel.Sheet = sheet;
        sel.Left = 0;
        sel.Top = top;
        sel.Bottom = bottom;
        sel.CurrentRow = top;
        sel.Visible = 30;
        return sel;
    }
    CellEdit Typing(TData* sheet, int row, const char* column, const char* text) {
        CellEdit e;
        e.At.Sheet = sheet;
        e.At.CurrentRow = row;
        e.At.Visible = 30;
        e.Column = column;
        e.Text = text;
        e.OrigText = "?";
        return e;
    }
    // The twelve actions of SequenceOfActionsUndoesToTheStart, one function each.
    std::vector<std::function<void()>> TwelveActions() {
        return {
            [this] { InsertMenuClick(ctx, T, 2, 1, 0); },
            [this] { InsertShareClick(ctx, B, 5, s2, 0); },
            [this] { CommitCell(ctx, Typing(T, 9, "数量", "3")); },
            [this] { CommitCell(ctx, Typing(T, 1, "単価", "7")); },
            [this] { CommitCell(ctx, Typing(B, 1, "品名", "b1改")); },
            [this] { CommitField(ctx, T, "備考", "表紙"); },
            [this] { CommitField(ctx, B, "品名", "B改"); },
            [this] { DataDelete(ctx, Rows(B, 1, 1)); },
            [this] { ASSERT_TRUE(SheetDeleteClick(ctx, B).Applied); },
            [this] { DataDelete(ctx, Rows(T, 2, 3)); },
            [this] { DataDelete(ctx, Rows(S, 1, 2)); },
            [this] { InsertMenuClick(ctx, S, 1, 0, 0); },
        };
    }
};

TEST_F(UndoTest, ChangedEntryRestoresCellsExactlyWithoutAsking) {
    // Texts with ":" would be rebuilt (and asked for) by a template copy.
    b.Set(A, "備考", "10:30");
    b.Formula(A, "率", "'a:b' + 1");
    A->SetAligns(Col("備考"), "2");
    const std::string before = Picture();
    const int g = undo.NewGroup();
    ASSERT_TRUE(undo.RecordUndo(A, nullptr, undokind::Changed, g, true, &b.doc, &tree));
    b.Set(A, "備考", "x");
    b.Formula(A, "率", "");
    A->SetAligns(Col("備考"), "0");
    A->Add = 0;  // header fields are not journaled
    UndoResult r = undo.UndoLast(defs);
    EXPECT_EQ(prompt.Asked, 0);
    EXPECT_EQ(r.Window, &b.doc);
    EXPECT_EQ(r.Select, T);
    EXPECT_EQ(r.EntriesUndone, 1);
    EXPECT_EQ(A->Add, 0);
    A->Add = 1;
    EXPECT_EQ(Picture(), before);
    EXPECT_TRUE(undo.Empty());
}

TEST_F(UndoTest, ChangedCaptionColumnRenamesTheNodeOnUndo) {
    undo.RecordUndo(B, B, undokind::Changed, undo.NewGroup(), true, &b.doc, &tree);
    SetCellByName(defs, B, "品名", "新B");
    EXPECT_EQ(tree.Of(B)->Caption, "新B");
    undo.UndoLast(defs);
    EXPECT_EQ(tree.Of(B)->Caption, "B");
}

TEST_F(UndoTest, DeletedRecordsLeaveTheDocumentAndComeBack) {
    // B with its breakdown goes; a row of the shared sheet mirrors b1.
    s1->Link = b1->Seq;
    s1->LinkTarget = b1;
    const std::string linked = Picture();
    DeleteResult d = DataDelete(ctx, Rows(T, 2, 2));
    ASSERT_EQ(d.Deleted, 1);
    for (TData* r : {B, b1, b2}) EXPECT_FALSE(InDataList(r));
    EXPECT_EQ(undo.Newest().Held.size(), 4u);  // B, b1, b2 and the total row
    EXPECT_EQ(s1->LinkTarget, nullptr);
    EXPECT_EQ(s1->Link, b1->Seq);
    EXPECT_EQ(tree.Shape(), "総括;共有");
    UndoResult r = undo.UndoLast(defs, &calc);
    EXPECT_EQ(r.Select, T);
    EXPECT_EQ(Picture(), linked);
    EXPECT_EQ(Names(T), "A,B,C");
    EXPECT_EQ(tree.Shape(), "総括(B);共有");
}

TEST_F(UndoTest, AddedEntryFreesRowsWithTheirBreakdowns) {
    const std::string before = Picture();
    InsertResult ins = InsertMenuClick(ctx, T, 5, 1, 0);  // rows 4 (blank) and 5
    ASSERT_EQ(ins.Created, 2);
    TData* made = ins.Last;
    // The new row gets a breakdown with a row of its own.
    SheetResult sc = SheetCreate(ctx, T, made, 0);
    ASSERT_EQ(sc.Result, SheetResult::Created);
    TData* inner = DataAppend(ctx, made, nullptr);
    EXPECT_EQ(tree.Shape(), "総括(B,);共有");
    // Only the insert is journaled: undoing it takes everything below.
    EXPECT_EQ(undo.Count(), 1);
    tree.Log.clear();
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(tree.Log, std::vector<std::string>{"remove "});
    EXPECT_FALSE(InDataList(made));
    EXPECT_FALSE(InDataList(inner));
    EXPECT_EQ(Picture(), before);
}

TEST_F(UndoTest, AGroupIsUndoneAsOneStep) {
    // Five rows overwritten by one paste: one group.
    TData* rows[] = {A, B, C, s1, s2};
    const std::string before = Picture();
    const int g = undo.NewGroup();
    for (TData* r : rows) {
        undo.RecordUndo(r, r, undokind::Changed, g, true, &b.doc, &tree);
        b.Set(r, "備考", "pasted");
    }
    undo.RecordUndo(A, A, undokind::Changed, undo.NewGroup(), false, &b.doc, &tree);
    UndoResult first = undo.UndoLast(defs);
    EXPECT_EQ(first.EntriesUndone, 1);
    EXPECT_EQ(first.Select, nullptr);  // A owns no node
    UndoResult second = undo.UndoLast(defs);
    EXPECT_EQ(second.EntriesUndone, 5);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(undo.UndoLast(defs).Window, nullptr);  // empty: nothing
}

TEST_F(UndoTest, AnEntryWhoseRecordShowsNoSheetKeepsTheGroupsSelection) {
    // Undone newest first: B's node is chosen, then A (no node) chooses none.
    const int g = undo.NewGroup();
    undo.RecordUndo(A, A, undokind::Changed, g, false, &b.doc, &tree);
    undo.RecordUndo(B, B, undokind::Changed, g, false, &b.doc, &tree);
    UndoResult r = undo.UndoLast(defs);
    EXPECT_EQ(r.EntriesUndone, 2);
    EXPECT_EQ(r.Select, B);
}

TEST_F(UndoTest, OldestDeletionAgesOutAndIsFreed) {
    // 122 single-row deletions; the first row deleted is mirrored by s1.
    for (int i = 0; i < 122; ++i) Row(T, "r" + std::to_string(i));
    TData* firstDeleted = RowAt(T, 3);
    s1->Link = firstDeleted->Seq;
    s1->LinkTarget = firstDeleted;
    const int firstSeq = firstDeleted->Seq;
    for (int i = 0; i < 122; ++i) ASSERT_EQ(DataDelete(ctx, Rows(T, 4, 4)).Deleted, 1);
    EXPECT_EQ(undo.Count(), UndoStack::MaxEntries);
    for (int i = 0; i < undo.Count(); ++i)
        for (auto& r : undo.Entry(i).Held) EXPECT_NE(r->Seq, firstSeq);
    EXPECT_EQ(s1->LinkTarget, nullptr);
    for (int i = 0; i < 121; ++i) EXPECT_EQ(undo.UndoLast(defs).EntriesUndone, 1) << i;
    EXPECT_TRUE(undo.Empty());
    // r1 .. r121 came back in order; r0 is gone for good.
    EXPECT_EQ(CountRows(T), 3 + 121);
    EXPECT_EQ(RowAt(T, 3)->Values(0), "r1");
    EXPECT_EQ(RowAt(T, 123)->Values(0), "r121");
    EXPECT_EQ(s1->LinkTarget, nullptr);
    for (auto& r : b.doc.DataList) EXPECT_NE(r->Seq, firstSeq);
}

TEST_F(UndoTest, ActionsStayApartWhenTheJournalIsFull) {
    // At the limit every action still undoes alone.
    for (int i = 0; i < 125; ++i) CommitField(ctx, T, "備考", std::to_string(i));
    EXPECT_EQ(undo.Count(), UndoStack::MaxEntries);
    for (int i = 124; i >= 121; --i) {
        EXPECT_EQ(undo.UndoLast(defs).EntriesUndone, 1);
        EXPECT_EQ(b.Get(T, "備考"), std::to_string(i - 1));
    }
}

TEST_F(UndoTest, DroppingAWindowLeavesTheOthers) {
    Document other;
    auto top = NewRecord(defs.ColumnCount());
    top->Seq = 1;
    top->Serial = 1;
    TData* ot = other.Append(std::move(top));
    undo.RecordUndo(A, A, undokind::Changed, undo.NewGroup(), true, &b.doc, &tree);
    undo.RecordUndo(ot, ot, undokind::Changed, undo.NewGroup(), false, &other, nullptr);
    DataDelete(ctx, Rows(T, 1, 1));
    undo.RecordUndo(ot, ot, undokind::Changed, undo.NewGroup(), false, &other, nullptr);
    undo.DropWindowUndo(&other);
    EXPECT_EQ(undo.Count(), 2);
    for (int i = 0; i < undo.Count(); ++i) EXPECT_EQ(undo.Entry(i).Window, &b.doc);
    // The newest entry left is this window's deletion.
    UndoResult r = undo.UndoLast(defs);
    EXPECT_EQ(r.Window, &b.doc);
    EXPECT_EQ(Names(T), "A,B,C");
    undo.DropWindowUndo(&b.doc);
    EXPECT_TRUE(undo.Empty());
}

TEST_F(UndoTest, SelectionSpansSmallestToLargestSerial) {
    UndoSelection sel;
    EXPECT_EQ(sel.First(), nullptr);
    sel.Add(C);
    sel.Add(A);
    sel.Add(B);
    sel.Add(nullptr);
    EXPECT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.First(), A);
    EXPECT_EQ(sel.Last(), C);
    EXPECT_FALSE(undo.RecordSelection(1, true, &b.doc, &tree));  // the journal's own is empty
    EXPECT_FALSE(undo.RecordUndo(nullptr, nullptr, undokind::Added, 1, true, &b.doc, &tree));
    EXPECT_FALSE(undo.RecordUndo(A, A, undokind::Added, 1, true, nullptr, &tree));
    EXPECT_TRUE(undo.Empty());
}

TEST_F(UndoTest, SequenceOfActionsUndoesToTheStart) {
    const std::string start = Picture();
    const int startMax = b.doc.MaxSeq;
    // Inserts, typing below the data and into cells, summary and title fields,
    // row deletions and a lower sheet deletion, in two windows' worth of sheets.
    InsertMenuClick(ctx, T, 2, 1, 0);
    InsertShareClick(ctx, B, 5, s2, 0);
    CommitCell(ctx, Typing(T, 9, "数量", "3"));
    CommitCell(ctx, Typing(T, 1, "単価", "7"));
    CommitCell(ctx, Typing(B, 1, "品名", "b1改"));
    CommitField(ctx, T, "備考", "表紙");
    CommitField(ctx, B, "品名", "B改");
    DataDelete(ctx, Rows(B, 1, 1));
    ASSERT_EQ(RowAt(T, 2), B);
    ASSERT_TRUE(SheetDeleteClick(ctx, B));
    DataDelete(ctx, Rows(T, 2, 3));  // the inserted row and B
    DataDelete(ctx, Rows(S, 1, 2));
    EXPECT_TRUE(InsertMenuClick(ctx, S, 1, 0, 0).Modified);
    EXPECT_NE(Picture(), start);
    int steps = 0;
    while (!undo.Empty()) {
        undo.UndoLast(defs, &calc);
        ++steps;
    }
    EXPECT_EQ(steps, 12);
    calc.RecalcAfterEdit(b.doc, B);
    EXPECT_EQ(Picture(), start);
    EXPECT_GT(b.doc.MaxSeq, startMax);  // numbers are not given back
}

TEST_F(UndoTest, TwelveActionsUndoneAndRedoneGiveTheSameBytesAtEveryStep) {
    // The picture after each action: redo must give back exactly that state,
    // step by step, and undoing again must retrace the way back.
    const auto actions = TwelveActions();
    std::vector<std::string> after{Picture()};
    for (const auto& act : actions) {
        act();
        after.push_back(Picture());
    }
    ASSERT_EQ(after.size(), 13u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 12; i > 0; --i) {
            ASSERT_FALSE(undo.Empty()) << i;
            undo.UndoLast(defs, &calc);
            EXPECT_EQ(undo.RedoCount() > 0, true) << i;
        }
        EXPECT_TRUE(undo.Empty());
        calc.RecalcAfterEdit(b.doc, B);
        EXPECT_EQ(Picture(), after[0]);
        for (int i = 1; i <= 12; ++i) {
            ASSERT_TRUE(undo.CanRedo()) << i;
            const UndoResult r = undo.RedoLast(defs, &calc);
            EXPECT_EQ(r.EntriesUndone > 0, true) << i;
            EXPECT_EQ(Picture(), after[i]) << "after redoing action " << i;
        }
        EXPECT_FALSE(undo.CanRedo());
        EXPECT_EQ(undo.RedoLast(defs, &calc).Window, nullptr);  // nothing left: nothing done
        EXPECT_EQ(undo.Count(), 12);
    }
}

TEST_F(UndoTest, RedoPutsBackTheVeryRecordsAndTheirLinks) {
    // An inserted row that s1 mirrors; undone, it leaves the document but
    // stays held; redone, it is the same record and s1 mirrors it again.
    InsertResult ins = InsertMenuClick(ctx, T, 2, 1, 0);
    ASSERT_EQ(ins.Created, 1);
    TData* made = ins.First;
    const int seq = made->Seq;
    b.Set(made, "品名", "新");
    s1->Link = seq;
    s1->LinkTarget = made;
    const std::string done = Picture();
    UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.Select, T);
    EXPECT_FALSE(InDataList(made));
    EXPECT_EQ(s1->LinkTarget, nullptr);
    EXPECT_EQ(Names(T), "A,B,C");
    ASSERT_EQ(undo.RedoCount(), 1);
    EXPECT_EQ(undo.NewestRedo().EntryKind, undokind::Deleted);
    EXPECT_EQ(undo.NewestRedo().Held.size(), 1u);
    UndoResult r = undo.RedoLast(defs, &calc);
    EXPECT_EQ(r.Window, &b.doc);
    EXPECT_EQ(r.Select, T);
    ASSERT_EQ(r.Documents.size(), 1u);
    EXPECT_TRUE(r.Documents[0].Modified);
    EXPECT_TRUE(r.Documents[0].Recalculated);
    EXPECT_EQ(RowAt(T, 1), made);  // the second row, where it was inserted
    EXPECT_EQ(Names(T), "A,新,B,C");
    EXPECT_EQ(made->Seq, seq);
    EXPECT_EQ(s1->LinkTarget, made);
    EXPECT_EQ(Picture(), done);
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Newest().EntryKind, undokind::Added);
}

TEST_F(UndoTest, AnyNewChangeEndsTheRedoListAndFreesWhatItHeld) {
    // Undone insert (its row held by the redo list), then each kind of new
    // change: a journaled edit, and one the journal does not record.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"typing", [this] { CommitCell(ctx, Typing(T, 1, "数量", "4")); }},
        {"row deletion", [this] { DataDelete(ctx, Rows(T, 1, 1)); }},
        {"a new sheet", [this] { SheetCreate(ctx, T, C, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InsertResult ins = InsertMenuClick(ctx, T, 4, 0, 0);
        ASSERT_EQ(ins.Created, 1);
        // Something held by the redo list that a live record points at.
        s2->LinkTarget = ins.First;
        s2->Link = ins.First->Seq;
        undo.UndoLast(defs, &calc);
        ASSERT_TRUE(undo.CanRedo());
        s2->LinkTarget = ins.First;  // as a record outside the tree could
        c.change();
        EXPECT_FALSE(undo.CanRedo());
        EXPECT_EQ(s2->LinkTarget, nullptr);  // no pointer to a freed record
        EXPECT_EQ(undo.RedoLast(defs, &calc).Window, nullptr);
        while (!undo.Empty()) undo.UndoLast(defs, &calc);
        undo.ClearRedo();
        s2->Link = 0;
    }
}

TEST_F(UndoTest, UndoingAndRedoingASheetDeletionShowsAndHidesItsNode) {
    const std::string before = Picture();
    ASSERT_TRUE(SheetDeleteClick(ctx, B).Applied);
    const std::string deleted = Picture();
    EXPECT_EQ(tree.Shape(), "総括;共有");
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(tree.Shape(), "総括(B);共有");
    EXPECT_EQ(Picture(), before);
    const UndoResult r = undo.RedoLast(defs, &calc);
    EXPECT_EQ(tree.Shape(), "総括;共有");
    EXPECT_EQ(r.Select, T);  // B shows no sheet any more: its owner is selected
    EXPECT_EQ(Picture(), deleted);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(UndoTest, ClosingAWindowDropsItsRedoEntries) {
    Document other;
    auto top = NewRecord(defs.ColumnCount());
    top->Seq = 1;
    top->Serial = 1;
    TData* ot = other.Append(std::move(top));
    undo.RecordUndo(ot, ot, undokind::Changed, undo.NewGroup(), false, &other, nullptr);
    InsertMenuClick(ctx, T, 2, 0, 0);
    undo.UndoLast(defs, &calc);
    undo.UndoLast(defs, &calc);
    ASSERT_EQ(undo.RedoCount(), 2);
    undo.DropWindowUndo(&other);
    ASSERT_EQ(undo.RedoCount(), 1);
    EXPECT_EQ(undo.NewestRedo().Window, &b.doc);
    EXPECT_EQ(undo.RedoLast(defs, &calc).Window, &b.doc);
    EXPECT_EQ(CountRows(T), 4);
    undo.DropWindowUndo(&b.doc);
    EXPECT_TRUE(undo.Empty());
    EXPECT_FALSE(undo.CanRedo());
}

}  // namespace

namespace {

// A second window's document: one sheet with two rows summed by its total.
struct SecondDocument {
    explicit SecondDocument(const Definitions& defs) : b(defs) {
        top = b.Top();
        x = b.Add(top);
        y = b.Add(top);
        for (TData* r : {x, y}) r->Leveled = 1;
        b.Set(x, "金額", "7");
        b.Set(y, "金額", "8");
        TData* t = b.Total(top);
        b.Formula(t, "金額", "$SUM(金額)");
        total = t;
        RenumberSerials(top);
    }
    tavix::testing::DocBuilder b;
    TData *top, *x, *y, *total;
};

}  // namespace

TEST_F(UndoTest, AGroupSpanningTwoDocumentsIsUndoneInEachAndRecalculatedThere) {
    SecondDocument other(defs);
    calc.RecalcAfterEdit(other.b.doc, other.top);
    ASSERT_EQ(other.total->Values(Col("金額")), "15");
    const std::string before = Picture();
    const std::string otherBefore = DocumentBytes(other.b.doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef);

    // One action changed b1 here, then took y out of the other document.
    const int g = undo.NewGroup();
    ASSERT_TRUE(undo.RecordUndo(b1, b1, undokind::Changed, g, true, &b.doc, &tree));
    b.Set(b1, "金額", "1000");
    calc.RecalcAfterEdit(b.doc, B);
    other.x->Next = nullptr;
    ASSERT_TRUE(undo.RecordUndo(other.y, other.y, undokind::Deleted, g, true, &other.b.doc, nullptr));
    calc.RecalcAfterEdit(other.b.doc, other.top);
    ASSERT_EQ(other.total->Values(Col("金額")), "7");
    ASSERT_NE(Picture(), before);

    const UndoResult r = undo.UndoLast(defs, &calc);
    EXPECT_EQ(r.EntriesUndone, 2);
    // The newest entry's document first; each with its sheet, modified and recalculated.
    EXPECT_EQ(r.Window, &other.b.doc);
    ASSERT_EQ(r.Documents.size(), 2u);
    EXPECT_EQ(r.Documents[0].Doc, &other.b.doc);
    EXPECT_EQ(r.Documents[0].Show, other.top);
    EXPECT_EQ(r.Documents[1].Doc, &b.doc);
    EXPECT_EQ(r.Documents[1].Show, B);
    for (const EditResult& d : r.Documents) {
        EXPECT_TRUE(d.Modified);
        EXPECT_TRUE(d.Recalculated);
    }
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(DocumentBytes(other.b.doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef), otherBefore);
    EXPECT_EQ(other.total->Values(Col("金額")), "15");
    EXPECT_EQ(B->Values(Col("金額")), "30");
}

TEST_F(UndoTest, GroupsAgeOutWholeAndALargeGroupStaysWhole) {
    // 119 single steps, then one action of five entries: the oldest steps go,
    // whole, to make room; the five-entry action is never cut.
    for (int i = 0; i < 119; ++i) {
        const int g = undo.NewGroup();
        ASSERT_TRUE(undo.RecordUndo(A, A, undokind::Changed, g, true, &b.doc, &tree));
    }
    const int big = undo.NewGroup();
    for (TData* r : {A, b1, b2, C, s1}) ASSERT_TRUE(undo.RecordUndo(r, r, undokind::Changed, big, true, &b.doc, &tree));
    EXPECT_EQ(undo.Count(), UndoStack::MaxEntries);
    EXPECT_EQ(undo.UndoLast(defs).EntriesUndone, 5);

    // An action larger than the whole journal is kept whole and undone in one step.
    const int huge = undo.NewGroup();
    std::vector<TData*> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(Row(S, "r" + std::to_string(i)));
    for (TData* r : rows) {
        ASSERT_TRUE(undo.RecordUndo(r, r, undokind::Changed, huge, true, &b.doc, &tree));
        b.Set(r, "金額", "1");
    }
    EXPECT_EQ(undo.Count(), 200);
    EXPECT_EQ(undo.UndoLast(defs).EntriesUndone, 200);
    for (TData* r : rows) EXPECT_EQ(r->Values(Col("金額")), "");
}
