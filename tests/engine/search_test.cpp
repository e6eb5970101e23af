// Search and replace: the visiting order, the modes and conditions, the case
// option, one replace step and replacing all.
#include <gtest/gtest.h>

#include <random>

#include "edit_fixture.h"
#include "engine/numbertext.h"
#include "engine/search.h"
#include "engine/sheetops.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

// The summary sheet has rows a1 and a2; a2 owns a lower sheet with rows b1
// and b2. a1, a2 and b2 match "石膏ボード"; so do the total rows and a row of
// the second top sheet, which are never found.
class SearchTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        S = Top("共有");
        a1 = Row(T, "石膏ボード 9.5", "100");
        a2 = Row(T, "石膏ボード 12.5", "");
        b1 = Row(a2, "合板", "30");
        b2 = Row(a2, "石膏ボード 15", "40");
        Total(a2, "石膏ボード計", "$SUM(金額)");
        Total(T, "石膏ボード総計", "$SUM(金額)");
        Row(S, "石膏ボード 共有");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, a2);
        place.SummarySheet = T;
        place.SelectedSheet = T;
    }
    SearchRequest Request(const std::string& text, int condition = searchcondition::Prefix) {
        SearchRequest r;
        r.Text = text;
        r.Column = Col("品名");
        r.Condition = condition;
        return r;
    }
    TData* Find(int mode, TData* anchor, const std::string& text = "石膏ボード",
                int condition = searchcondition::Prefix, bool matchCase = false) {
        return FindRow(T->Rows, anchor, text, mode, condition, Col("品名"), matchCase);
    }
    std::string Name(const TData* r) const { return r ? r->Values(0) : "none"; }

    TData *T, *S, *a1, *a2, *b1, *b2;
    SearchPlace place;
};

TEST_F(SearchTest, ModesWalkTheDocumentWithoutWrapping) {
    const struct {
        int mode;
        TData* anchor;
        TData* expected;
    } cases[] = {
        {searchmode::First, nullptr, a1},
        {searchmode::First, b2, a1},  // the first ignores the anchor
        {searchmode::Next, a1, a2},
        {searchmode::Next, a2, b2},
        {searchmode::Next, b2, nullptr},            // no wrap-around
        {searchmode::Next, b1, b2},    // an anchor that does not match
        {searchmode::Next, nullptr, nullptr},                    // a blank line
        {searchmode::Prev, b2, a2},
        {searchmode::Prev, a2, a1},
        {searchmode::Prev, a1, nullptr},
        {searchmode::Prev, b1, a2},
        {searchmode::Prev, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Name(Find(c.mode, c.anchor)), Name(c.expected)) << "mode " << c.mode << " from " << Name(c.anchor);
    }
    // An anchor outside the searched rows: a total row, a row of another top sheet.
    EXPECT_EQ(Find(searchmode::Next, a2->TotalRows), nullptr);
    EXPECT_EQ(Find(searchmode::Prev, S->Rows), nullptr);
}

TEST_F(SearchTest, ARowsSheetComesBeforeTheSheetsBelowIt) {
    // T: a1(c1), a2(b1, b2(d1)), a3(e1): each chain whole, then its lower sheets in owner order.
    TData* c1 = Row(a1, "c1");
    TData* d1 = Row(b2, "d1");
    TData* a3 = Row(T, "a3");
    TData* e1 = Row(a3, "e1");
    std::vector<TData*> seen;
    VisitSearchRows(T->Rows, [&](TData* p) {
        seen.push_back(p);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<TData*>{a1, a2, a3, c1, b1, b2, d1, e1}));
    // Stopping early.
    seen.clear();
    VisitSearchRows(T->Rows, [&](TData* p) {
        seen.push_back(p);
        return p != a3;
    });
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SearchTest, Conditions) {
    EXPECT_EQ(Find(searchmode::First, nullptr, "", searchcondition::Prefix), a1);  // empty: every row
    EXPECT_EQ(Find(searchmode::First, nullptr, "", searchcondition::Part), nullptr);
    EXPECT_EQ(Find(searchmode::First, nullptr, "石膏ボード 12.5", searchcondition::Whole), a2);
    EXPECT_EQ(Find(searchmode::First, nullptr, "石膏ボード", searchcondition::Whole), nullptr);
    EXPECT_EQ(Find(searchmode::First, nullptr, "ボード 15", searchcondition::Part), b2);
    EXPECT_EQ(Find(searchmode::First, nullptr, "ボード", searchcondition::Prefix), nullptr);
    EXPECT_EQ(Find(searchmode::First, nullptr, "板", searchcondition::Part), b1);
    // Another column: 金額.
    EXPECT_EQ(FindRow(T->Rows, nullptr, "4", searchmode::First, searchcondition::Whole, Col("金額"), true), nullptr);
    EXPECT_EQ(FindRow(T->Rows, nullptr, "40", searchmode::First, searchcondition::Whole, Col("金額"), true), b2);
}

TEST(SearchMatch, CaseOption) {
    const struct {
        const char* value;
        const char* text;
        int condition;
        bool sensitive, insensitive;
    } cases[] = {
        {"Gypsum board", "gypsum", searchcondition::Prefix, false, true},
        {"Gypsum board", "Gypsum", searchcondition::Prefix, true, true},
        {"ＧＹＰＳＵＭ ｂｏａｒｄ", "ｇｙｐｓｕｍ ＢＯＡＲＤ", searchcondition::Whole, false, true},  // full-width
        {"石膏ＢＯＡＲＤ", "ｂｏａ", searchcondition::Part, false, true},
        {"ＡＢ", "AB", searchcondition::Whole, false, false},  // full-width is not half-width
        {"ß", "SS", searchcondition::Whole, false, false},     // only Latin letters fold
        {"ａ", "Ａ", searchcondition::Prefix, false, true},
        {"ab", "ABC", searchcondition::Prefix, false, false},  // shorter than the text
        {"abc", "", searchcondition::Whole, false, false},
        {"", "", searchcondition::Whole, true, true},
        {"ＡＢ", "Ａ", searchcondition::Prefix, true, true},
        {"石膏", "石", searchcondition::Prefix, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMatches(c.value, c.text, c.condition, true), c.sensitive) << c.value << " / " << c.text;
        EXPECT_EQ(TextMatches(c.value, c.text, c.condition, false), c.insensitive) << c.value << " / " << c.text;
    }
}

TEST(SearchMatch, ReplacingOnlyTheMatchedPart) {
    const struct {
        const char* value;
        const char* text;
        int condition;
        bool matchCase;
        const char* expected;
    } cases[] = {
        {"石膏ボード 9.5", "石膏ボード", searchcondition::Prefix, true, "PB 9.5"},
        {"石膏ボード 9.5", "ボード", searchcondition::Prefix, true, "石膏ボード 9.5"},  // no match: unchanged
        {"abc", "", searchcondition::Prefix, true, "PBabc"},                             // empty prefix: in front
        {"石膏ボード", "石膏ボード", searchcondition::Whole, true, "PB"},
        {"石膏ボード 9.5", "石膏ボード", searchcondition::Whole, true, "石膏ボード 9.5"},
        {"板 板板", "板", searchcondition::Part, true, "PB PBPB"},  // every occurrence
        {"aaa", "aa", searchcondition::Part, true, "PBa"},          // left to right, no overlaps
        {"abc", "", searchcondition::Part, true, "abc"},            // empty part matches nothing
        {"Board BOARD board", "board", searchcondition::Part, true, "Board BOARD PB"},
        {"Board BOARD board", "board", searchcondition::Part, false, "PB PB PB"},
        {"ＢＯＡＲＤ 12", "ｂｏａｒｄ", searchcondition::Prefix, false, "PB 12"},  // full-width folds too
        {"石膏ＢＯＡＲＤ", "ｂｏａ", searchcondition::Part, false, "石膏PBＲＤ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceMatched(c.value, c.text, "PB", c.condition, c.matchCase), c.expected)
            << c.value << " / " << c.text << " / " << c.condition;
}

TEST_F(SearchTest, CaseOptionInTheSearch) {
    b.Set(b1, "品名", "Plywood");
    EXPECT_EQ(Find(searchmode::First, nullptr, "PLY", searchcondition::Prefix, false), b1);
    EXPECT_EQ(Find(searchmode::First, nullptr, "PLY", searchcondition::Prefix, true), nullptr);
}

TEST_F(SearchTest, FromTheCurrentSheetDown) {
    SearchRequest r = Request("石膏ボード");
    r.FromCurrent = true;
    place.SelectedSheet = a2;
    place.Anchor = nullptr;
    EditResult first = SearchStep(place, r, searchmode::First);
    EXPECT_EQ(first.Show, a2);
    EXPECT_EQ(first.GridRow, 2);  // b2's Serial
    place.Anchor = b2;
    EXPECT_EQ(SearchStep(place, r, searchmode::Prev).Message, "検索文字列 '石膏ボード' は見つかりませんでした。");
    place.Anchor = a1;  // not in the searched rows
    EXPECT_FALSE(SearchStep(place, r, searchmode::Next).Show);
    // The whole document starts at the summary sheet whatever is selected.
    r.FromCurrent = false;
    EditResult all = SearchStep(place, r, searchmode::First);
    EXPECT_EQ(all.Show, T);
    EXPECT_EQ(all.GridRow, 1);
    EXPECT_TRUE(all.Message.empty());
    EXPECT_FALSE(all.ChangedAnything());
}

TEST_F(SearchTest, AFoundRowIsShownWhereTheGridHasItWhateverItsSerialSays) {
    // A file may hold any serial numbers; the grid shows rows by position.
    for (TData* r : {a1, a2, b1, b2}) r->Serial = 0;
    SearchRequest r = Request("石膏ボード");
    place.Anchor = a2;
    EditResult next = SearchStep(place, r, searchmode::Next);
    EXPECT_EQ(next.Show, a2);
    EXPECT_EQ(next.GridRow, 2);
    EXPECT_EQ(SearchGridRow(a1), 1);
    EXPECT_EQ(SearchGridRow(b1), 1);
    EXPECT_EQ(SearchGridRow(nullptr), 0);
}

// The search as its candidate list defines it: matching rows and the anchor
// collected chain by chain, then the one before or after the anchor.
void Collect(TData* chain, TData* anchor, int mode, const std::string& text, int column,
             std::vector<TData*>& list) {
    for (TData* p = chain; p; p = p->Next)
        if (p->Values(column).compare(0, text.size(), text) == 0 || (p == anchor && mode != searchmode::First))
            list.push_back(p);
    for (TData* p = chain; p; p = p->Next)
        if (p->Rows) Collect(p->Rows, anchor, mode, text, column, list);
}
TData* ByCandidates(TData* first, TData* anchor, int mode, const std::string& text, int column) {
    std::vector<TData*> list;
    Collect(first, anchor, mode, text, column, list);
    if (mode == searchmode::First) return list.empty() ? nullptr : list.front();
    auto at = std::find(list.begin(), list.end(), anchor);
    if (!anchor || at == list.end()) return nullptr;
    if (mode == searchmode::Next) return at + 1 == list.end() ? nullptr : *(at + 1);
    return at == list.begin() ? nullptr : *(at - 1);
}

TEST_F(SearchTest, EveryStepAgreesWithTheCandidateList) {
    // Random breakdowns four levels deep, values "a", "ab", "b" or empty.
    std::mt19937 rng(7);
    std::vector<TData*> rows{a1, a2, b1, b2};
    for (int i = 0; i < 300; ++i) {
        TData* owner = rng() % 5 == 0 ? T : rows[rng() % rows.size()];
        if (SheetLevel(owner) > 4) owner = T;
        const char* values[] = {"a", "ab", "b", ""};
        rows.push_back(Row(owner, values[rng() % 4]));
        if (rng() % 7 == 0) Total(owner, "a", "");
    }
    std::vector<TData*> anchors = rows;
    anchors.push_back(nullptr);
    anchors.push_back(a2->TotalRows);
    const int name = Col("品名");
    // From the summary sheet, from a lower sheet, and from a chain starting at its second row.
    for (TData* first : {T->Rows, a2->Rows, T->Rows->Next})
        for (TData* anchor : anchors)
            for (int mode : {searchmode::First, searchmode::Next, searchmode::Prev})
                for (const char* text : {"a", "ab", "b"})
                    ASSERT_EQ(FindRow(first, anchor, text, mode, searchcondition::Prefix, name, true),
                              ByCandidates(first, anchor, mode, text, name))
                        << "mode " << mode << " text " << text << " anchor " << (anchor ? anchor->Seq : 0);
}

TEST_F(SearchTest, DeepBreakdownsDoNotExhaustTheStack) {
    TData* p = b1;
    for (int i = 0; i < 20000; ++i) p = Row(p, "x");
    b.Set(p, "品名", "deepest");
    TData* found = nullptr;
    ASSERT_TRUE(tavix::testing::RunWithSmallStack(
        [&] { found = Find(searchmode::First, nullptr, "deepest", searchcondition::Whole); }));
    EXPECT_EQ(found, p);
}

class ReplaceTest : public SearchTest {
protected:
    ReplaceRequest Replace(const std::string& column, const std::string& text) {
        ReplaceRequest r;
        r.Search = Request("石膏ボード");
        r.ReplaceColumn = column;
        r.ReplaceText = text;
        return r;
    }
    // Answers from a script and records what was asked about which row.
    ReplaceDialogue Answers(std::vector<ReplaceAnswer> answers) {
        script = std::move(answers);
        ReplaceDialogue d;
        d.Confirm = [this](TData* row, const std::string& question) {
            asked.push_back(Name(row) + ": " + question);
            EXPECT_FALSE(script.empty()) << "asked once too often";
            if (script.empty()) return ReplaceAnswer::Cancel;
            ReplaceAnswer a = script.front();
            script.erase(script.begin());
            return a;
        };
        d.Replaced = [this](TData* row) { repainted.push_back(row); };
        return d;
    }
    std::vector<ReplaceAnswer> script;
    std::vector<std::string> asked;
    std::vector<TData*> repainted;
};

TEST_F(ReplaceTest, AllAnsweredYesNoYes) {
    const std::string before = Picture();
    EditResult r = ReplaceAll(ctx, place, Replace("金額", "7"),
                              Answers({ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::Yes}));
    EXPECT_EQ(asked, (std::vector<std::string>{"石膏ボード 9.5: '100' を置き換えますか？",
                                               "石膏ボード 12.5: '70' を置き換えますか？",
                                               "石膏ボード 15: '40' を置き換えますか？"}));
    EXPECT_EQ(b.Get(a1, "金額"), "7");
    EXPECT_EQ(b.Get(b2, "金額"), "7");
    EXPECT_EQ(b.Get(b1, "金額"), "30");
    EXPECT_EQ(repainted, (std::vector<TData*>{a1, b2}));
    EXPECT_EQ(r.Message, "検索文字列 '石膏ボード' は見つかりませんでした。");
    EXPECT_EQ(r.Changed, (std::vector<TData*>{a1, b2}));
    EXPECT_EQ(r.Show, a2);  // the last row shown
    EXPECT_EQ(r.GridRow, 2);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(r.Focus, FocusBack::SheetPage);
    // Recalculated: b2's sheet rolls up into a2 and the summary's total.
    EXPECT_TRUE(r.Recalculated);
    EXPECT_EQ(b.Get(a2, "金額"), "37");
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "44");
    // One step for the whole run.
    ASSERT_EQ(undo.Count(), 2);
    EXPECT_EQ(undo.Entry(0).Group, undo.Entry(1).Group);
    undo.UndoLast(defs, &calc);
    EXPECT_TRUE(undo.Empty());
    calc.RecalcAfterEdit(b.doc, a2);
    EXPECT_EQ(Picture(), before);
}

TEST_F(ReplaceTest, CancelEndsTheRunWithoutMessage) {
    EditResult r = ReplaceAll(ctx, place, Replace("金額", "7"), Answers({ReplaceAnswer::Yes, ReplaceAnswer::Cancel}));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(r.Message.empty());
    EXPECT_EQ(b.Get(a1, "金額"), "7");
    EXPECT_EQ(b.Get(b2, "金額"), "40");
    // Nothing to find: the message straight away, nothing asked or journaled.
    asked.clear();
    ReplaceRequest none = Replace("金額", "7");
    none.Search.Text = "鉄骨";
    undo.UndoLast(defs, &calc);
    r = ReplaceAll(ctx, place, none, Answers({}));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(r.Message, "検索文字列 '鉄骨' は見つかりませんでした。");
    EXPECT_EQ(r.Icon, MessageIcon::Information);
    EXPECT_TRUE(undo.Empty());
    EXPECT_FALSE(r.Modified);
}

TEST_F(ReplaceTest, ReplacingTheSearchedColumnGoesOn) {
    // Each replaced row stays the anchor of the next search, although it no longer matches.
    ReplaceAll(ctx, place, Replace("品名", "鋼板"), Answers({ReplaceAnswer::Yes, ReplaceAnswer::Yes, ReplaceAnswer::Yes}));
    EXPECT_EQ(asked.size(), 3u);
    for (TData* p : {a1, a2, b2}) EXPECT_EQ(b.Get(p, "品名"), "鋼板");
    EXPECT_EQ(tree.Of(a2)->Caption, "鋼板");  // a caption column renames the node
}

TEST_F(ReplaceTest, OnlyTheMatchedPart) {
    // Searched in 品名, replaced in 品名: the prefix only, the rest of each value kept.
    ReplaceRequest prefix = Replace("品名", "PB");
    prefix.MatchedOnly = true;
    ReplaceAll(ctx, place, prefix, Answers({ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::Yes}));
    EXPECT_EQ(b.Get(a1, "品名"), "PB 9.5");
    EXPECT_EQ(b.Get(a2, "品名"), "石膏ボード 12.5");
    EXPECT_EQ(b.Get(b2, "品名"), "PB 15");
    EXPECT_EQ(tree.Of(a2)->Caption, "石膏ボード 12.5");
    // Another column: the search text's occurrences in that column's value;
    // a row whose replace column holds no occurrence is asked but unchanged.
    b.Set(a1, "備考", "5.0x5.0");
    ReplaceRequest part = Replace("備考", "・");
    part.Search = Request(".0", searchcondition::Part);
    part.Search.Column = Col("備考");
    part.MatchedOnly = true;
    place.Anchor = nullptr;
    EditResult r = ReplaceStep(ctx, place, part, searchmode::First, Answers({ReplaceAnswer::Yes}));
    EXPECT_EQ(b.Get(a1, "備考"), "5・x5・");
    EXPECT_EQ(r.Changed, std::vector<TData*>{a1});
    // Off (the default), the whole value is replaced.
    r = ReplaceStep(ctx, place, Replace("品名", "PB"), searchmode::First, Answers({ReplaceAnswer::Yes}));
    EXPECT_EQ(b.Get(a2, "品名"), "PB");
}

TEST_F(ReplaceTest, OneStep) {
    place.Anchor = a1;
    EditResult r = ReplaceStep(ctx, place, Replace("品名", "鋼板 12"), searchmode::Next, Answers({ReplaceAnswer::Yes}));
    EXPECT_EQ(asked, std::vector<std::string>{"石膏ボード 12.5: '石膏ボード 12.5' を置き換えますか？"});
    EXPECT_EQ(b.Get(a2, "品名"), "鋼板 12");
    EXPECT_EQ(tree.Of(a2)->Caption, "鋼板 12");
    EXPECT_TRUE(r.TreeChanged);
    EXPECT_EQ(r.Show, T);
    EXPECT_EQ(r.GridRow, 2);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(undo.Count(), 1);

    // No leaves the row; a search that finds nothing asks nothing.
    asked.clear();
    place.Anchor = b2;
    r = ReplaceStep(ctx, place, Replace("品名", "x"), searchmode::Prev, Answers({ReplaceAnswer::No}));
    EXPECT_EQ(asked.size(), 1u);  // a1, a2 no longer matching
    EXPECT_EQ(b.Get(a1, "品名"), "石膏ボード 9.5");
    EXPECT_TRUE(r.Message.empty());
    EXPECT_EQ(undo.Count(), 1);
    asked.clear();
    r = ReplaceStep(ctx, place, Replace("品名", "x"), searchmode::Next, Answers({}));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(r.Message, "検索文字列 '石膏ボード' は見つかりませんでした。");
}

}  // namespace
