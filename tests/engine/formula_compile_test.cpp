// Classification, compilation and the stack machine.
#include <gtest/gtest.h>

#include "engine/formula.h"
#include "formula_fixture.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

using C = TokenClass;

struct ClassCase {
    char kind;
    C prev;
    C expected;
};

TEST(ClassifyToken, Table) {
    const ClassCase cases[] = {
        // , ) : are themselves after anything
        {',', C::None, C::Comma}, {')', C::Multiply, C::RParen}, {':', C::Operand, C::Colon},
        // * and /
        {'*', C::None, C::Error}, {'*', C::Comma, C::Error}, {'*', C::Plus, C::Error}, {'/', C::And, C::Error},
        {'*', C::UnaryMinus, C::Error}, {'/', C::Function, C::Error}, {'*', C::Function, C::Error},
        {'*', C::Operand, C::Multiply},
        {'/', C::RParen, C::Divide}, {'*', C::LParen, C::Multiply},
        // + and -
        {'+', C::None, C::UnaryPlus}, {'-', C::Comma, C::UnaryMinus}, {'-', C::LParen, C::UnaryMinus},
        {'-', C::Multiply, C::UnaryMinus}, {'-', C::Equal, C::UnaryMinus}, {'+', C::Or, C::UnaryPlus},
        {'-', C::UnaryMinus, C::Error}, {'+', C::UnaryPlus, C::Error}, {'-', C::Function, C::Error},
        {'-', C::Operand, C::Minus}, {'+', C::RParen, C::Plus},
        // and, or, =
        {tk::And, C::None, C::Error}, {tk::Or, C::Comma, C::Error}, {'=', C::UnaryPlus, C::Error},
        {'=', C::Equal, C::Error}, {tk::And, C::Function, C::Error}, {tk::Or, C::Function, C::Error},
        {'=', C::Function, C::Error}, {'=', C::LParen, C::Equal}, {'=', C::Operand, C::Equal},
        {tk::And, C::RParen, C::And}, {tk::Or, C::LParen, C::Or},
        // operands and functions
        {tk::Name, C::Operand, C::Error}, {tk::Number, C::Function, C::Error}, {tk::Function, C::Operand, C::Error},
        {tk::String, C::RParen, C::Operand}, {tk::Number, C::Minus, C::Operand}, {tk::Function, C::None, C::Function},
        // (
        {'(', C::Operand, C::Error}, {'(', C::Function, C::LParen}, {'(', C::RParen, C::LParen},
        {'(', C::None, C::LParen},
        // anything else
        {';', C::None, C::Error}, {tk::End, C::Operand, C::Error},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyToken(c.kind, c.prev), c.expected)
            << "kind '" << c.kind << "' after class " << static_cast<int>(c.prev);
}

TEST(Priority, Levels) {
    EXPECT_EQ(Priority(C::Function), 5);
    EXPECT_EQ(Priority(C::UnaryMinus), 5);
    EXPECT_EQ(Priority(C::Divide), 5);
    EXPECT_EQ(Priority(C::Minus), 3);
    EXPECT_EQ(Priority(C::Equal), 2);
    EXPECT_EQ(Priority(C::And), 1);
    EXPECT_EQ(Priority(C::Or), 0);
}

struct Case {
    std::string formula;
    int parse;
    std::string value;
};

class FormulaEval : public ::testing::Test {
protected:
    FormulaEval() : defs(FormulaDefinitions()), b(defs), engine(defs) {
        top = b.Top();
        row = b.Add(top);
        b.Set(row, "品名", "品");
        b.Set(row, "数量", "3");
        b.Set(row, "単価", "200");
        b.Set(row, "a", "1");
        b.Set(row, "b", "2");
        b.Set(row, "c", "3");
        b.Set(row, "区分", "X");
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(engine.ParseFormula(c.formula), c.parse) << c.formula;
            EXPECT_EQ(engine.Evaluate(row), c.value) << c.formula << "  program: " << engine.CurrentProgram().ToText();
        }
    }
    Definitions defs;
    DocBuilder b;
    FormulaEngine engine;
    TData* top;
    TData* row;
};

TEST_F(FormulaEval, ArithmeticAndPrecedence) {
    Check({
        {"2 * -3", 0, "-6"},
        {"-3 * 2", 0, "-6"},
        {"2 - -3", 0, "5"},
        {"1 + 2 * 3", 0, "7"},
        {"(1 + 2) * 3", 0, "9"},
        {"7 / 0", 0, "0.0"},
        {"10 / 4", 0, "2.5"},
        {"10 - 4 - 3", 0, "3"},  // left-associative
        {"24 / 4 / 2", 0, "3"},
        {"0.1 + 0.2", 0, "0.3"},
        {"-(1 + 2)", 0, "-3"},
        {"- 0", 0, "0"},
        {"+5", 0, "5"},
        {"5.", 0, "5."},          // a lone number is returned as written
        {".5 * 2", 0, "1"},
        {"数量*単価", 0, "600"},
        {"[数量] * [単価] + 1", 0, "601"},
        {"10 / 'abc'", 0, "0.0"},  // "abc" converts to 0
    });
}

TEST_F(FormulaEval, MissingOperandsGiveEmpty) {
    Check({
        {"", 0, ""},
        {"[備考] + 1", 0, ""},   // empty column
        {"1 + 備考", 0, ""},      // trailing name, no blank
        {"-備考", 0, ""},
        {"1 +", 0, ""},         // pops an empty stack
        {"(1 + )", 0, ""},
        {"(*3)", 0, ""},        // "*" after "(" is binary and finds one operand
        {"'' + 1", 0, ""},      // the empty string ends the text at once
    });
}

TEST_F(FormulaEval, ComparisonAndLogic) {
    Check({
        {"数量=3", 0, "1"},
        {"数量='3'", 0, "0"},     // kinds differ
        {"[数量] = 3.0", 0, "1"},  // numbers compare by value
        {"数量 = 3", 0, "0"},      // "数量 " is no column: 品名 is text, 3 a number
        {"'abc' = 'abc'", 0, "1"},
        {"'abc' = ''", 0, "0"},   // only 'abc' = compiles
        {"区分='X'", 0, "1"},
        {"区分='x'", 0, "0"},
        {"a = 1 and b = 2 or c = 9", 0, "1"},
        {"a = 0 and b = 2 or c = 3", 0, "1"},
        {"a = 1 and b = 0 or c = 9", 0, "0"},
        {"a = 1 AND b = 2", 0, "1"},
        {"a and b", 0, "0"},       // operands of and are not resolved: a reference is never true
        {"1 and 1", 0, "1"},
        {"0 or 1", 0, "1"},
        {"1 + 1 = 2", 0, "1"},
    });
    engine.ParseFormula("a = 1 and b = 2 or c = 3");
    EXPECT_EQ(engine.CurrentProgram().ToText(), "[a] 1 = [b] 2 = and [c] 3 = or");
}

TEST_F(FormulaEval, NamesThatAreNoColumnReadColumnZero) {
    Check({
        {"xyz", 0, "品"},
        {"[no such column]", 0, "品"},
        {"単価 * 2", 0, "0"},  // the blank belongs to the name "単価 ", which reads 品名
        {"[単価] * 2", 0, "400"},
    });
}

TEST_F(FormulaEval, SyntaxErrorsOutsideParenthesesTruncate) {
    Check({
        {"1 + 2 3", 0, "3"},
        {"$ROUND(a)", 0, ""},        // wrong argument count at the outermost level
        {"$PI + 1", 0, "3.14159265358979"},
        {"$PI() + 1", 0, "4.14159265358979"},
        {"1:2", 0, "1"},
        {"1;2", 0, "1"},
        {"*2", 0, ""},
        {"= 1", 0, ""},
        {"and 1", 0, ""},
        {"1 * * 2", 0, ""},          // the program is 1 * and finds one operand
        {"- - 1", 0, ""},            // a sign after a sign
        {"2 'x'", 0, "2"},
        {"$NOSUCH(1) + 2", 0, ""},   // an unknown function is an error
        {"3 $PI()", 0, "3"},
        {"$MAX(1, 2, 3)", 0, "3"},   // the third argument is left over; $MAX sees 2 and 3
        {"'abc", 0, ""},             // an unterminated quote ends the text
        {"1 + [abc", 0, ""},
    });
}

TEST_F(FormulaEval, SyntaxErrorsInsideParenthesesFail) {
    Check({
        {"(1 + 2", -1, "2"},           // what compiled runs: 1 2
        {"1 + 2)", -1, "3"},          // what compiled still runs
        {"(1 2)", -1, "1"},
        {"(1 + $ROUND(a))", -1, "1"},  // 1 [a]
        {"($NOSUCH(1))", -1, ""},
        {"$ROUND(1, 2", -1, "2"},
        {"(1:2)", -1, "1"},
        {"$MAX(1, (2 3))", -1, "2"},
        {"((1)", -1, "1"},
        {")", -1, ""},
    });
}

TEST_F(FormulaEval, FunctionArgumentCounts) {
    Check({
        {"$PI()", 0, "3.14159265358979"},
        {"$pi()", 0, "3.14159265358979"},  // names are upper-cased
        {"$MAX(1, 2)", 0, "2"},
        {"$MAX($MIN(1, 5), 2) * 3", 0, "6"},
        {"$ROUND(2.5, 0) + $ROUND((1), ((0)))", 0, "3"},
        {"$ROUND(, )", 0, ""},             // two empty arguments
        {"$TRIM()", 0, ""},                // no argument for a one-argument function
        {"($TRIM())", -1, ""},
        {"($PI(1))", -1, "1"},
    });
}

TEST_F(FormulaEval, FixedTables) {
    auto nested = [](int levels) { return std::string(levels, '(') + "1" + std::string(levels, ')'); };
    EXPECT_EQ(engine.ParseFormula(nested(31)), 0);
    EXPECT_EQ(engine.Evaluate(row), "1");
    EXPECT_EQ(engine.ParseFormula(nested(32)), -1);

    // 64 tokens are allowed, a 65th is not.
    std::string f = "1";
    for (int i = 0; i < 31; ++i) f += "+1";  // 63 tokens
    EXPECT_EQ(engine.ParseFormula(f + "+"), 0);
    EXPECT_EQ(engine.ParseFormula(f), 0);
    EXPECT_EQ(engine.Evaluate(row), "32");
    EXPECT_EQ(engine.ParseFormula(f + "+1"), -1);
    EXPECT_EQ(engine.Evaluate(row), "");  // rejected whole

    // Token length counts characters, not bytes.
    std::string token512;
    for (int i = 0; i < 512; ++i) token512 += "単";
    EXPECT_EQ(engine.ParseFormula("'" + token512 + "'"), 0);
    EXPECT_EQ(engine.Evaluate(row), token512);
    EXPECT_EQ(engine.ParseFormula("'" + token512 + "x'"), -1);
    EXPECT_EQ(engine.Evaluate(row), "");

    // Formula length: 515 characters at most.
    EXPECT_EQ(engine.ParseFormula("1" + std::string(514, ' ')), 0);
    EXPECT_EQ(engine.Evaluate(row), "1");
    EXPECT_EQ(engine.ParseFormula("1" + std::string(515, ' ')), -1);
    EXPECT_EQ(engine.Evaluate(row), "");
}

TEST_F(FormulaEval, EvaluateWithoutRowIsEmpty) {
    engine.ParseFormula("1 + 2");
    EXPECT_EQ(engine.Evaluate(nullptr), "");
    EXPECT_EQ(engine.Evaluate(row), "3");
}

TEST_F(FormulaEval, ConditionHolds) {
    defs.Masks = {{"M1", "数量=3"}, {"M1", "1 = 0"}, {"M2", "区分='Y'"}, {"M3", "(1"}, {"M4", "(1 = 0"}};
    EXPECT_TRUE(engine.ConditionHolds(row, "M1"));   // the first mask of the class counts
    EXPECT_FALSE(engine.ConditionHolds(row, "M2"));
    EXPECT_FALSE(engine.ConditionHolds(row, "M9"));  // no such class
    EXPECT_FALSE(engine.ConditionHolds(row, "m1"));  // compared exactly
    // Like recalculation, a condition runs whatever compiled.
    EXPECT_TRUE(engine.ConditionHolds(row, "M3"));
    EXPECT_FALSE(engine.ConditionHolds(row, "M4"));
    EXPECT_FALSE(engine.ConditionHolds(nullptr, "M1"));
    b.Set(row, "区分", "Y");
    EXPECT_TRUE(engine.ConditionHolds(row, "M2"));
}

TEST(OperandStack, FullStackDropsPushes) {
    OperandStack s;
    for (int i = 0; i < OperandStackSize + 10; ++i) s.Push(ok::Number, std::to_string(i));
    EXPECT_EQ(s.Size(), OperandStackSize);
    EXPECT_TRUE(s.Full());
    std::string t = "x";
    s.PushSwap(ok::String, t);  // dropped; the text stays with the caller
    EXPECT_EQ(t, "x");
    Operand o;
    s.PopTo(o);
    EXPECT_EQ(o.Text, std::to_string(OperandStackSize - 1));
    for (int i = 1; i < OperandStackSize; ++i) s.PopTo(o);
    EXPECT_EQ(o.Text, "0");
    EXPECT_EQ(s.Size(), 0);
    s.PopTo(o);
    EXPECT_EQ(o.Kind, ok::None);
    EXPECT_EQ(o.Text, "");
}

}  // namespace
