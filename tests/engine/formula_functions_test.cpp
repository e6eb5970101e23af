// The $ functions against a small three-level document.
#include <gtest/gtest.h>

#include "engine/formula.h"
#include "formula_fixture.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

// T (総括)
//   h1 (H1, 区分 Y): x1 B, x2 " A ", x3 A (Leveled 2), x4 C (Add 0); total t1 -> tz Z
//   h2 (H2): y1 A -> z1 D
//   h3 (H3, no rows)
//   e  (E, no rows, one total row e1)
class Functions : public ::testing::Test {
protected:
    Functions() : defs(FormulaDefinitions()), b(defs), engine(defs) {
        T = b.Top();
        b.Set(T, "品名", "総括");
        h1 = b.Add(T);
        row(h1, "H1", "", "", "Y");
        x1 = b.Add(h1);
        row(x1, "B", "11", "100", "X");
        b.Set(x1, "累計", "5");
        x2 = b.Add(h1);
        row(x2, " A ", "22", "abc", "X");
        x3 = b.Add(h1);
        row(x3, "A", "33", "50", "X ");
        x3->Leveled = 2;
        x4 = b.Add(h1, 0, false);
        row(x4, "C", "44", "7", "X");
        t1 = b.Total(h1);
        row(t1, "TT", "99", "", "X");
        t1->Add = 1;
        tz = b.Add(t1, 0, false);  // a row below a total row, as a file can hold it
        row(tz, "Z", "", "", "");
        h2 = b.Add(T);
        row(h2, "H2", "", "", "");
        y1 = b.Add(h2);
        row(y1, "A", "55", "1000", "X");
        z1 = b.Add(y1);
        row(z1, "D", "", "3", "X");
        h3 = b.Add(T);
        row(h3, "H3", "", "", "");
        e = b.Add(T);
        e1 = b.Total(e);
    }
    void row(TData* r, const char* name, const char* price, const char* amount, const char* cls) {
        b.Set(r, "品名", name);
        b.Set(r, "単価", price);
        b.Set(r, "金額", amount);
        b.Set(r, "区分", cls);
    }
    std::string Eval(const std::string& f, const TData* r) {
        EXPECT_EQ(engine.ParseFormula(f), 0) << f;
        return engine.Evaluate(r);
    }
    struct Case {
        std::string formula;
        const char* where;
        std::string expected;
    };
    const TData* At(const std::string& n) const {
        const std::pair<const char*, const TData*> rows[] = {{"T", T},   {"h1", h1}, {"x1", x1}, {"x2", x2},
                                                             {"x3", x3}, {"x4", x4}, {"t1", t1}, {"tz", tz}, {"h2", h2},
                                                             {"y1", y1}, {"z1", z1}, {"h3", h3}, {"e1", e1}};
        for (auto& [name, r] : rows)
            if (n == name) return r;
        ADD_FAILURE() << "no row " << n;
        return nullptr;
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.formula, At(c.where)), c.expected)
                << c.formula << " at " << c.where << "  program: " << engine.CurrentProgram().ToText();
    }

    Definitions defs;
    DocBuilder b;
    FormulaEngine engine;
    TData *T, *h1, *x1, *x2, *x3, *x4, *t1, *tz, *h2, *y1, *z1, *h3, *e, *e1;
};

TEST_F(Functions, RoundingPowerPiMaxMinTrim) {
    Check({
        {"$ROUND(2.5, 0)", "x1", "2"},
        {"$ROUND(3.5, 0)", "x1", "4"},
        {"$ROUND(1234, -2)", "x1", "1200"},
        {"$ROUNDUP(1.001, 2)", "x1", "1.01"},
        {"$ROUNDUP(-1.001, 2)", "x1", "-1.01"},
        {"$ROUNDDOWN(-1.99, 0)", "x1", "-1"},
        {"$ROUNDDOWN(40, -2)", "x1", "0.0"},
        {"$ROUND(単価/2, 0)", "x1", "6"},     // 5.5 to the even neighbour
        {"$ROUND('abc', 0)", "x1", "abc"},
        {"$ROUND([備考], 0)", "x1", ""},
        {"$POWER(2, 3)", "x1", "9"},          // second argument is the base
        {"$POWER(2, 10)", "x1", "100"},
        {"$POWER(0.5, 16)", "x1", "4"},
        {"$POWER(0.5, -8)", "x1", ""},        // no real result
        {"$POWER(-1, 0)", "x1", ""},          // 0 to the power -1
        {"$POWER('a', 2)", "x1", ""},
        {"$POWER(2, [備考])", "x1", ""},
        {"$PI()", "x1", "3.14159265358979"},
        {"$MAX(3, 10)", "x1", "10"},
        {"$MIN(3, 10)", "x1", "3"},
        {"$MAX(-3, -10)", "x1", "-3"},
        {"$MIN(単価, 5)", "x1", "5"},
        {"$MAX(3, 'x')", "x1", ""},
        {"$MIN([備考], 3)", "x1", ""},
        {"$TRIM(品名)", "x2", "A"},
        {"$TRIM(' q ')", "x1", "q"},
        {"$TRIM(' 3 ')=3", "x1", "0"},        // a trimmed text is a string
        {"$TRIM(' 3 ')='3'", "x1", "1"},
    });
}

TEST_F(Functions, SheetSums) {
    Check({
        {"$SUM(金額)", "t1", "150"},   // 100 + "abc" as 0 + 50; x4 does not count
        {"$SUM(金額)", "x1", "150"},   // the row itself is one of them
        {"$SUM('金額')", "t1", "150"},
        {"$SUM(金額)", "T", ""},        // no owner
        {"$SUM(金額)", "e1", "0"},      // an empty sheet sums to 0
        {"$RANGE(金額)", "x4", "0"},    // the row before has Leveled 2
        {"$RANGE(金額)", "x3", "100"},
        {"$RANGE(金額)", "x1", "0"},
        {"$RANGE(金額)", "T", "0"},
    });
}

TEST_F(Functions, TopBottomPrevParent) {
    Check({
        {"$TOP(単価)", "x3", "11"},
        {"$BOTTOM(単価)", "x3", "44"},
        {"$BOTTOM(単価)", "t1", "44"},
        {"$TOP(単価)=11", "x3", "1"},          // kind number
        {"$TOP(品名)", "x3", "B"},
        {"$TOP(単価)", "T", ""},
        {"7, $TOP(単価)", "T", ""},             // without owner: empty is pushed
        {"7, $TOP(単価)", "e1", "7"},           // owner without rows: nothing is pushed
        {"7, $BOTTOM(単価)", "e1", "7"},
        {"$PREV(単価)", "x2", "11"},
        {"$PREV(累計) + 金額", "x1", "105"},    // first row: its own 累計
        {"$PREV(品名)='B'", "x2", "1"},        // kind of the column
        {"$PREV('金額')", "x1", "金額"},        // pushed back as it came
        {"$PREV(単価)", "t1", "99"},            // t1 is first of its list: its own value
        {"$PARENT(品名)", "x1", "H1"},
        {"$PARENT(品名)", "z1", "A"},
        {"7, $PARENT(品名)", "T", "7"},         // without owner nothing is pushed
        {"$PARENT(品名)", "T", ""},
    });
}

TEST_F(Functions, LevelAndMove) {
    Check({
        {"$LEVEL(品名, 1)", "z1", "総括"},
        {"$LEVEL(品名, 2)", "z1", "H2"},
        {"$LEVEL(品名, 3)", "z1", "A"},
        {"$LEVEL(品名, 4)", "z1", ""},     // z1 owns no rows: not shown in the tree
        {"$LEVEL(品名, 2)", "x1", "H1"},
        {"$LEVEL(品名, 2)", "h3", ""},     // h3 owns no rows
        {"$LEVEL(品名, 1)", "h3", "総括"},
        {"$LEVEL(品名, 3)", "t1", ""},     // a total row is never shown, even owning rows
        {"$LEVEL(品名, 3)", "tz", ""},
        {"$LEVEL(品名, 2)", "tz", "H1"},
        {"$LEVEL(品名, 2.9)", "z1", "H2"}, // truncated toward zero
        {"$LEVEL(品名, 0)", "z1", ""},
        {"$LEVEL(品名, -1)", "z1", ""},
        {"$LEVEL(品名, 'x')", "z1", ""},
        {"$LEVEL(品名, 9)=$LEVEL(品名, 8)", "z1", "1"},  // both empty of kind unknown
        {"$LEVEL(品名, 9)=[備考]", "z1", "0"},
        {"$MOVE(単価, -1)", "x2", "11"},
        {"$MOVE(単価, -1)", "x1", ""},
        {"$MOVE(単価, 0)", "x1", "11"},
        {"$MOVE(単価, 1)", "x1", "22"},
        {"$MOVE(単価, 3)", "x1", "44"},
        {"$MOVE(単価, 4)", "x1", ""},
        {"$MOVE(単価, 1.9)", "x1", "22"},
        {"$MOVE(単価, -1.9)", "x3", "22"},
        {"$MOVE(単価, 99999999999999999999)", "x1", ""},
        {"$MOVE('単価', 1)", "x1", ""},    // not a column reference
        {"$MOVE(単価, 'x')", "x1", ""},
    });
    for (const TData* r : {x2, x3, x4})
        EXPECT_EQ(Eval("$MOVE(単価, -1)", r), Eval("$PREV(単価)", r));
}

TEST_F(Functions, FindAndGroup) {
    Check({
        {"$FIND(単価, 品名, 'A', 'opCur')", "x4", "22"},  // " A " matches once trimmed
        {"$FIND(単価, 品名, ' A', 'opCur')", "x4", "22"},
        {"$FIND(単価, 品名, 'D', 'opCur')", "x4", ""},
        {"$FIND(単価, 品名, 'A', 'opCur')", "T", ""},
        {"$FIND(単価, 品名, 'A', 'opCur')", "y1", "55"},
        {"$FIND(単価, 品名, 'A', 'all')", "z1", "22"},
        {"$FIND(品名, 区分, 'Y', 'all')", "z1", "H1"},    // a row before its breakdown
        {"$FIND(品名, 区分, 'X', 'all')", "T", "B"},      // the breakdown before the next row
        {"$FIND(品名, 品名, 'D', 'all')", "x1", "D"},
        {"$FIND(単価, 品名, 'TT', 'all')", "x1", ""},     // total rows are not searched
        {"$FIND(単価, 品名, 'A', 'opcur')", "z1", "22"},  // the scope word is compared exactly
        {"$GROUP(金額, 区分, 'X', 'all')", "x1", "1103"}, // x1 + x2 (0) + y1 + z1
        {"$GROUP(金額, 区分, 'X', 'all')", "T", "1103"},
        {"$GROUP(金額, 区分, 'X', 'opCur')", "x1", "100"},
        {"$GROUP(金額, 区分, 'X', 'opCur')", "T", ""},
        {"$GROUP(金額, 区分, 'Z', 'opCur')", "x1", "0"},
    });
}

// Each function compiled without operands: the outermost argument-count error
// keeps the function, which then pops an empty stack.
TEST_F(Functions, MissingOperands) {
    Check({
        {"$ROUND()", "x1", ""},     {"$ROUNDUP()", "x1", ""}, {"$ROUNDDOWN()", "x1", ""},
        {"$POWER()", "x1", ""},     {"$MAX()", "x1", ""},     {"$MIN()", "x1", ""},
        {"$TRIM()", "x1", ""},      {"$LEVEL()", "x1", ""},   {"$MOVE()", "x1", ""},
        {"$FIND()", "x1", ""},
        // A missing column name addresses column 0 (品名).
        {"$SUM()", "x1", "0"},      {"$RANGE()", "x3", "0"},  {"$TOP()", "x3", "B"},
        {"$BOTTOM()", "x3", "C"},   {"$PREV()", "x2", "B"},   {"$PARENT()", "x1", "H1"},
        {"$GROUP()", "x1", "0"},
        {"$PREV()", "x1", ""},      // pushes back the missing operand
    });
}

}  // namespace
