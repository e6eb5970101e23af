// Numbers as people type and paste them into numeric columns, and the cells
// that still cannot be read as numbers.
#include <gtest/gtest.h>

#include "engine/celledit.h"
#include "engine/entry.h"
#include "engine/formatops.h"
#include "engine/paste.h"
#include "engine/search.h"
#include "edit_fixture.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

// Text is rewritten only when the whole of it reads as one number; otherwise it comes back exactly
// as typed. Commas must part groups of three, so "12,345.5" gives "12345.5" while "1,65" stays.
// One sign is allowed, before or after the yen mark: "▲¥1,650" gives "-1650" but "▲▲5" stays.
TEST(NumberEntry, WhatANumericAndATextColumnStore) {
    const struct {
        const char* typed;
        const char* numeric;  // what a numeric column stores
    } cases[] = {
        {"1,650", "1650"},
        {"１２", "12"},
        {"¥1,650", "1650"},
        {"￥1,650", "1650"},
        {"\\1,650", "1650"},
        {"▲50,000", "-50000"},
        {"△50,000", "-50000"},
        {"-1,000,000", "-1000000"},
        {"−1,000", "-1000"},  // U+2212
        {"¥-1,650", "-1650"},
        {"▲¥1,650", "-1650"},
        {"12,345.5", "12345.5"},
        {"1,65", "1,65"},
        {"1,2,3", "1,2,3"},
        {"1234,567", "1234,567"},
        {",650", ",650"},
        {"1,650,", "1,650,"},
        {"1.234,5", "1.234,5"},
        {"－５", "-5"},
        {"＋３", "3"},
        {"+3", "3"},
        {" 12 ", "12"},
        {"　１２　", "12"},
        {"1.2.3", "1.2.3"},
        {"1２ab", "1２ab"},
        {"１，２３４．５", "1234.5"},
        {"12", "12"},
        {".5", ".5"},
        {"-0.25", "-0.25"},
        {"", ""},
        {"¥", "¥"},
        {"-", "-"},
        {"▲▲5", "▲▲5"},
        {"1 650", "1 650"},
        {"1e5", "1e5"},
    };
    // The second member of a column decides its kind: 1 makes 単価 numeric, 0 makes 備考 text. The
    // same inputs therefore give two results below, the converted number in column 0 and the typed
    // text in column 1.
    TClassDef cat;
    cat.Columns.push_back({"単価", 1, "", 0, 0});
    cat.Columns.push_back({"備考", 0, "", 0, 0});
    for (const auto& c : cases) {
        EXPECT_EQ(NumberEntry(c.typed), c.numeric) << c.typed;
        EXPECT_EQ(ColumnEntry(cat, 0, c.typed), c.numeric) << c.typed;
        EXPECT_EQ(ColumnEntry(cat, 1, c.typed), c.typed) << c.typed;
    }
    // Text columns keep what merely looks like a number.
    for (const char* text : {"1,2階", "t=0.5", "１２", "▲50,000"}) EXPECT_EQ(ColumnEntry(cat, 1, text), text);
    // Outside the catalogue nothing is numeric.
    EXPECT_EQ(ColumnEntry(cat, 7, "1,650"), "1,650");
}

// This check judges stored text and is stricter than entry: "1,650" is reported here although
// typing it would have stored "1650". An empty cell is a blank, not a bad number, and a text
// column is never reported.
TEST(NumberEntry, NonNumericValuesOfNumericColumns) {
    TClassDef cat;
    cat.Columns.push_back({"単価", 1, "", 0, 0});
    cat.Columns.push_back({"備考", 0, "", 0, 0});
    EXPECT_TRUE(IsNonNumericValue(cat, 0, "1２ab"));
    EXPECT_TRUE(IsNonNumericValue(cat, 0, "1,650"));
    EXPECT_FALSE(IsNonNumericValue(cat, 0, ""));
    EXPECT_FALSE(IsNonNumericValue(cat, 0, "-12.5"));
    EXPECT_FALSE(IsNonNumericValue(cat, 1, "1２ab"));
    EXPECT_EQ(NonNumericMessage("1２ab"), "数値ではありません: '1２ab'");
}

// Sheet T holds rows r1 to r3 and the total row 計; r1 is also B, the owner of a breakdown with row
// b1 and total row 内計. An amount in b1 thus travels through 内計 to r1 and from there into 計, which
// lets a single edit test both levels.
class EntryTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        for (int i = 1; i <= 3; ++i) Row(T, "r" + std::to_string(i));
        Total(T, "計", "$SUM(金額)");
        B = RowAt(T, 0);
        Row(B, "b1");
        Total(B, "内計", "$SUM(金額)");
        for (TData* r : {RowAt(T, 0), RowAt(T, 1), RowAt(T, 2), RowAt(B, 0)}) b.Formula(r, "金額", "数量*単価");
        // As the owner of a breakdown, r1 must not keep the product formula given to the other
        // rows: its 金額 is to come up from 内計.
        b.Formula(RowAt(T, 0), "金額", "");
        // The tree is built only once b1 exists, because a row gets a node only if it owns rows.
        // The recalculation comes last so that each test starts from settled totals.
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, B);
    }
    // Grid rows count from 1, so row 1 here is RowAt(sheet, 0).
    CellEdit Edit(TData* sheet, int row, const char* column, const char* text) {
        CellEdit e;
        e.At.Sheet = sheet;
        e.At.CurrentRow = row;
        e.At.Visible = 20;
        e.Column = column;
        e.Text = text;
        return e;
    }
    std::string Sum() { return b.Get(T->TotalRows, "金額"); }
    // Both point at records owned by the document in b, so they must not be used after that record
    // is deleted.
    TData *T, *B;
};

// b1 becomes 12 * 1650 = 19800, which reaches r1 through 内計. Then r2 becomes 2 * -50000 = -100000,
// and with r3 still empty the total is 19800 - 100000 = -80200.
TEST_F(EntryTest, TypedCellsStoreTheNumberAndTheTotalsFollow) {
    CommitCell(ctx, Edit(B, 1, "数量", "１２"));
    CommitCell(ctx, Edit(B, 1, "単価", "1,650"));
    EXPECT_EQ(b.Get(RowAt(B, 0), "数量"), "12");
    EXPECT_EQ(b.Get(RowAt(B, 0), "単価"), "1650");
    EXPECT_EQ(b.Get(B->TotalRows, "金額"), "19800");
    EXPECT_EQ(b.Get(B, "金額"), "19800");  // the owning row
    CommitCell(ctx, Edit(T, 2, "数量", "2"));
    CommitCell(ctx, Edit(T, 2, "単価", "▲50,000"));
    EXPECT_EQ(Sum(), "-80200");
    // What does not read as a number is kept as typed; a text column is never changed.
    CommitCell(ctx, Edit(T, 3, "数量", "1２ab"));
    CommitCell(ctx, Edit(T, 3, "備考", "1,650"));
    EXPECT_EQ(b.Get(RowAt(T, 2), "数量"), "1２ab");
    EXPECT_EQ(b.Get(RowAt(T, 2), "備考"), "1,650");
}

TEST_F(EntryTest, FieldsStoreTheNumber) {
    FieldCommit f = CommitField(ctx, T, "単価", "￥1,000");
    EXPECT_EQ(b.Get(T, "単価"), "1000");
    EXPECT_TRUE(f.ValueChanged);
    // The same number typed another way changes nothing.
    f = CommitField(ctx, T, "単価", "１，０００");
    EXPECT_FALSE(f.ValueChanged);
    CommitField(ctx, T, "品名", "１２");
    EXPECT_EQ(b.Get(T, "品名"), "１２");
}

TEST_F(EntryTest, PastedFieldsOfSpreadsheetRowsStoreTheNumber) {
    CommandTarget t;
    t.Focus = FocusRole::Grid;
    t.Sheet = T;
    // Column 0 is the row-number column, so column 2 is 数量, and row 2 is r2. The two pasted lines
    // of three fields fill 数量, 単価 and 備考 of r2 and r3.
    t.Left = t.Right = t.CurrentCol = 2;
    t.Top = t.Bottom = t.CurrentRow = 2;
    for (const char* n : {"品名", "数量", "単価", "備考"}) t.Columns.push_back({Col(n), n});
    Paste(ctx, t, "3\t\"1,650\"\t1,650\r\n１\t¥2,000\t▲1\r\n");
    EXPECT_EQ(b.Get(RowAt(T, 1), "数量"), "3");
    EXPECT_EQ(b.Get(RowAt(T, 1), "単価"), "\"1,650\"");  // quoted: kept as it came
    EXPECT_EQ(b.Get(RowAt(T, 1), "備考"), "1,650");
    EXPECT_EQ(b.Get(RowAt(T, 2), "数量"), "1");
    EXPECT_EQ(b.Get(RowAt(T, 2), "単価"), "2000");
    EXPECT_EQ(b.Get(RowAt(T, 2), "備考"), "▲1");
    // The quoted price of r2 is no number, so that row adds nothing; only r3 counts, with 1 *
    // 2000.
    EXPECT_EQ(Sum(), "2000");
}

// The text searched for and the column written to are separate, so 品名 keeps its "r" after a
// replacement. That is why the second search from the start finds r1 again and writes 備考 of the
// same row.
TEST_F(EntryTest, ReplacementAndColumnReplaceStoreTheNumber) {
    // 置換: the replacement text goes into the replace column.
    ReplaceRequest r;
    r.Search.Text = "r";
    r.Search.Column = Col("品名");
    r.ReplaceColumn = "単価";
    r.ReplaceText = "1,000";
    SearchPlace place;
    place.SummarySheet = place.SelectedSheet = T;
    ReplaceDialogue yes;
    yes.Confirm = [](TData*, const std::string&) { return ReplaceAnswer::Yes; };
    yes.Replaced = [](TData*) {};
    ReplaceStep(ctx, place, r, searchmode::First, yes);
    EXPECT_EQ(b.Get(RowAt(T, 0), "単価"), "1000");
    r.ReplaceColumn = "備考";
    ReplaceStep(ctx, place, r, searchmode::First, yes);
    EXPECT_EQ(b.Get(RowAt(T, 0), "備考"), "1,000");

    // Column replace over 品名 and 数量 of rows 2 and 3.
    CommandTarget f;
    f.Focus = FocusRole::Grid;
    f.Sheet = T;
    for (const char* n : {"品名", "数量", "単価"}) f.Columns.push_back({Col(n), n});
    f.Left = 1;
    f.Right = 2;
    f.Top = 2;
    f.Bottom = 3;
    f.Visible = 20;
    // One answer serves both columns of the block, and each column converts it by its own kind: 品名
    // keeps the wide text, 数量 stores "1500". 単価 lies outside the block.
    ReplaceColumnCommand(ctx, f, [](const std::string&) { return std::optional<std::string>("１，５００"); });
    EXPECT_EQ(b.Get(RowAt(T, 1), "品名"), "１，５００");
    EXPECT_EQ(b.Get(RowAt(T, 1), "数量"), "1500");
    EXPECT_EQ(b.Get(RowAt(T, 2), "数量"), "1500");
}

TEST_F(EntryTest, TemplateParametersAnsweredInANumericColumn) {
    Definitions d = tavix::testing::EditDefinitions();
    auto templ = NewRecord(d.ColumnCount());
    templ->SetValues(d.ColumnIndex("数量"), ":数量");
    templ->SetValues(d.ColumnIndex("品名"), ":数量");
    templ->SetValues(d.ColumnIndex("単価"), "1,000");  // the template's own text stays
    // A single answer is scripted for a parameter used in two cells. Asking a second time would
    // find the script empty and fail the test, so this also proves that the name is asked once and
    // its answer reused.
    prompt.Answers = {std::string("1,200")};
    auto made = NewRecord(d.ColumnCount());
    // The class definition passed here tells which columns are numeric, so the one answer is
    // stored as "1200" in 数量 and as "1,200" in 品名.
    ASSERT_TRUE(CopyFromTemplate(*made, *templ, prompt, &d.ClassDef));
    EXPECT_EQ(made->Values(d.ColumnIndex("数量")), "1200");
    EXPECT_EQ(made->Values(d.ColumnIndex("品名")), "1,200");
    EXPECT_EQ(made->Values(d.ColumnIndex("単価")), "1,000");
}

TEST_F(EntryTest, NonNumericCellsOfTheDocument) {
    // Setting values directly skips the conversion done on entry, which is how unreadable text
    // gets into numeric columns here.
    b.Set(RowAt(B, 0), "単価", "1２ab");
    b.Set(RowAt(T, 2), "数量", "1,650");
    b.Set(RowAt(T, 2), "備考", "abc");  // a text column
    b.Set(T->TotalRows, "累計", "x");
    const std::vector<NonNumericCell> cells = FindNonNumericCells(defs.ClassDef, b.doc.TopSheets());
    std::vector<std::string> seen;
    for (const auto& c : cells) seen.push_back(c.Record->Values(0) + ":" + defs.ClassDef.Columns[c.Column].FieldName);
    // The order matters: a breakdown's rows come right after their owner, so b1 precedes r3, and
    // the sheet's total rows follow its rows.
    EXPECT_EQ(seen, (std::vector<std::string>{"b1:単価", "r3:数量", "計:累計"}));
}

}  // namespace

namespace {

// Only entries change: what a file holds reads and writes back byte for byte.
TEST_F(EntryTest, FilesKeepTheirNumericTextsAsTheyStand) {
    b.Set(RowAt(T, 0), "数量", "1,650");
    b.Set(RowAt(T, 1), "単価", "１２");
    b.Set(RowAt(T, 2), "金額", "+5");
    // The header read from the bytes is written back rather than a fresh default one, so header
    // and records both take part in the round trip.
    auto reread = [&](const std::string& bytes, Document& doc) {
        TRecordData header;
        EXPECT_TRUE(ReadDocumentText(bytes, doc, header, defs.ClassDef).ok);
        LinkRecords(doc);
        return DocumentBytes(doc, header, defs.ClassDef);
    };
    Document first, second;
    // These bytes have already been read and written once; the next line checks that another pass
    // leaves them unchanged.
    const std::string bytes = reread(DocumentBytes(b.doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef), first);
    EXPECT_EQ(reread(bytes, second), bytes);
    std::vector<std::string> values;
    for (const NonNumericCell& c : FindNonNumericCells(defs.ClassDef, second.TopSheets()))
        values.push_back(c.Record->Values(c.Column));
    // Typing "+5" would store "5", but a stored "+5" already reads as a number and is neither
    // rewritten nor reported.
    EXPECT_EQ(values, (std::vector<std::string>{"1,650", "１２"}));  // "+5" is numeric text
}

}  // namespace
