// Programs kept by formula text must behave exactly like a fresh compile.
#include <gtest/gtest.h>

#include "engine/formula.h"
#include "formula_fixture.h"
#include "engine/recalc.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

// Runs two engines side by side, one with its cache on and one with it off, and demands the same
// return code, program text and value from both. The edge formulas below are parsed and evaluated
// over a small fixed document, first by text and then through cell attributes, and finally a
// generated document is recalculated by both engines. Evaluate runs whatever the last ParseFormula
// left behind, so each comparison parses on both engines before evaluating. Size checks on the
// cache show that programs were really kept, and that the switched-off engine kept none.
std::vector<std::string> EdgeFormulas() {
    std::vector<std::string> f = {
        "", "1", "2 * -3", "-3 * 2", "2 - -3", "1 + 2 * 3", "(1 + 2) * 3", "7 / 0", "10 / 4", "0.1 + 0.2",
        "a = 1 and b = 2 or c = 3", "数量=3", "数量='3'", "xyz", "単価 * 2", "$PI + 1", "$PI() + 1", "(1 + 2",
        "1 + 2)", "'abc' = 'abc'", "'abc' = ''", "1 + 2 3", "$ROUND(a)", "(1 + $ROUND(a))", "$MAX(1, 2, 3)",
        "1:2", "1;2", "*2", "= 1", "'abc", "[abc", "$NOSUCH(1)", "$ROUND(, )", "$TRIM()", "($PI(1))",
        "$ROUND(2.5, 0)", "$ROUNDUP(1.001, 2)", "$ROUNDDOWN(-1.99, 0)", "$POWER(2, 3)", "$POWER(0.5, -8)",
        "$MAX(3, 'x')", "$TRIM(品名)", "$SUM(金額)", "$RANGE(金額)", "$TOP(単価)", "$BOTTOM(単価)",
        "7, $TOP(単価)", "$PREV(累計)+金額", "$PREV('金額')", "$PARENT(品名)", "7, $PARENT(品名)",
        "$LEVEL(品名, 2)", "$LEVEL(品名, 2.9)", "$LEVEL(品名, 'x')", "$MOVE(単価, -1)", "$MOVE('単価', 1)",
        "$FIND(単価, 品名, 'A', 'opCur')", "$FIND(単価, 品名, 'A', 'all')", "$GROUP(金額, 区分, 'X', 'all')",
        "$GROUP(金額, 区分, 'X', 'opCur')", "$sum(金額)", "(*3)", "- - 1", "$MAX($MIN(1, 5), 2) * 3",
        std::string(31, '(') + "1" + std::string(31, ')'), std::string(32, '(') + "1" + std::string(32, ')'),
        "1" + std::string(514, ' '), "1" + std::string(515, ' '),
    };
    // 31 additions make 63 tokens, within the limit of 64. The variant with one more "+1" has 65
    // and is rejected whole, so both sides of the limit are compared.
    std::string sum = "1";
    for (int i = 0; i < 31; ++i) sum += "+1";
    f.push_back(sum);
    f.push_back(sum + "+1");
    // The token limit counts characters: 512 of these fit although they take 1536 bytes in UTF-8,
    // and the extra "x" makes 513, which fails.
    std::string wide;
    for (int i = 0; i < 512; ++i) wide += "単";
    f.push_back("'" + wide + "'");
    f.push_back("'" + wide + "x'");
    return f;
}

class CacheDifferential : public ::testing::Test {
protected:
    // The rows differ where lookups and conversions could go astray: " A " against "A", the amount
    // "abc" between 7 and 207, and one row with another Leveled value.
    CacheDifferential() : defs(FormulaDefinitions()), b(defs) {
        TData* T = b.Top();
        b.Set(T, "品名", "総括");
        TData* h = b.Add(T);
        b.Set(h, "品名", "H");
        const char* names[] = {"B", " A ", "A", "C"};
        for (int i = 0; i < 4; ++i) {
            TData* r = b.Add(h, 0, i != 3);
            b.Set(r, "品名", names[i]);
            b.Set(r, "単価", std::to_string(11 * (i + 1)));
            b.Set(r, "金額", i == 1 ? "abc" : std::to_string(100 * i + 7));
            b.Set(r, "区分", "X");
            b.Set(r, "a", "1");
            b.Set(r, "b", "2");
            b.Set(r, "c", std::to_string(i));
            if (i == 2) r->Leveled = 2;
        }
        b.Total(h);
        // A record and its child without any values, so formulas also meet empty columns.
        b.Add(b.Add(T));
        // Takes in every record, the top and total rows included. The pointers are borrowed from
        // b.doc and stay valid only while the fixture lives.
        for (auto& r : b.doc.DataList) rows.push_back(r.get());
    }
    // Must stay declared before b, which is constructed from it.
    Definitions defs;
    DocBuilder b;
    std::vector<const TData*> rows;
};

TEST_F(CacheDifferential, EdgeCasesMatchAFreshCompile) {
    FormulaEngine cached(defs), fresh(defs);
    fresh.SetCacheEnabled(false);
    const auto formulas = EdgeFormulas();
    // Twice over, so the second round runs from the cache, interleaved with other formulas.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& f : formulas) {
            const int rc = cached.ParseFormula(f);
            const int rf = fresh.ParseFormula(f);
            // Compared even when parsing failed, since the part that compiled can still be
            // evaluated: "(1 + 2" returns -1 and yields 2.
            ASSERT_EQ(rc, rf) << f;
            ASSERT_EQ(cached.CurrentProgram().ToText(), fresh.CurrentProgram().ToText()) << f;
            for (const TData* r : rows) ASSERT_EQ(cached.Evaluate(r), fresh.Evaluate(r)) << f;
        }
    }
    EXPECT_EQ(fresh.CacheSize(), 0u);
    // Without this the test would also pass if nothing were ever cached.
    EXPECT_GT(cached.CacheSize(), formulas.size() / 2);
}

TEST_F(CacheDifferential, ClearingKeepsTheCurrentProgram) {
    FormulaEngine e(defs);
    e.ParseFormula("1 + 2");
    e.ClearCache();
    // Evaluating without parsing again shows that the current program outlives the cache entry it
    // came from.
    EXPECT_EQ(e.Evaluate(rows[0]), "3");
    e.ParseFormula("2 * 3");
    e.SetCacheEnabled(false);
    EXPECT_EQ(e.Evaluate(rows[0]), "6");
    // Many distinct formulas overflow the cache; results stay those of a fresh compile.
    e.SetCacheEnabled(true);
    // 5000 distinct texts exceed the 4096 entries allowed below. The value check catches a program
    // mixed up with another: 0+1 must give 1, 4999+1 must give 5000.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(e.ParseFormula(std::to_string(i) + "+1"), 0);
        ASSERT_EQ(e.Evaluate(rows[0]), std::to_string(i + 1));
    }
    EXPECT_LE(e.CacheSize(), 4096u);
}

// Programs found by a cell's attributes must follow its formula text, also for
// attributes that are not interned and change in place, and across clearing.
TEST_F(CacheDifferential, ProgramsByCellFollowTheFormula) {
    FormulaEngine e(defs), fresh(defs);
    fresh.SetCacheEnabled(false);
    // Compares one cell's program and its values over all rows with a fresh compile.
    auto same = [&](const CellFormat& cell) {
        const int rc = e.ParseFormula(cell);
        EXPECT_EQ(rc, fresh.ParseFormula(cell)) << cell.Formula;
        EXPECT_EQ(e.CurrentProgram().ToText(), fresh.CurrentProgram().ToText()) << cell.Formula;
        for (const TData* r : rows) EXPECT_EQ(e.Evaluate(r), fresh.Evaluate(r)) << cell.Formula;
    };
    CellFormat local;  // one address, several formulas
    // Returning to "1 + 2" after "2 * 3" would expose a lookup that trusts the cell's address
    // alone. The second call in each pass repeats the lookup with nothing changed.
    for (const char* f : {"1 + 2", "1 + 2", "2 * 3", "1 + 2", "", "(1", "単価 * 2", "$SUM(金額)", "(1"}) {
        local.Formula = f;
        same(local);
        same(local);
    }
    local.Formula = "2 * 3";
    same(local);
    EXPECT_EQ(e.Evaluate(rows[0]), "6");
    CellFormat f;
    f.Formula = "$PI() + 1";
    // The interned cell keeps its address across the clears below, so a program still remembered
    // for that address would be found again.
    const CellFormat* interned = CellFormat::Intern(f);
    same(*interned);
    e.ClearCache();
    same(*interned);
    // The runaway clear drops the programs found by cell too.
    for (int i = 0; i < 5000; ++i) e.ParseFormula(std::to_string(i) + "*2");
    same(*interned);
    e.SetCacheEnabled(false);
    same(local);
    // Parsing by cell with the cache off must not store anything either.
    EXPECT_EQ(e.CacheSize(), 0u);
}

// A generated document recalculated with and without the cache ends up the same.
TEST(CacheDifferentialDocument, RecalculatedDocumentsAgree) {
    Definitions defs = FormulaDefinitions();
    const char* formulas[] = {"数量*単価", "$PREV(累計)+金額", "$RANGE(金額)", "$SUM(金額)", "$BOTTOM(累計)",
                              "$ROUND(金額/3, 1)", "$FIND(単価, 品名, 'k3', 'opCur')", "$LEVEL(品名, 2)",
                              "$MOVE(金額, -2)", "$GROUP(金額, 区分, 'X', 'all')", "$MAX(数量, 単価)"};
    auto build = [&](DocBuilder& b) {
        unsigned seed = 7;
        // Unsigned overflow wraps, so the fixed seed gives the same sequence for each build. The
        // comma returns the second expression, a number from 0 to 999; the first call yields 77.
        auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
        TData* T = b.Top();
        std::vector<TData*> owners{T};
        // Six rows per owner give 6, 36 and 216 rows, plus a total row for each of the 43 owners.
        for (int level = 0; level < 3; ++level) {
            std::vector<TData*> next;
            for (TData* o : owners) {
                for (int k = 0; k < 6; ++k) {
                    TData* r = b.Add(o, 0, rnd() % 5 != 0);
                    b.Set(r, "品名", "k" + std::to_string(k));
                    b.Set(r, "数量", std::to_string(rnd()));
                    b.Set(r, "単価", std::to_string(rnd()) + "." + std::to_string(rnd() % 10));
                    b.Set(r, "区分", rnd() % 2 ? "X" : "Y");
                    r->Leveled = rnd() % 7 == 0 ? 2 : 1;
                    for (const char* c : {"金額", "累計", "a", "b", "c", "率"})
                        b.Formula(r, c, formulas[rnd() % std::size(formulas)]);
                    r->SetRounds(defs.ColumnIndex("金額"), std::to_string(rnd() % 4));
                    if (level < 2) next.push_back(r);
                    // The target comes from the level above, so a row may link to its own parent.
                    if (rnd() % 9 == 0) r->LinkTarget = owners[rnd() % owners.size()];
                }
                TData* t = b.Total(o);
                b.Formula(t, "金額", "$SUM(金額)");
            }
            owners = next;
        }
    };
    DocBuilder b1(defs), b2(defs);
    build(b1);
    build(b2);
    // The loops below index both lists together, so the lists must be equally long.
    ASSERT_EQ(b1.doc.DataList.size(), b2.doc.DataList.size());
    FormulaEngine cached(defs), fresh(defs);
    fresh.SetCacheEnabled(false);
    Recalc r1(cached), r2(fresh);
    // Recalculates from records 1, 8 and 15 in turn. Each pass starts from the values the previous
    // one left, so an early difference would carry on to the final comparison.
    for (int i = 0; i < 3; ++i) {
        TData* s1 = b1.doc.DataList[1 + i * 7].get();
        TData* s2 = b2.doc.DataList[1 + i * 7].get();
        r1.RecalcAfterEdit(b1.doc, s1);
        r2.RecalcAfterEdit(b2.doc, s2);
    }
    size_t nonEmpty = 0;
    for (size_t i = 0; i < b1.doc.DataList.size(); ++i)
        for (int c = 0; c < defs.ColumnCount(); ++c) {
            ASSERT_EQ(b1.doc.DataList[i]->Values(c), b2.doc.DataList[i]->Values(c)) << "record " << i << " column " << c;
            nonEmpty += !b1.doc.DataList[i]->Values(c).empty();
        }
    // Empty values would agree trivially, so records must average more than three filled columns,
    // counting the inputs set by build.
    EXPECT_GT(nonEmpty, b1.doc.DataList.size() * 3);
    EXPECT_GT(cached.CacheSize(), 5u);
}

}  // namespace
