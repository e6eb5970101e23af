// Template copies with parameters, and copies of whole breakdowns.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "engine/formula.h"
#include "formula_fixture.h"
#include "engine/templates.h"

using namespace tavix;
using tavix::testing::DocBuilder;
using tavix::testing::FormulaDefinitions;

namespace {

// Answers prompts from a script and records what was asked.
struct ScriptedPrompt : ParameterPrompt {
    // A std::nullopt entry stands for a prompt the user abandons; a string, even an empty one, is
    // an answer.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::pair<std::string, bool>> asked;
    // The question is recorded before the script is consulted, so an unexpected prompt shows up in
    // asked as well. With no answers left it fails the test and returns nullopt, which the copy
    // treats as abandoned, rather than reading from an empty deque.
    std::optional<std::string> Ask(const std::string& name, bool plain) override {
        asked.emplace_back(name, plain);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected prompt for " << name;
            return std::nullopt;
        }
        // Taken by value, because pop_front destroys the element that front refers to.
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

using Asked = std::vector<std::pair<std::string, bool>>;

// The bool in asked is the plain flag: true for bare and bracketed names, false for quoted names,
// numbers, a bare ":" and the empty name. The answers are plain strings, so no case here can
// abandon a prompt.
struct ParamCase {
    std::string text;
    bool formula;
    std::vector<std::string> answers;
    std::string expected;
    Asked asked;
};

TEST(FillParameters, Cases) {
    // With formula true an answer is inserted as a quoted literal, otherwise as raw text: 5
    // becomes "5" in the first case, while X turns 10:30 into 10X. The second case scripts one
    // answer for two uses of the same name, so a second prompt would fail it.
    const ParamCase cases[] = {
        {"$SUM(金額) + :'率'", true, {"5"}, "$SUM(金額)+\"5\"", {{"率", false}}},
        {"$SUM(金額) + :'率' * :'率'", true, {"5"}, "$SUM(金額)+\"5\"*\"5\"", {{"率", false}}},
        {"10:30", false, {"X"}, "10X", {{"30", false}}},
        {":単価表", false, {"120"}, "120", {{"単価表", true}}},
        {":[単価 表] + 1", true, {"1"}, "\"1\"+1", {{"単価 表", true}}},  // a bracketed name is a name
        {"'数量' * [単価] :x", true, {"2"}, "数量*単価\"2\"", {{"x", true}}},  // quotes, brackets, blanks dropped
        {"数量 * '単価'", true, {}, "数量 * '単価'", {}},                     // no ":": verbatim
        {"a:", false, {"z"}, "az", {{"", false}}},                          // a marker at the end asks for ""
        {"a::b", false, {"1"}, "a1b", {{":", false}}},                      // the name is the next token
        {":p", true, {"say \"hi\""}, "'say \"hi\"'", {{"p", true}}},       // kept a single literal
        {"品名 :p 様", false, {"山田"}, "品名 山田様", {{"p", true}}},  // a non-ASCII name keeps its blank
    };
    for (const ParamCase& c : cases) {
        ScriptedPrompt prompt;
        for (const auto& a : c.answers) prompt.answers.push_back(a);
        // A new table for each case. A shared one would remember 率 from the first case, and the
        // second would then ask nothing and miss its expected prompt.
        TemplateParameters table;
        auto out = FillParameters(c.text, c.formula, table, prompt);
        ASSERT_TRUE(out) << c.text;
        EXPECT_EQ(*out, c.expected) << c.text;
        EXPECT_EQ(prompt.asked, c.asked) << c.text;
    }
}

// Checks the quoting by its effect: whichever quote characters the answer itself contains, the
// literal must parse and evaluate back to exactly the text entered.
TEST(FillParameters, FilledFormulaEvaluatesToTheEnteredText) {
    Definitions defs = FormulaDefinitions();
    FormulaEngine engine(defs);
    auto r = NewRecord(defs.ColumnCount());
    for (std::string answer : {"5", "say \"hi\"", "it's"}) {
        ScriptedPrompt prompt;
        prompt.answers.push_back(answer);
        TemplateParameters table;
        auto f = FillParameters(":p", true, table, prompt);
        ASSERT_TRUE(f);
        // Evaluate takes only the record and works on the formula parsed last, so the parse must
        // succeed first.
        EXPECT_EQ(engine.ParseFormula(*f), 0);
        EXPECT_EQ(engine.Evaluate(r.get()), answer);
    }
}

TEST(FillParameters, LongTextWithColonIsKeptAsItStands) {
    // 603 characters in all. The script is left empty, so treating ":p" as a parameter here would
    // also fail inside Ask.
    std::string text = ":p " + std::string(600, 'x');
    ScriptedPrompt prompt;
    TemplateParameters table;
    auto out = FillParameters(text, false, table, prompt);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, text);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST(FillParameters, TableKeepsSeventeenParameters) {
    std::string text;
    // Eighteen different names, p0 to p17, one more than the table holds, followed by p16 and p17
    // a second time.
    for (int i = 0; i < 18; ++i) text += ":p" + std::to_string(i) + "+";
    text += ":p16+:p17";
    ScriptedPrompt prompt;
    // Answers 0 to 17 go to the first pass. The repeated p16 reuses 16 from the table, and the
    // repeated p17 takes the nineteenth answer, 18, so the text ends in +16+18.
    for (int i = 0; i < 19; ++i) prompt.answers.push_back(std::to_string(i));
    TemplateParameters table;
    auto out = FillParameters(text, false, table, prompt);
    ASSERT_TRUE(out);
    // p16 is remembered (the 17th); p17 is asked again where it recurs.
    ASSERT_EQ(prompt.asked.size(), 19u);
    EXPECT_EQ(prompt.asked.back().first, "p17");
    EXPECT_EQ(table.Entries.size(), 17u);
    EXPECT_EQ(out->substr(out->size() - 6), "+16+18");
}

class CopyFromTemplateTest : public ::testing::Test {
protected:
    Definitions defs = FormulaDefinitions();
    // The target starts with fewer columns than the template, so the copy has to widen it before
    // columns 9 and 10 can be filled.
    std::unique_ptr<TData> templ = NewRecord(12), target = NewRecord(3);
};

TEST_F(CopyFromTemplateTest, CopiesAttributesFormulasAndValues) {
    // Column 3 gets every attribute but no ":", so its cell can be shared between both records.
    // Columns 9 and 10 hold a parameter and need cells of their own.
    templ->SetFormulas(3, "数量 * 単価");
    templ->SetAligns(3, "1");
    templ->SetEditMasks(3, "999");
    templ->SetFormats(3, "#,##0");
    templ->SetBackColors(3, 255);
    templ->SetFontColors(3, 128);
    templ->SetLocks(3, "1");
    templ->SetDecimals(3, -2);
    templ->SetRounds(3, "2");
    templ->SetMaxLengths(3, 9);
    templ->SetValues(3, "v");
    templ->SetFormulas(10, "$SUM(金額) + :'率'");
    templ->SetValues(9, "率は:'率'");
    // Seq and Kind belong to the record and not to its cells; the target must keep its own zeros.
    templ->Seq = 77;
    templ->Kind = 1;
    target->SetValues(1, "old");
    ScriptedPrompt prompt;
    prompt.answers.push_back("5");
    ASSERT_TRUE(CopyFromTemplate(*target, *templ, prompt));
    EXPECT_EQ(prompt.asked, (Asked{{"率", false}}));  // once for both columns
    EXPECT_EQ(&target->Cell(3), &templ->Cell(3));     // shared as it stands
    EXPECT_EQ(target->Values(3), "v");
    EXPECT_EQ(target->Values(1), "");                 // copied empty
    EXPECT_EQ(target->Formulas(10), "$SUM(金額)+\"5\"");
    // The same answer is raw here because this is a value, and quoted in column 10 because that is
    // a formula.
    EXPECT_EQ(target->Values(9), "率は5");
    // Only the formula may differ from the template's cell; comparing whole cells catches any
    // other attribute lost when the cell is rebuilt.
    CellFormat expected = templ->Cell(10);
    expected.Formula = target->Formulas(10);
    EXPECT_EQ(target->Cell(10), expected);
    EXPECT_EQ(target->Seq, 0);
    EXPECT_EQ(target->Kind, 0);
    // A template copied again asks again.
    prompt.answers.push_back("6");
    ASSERT_TRUE(CopyFromTemplate(*target, *templ, prompt));
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(target->Values(9), "率は6");
}

// Columns are copied in ascending order and nothing is rolled back: column 1 is already written
// when column 4 asks, and column 6 is never reached. After a false return the target is partly
// filled.
TEST_F(CopyFromTemplateTest, AbandonStopsAtTheParameter) {
    templ->SetValues(1, "a");
    templ->SetValues(4, ":表");
    templ->SetValues(6, "c");
    target->SetValues(6, "keep");
    ScriptedPrompt prompt;
    prompt.answers.push_back(std::nullopt);
    EXPECT_FALSE(CopyFromTemplate(*target, *templ, prompt));
    EXPECT_EQ(target->Values(1), "a");
    EXPECT_EQ(target->Values(6), "keep");
}

struct FakeNode : TreeNodeRef {
    std::string caption;
    void SetCaption(const std::string& c) override { caption = c; }
};

struct FakeTree : SubtreeNodes {
    // A deque, because AddNode hands out pointers that records keep in TreeNode. Appending to a
    // deque leaves earlier elements in place, whereas a growing vector would move them.
    std::deque<FakeNode> nodes;
    std::vector<std::tuple<TreeNodeRef*, std::string, TData*>> added;
    TreeNodeRef* AddNode(TreeNodeRef* parent, const std::string& caption, TData* record) override {
        nodes.emplace_back();
        nodes.back().caption = caption;
        added.emplace_back(parent, caption, record);
        return &nodes.back();
    }
};

class CopySubtreeTest : public ::testing::Test {
protected:
    Definitions defs = FormulaDefinitions();
    // Must be declared after defs, since members are initialized in declaration order and the
    // builder is constructed from it.
    DocBuilder b{defs};
    FakeTree tree;
};

// Lists the rows by Seq in chain order, so comparing two results detects rows added, removed or
// reordered. A null first row gives an empty list.
std::vector<int> Seqs(const TData* first) {
    std::vector<int> s;
    for (; first; first = first->Next) s.push_back(first->Seq);
    return s;
}

// S is the source and D the destination, both rows of T. S holds s1, with two more levels below
// it, the linked row s2 and two total rows; D starts with one row and one total row.
TEST_F(CopySubtreeTest, CopiesATwoLevelBreakdown) {
    TData* T = b.Top();
    TData* S = b.Add(T);
    TData* s1 = b.Add(S);
    b.Set(s1, "品名", "s1");
    TData* s11 = b.Add(s1);
    b.Set(s11, "品名", "s11");
    TData* s111 = b.Add(s11);
    b.Set(s111, "品名", "s111");
    TData* st1 = b.Total(s1);
    TData* s2 = b.Add(S);
    s2->Leveled = 2;
    s2->Link = T->Seq;
    s2->LinkTarget = T;
    TData* St1 = b.Total(S);
    TData* St2 = b.Total(S);
    b.Set(St2, "金額", "99");

    TData* D = b.Add(T);
    FakeNode dNode;
    // D needs a node of its own so that the parent passed for the first copied node can be
    // checked.
    D->TreeNode = &dNode;
    TData* d0 = b.Add(D);
    TData* dt0 = b.Total(D);
    (void)dt0;
    const int maxSeq = b.doc.MaxSeq;
    const size_t records = b.doc.DataList.size();
    const std::vector<int> sourceRows = Seqs(S->Rows), s1Rows = Seqs(s1->Rows);

    ASSERT_TRUE(CopySubtree(b.doc, defs, D, S, &tree));

    // s1, s11, s111, st1, s2 and the two total rows of S.
    ASSERT_EQ(b.doc.DataList.size(), records + 7);
    EXPECT_EQ(b.doc.MaxSeq, maxSeq + 7);
    // Every copy has a new Seq, in the order the copies were made.
    std::vector<int> newSeqs;
    for (size_t i = records; i < b.doc.DataList.size(); ++i) newSeqs.push_back(b.doc.DataList[i]->Seq);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(newSeqs[i], maxSeq + 1 + i);

    // D keeps its own row and gains copies of s1 and s2; its total rows are replaced.
    ASSERT_EQ(CountList(D->Rows), 3);
    EXPECT_EQ(D->Rows, d0);
    TData* c1 = d0->Next;
    TData* c2 = c1->Next;
    EXPECT_EQ(c1->Prev, d0);
    EXPECT_EQ(b.Get(c1, "品名"), "s1");
    EXPECT_EQ(c1->Owner, D);
    EXPECT_EQ(c1->ParentSeq, D->Seq);
    EXPECT_EQ(c2->Leveled, 2);
    EXPECT_EQ(c2->Link, T->Seq);
    EXPECT_EQ(c2->LinkTarget, T);  // a copy of a linked row stays linked
    // D's former total row is only unlinked: DataList grew by exactly the seven copies, so nothing
    // was removed from it.
    ASSERT_EQ(CountList(D->TotalRows), 2);
    EXPECT_EQ(b.Get(D->TotalRows->Next, "金額"), "99");
    EXPECT_EQ(D->TotalRows->Owner, D);
    EXPECT_EQ(D->TotalRows->Kind, 1);
    EXPECT_EQ(D->TotalRows->Prev, nullptr);

    // The breakdowns below are copied too.
    ASSERT_EQ(CountList(c1->Rows), 1);
    TData* c11 = c1->Rows;
    EXPECT_NE(c11, s11);
    EXPECT_EQ(c11->Owner, c1);
    EXPECT_EQ(c11->ParentSeq, c1->Seq);
    ASSERT_EQ(CountList(c11->Rows), 1);
    EXPECT_EQ(b.Get(c11->Rows, "品名"), "s111");
    ASSERT_EQ(CountList(c1->TotalRows), 1);
    EXPECT_NE(c1->TotalRows, st1);

    // A node for every copy that owns rows, under its owner's node.
    ASSERT_EQ(tree.added.size(), 2u);
    // The order matters: the node for s1 must exist before it can serve as parent for s11. The
    // source rows have no nodes, so owning rows is what decides whether a copy gets one.
    EXPECT_EQ(tree.added[0], std::make_tuple(static_cast<TreeNodeRef*>(&dNode), std::string("s1"), c1));
    EXPECT_EQ(tree.added[1], std::make_tuple(c1->TreeNode, std::string("s11"), c11));
    EXPECT_EQ(c11->TreeNode, &tree.nodes[1]);
    EXPECT_EQ(c2->TreeNode, nullptr);
    EXPECT_EQ(c11->Rows->TreeNode, nullptr);

    // The source is untouched.
    EXPECT_EQ(Seqs(S->Rows), sourceRows);
    EXPECT_EQ(Seqs(s1->Rows), s1Rows);
    EXPECT_EQ(S->TotalRows, St1);
    EXPECT_EQ(St1->Next, St2);
    EXPECT_EQ(s1->TreeNode, nullptr);
}

// Here the destination is the source itself or lies inside it. A copy that followed the live chain
// would meet the rows it had just appended and copy them again.
TEST_F(CopySubtreeTest, IntoItselfCopiesTheSheetOnce) {
    TData* T = b.Top();
    TData* S = b.Add(T);
    TData* a = b.Add(S);
    b.Add(a);
    b.Add(S);
    ASSERT_TRUE(CopySubtree(b.doc, defs, S, S, nullptr));
    EXPECT_EQ(CountList(S->Rows), 4);
    // Index 2 is the copy of a, the first row after the two originals; it brings its single row
    // along.
    EXPECT_EQ(CountRows(RowAt(S, 2)), 1);
    // Into its own breakdown: the copy reads the source as it was.
    ASSERT_TRUE(CopySubtree(b.doc, defs, a, S, nullptr));
    // Its own row plus the four that S holds after the first copy.
    EXPECT_EQ(CountList(a->Rows), 5);
}

// Each level has one row and one total row. On a small stack, a copy that recursed once per level
// would run out of space, so this guards the walk against being made recursive.
TEST_F(CopySubtreeTest, TenThousandLevels) {
    TData* T = b.Top();
    TData* S = b.Add(T);
    TData* owner = S;
    for (int i = 0; i < 10000; ++i) {
        owner = b.Add(owner);
        b.Total(owner);
    }
    TData* D = b.Add(T);
    const size_t before = b.doc.DataList.size();
    bool ok = false;
    ASSERT_TRUE(tavix::testing::RunWithSmallStack([&] { ok = CopySubtree(b.doc, defs, D, S, &tree); }));
    EXPECT_TRUE(ok);
    // The deepest row owns no rows, so its total row is not copied.
    EXPECT_EQ(b.doc.DataList.size(), before + 19999);
    EXPECT_EQ(tree.added.size(), 9999u);
    int depth = 0;
    // Follows the first row of each level, which is the only one in this chain.
    for (TData* p = D->Rows; p; p = p->Rows) ++depth;
    EXPECT_EQ(depth, 10000);
}

}  // namespace
