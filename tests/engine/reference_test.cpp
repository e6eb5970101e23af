// Master records of the table reference put into a sheet as new rows.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "engine/reference.h"

using namespace tavix;
using tavix::testing::EditTest;

namespace {

MasterValue Field(const std::string& name, const std::string& text) { return {name, text, false}; }
MasterValue Null(const std::string& name) { return {name, "", true}; }

TEST(MasterColumn, MatchesCatalogueNames) {
    TClassDef cd;
    for (const char* n : {"品名", "Code", "price", "PRICE", "単価"}) cd.Columns.push_back(TClass{n, 0, "", 0, 0});
    const struct {
        const char* field;
        int column;
    } cases[] = {
        {"品名", 0},   // column 0 is a real column when it is named
        {"単価", 4},
        {"Code", 1},   // exact
        {"CODE", 1},   // a data source's folded name
        {"code", 1},
        {"price", 2},  // exact wins over the case-folded twin
        {"Price", -1}, // two columns differ only in case: none is chosen
        {"コード", -1}, // no such column: never column 0
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MasterColumn(cd, c.field), c.column) << c.field;
}

class MasterInsertTest : public EditTest {
protected:
    void SetUp() override {
        T = Top("総括");
        Row(T, "既存", "100");
        Total(T, "計", "$SUM(金額)");
        tree.Build(b.doc, defs);
        calc.RecalcAfterEdit(b.doc, T);
        before = Picture();
    }
    TData* T = nullptr;
    std::string before;
};

TEST_F(MasterInsertTest, RowCellsSkipUnknownColumnsAndNulls) {
    const MasterRecord rec = {Field("コード", "M-101"), Field("品名", "タイルカーペット"), Null("備考"),
                              Field("単価", "4200"), Field("区分", "")};
    const auto cells = MasterRowCells(defs, rec);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"品名", "タイルカーペット"}, {"単価", "4200"}, {"区分", ""}};
    EXPECT_EQ(cells, want);
}

TEST_F(MasterInsertTest, AppendsOneRowFilledRecalculatedAndUndoneInOneStep) {
    const MasterRecord rec = {Field("コード", "M-101"), Field("品名", "タイルカーペット"), Field("数量", "3"),
                              Field("単価", "4200"), Null("区分"), Field("備考", "")};
    const EditResult r = InsertMasterRecords(ctx, T, {rec}, 0);

    ASSERT_EQ(r.Added.size(), 1u);
    TData* row = r.Added[0];
    EXPECT_EQ(Names(T), "既存,タイルカーペット");  // the unknown コード did not land in column 0 (品名)
    EXPECT_EQ(row->Owner, T);
    EXPECT_EQ(row->Serial, 2);
    EXPECT_EQ(b.Get(row, "区分"), "標準");  // null keeps the default template's value
    EXPECT_EQ(b.Get(row, "備考"), "");
    EXPECT_EQ(row->Formulas(Col("金額")), "数量*単価");  // the row is made from the default template
    EXPECT_EQ(b.Get(row, "金額"), "12600");
    EXPECT_EQ(b.Get(T->TotalRows, "金額"), "12700");  // the sheet was recalculated
    EXPECT_TRUE(r.Modified);
    EXPECT_TRUE(r.Recalculated);
    EXPECT_EQ(r.Doc, &b.doc);

    ASSERT_EQ(undo.Count(), 1);
    const UndoEntry& e = undo.Newest();
    EXPECT_EQ(e.EntryKind, undokind::Added);
    EXPECT_EQ(e.First, row);
    EXPECT_EQ(e.Last, row);
    EXPECT_TRUE(e.SelectOwner);

    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(undo.Count(), 0);
}

TEST_F(MasterInsertTest, SeveralRecordsAreOneUndoStepInTheirOrder) {
    const int groupBefore = undo.NewGroup();
    const EditResult r = InsertMasterRecords(
        ctx, T, {{Field("品名", "a"), Field("単価", "1")}, {Field("品名", "b")}, {Field("NAME", "x")}}, 0);
    ASSERT_EQ(r.Added.size(), 3u);
    EXPECT_EQ(Names(T), "既存,a,b,");
    EXPECT_EQ(Serials(T), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_GT(undo.Newest().Group, groupBefore);  // a new group
    EXPECT_EQ(undo.Newest().First, r.Added[0]);
    EXPECT_EQ(undo.Newest().Last, r.Added[2]);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

TEST_F(MasterInsertTest, NothingWithoutASheetOrRecords) {
    EXPECT_FALSE(InsertMasterRecords(ctx, nullptr, {{Field("品名", "a")}}, 0).ChangedAnything());
    EXPECT_FALSE(InsertMasterRecords(ctx, T, {}, 0).ChangedAnything());
    EXPECT_EQ(undo.Count(), 0);
    EXPECT_EQ(Picture(), before);
}

TEST_F(MasterInsertTest, AnAbandonedTemplatePromptKeepsTheRowsMadeBefore) {
    // Template 2 asks for 品名: the first record's answer is given, the
    // second abandoned.
    prompt.Answers = {std::string("問"), std::nullopt};
    const EditResult r = InsertMasterRecords(ctx, T, {{Field("単価", "5")}, {Field("単価", "6")}}, 2);
    ASSERT_EQ(r.Added.size(), 1u);
    EXPECT_EQ(Names(T), "既存,問");
    EXPECT_EQ(prompt.Asked, 2);
    ASSERT_EQ(undo.Count(), 1);
    undo.UndoLast(defs, &calc);
    EXPECT_EQ(Picture(), before);
}

}  // namespace
