// Recalculation and roll-up.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.h"
#include "engine/numbertext.h"
#include "engine/recalc.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

// Base fixture: an empty document built on the formula definitions, with a calculator wired to the
// same definitions. Tests add their own sheets and rows.
class RecalcTest : public ::testing::Test {
protected:
    RecalcTest() : defs(FormulaDefinitions()), b(defs), engine(defs), rc(engine) {}
    // Must stay the first member: members are initialised in declaration order, and b and engine
    // are built from defs, then rc from engine.
    Definitions defs;
    DocBuilder b;
    FormulaEngine engine;
    Recalc rc;
    // An unknown name yields 0, so a misspelt column would quietly address the first one.
    int col(const char* n) const { return defs.ColumnIndex(n); }
};

// The cell's own Rounds and Decimals are applied to the formula's result: 10/3 with mode "1" at 2
// places is stored as "3.33". An empty or unknown mode stores the result unrounded, and a text
// result passes through untouched.
TEST_F(RecalcTest, ComputeCellRoundsByTheCell) {
    TData* T = b.Top();
    TData* r = b.Add(T);
    struct Case {
        std::string formula, round;
        int8_t decimals;
        std::string expected;
    } cases[] = {
        {"2.5", "1", 0, "2"},   {"3.5", "1", 0, "4"},        {"1234", "1", -2, "1200"},
        {"-1.99", "2", 0, "-1"}, {"40", "2", -2, "0.0"},      {"1.001", "3", 2, "1.01"},
        {"2.5", "", 0, "2.5"},  {"2.5", "4", 0, "2.5"},      {"'abc'", "1", 0, "abc"},
        {"[備考]", "1", 0, ""},  {"10/3", "1", 2, "3.33"},
    };
    const int c = col("金額");
    for (const Case& k : cases) {
        r->SetFormulas(c, k.formula);
        r->SetRounds(c, k.round);
        r->SetDecimals(c, k.decimals);
        // Seeded so that a result of "" is seen to replace the value; without it, the case that
        // reads the empty 備考 would pass even if nothing were written.
        r->SetValues(c, "old");
        rc.ComputeCell(r, c);
        // The cast matters: int8_t is a character type and would print as a character in the
        // message.
        EXPECT_EQ(r->Values(c), k.expected) << k.formula << " round " << k.round << " at " << int(k.decimals);
    }
    // No formula: the value stays.
    r->SetFormulas(c, "");
    r->SetValues(c, "typed");
    rc.ComputeCell(r, c);
    EXPECT_EQ(r->Values(c), "typed");
}

// RoundCellText takes the places as a number and RoundText takes them as text; both must give the
// same string for the same input, odd spellings such as "-0", "007" and "5." included.
TEST(RoundCellText, EqualsRoundText) {
    std::vector<std::string> values = {"0", "-0", "00", "7", "-7", "+7", "007", "123456789012345", "1234567890123456",
                                       "-999999999999999", "2.5", "3.5", "-2.5", "1.001", "abc", "", "1e5", ".", "5."};
    // Adds 41 multiples of 37, from -740 to 740, so that the negative positions meet values on
    // both sides of zero.
    for (int i = -20; i <= 20; ++i) values.push_back(std::to_string(i * 37));
    for (const std::string& v : values)
        for (int d = -3; d <= 3; ++d)
            for (const char* m : {"1", "2", "3"})
                EXPECT_EQ(RoundCellText(v, static_cast<int8_t>(d), m), RoundText(v, std::to_string(d), m))
                    << v << " at " << d << " mode " << m;
}

TEST_F(RecalcTest, ColumnsAreComputedInIndexOrder) {
    TData* T = b.Top();
    TData* r = b.Add(T);
    b.Set(r, "数量", "2");
    b.Set(r, "単価", "3");
    b.Set(r, "金額", "100");
    b.Formula(r, "金額", "数量*単価");
    b.Formula(r, "累計", "金額+1");   // higher column: sees the new 金額
    b.Formula(r, "a", "b");            // b is column 7, a column 6: sees b's old value
    b.Set(r, "b", "old");
    b.Formula(r, "b", "'new'");
    // A single pass: a stays at "old" because b is written after it. A second pass would bring
    // "new" into a.
    rc.ComputeRecord(r);
    EXPECT_EQ(b.Get(r, "金額"), "6");
    EXPECT_EQ(b.Get(r, "累計"), "7");
    EXPECT_EQ(b.Get(r, "a"), "old");
    EXPECT_EQ(b.Get(r, "b"), "new");
}

// A three-level estimate: item rows compute 金額 with rounding and a running
// 累計; subtotal rows use $RANGE; total rows $SUM; every breakdown rolls up.
class ThreeLevels : public RecalcTest {
protected:
    // Builds two heads with two mid sheets each. A mid sheet holds three items, a subtotal and a
    // fourth item, followed by its two total rows. Prices are 10.25 under the first head and 20.50
    // under the second, apart from the fourth items at 1.5.
    ThreeLevels() {
        T = b.Top();
        b.Set(T, "品名", "総括");
        b.Formula(T, "a", "金額*2");  // the top sheet's own cells see the roll-up
        for (int i = 0; i < 2; ++i) {
            TData* h = b.Add(T);
            h->Leveled = 1;
            heads.push_back(h);
            for (int j = 0; j < 2; ++j) {
                TData* m = b.Add(h);
                m->Leveled = 1;
                mids.push_back(m);
                for (int k = 0; k < 3; ++k) items.push_back(Item(m, 1 + k + j, 10.25 * (i + 1)));
                // The false keeps this row out of $SUM. Otherwise the subtotal would be counted on
                // top of its own items, and the first mid sheet would sum to 125 instead of 64.
                TData* sub = b.Add(m, 0, false);
                sub->Leveled = 2;
                b.Formula(sub, "金額", "$RANGE(金額)");
                subs.push_back(sub);
                items.push_back(Item(m, 2, 1.5));
                Totals(m);
            }
            Totals(h);
        }
        Totals(T);
        // Another row of the tree mirrors the first mid row.
        linked = b.Add(heads[1]);
        linked->LinkTarget = mids[0];
        linked->Link = mids[0]->Seq;
        // Shows that the roll-up overwrites a linked row's old amount.
        b.Set(linked, "金額", "stale");
    }
    TData* Item(TData* owner, int qty, double price) {
        TData* r = b.Add(owner);
        b.Set(r, "数量", std::to_string(qty));
        // std::to_string prints six decimals; five characters leave "10.25", "20.50" or "1.500".
        b.Set(r, "単価", std::to_string(price).substr(0, 5));
        b.Formula(r, "金額", "数量*単価");
        // Half to even at 0 places, so 2 × 10.25 = 20.5 becomes 20, not 21.
        r->SetRounds(col("金額"), "1");
        r->SetDecimals(col("金額"), 0);
        b.Formula(r, "累計", "$PREV(累計)+金額");
        // The first row has no row before it and reads its own 累計, so it needs a number to start
        // from.
        b.Set(r, "累計", "0");
        return r;
    }
    // Two total rows, in this order: the last one is what rolls up into the owner. Its $TOP term
    // is multiplied by 0, so it reads the top sheet without changing the result: a sum of 64 gives
    // 70.4, cut to 70.
    void Totals(TData* owner) {
        TData* t = b.Total(owner);
        b.Formula(t, "金額", "$SUM(金額)");
        TData* tax = b.Total(owner);
        b.Formula(tax, "金額", "$ROUNDDOWN($TOP(金額)*0+$SUM(金額)*1.1, 0)");
    }
    double Amount(const TData* r) { return ToNumber(b.Get(r, "金額")); }

    TData* T;
    TData* linked;
    // Filled branch by branch: items[4 * n] to items[4 * n + 3] belong to mids[n], and mids[2 * i]
    // and mids[2 * i + 1] to heads[i].
    std::vector<TData*> heads, mids, items, subs;
};

TEST_F(ThreeLevels, TotalsRollUpIntoTheSummaryAndLinkedRows) {
    rc.CollectLinkedRows(T);
    ASSERT_EQ(rc.LinkedRows, std::vector<TData*>{linked});
    // Any record of the tree will do as the argument: the last item is passed, yet the whole tree
    // up to its top sheet is recalculated.
    rc.RecalcDocument(items.back());

    // mid 0: prices 10.25 with quantities 1, 2, 3 → 10 (10.25), 20 (20.5 → 20 even), 31 (30.75), then 2 × 1.5 = 3.
    EXPECT_EQ(b.Get(items[0], "金額"), "10");
    EXPECT_EQ(b.Get(items[1], "金額"), "20");
    EXPECT_EQ(b.Get(items[2], "金額"), "31");
    EXPECT_EQ(b.Get(subs[0], "金額"), "61");
    EXPECT_EQ(b.Get(items[0], "累計"), "10");  // the first row adds to its own 累計
    EXPECT_EQ(b.Get(items[2], "累計"), "61");
    EXPECT_EQ(b.Get(items[3], "累計"), "");    // the subtotal before it has no 累計
    // The last total row (tax included) rolls up: floor((61 + 3) * 1.1) = 70.
    EXPECT_EQ(b.Get(mids[0], "金額"), "70");
    EXPECT_EQ(b.Get(linked, "金額"), "70");

    // Each level sums the one below.
    for (TData* h : heads) {
        // Summed again here from the rows themselves, so the expected amounts need no fixed
        // numbers. Rows without Add are skipped, as $SUM skips them.
        double sum = 0;
        for (TData* m = h->Rows; m; m = m->Next)
            if (m->Add) sum += Amount(m);
        EXPECT_EQ(Amount(h), std::floor(sum * 1.1));
    }
    EXPECT_EQ(Amount(T), std::floor((Amount(heads[0]) + Amount(heads[1])) * 1.1));
    EXPECT_EQ(b.Get(T, "a"), NumberToText(Amount(T) * 2));
}

TEST_F(ThreeLevels, OneEditReachesTheTopAndTheLinkedRow) {
    // A first run settles all amounts, so that the difference seen at the top comes from the edit
    // alone.
    rc.RecalcAfterEdit(b.doc, mids[0]);
    const std::string before = b.Get(T, "金額");
    b.Set(items[0], "数量", "101");  // 10.25 × 101 = 1035.25 → 1035, +1025 on the mid sheet
    // Takes the record owning the edited sheet. The linked row follows without a CollectLinkedRows
    // call in this test.
    rc.RecalcAfterEdit(b.doc, mids[0]);
    EXPECT_EQ(b.Get(items[0], "金額"), "1035");
    EXPECT_EQ(b.Get(mids[0], "金額"), "1197");  // floor((1035 + 20 + 31 + 3) * 1.1)
    EXPECT_EQ(b.Get(linked, "金額"), "1197");
    EXPECT_NE(b.Get(T, "金額"), before);
    EXPECT_EQ(Amount(T), std::floor((Amount(heads[0]) + Amount(heads[1])) * 1.1));
}

TEST_F(ThreeLevels, FormulaOfTheOwningRowOverwritesTheRollUp) {
    // The row's own formula is computed after its breakdown has rolled up; without it the amount
    // would be 70.
    b.Formula(mids[0], "金額", "5");
    rc.RecalcDocument(T);
    EXPECT_EQ(b.Get(mids[0], "金額"), "5");
}

// A roll-up needs both rows and total rows. Without rows even the total's formula is not run;
// without total rows the rows are still computed, but the owner keeps its amount.
TEST_F(RecalcTest, SheetWithoutRowsOrTotalsDoesNotRollUp) {
    TData* T = b.Top();
    TData* h = b.Add(T);
    b.Set(h, "金額", "keep");
    TData* t = b.Total(h);
    b.Formula(t, "金額", "1");
    rc.RecalcSheet(h->Rows, h->TotalRows);  // no rows
    EXPECT_EQ(b.Get(h, "金額"), "keep");
    EXPECT_EQ(b.Get(t, "金額"), "");
    TData* h2 = b.Add(T);
    b.Set(h2, "金額", "keep");
    TData* r = b.Add(h2);
    b.Formula(r, "金額", "1");
    rc.RecalcSheet(h2->Rows, h2->TotalRows);  // no total rows
    EXPECT_EQ(b.Get(r, "金額"), "1");
    EXPECT_EQ(b.Get(h2, "金額"), "keep");
}

TEST_F(RecalcTest, RecalcSheetRunsForwardAndBackward) {
    TData* T = b.Top();
    TData* h = b.Add(T);
    TData* r1 = b.Add(h);
    TData* r2 = b.Add(h);
    b.Formula(r1, "累計", "$MOVE(金額, 1)");  // reads the next row
    b.Formula(r2, "金額", "数量*単価");
    b.Set(r2, "数量", "4");
    b.Set(r2, "単価", "5");
    TData* t = b.Total(h);
    b.Formula(t, "金額", "$SUM(累計)");
    // A row elsewhere linked to h receives the roll-up; one linked to another record does not.
    TData* other = b.Add(T);
    TData* l1 = b.Add(T);
    l1->LinkTarget = h;
    TData* l2 = b.Add(T);
    l2->LinkTarget = other;
    rc.CollectLinkedRows(T);
    // On the way forward r1 reads r2's 金額 before it exists; r2 then becomes 4 × 5 = 20, and the
    // way back gives r1 that 20 before the total sums it.
    rc.RecalcSheet(h->Rows, h->TotalRows);
    EXPECT_EQ(b.Get(r1, "累計"), "20");
    EXPECT_EQ(b.Get(h, "金額"), "20");
    EXPECT_EQ(b.Get(l1, "金額"), "20");
    EXPECT_EQ(b.Get(l2, "金額"), "");

    // The tree pass computes each row once, in order.
    b.Set(r2, "数量", "5");
    // r1 is computed first and still reads the old 20, then r2 becomes 5 × 5 = 25. A caller that
    // needs forward references settled has to use RecalcSheet.
    rc.RecalcTree(h->Rows, h->TotalRows);
    EXPECT_EQ(b.Get(r1, "累計"), "20");
    EXPECT_EQ(b.Get(r2, "金額"), "25");
}

TEST_F(RecalcTest, RecalcDocumentComputesTheTopSheetTwiceAndNoOtherTop) {
    TData* T = b.Top();
    TData* h = b.Add(T);
    TData* r = b.Add(h);
    b.Formula(T, "a", "b");  // a (column 6) reads b (column 7): right only after a second pass
    b.Formula(T, "b", "'new'");
    b.Set(T, "b", "old");
    TData* T2 = b.Top();
    b.Formula(T2, "a", "1");
    // The first pass leaves a at "old" and sets b; the second carries "new" into a. The other top
    // sheet is not computed, so its a stays empty.
    rc.RecalcDocument(r);
    EXPECT_EQ(b.Get(T, "a"), "new");
    EXPECT_EQ(b.Get(T, "b"), "new");
    EXPECT_EQ(b.Get(T2, "a"), "");
}

TEST_F(RecalcTest, CollectLinkedRowsDepthFirstWithoutTotalsOrOtherTops) {
    TData* T = b.Top();
    TData* T2 = b.Top();
    TData* target = b.Add(T2);
    TData* a = b.Add(T);
    TData* a1 = b.Add(a);
    TData* a2 = b.Add(a1);
    TData* bb = b.Add(T);
    TData* tot = b.Total(a);
    TData* other = b.Add(T2);
    // Assigned out of tree order, so the order of the result can only come from the walk. a1 gets
    // no target, yet its child a2 must still be reached.
    for (TData* r : {bb, a2, a, tot, other, T}) r->LinkTarget = target;
    rc.LinkedRows = {target};  // cleared first
    rc.CollectLinkedRows(T);
    EXPECT_EQ(rc.LinkedRows, (std::vector<TData*>{T, a, a2, bb}));
    // A null start leaves the list empty instead of keeping the rows of the previous call.
    rc.CollectLinkedRows(nullptr);
    EXPECT_TRUE(rc.LinkedRows.empty());
}

// 10,000 levels: each level's sheet holds one row owning the next level and
// one total row; nothing may recurse per level.
TEST_F(RecalcTest, TenThousandLevelsDeep) {
    const int depth = 10000;
    TData* T = b.Top();
    b.Set(T, "品名", "top");
    TData* owner = T;
    std::vector<TData*> chain;
    for (int i = 0; i < depth; ++i) {
        TData* r = b.Add(owner);
        // The top sheet is level 1, so chain[0] is named "L2", the text $LEVEL(品名, 2) must find
        // from the bottom.
        b.Set(r, "品名", "L" + std::to_string(i + 2));
        TData* t = b.Total(owner);
        b.Formula(t, "金額", "$SUM(金額)+1");
        chain.push_back(r);
        owner = r;
    }
    TData* leaf = b.Add(owner);
    b.Set(leaf, "数量", "3");
    b.Set(leaf, "単価", "7");
    b.Formula(leaf, "金額", "数量*単価");
    b.Formula(leaf, "備考", "$LEVEL(品名, 2)");
    b.Formula(leaf, "区分", "$FIND(品名, 数量, '3', 'all')");
    b.Formula(leaf, "率", "$GROUP(数量, 数量, '3', 'all')");
    TData* lt = b.Total(owner);
    b.Formula(lt, "金額", "$SUM(金額)");
    // Added with false so that its mirrored 21 does not enter the sum of the sheet it sits in; the
    // count of one per level would be off otherwise.
    TData* mirror = b.Add(chain[depth / 2], 0, false);
    mirror->LinkTarget = chain[depth - 1];

    // Runs on a small stack, where a call nested once per level would not fit. The edit is at the
    // deepest sheet, so the result has to climb all 10,000 levels.
    ASSERT_TRUE(tavix::testing::RunWithSmallStack([&] { rc.RecalcAfterEdit(b.doc, owner); }));
    ASSERT_EQ(rc.LinkedRows, std::vector<TData*>{mirror});
    EXPECT_EQ(b.Get(leaf, "金額"), "21");
    EXPECT_EQ(b.Get(leaf, "備考"), "L2");
    EXPECT_EQ(b.Get(leaf, "区分"), "");  // 品名 of the leaf is empty
    EXPECT_EQ(b.Get(leaf, "率"), "3");
    EXPECT_EQ(b.Get(chain[depth - 1], "金額"), "21");
    EXPECT_EQ(b.Get(mirror, "金額"), "21");
    // Every level adds 1 on its way up.
    EXPECT_EQ(b.Get(chain[0], "金額"), std::to_string(21 + depth - 1));
    EXPECT_EQ(b.Get(T, "金額"), std::to_string(21 + depth));
}

}  // namespace
