// The formatting commands: which cells a grid block reaches, the display
// format steps, alignment, rounding, a cell's formula, the column replace and
// the column widths.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/formatops.h"
#include "engine/numbertext.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

class FormatOpsTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        for (int i = 1; i <= 5; ++i) {
            TData* r = Row(T, "r" + std::to_string(i));
            b.Set(r, "数量", std::to_string(i));
            b.Set(r, "単価", "1234.5");
            b.Formula(r, "金額", "数量*単価");
        }
        Total(T, "小計", "$SUM(金額)");
        Total(T, "計", "$SUM(金額)*2");
        B = RowAt(T, 1);
        Row(B, "b1", "4");
        Total(B, "内計", "$SUM(金額)");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, T);
    }
    // Grid columns 1..4 show 品名, 数量, 単価, 金額; 20 visible rows, so
    // grid rows 19 and 20 show the two total rows.
    CommandTarget Grid(int left, int top, int right, int bottom, TData* sheet = nullptr) {
        CommandTarget t;
        t.Focus = FocusRole::Grid;
        t.Sheet = sheet ? sheet : T;
        for (const char* n : {"品名", "数量", "単価", "金額"}) t.Columns.push_back({Col(n), n});
        t.Left = left;
        t.Top = top;
        t.Right = right;
        t.Bottom = bottom;
        t.Visible = 20;
        return t;
    }
    CommandTarget Field(FocusRole focus, TData* record, const char* column) {
        CommandTarget t;
        t.Focus = focus;
        t.FieldRecord = record;
        t.FieldColumn = Col(column);
        return t;
    }
    // "name:column" of every reached cell, in order.
    std::string Reached(const BlockCells& cells) const {
        std::string s;
        for (const CellRef& c : cells.Cells) {
            if (!s.empty()) s += " ";
            s += c.Record->Values(0) + ":" + defs.ClassDef.Columns[c.Column].FieldName;
        }
        return s;
    }
    TData* R(int i) const { return RowAt(T, i - 1); }
    TData* TotalAt(int i) const {
        TData* t = T->TotalRows;
        while (t && --i > 0) t = t->Next;
        return t;
    }
    TData *T, *B;
};

TEST(FormatSteps, NewFormatOfAnIncreaseOrDecrease) {
    const struct {
        const char* value;
        const char* format;
        bool increase;
        const char* expected;
    } cases[] = {
        {"12.5", "", true, "#,##0.00"},          // from the value's own decimals
        {"7", "#,##0.00", true, "#,##0.000"},    // from the format's
        {"7", "#,##0", true, "#,##0.0"},
        {"7", "#,##0.0", false, "#,##0."},       // down to "as typed"
        {"7", "#,##0.000", false, "#,##0.00"},
        {"12", "", false, "#,##0."},
        {"12.345", "#,##0.", true, "#,##0.0000"},  // "as typed" counts the value's decimals
        {"12.345", "#,##0.", false, "#,##0.00"},
        {"1.5", "0.00", true, "#,##0.00"},       // a picture not starting "#,##0" is not read
        {" 2.25 ", "", true, "#,##0.000"},       // blanks around the value do not count
        {"3.000000", "", false, "#,##0.00000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepFormat(c.value, c.format, c.increase), c.expected)
            << c.value << " " << c.format << " " << c.increase;
    // "#,##0." shows every decimal the value has.
    EXPECT_EQ(FormatValue("#,##0.", "12.345"), "12.345");
    EXPECT_EQ(FormatValue(StepFormat("1", "#,##0.000000", true), "1234.5"), "1,234.5000000");
}

TEST(FormatSteps, WhatCountsAsANumber) {
    for (const char* yes : {"12", "-0.5", "+3", ".5", "5.", " 12 ", "1e5", "1.5E-3", "-2e+2"})
        EXPECT_TRUE(IsDecimalNumber(yes)) << yes;
    for (const char* no : {"", " ", ".", "-", "1,000", "abc", "1.2.3", "1e", "12a", "e5", "１２"})
        EXPECT_FALSE(IsDecimalNumber(no)) << no;
}

TEST_F(FormatOpsTest, BlockRules) {
    // The row-number column is refused.
    EXPECT_TRUE(ReachBlock(Grid(0, 1, 2, 2), BlockRows::Shown).Refused);
    // Rows and columns of a block, row by row.
    EXPECT_EQ(Reached(ReachBlock(Grid(1, 2, 2, 3), BlockRows::Shown)), "r2:品名 r2:数量 r3:品名 r3:数量");
    // Down into the band: blank lines are skipped, the total rows are reached
    // by the attribute commands and never by the column replace.
    EXPECT_EQ(Reached(ReachBlock(Grid(4, 5, 4, 20), BlockRows::Shown)), "r5:金額 小計:金額 計:金額");
    EXPECT_EQ(Reached(ReachBlock(Grid(4, 5, 4, 20), BlockRows::RowsOnly)), "r5:金額");
    // Whole columns through the header: every row, no total row.
    EXPECT_EQ(Reached(ReachBlock(Grid(2, 0, 2, 99), BlockRows::Shown)), "r1:数量 r2:数量 r3:数量 r4:数量 r5:数量");
    // ... also the rows hidden behind the band of a grid showing three rows.
    CommandTarget small = Grid(2, 0, 2, 99);
    small.Visible = 3;
    EXPECT_EQ(ReachBlock(small, BlockRows::RowsOnly).Cells.size(), 5u);
    // Columns past the view are not there.
    EXPECT_EQ(Reached(ReachBlock(Grid(4, 1, 9, 2), BlockRows::Shown)), "r1:金額 r2:金額");

    // One cell: a row, a total row in the band, a blank line.
    BlockCells one = ReachBlock(Grid(1, 3, 1, 3), BlockRows::Shown);
    EXPECT_TRUE(one.Single);
    EXPECT_EQ(Reached(one), "r3:品名");
    EXPECT_EQ(Reached(ReachBlock(Grid(1, 20, 1, 20), BlockRows::Shown)), "計:品名");
    BlockCells band = ReachBlock(Grid(1, 20, 1, 20), BlockRows::RowsOnly);
    EXPECT_TRUE(band.Cells.empty());
    EXPECT_FALSE(band.Refused);
    EXPECT_TRUE(ReachBlock(Grid(1, 8, 1, 8), BlockRows::Shown).Refused);
    BlockCells blank = ReachBlock(Grid(1, 8, 1, 8), BlockRows::RowsOnly);
    EXPECT_FALSE(blank.Refused);
    EXPECT_TRUE(blank.Cells.empty());
    // No sheet selected: nothing, quietly.
    CommandTarget none = Grid(1, 1, 2, 2);
    none.Sheet = nullptr;
    BlockCells nothing = ReachBlock(none, BlockRows::Shown);
    EXPECT_FALSE(nothing.Refused);
    EXPECT_TRUE(nothing.Cells.empty());
}

TEST_F(FormatOpsTest, DecimalsOfOneCell) {
    const int q = Col("数量");
    b.Set(R(1), "数量", "12.5");
    EditResult r = StepDecimals(ctx, Grid(2, 1, 2, 1), true);
    EXPECT_EQ(R(1)->Formats(q), "#,##0.00");
    EXPECT_EQ(r.Changed, std::vector<TData*>{R(1)});
    EXPECT_TRUE(r.Modified);
    EXPECT_TRUE(undo.Empty());
    StepDecimals(ctx, Grid(2, 1, 2, 1), false);
    StepDecimals(ctx, Grid(2, 1, 2, 1), false);
    EXPECT_EQ(R(1)->Formats(q), "#,##0.");

    // A value that is no number stops the command and changes nothing.
    b.Set(R(2), "数量", "abc");
    R(2)->SetFormats(q, "#,##0");
    r = StepDecimals(ctx, Grid(2, 2, 2, 2), true);
    EXPECT_EQ(r.Message, "'abc' は数値ではありません。");
    EXPECT_EQ(r.Icon, MessageIcon::Error);
    EXPECT_EQ(R(2)->Formats(q), "#,##0");
    EXPECT_FALSE(r.Modified);
    EXPECT_TRUE(r.Changed.empty());

    // An empty cell loses its format, both ways.
    b.Set(R(3), "数量", "");
    R(3)->SetFormats(q, "#,##0.00");
    r = StepDecimals(ctx, Grid(2, 3, 2, 3), false);
    EXPECT_EQ(R(3)->Formats(q), "");
    EXPECT_TRUE(r.Message.empty());

    // A total row in the band; the row-number column and a blank line beep.
    b.Set(TotalAt(1), "金額", "40");
    StepDecimals(ctx, Grid(4, 19, 4, 19), true);
    EXPECT_EQ(TotalAt(1)->Formats(Col("金額")), "#,##0.0");
    const std::string before = Picture();
    EXPECT_TRUE(StepDecimals(ctx, Grid(0, 1, 0, 1), true).Beep);
    EXPECT_TRUE(StepDecimals(ctx, Grid(2, 9, 2, 9), true).Beep);
    EXPECT_EQ(Picture(), before);
}

TEST_F(FormatOpsTest, DecimalsOfABlockFollowTheFirstNumber) {
    const int q = Col("数量");
    const char* values[] = {"", "abc", "12.5", "", "3"};
    for (int i = 0; i < 5; ++i) {
        b.Set(R(i + 1), "数量", values[i]);
        R(i + 1)->SetFormats(q, "#,##0.000000");
    }
    R(3)->SetFormats(q, "");
    EditResult r = StepDecimals(ctx, Grid(2, 1, 2, 5), true);
    EXPECT_EQ(R(1)->Formats(q), "#,##0.000000");  // empty before the first number: left alone
    EXPECT_EQ(R(2)->Formats(q), "#,##0.000000");  // no number: skipped
    EXPECT_EQ(R(3)->Formats(q), "#,##0.00");      // the first number fixes the format
    EXPECT_EQ(R(4)->Formats(q), "#,##0.00");      // an empty cell after it gets it
    EXPECT_EQ(R(5)->Formats(q), "#,##0.00");      // whatever its own format was
    EXPECT_EQ(r.Changed, (std::vector<TData*>{R(3), R(4), R(5)}));
    EXPECT_TRUE(r.Message.empty());
    EXPECT_TRUE(r.Modified);

    // A block without any number changes nothing, and still marks the document.
    const std::string before = Picture();
    EXPECT_TRUE(StepDecimals(ctx, Grid(2, 1, 2, 2), true).Modified);
    EXPECT_EQ(Picture(), before);
}

TEST_F(FormatOpsTest, DecimalsOfTheSummaryFieldAndOtherEditors) {
    const int a = Col("金額");
    T->SetValues(a, "12.5");
    EditResult r = StepDecimals(ctx, Field(FocusRole::SummaryField, T, "金額"), true);
    EXPECT_EQ(T->Formats(a), "#,##0.00");
    EXPECT_EQ(r.Changed, std::vector<TData*>{T});
    EXPECT_EQ(FormatValue(T->Formats(a), T->Values(a)), "12.50");
    // An empty field: the increase clears the format, the decrease is refused.
    T->SetValues(a, "");
    r = StepDecimals(ctx, Field(FocusRole::SummaryField, T, "金額"), false);
    EXPECT_EQ(r.Message, "'' は数値ではありません。");
    EXPECT_EQ(T->Formats(a), "#,##0.00");
    StepDecimals(ctx, Field(FocusRole::SummaryField, T, "金額"), true);
    EXPECT_EQ(T->Formats(a), "");

    // The title editor, an open cell editor, the tree: nothing changes, the document is marked.
    for (FocusRole f : {FocusRole::TitleField, FocusRole::CellEditor, FocusRole::Tree}) {
        const std::string before = Picture();
        CommandTarget t = Grid(2, 1, 2, 1);
        t.Focus = f;
        t.FieldRecord = T;
        t.FieldColumn = Col("金額");
        for (const EditResult& r : {StepDecimals(ctx, t, true), AlignChange(ctx, t, "1")}) {
            EXPECT_TRUE(r.Changed.empty());
            EXPECT_TRUE(r.Modified);
        }
        EXPECT_EQ(Picture(), before);
    }
}

TEST_F(FormatOpsTest, Alignment) {
    EditResult r = AlignChange(ctx, Grid(1, 5, 2, 19), "2");
    for (TData* p : {R(5), TotalAt(1)})
        for (const char* n : {"品名", "数量"}) EXPECT_EQ(p->Aligns(Col(n)), "2") << n;
    EXPECT_EQ(R(5)->Aligns(Col("単価")), "0");
    EXPECT_EQ(R(4)->Aligns(Col("品名")), "0");
    EXPECT_EQ(r.Changed, (std::vector<TData*>{R(5), TotalAt(1)}));
    EXPECT_TRUE(r.Modified);
    AlignChange(ctx, Field(FocusRole::SummaryField, T, "備考"), "1");
    EXPECT_EQ(T->Aligns(Col("備考")), "1");
    const std::string before = Picture();
    EXPECT_TRUE(AlignChange(ctx, Grid(2, 7, 2, 7), "1").Beep);  // a single cell without a record
    EXPECT_TRUE(AlignChange(ctx, Grid(0, 1, 3, 1), "1").Beep);
    EXPECT_EQ(Picture(), before);
    EXPECT_TRUE(undo.Empty());
}

TEST(RoundChoice, WhatTheDialogStores) {
    const struct {
        bool release;
        int type, position;
        const char* storedType;
        int storedPosition;
    } cases[] = {
        {false, 1, 9, "2", -3},   // "切り捨て" at "1,000"
        {true, 1, 9, "0", -3},    // "解除" keeps the chosen position
        {false, 0, RoundPositionDefault, "1", 0},
        {false, 2, 0, "3", 6},    // "0.000001"
        {false, 0, 12, "1", -6},  // "1,000,000"
        {false, 0, 5, "1", 1},
    };
    for (const auto& c : cases) {
        RoundSetting s = RoundingChoice(c.release, c.type, c.position);
        EXPECT_EQ(s.Type, c.storedType) << c.type << " " << c.position;
        EXPECT_EQ(s.Position, c.storedPosition) << c.type << " " << c.position;
    }
}

TEST_F(FormatOpsTest, RoundingOfABlockRecalculatesTheSheet) {
    const int a = Col("金額");
    int asked = 0;
    auto ask = [&]() -> std::optional<RoundSetting> {
        ++asked;
        return RoundingChoice(false, 1, 9);
    };
    // Amounts 1234.5, 2469, ...; round down to thousands.
    EditResult r = RoundChange(ctx, Grid(4, 1, 4, 2), ask);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(R(1)->Rounds(a), "2");
    EXPECT_EQ(R(1)->Decimals(a), -3);
    EXPECT_EQ(b.Get(R(1), "金額"), "1000");
    EXPECT_EQ(b.Get(R(2), "金額"), "2000");
    EXPECT_EQ(b.Get(R(3), "金額"), "3703.5");
    EXPECT_EQ(b.Get(TotalAt(1), "金額"), NumberToText(1000 + 2000 + 3703.5 + 4938 + 6172.5));
    EXPECT_TRUE(r.Recalculated);
    EXPECT_TRUE(r.Modified);
    // "解除" on a value that is no number: every cell gets it, whatever it holds.
    b.Set(R(3), "品名", "abc");
    RoundChange(ctx, Grid(1, 3, 4, 3), [] { return std::optional<RoundSetting>(RoundingChoice(true, 0, 9)); });
    EXPECT_EQ(R(3)->Rounds(Col("品名")), "0");
    EXPECT_EQ(R(3)->Decimals(Col("品名")), -3);
    EXPECT_EQ(R(3)->Rounds(a), "0");

    // Cancelled, refused: nothing; the dialog is not shown for a refused block.
    const std::string before = Picture();
    asked = 0;
    EXPECT_FALSE(RoundChange(ctx, Grid(4, 1, 4, 2), [] { return std::optional<RoundSetting>(); }).ChangedAnything());
    for (const CommandTarget& refused : {Grid(0, 1, 4, 2), Grid(4, 8, 4, 8)}) {
        const EditResult no = RoundChange(ctx, refused, ask);
        EXPECT_TRUE(no.Beep);
        EXPECT_FALSE(no.Modified);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Picture(), before);
}

TEST_F(FormatOpsTest, RoundingOfTheSummaryFieldIsOnlyStored) {
    const int a = Col("金額");
    const std::string total = T->Values(a);
    EditResult r = RoundChange(ctx, Field(FocusRole::SummaryField, T, "金額"),
                               [] { return std::optional<RoundSetting>(RoundingChoice(false, 2, 6)); });
    EXPECT_EQ(T->Rounds(a), "3");
    EXPECT_EQ(T->Decimals(a), 0);
    EXPECT_FALSE(r.Recalculated);
    EXPECT_EQ(T->Values(a), total);
    EXPECT_TRUE(r.Modified);
}

TEST_F(FormatOpsTest, FormulaOfOneCell) {
    const int a = Col("金額");
    const std::string before = Picture();
    std::string shown;
    EditResult r = FormulaCommand(ctx, Grid(4, 2, 4, 2), [&](const std::string& current) {
        shown = current;
        return std::optional<std::string>("  数量*100 ");
    });
    EXPECT_EQ(shown, "数量*単価");
    EXPECT_EQ(R(2)->Formulas(a), "数量*100");
    EXPECT_EQ(b.Get(R(2), "金額"), "200");
    EXPECT_TRUE(r.Recalculated);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(r.Changed, std::vector<TData*>{R(2)});
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Newest().EntryKind, undokind::Changed);
    UndoResult u = undo.UndoLast(defs, &calc);
    EXPECT_EQ(u.Select, T);
    calc.RecalcAfterEdit(b.doc, T);
    EXPECT_EQ(Picture(), before);

    // The same formula again: nothing to journal.
    FormulaCommand(ctx, Grid(4, 2, 4, 2), [](const std::string& c) { return std::optional<std::string>(c); });
    EXPECT_TRUE(undo.Empty());
}

TEST_F(FormatOpsTest, FormulaTargets) {
    int asked = 0;
    auto ask = [&](const std::string&) {
        ++asked;
        return std::optional<std::string>("1+1");
    };
    EXPECT_TRUE(FormulaCommand(ctx, Grid(2, 1, 3, 1), ask).Beep);   // more than one cell
    EXPECT_TRUE(FormulaCommand(ctx, Grid(2, 8, 2, 8), ask).Beep);   // a blank line
    EXPECT_FALSE(FormulaCommand(ctx, Grid(0, 1, 0, 1), ask).Beep);  // row numbers: quietly nothing
    EXPECT_FALSE(FormulaCommand(ctx, Field(FocusRole::CellEditor, T, "金額"), ask).ChangedAnything());
    CommandTarget cancelled = Grid(2, 1, 2, 1);
    EXPECT_FALSE(FormulaCommand(ctx, cancelled, [](const std::string&) { return std::optional<std::string>(); })
                     .ChangedAnything());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(undo.Empty());

    // A total row in the band, the summary field and the title field.
    FormulaCommand(ctx, Grid(4, 20, 4, 20), ask);
    EXPECT_EQ(TotalAt(2)->Formulas(Col("金額")), "1+1");
    EXPECT_EQ(b.Get(TotalAt(2), "金額"), "2");
    FormulaCommand(ctx, Field(FocusRole::SummaryField, T, "備考"), ask);
    EXPECT_EQ(T->Formulas(Col("備考")), "1+1");
    EXPECT_EQ(b.Get(T, "備考"), "2");
    FormulaCommand(ctx, Field(FocusRole::TitleField, B, "累計"), ask);
    EXPECT_EQ(B->Formulas(Col("累計")), "1+1");
    EXPECT_EQ(b.Get(B, "累計"), "2");
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(undo.Count(), 3);
    EXPECT_FALSE(undo.Newest().SelectOwner);  // a field's step selects its own sheet
}

TEST_F(FormatOpsTest, FormulaSyntaxCheck) {
    for (const char* ok : {"数量*単価", "1 + 2", "$ROUND(金額, 0)", "", "1 + 2 3"})
        EXPECT_TRUE(FormulaSyntaxOk(engine, ok)) << ok;
    const std::vector<std::string> bad = {"(1 + 2", "1 + 2)", "$ROUND((金額), 0", "(3))", std::string(516, '1')};
    for (const std::string& f : bad) EXPECT_FALSE(FormulaSyntaxOk(engine, f)) << f;
}

TEST_F(FormatOpsTest, ColumnReplace) {
    const std::string before = Picture();
    std::string caption;
    // 品名 and 数量 of rows 2 to 3 and down through the band.
    EditResult r = ReplaceColumnCommand(ctx, Grid(1, 2, 2, 20), [&](const std::string& c) {
        caption = c;
        return std::optional<std::string>("9");
    });
    EXPECT_EQ(caption, "'品名' の変更");
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(b.Get(R(i), "品名"), "9");
        EXPECT_EQ(b.Get(R(i), "数量"), "9");
    }
    EXPECT_EQ(b.Get(R(1), "品名"), "r1");
    EXPECT_EQ(b.Get(TotalAt(1), "品名"), "小計");  // total rows are never replaced
    EXPECT_EQ(b.Get(TotalAt(2), "品名"), "計");
    EXPECT_EQ(tree.Of(B)->Caption, "9");           // the caption column renames the node
    EXPECT_TRUE(r.TreeChanged);
    EXPECT_EQ(b.Get(R(3), "金額"), NumberToText(9 * 1234.5));  // recalculated
    double sum = 0;
    for (int i = 1; i <= 5; ++i) sum += ToNumber(b.Get(R(i), "金額"));
    EXPECT_EQ(b.Get(TotalAt(1), "金額"), NumberToText(sum));
    EXPECT_TRUE(r.Recalculated);
    EXPECT_TRUE(r.Modified);
    EXPECT_EQ(r.Changed.size(), 4u);
    // One step for the command, one entry per row.
    ASSERT_EQ(undo.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(undo.Entry(i).Group, undo.Entry(0).Group);
    undo.UndoLast(defs, &calc);
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(tree.Of(B)->Caption, "r2");
    EXPECT_EQ(Picture(), before);
}

TEST_F(FormatOpsTest, ColumnReplaceReachesRowsOnly) {
    auto nine = [](const std::string&) { return std::optional<std::string>("9"); };
    // Whole columns: every row, no total row.
    ReplaceColumnCommand(ctx, Grid(3, 0, 3, 99), nine);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(b.Get(R(i), "単価"), "9");
    EXPECT_EQ(b.Get(TotalAt(1), "単価"), "");
    undo.UndoLast(defs, &calc);

    const std::string before = Picture();
    int asked = 0;
    auto counted = [&](const std::string&) {
        ++asked;
        return std::optional<std::string>("9");
    };
    // A single band cell or blank line: nothing, no beep.
    EXPECT_FALSE(ReplaceColumnCommand(ctx, Grid(1, 19, 1, 19), counted).ChangedAnything());
    EXPECT_FALSE(ReplaceColumnCommand(ctx, Grid(1, 8, 1, 8), counted).ChangedAnything());
    EXPECT_EQ(asked, 2);
    // Row numbers beep before asking; without the grid focused nothing is asked.
    const EditResult beeped = ReplaceColumnCommand(ctx, Grid(0, 1, 2, 2), counted);
    EXPECT_TRUE(beeped.Beep && !beeped.Modified);
    CommandTarget other = Grid(1, 1, 1, 1);
    other.Focus = FocusRole::CellEditor;
    EXPECT_FALSE(ReplaceColumnCommand(ctx, other, counted).ChangedAnything());
    EXPECT_EQ(asked, 2);
    // The same text everywhere already: nothing journaled.
    b.Set(R(1), "備考", "x");
    CommandTarget same = Grid(1, 1, 1, 1);
    same.Columns = {{Col("備考"), "備考"}};
    EXPECT_FALSE(
        ReplaceColumnCommand(ctx, same, [](const std::string&) { return std::optional<std::string>("x"); }).Modified);
    EXPECT_TRUE(undo.Empty());
    b.Set(R(1), "備考", "");
    EXPECT_EQ(Picture(), before);
}

TEST_F(FormatOpsTest, ColumnWidths) {
    int asked = 0;
    auto answer = [&](const char* text) {
        return [&asked, text](int current) {
            EXPECT_EQ(current, 90);
            ++asked;
            return std::optional<std::string>(text);
        };
    };
    WidthChange w = ColumnWidthCommand(Grid(2, 0, 3, 99), 90, answer(" 120"));
    EXPECT_FALSE(w.Beep);
    EXPECT_EQ(w.First, 2);
    EXPECT_EQ(w.Last, 3);
    EXPECT_EQ(w.Width, 120);
    for (const char* bad : {"abc", "12.5", "-4", "", "99999999999"})
        EXPECT_FALSE(ColumnWidthCommand(Grid(2, 0, 3, 99), 90, answer(bad)).Any()) << bad;
    EXPECT_EQ(asked, 6);
    // Without the header row in the selection: a beep, no dialog.
    WidthChange refused = ColumnWidthCommand(Grid(2, 1, 3, 5), 90, answer("1"));
    EXPECT_TRUE(refused.Beep);
    EXPECT_FALSE(refused.Any());
    EXPECT_EQ(asked, 6);
    // Row numbers or another editor focused: nothing at all.
    EXPECT_FALSE(ColumnWidthCommand(Grid(0, 0, 3, 99), 90, answer("1")).Beep);
    CommandTarget other = Grid(2, 0, 3, 99);
    other.Focus = FocusRole::CellEditor;
    EXPECT_FALSE(ColumnWidthCommand(other, 90, answer("1")).Any());
    EXPECT_EQ(asked, 6);

    WidthChange hide = HideColumnsCommand(Grid(1, 0, 9, 99));
    EXPECT_EQ(hide.First, 1);
    EXPECT_EQ(hide.Last, 4);  // the view's last column
    EXPECT_EQ(hide.Width, 0);
    EXPECT_TRUE(HideColumnsCommand(Grid(1, 2, 1, 2)).Beep);
    EXPECT_FALSE(HideColumnsCommand(other).Any());
}

}  // namespace
