// The window's commands run on a stand-in for the window: records, journal
// and recalculation of their own, and a log of what the command asked of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/commands/command.h"
#include "document/commands/commandcontext.h"
#include "document/commands/windowcommands.h"
#include "engine/recalc.h"
#include "engine/rowblock.h"
#include "engine/undo.h"
#include "mdichild_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class StandInWindow : public CommandContext {
public:
    explicit StandInWindow(Installation& inst) : inst_(inst) {
        auto add = [this](int seq, int parent, int kind, const char* name, const char* amount = "") {
            auto r = NewRecord(6);
            r->Seq = seq;
            r->ParentSeq = parent;
            r->Kind = kind;
            r->SetValues(Name, name);
            r->SetValues(Amount, amount);
            return doc.Append(std::move(r));
        };
        add(1, 0, 0, "総括書")->Serial = 1;
        add(3, 1, 0, "躯体", "2000");
        add(5, 3, 0, "鉄筋", "1200");
        add(6, 3, 0, "型枠", "800");
        add(7, 3, 1, "合計", "2000");
        add(4, 1, 0, "仕上", "5");
        add(8, 1, 1, "総合計");
        add(2, 0, 0, "共有")->Serial = 2;
        add(9, 2, 0, "足場", "30");
        doc.MaxSeq = 9;
        LinkRecords(doc);
        summary = doc.TopSheets().front();
        target.Focus = FocusRole::Grid;
        target.Sheet = summary;
        target.Visible = 20;
        target.Columns = {{Name, "名称"}, {Qty, "数量"}, {Amount, "金額"}};
    }

    TData* Row(const std::string& name) const {
        for (const auto& r : doc.DataList)
            if (r->Values(Name) == name) return r.get();
        return nullptr;
    }
    // Selects grid block (l, t)-(r, b) of sheet, the current cell at (l, t).
    void Select(TData* sheet, int l, int t, int r, int b) {
        target.Sheet = sheet;
        target.SelectBlock(l, t, r, b);
    }

    CommandTarget Target() const override { return target; }
    EditContext Edit() override {
        return EditContext{doc, inst_.defs->Defs, inst_.undo, prompt, nullptr, inst_.recalc.get()};
    }
    void Apply(const EditResult& r) override { applied.push_back(r); }
    std::optional<RoundSetting> AskRounding() override { return std::nullopt; }
    std::optional<std::string> AskFormula(const std::string&) override { return std::nullopt; }
    std::optional<std::string> AskColumnReplace(const std::string& caption) override {
        asked.push_back(caption);
        return answer;
    }
    std::optional<std::string> AskColumnWidth(int current) override {
        asked.push_back(std::to_string(current));
        return answer;
    }
    int ColumnWidth(int gridColumn) const override { return 40 + gridColumn; }
    void SetColumnWidths(const WidthChange& change) override { widths.push_back(change); }
    std::string ClipboardText() const override { return clipboard; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    bool EditorLocked() const override { return locked; }
    void EditorClipboard(EditorClip command) override { editor.push_back(command); }
    void CloseWindow() override { window.push_back("close"); }
    bool Save() override {
        window.push_back("save");
        return true;
    }
    bool SaveAs() override {
        window.push_back("save as");
        return true;
    }
    void ToggleTree() override { window.push_back("tree"); }
    void ChooseFont() override { window.push_back("font"); }

    Document doc;
    TData* summary = nullptr;
    CommandTarget target;
    EmptyPrompt prompt;
    std::vector<EditResult> applied;
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    std::vector<WidthChange> widths;
    std::string clipboard;
    bool locked = false;
    std::vector<EditorClip> editor;
    std::vector<std::string> window;

private:
    Installation& inst_;
};

class WindowCommandsTest : public ::testing::Test {
protected:
    Installation inst;
    StandInWindow w{inst};
};

TEST_F(WindowCommandsTest, TheTableRunsEveryWindowCommandOnTheWindowItIsGiven) {
    // The rows run the window's commands on any context, without a window.
    RowOf(CommandId::Tree).RunInWindow(w, 0);
    RowOf(CommandId::Save).RunInWindow(w, 0);
    RowOf(CommandId::Close).RunInWindow(w, 0);
    EXPECT_EQ(w.window, (std::vector<std::string>{"tree", "save", "close"}));
    // A format command on the grid's block: the records change, the result is applied once.
    TData* kutai = w.Row("躯体");
    w.Select(kutai, 3, 1, 3, 2);
    RowOf(CommandId::AlignRight).RunInWindow(w, 0);
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0].Changed, (std::vector<TData*>{w.Row("鉄筋"), w.Row("型枠")}));
    EXPECT_EQ(w.Row("鉄筋")->Aligns(Amount), "1");
    EXPECT_EQ(w.Row("合計")->Aligns(Amount), "0");  // outside the block
    EXPECT_TRUE(w.applied[0].Modified);
}

TEST_F(WindowCommandsTest, ClipboardCommandsGoWhereTheKeysAre) {
    TData* kutai = w.Row("躯体");
    w.Select(kutai, 1, 1, 3, 1);
    commands::Copy(w);
    EXPECT_EQ(w.clipboard, "鉄筋\t\t1200\r");
    EXPECT_TRUE(w.editor.empty());

    // An editor copies and cuts its own text; a locked one only copies.
    w.target.Focus = FocusRole::SummaryField;
    commands::Copy(w);
    commands::Cut(w);
    w.locked = true;
    commands::Cut(w);
    EXPECT_EQ(w.editor, (std::vector<EditorClip>{EditorClip::Copy, EditorClip::Cut, EditorClip::Copy}));
    EXPECT_TRUE(w.applied.empty());

    // A paste into a field editor: one-line text into the editor, lines not;
    // either way the field editor keeps its text over the refresh.
    w.locked = false;
    w.editor.clear();
    for (const std::string& text : {std::string("足場"), std::string("a\r\nb")}) {
        w.clipboard = text;
        commands::Paste(w);
    }
    EXPECT_EQ(w.editor, std::vector<EditorClip>{EditorClip::Paste});
    ASSERT_EQ(w.applied.size(), 2u);
    for (const EditResult& r : w.applied) EXPECT_TRUE(r.KeepFieldText && r.Modified);

    // The tree takes none of them.
    w.applied.clear();
    w.editor.clear();
    w.clipboard = "x";
    w.target.Focus = FocusRole::Tree;
    commands::Copy(w);
    commands::Cut(w);
    commands::Paste(w);
    EXPECT_TRUE(w.applied.empty() && w.editor.empty());
    EXPECT_EQ(w.clipboard, "x");
}

TEST_F(WindowCommandsTest, RowAndSheetCommandsReadTheTarget) {
    TData* kutai = w.Row("躯体");
    // A row inserted at the current row, with the default template.
    w.Select(kutai, 1, 2, 1, 2);
    commands::RowInsert(w, 0);
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0].Added.size(), 1u);
    EXPECT_EQ(RowAt(kutai, 1), w.applied[0].Added[0]);
    EXPECT_EQ(RowAt(kutai, 2), w.Row("型枠"));

    // A "共有" item names the shared row by its Seq; a row gone adds nothing.
    w.applied.clear();
    commands::ShareInsert(w, w.Row("足場")->Seq);
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(RowAt(kutai, 1)->Values(Name), "足場");
    commands::ShareInsert(w, 999);
    ASSERT_EQ(w.applied.size(), 2u);
    EXPECT_FALSE(w.applied[1].ChangedAnything());

    // Up from a breakdown shows its owner's sheet; a top sheet has none above.
    w.applied.clear();
    commands::UpperSheet(w);
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0].Show, w.summary);
    w.Select(w.summary, 1, 1, 1, 1);
    commands::UpperSheet(w);
    EXPECT_EQ(w.applied.size(), 1u);
}

TEST_F(WindowCommandsTest, ColumnWidthAsksFromTheCurrentWidthAndSizesTheWholeColumns) {
    TData* kutai = w.Row("躯体");
    w.Select(kutai, 2, 0, 3, 99);
    w.answer = "55";
    commands::ColumnWidth(w);
    EXPECT_EQ(w.asked, std::vector<std::string>{"42"});  // the width of the first selected column
    ASSERT_EQ(w.widths.size(), 1u);
    EXPECT_EQ(w.widths[0].First, 2);
    EXPECT_EQ(w.widths[0].Last, 3);
    EXPECT_GT(w.widths[0].Width, 0);
    // A block that is no whole column asks nothing and beeps.
    w.asked.clear();
    w.Select(kutai, 2, 1, 2, 1);
    commands::ColumnWidth(w);
    EXPECT_TRUE(w.asked.empty());
    ASSERT_EQ(w.widths.size(), 2u);
    EXPECT_TRUE(w.widths[1].Beep);
    EXPECT_FALSE(w.widths[1].Any());
}

}  // namespace
