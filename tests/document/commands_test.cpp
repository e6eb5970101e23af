// The command table: its rows, the rule of every command over a few
// contexts, one shared action per command, and the refresh path that applies
// what an operation changed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "../qt_printers.h"
#include "document/commands/command.h"
#include "document/commands/commandtable.h"
#include "document/inspection.h"
#include "document/messagebox.h"
#include "engine/rowops.h"
#include "mdichild_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

TEST(CommandRows, IdsNamesAndButtonsAreEachDefinedOnce) {
    std::set<std::string> names, buttons;
    for (size_t i = 0; i < CommandRows().size(); ++i) {
        const CommandRow& row = CommandRows()[i];
        // The rows stand in the order of their ids.
        EXPECT_EQ(static_cast<size_t>(row.Id), i) << row.Name;
        EXPECT_EQ(&RowOf(row.Id), &row);
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        EXPECT_EQ(FindCommand(row.Name), &row);
        if (row.Button) {
            EXPECT_TRUE(buttons.insert(row.Button).second) << row.Button;
            EXPECT_TRUE(row.Hint && *row.Hint) << row.Name << " has a button without a hint";
        }
        // A command that does something has somewhere to do it.
        if (row.Enabled) {
            EXPECT_TRUE(row.RunInWindow || row.RunInFrame || row.FrameBinds) << row.Name;
        }
        EXPECT_FALSE(row.FrameBinds && (row.RunInWindow || row.RunInFrame)) << row.Name;
    }
    EXPECT_EQ(FindCommand("NoSuchCommand"), nullptr);
    EXPECT_EQ(RowOf(CommandId::About).Id, CommandId::About);
    EXPECT_EQ(&RowOf(CommandId::About), &CommandRows().back());
}

// The rule of every command over what a window describes, as '1'
// (enabled) or '0', in the order of the contexts below.
TEST(CommandRows, EveryRuleOverTheCommandTargets) {
    // A top sheet of two rows and a breakdown of one row under the first,
    // with one total row each.
    Document doc;
    TData* top = AppendChild(doc, nullptr, 0, 4);
    TData* row = AppendChild(doc, top, 0, 4);
    AppendChild(doc, top, 0, 4);
    AppendChild(doc, top, 1, 4);
    AppendChild(doc, row, 0, 4);
    AppendChild(doc, row, 1, 4);
    auto at = [&](TData* sheet, FocusRole focus, int left, int topRow, int right, int bottom) {
        CommandTarget t;
        t.Focus = focus;
        t.Sheet = sheet;
        t.SelectBlock(left, topRow, right, bottom);
        t.Visible = 10;
        t.Columns = {{0, "品名"}, {1, "数量"}};
        return t;
    };

    CommandState none;
    // The program always has its reference window and its data module.
    none.ReferenceWindow = true;
    none.DataModule = true;
    CommandState window = none;
    window.Window = true;
    window.SheetPage = true;
    auto in = [&](const CommandTarget& t, bool editorOpen = false) {
        CommandState s = window;
        s.Target = t;
        s.EditorOpen = editorOpen;
        return s;
    };
    // The summary field on its amount: the row commands reach the summary sheet.
    CommandTarget field = at(top, FocusRole::SummaryField, 1, 1, 1, 1);
    field.FieldRecord = top;
    field.FieldColumn = 1;
    CommandState preview = in(at(top, FocusRole::Grid, 1, 1, 1, 1));
    preview.Preview = true;
    const CommandState contexts[] = {
        none,
        in(at(top, FocusRole::Grid, 1, 1, 1, 1)),           // grid: a row of the top sheet current
        in(at(row, FocusRole::Grid, 1, 1, 2, 10)),          // block of a breakdown, down to its total row
        in(at(row, FocusRole::Grid, 0, 10, 2, 10)),         // rows: the total row current, in the band
        in(at(row, FocusRole::CellEditor, 1, 1, 1, 1), true),  // cell editor open on a row
        in(at(row, FocusRole::Tree, 1, 5, 1, 5)),           // tree, a blank line current
        in(field),                                          // summary field
        preview,                                            // preview mode: nothing
    };

    const std::map<std::string, std::string> expected = {
        // Always, in or out of a window; none in preview mode.
        {"New", "11111110"},      {"Open", "11111110"},     {"Exit", "11111110"},       {"ToolBar", "11111110"},
        {"StatusBar", "11111110"}, {"UserInfo", "11111110"}, {"ReferenceGroups", "11111110"},
        {"ColumnSets", "11111110"}, {"Options", "11111110"}, {"DataSource", "11111110"}, {"Tile", "11111110"},
        {"Cascade", "11111110"},  {"HelpContents", "11111110"}, {"HomePage", "11111110"}, {"About", "11111110"},
        // In any window. The format and column commands are offered whatever
        // has the keys: with a cell editor, the tree or no field they reach
        // nothing; RowInsert and the sheet commands commit an open editor first.
        {"Close", "01111110"},    {"Save", "01111110"},     {"SaveAs", "01111110"},     {"Html", "01111110"},
        {"Preview", "01111110"},  {"Print", "01111110"},    {"Undo", "01111110"},       {"RowInsert", "01111110"}, {"ShareInsert", "01111110"},
        {"RowDelete", "01111110"}, {"SheetCreate", "01111110"}, {"SheetChange", "01111110"},
        {"SheetDelete", "01111110"}, {"TreeSheetDelete", "01111110"}, {"TableReference", "01111110"},
        {"Tree", "01111110"},     {"Font", "01111110"},     {"Search", "01111110"},     {"Replace", "01111110"},
        {"FindNext", "01111110"}, {"FindPrevious", "01111110"}, {"DecimalsUp", "01111110"},
        {"DecimalsDown", "01111110"}, {"AlignLeft", "01111110"}, {"AlignCenter", "01111110"},
        {"AlignRight", "01111110"}, {"Rounding", "01111110"}, {"Formula", "01111110"},
        {"ColumnReplace", "01111110"}, {"ColumnWidth", "01111110"}, {"HideColumn", "01111110"},
        // The clipboard: the grid and the editors, not the tree.
        {"Cut", "01111010"},      {"Copy", "01111010"},     {"Paste", "01111010"},
        // Sheet moves: below another sheet; a row (no total row, no blank line) current.
        {"UpperSheet", "00111100"}, {"LowerSheet", "01101010"},
        // Not carried out by this build.
        {"OrderDb", "00000000"},  {"RowTemplate", "00000000"}, {"ShowColumns", "00000000"},
        {"HelpOptions", "00000000"}, {"HelpSearch", "00000000"},
        {"Redo", "00000000"},  // nothing undone in these contexts: see below
    };
    for (const CommandRow& r : CommandRows()) {
        auto it = expected.find(r.Name);
        ASSERT_NE(it, expected.end()) << r.Name << " is missing from the table of rules";
        std::string got;
        for (const CommandState& s : contexts) got += CommandEnabled(r, s) ? '1' : '0';
        EXPECT_EQ(got, it->second) << r.Name;
    }
    EXPECT_EQ(expected.size(), CommandRows().size());

    CommandState onGrid = in(at(top, FocusRole::Grid, 1, 1, 1, 1));
    // Redo follows the journal, and needs a window.
    CommandState undone = onGrid;
    undone.CanRedo = true;
    EXPECT_TRUE(FindCommand("Redo")->Enabled(undone));
    undone.Window = false;
    EXPECT_FALSE(FindCommand("Redo")->Enabled(undone));

    // Toggles show the state they switch.
    CommandState shown = onGrid;
    shown.TreeShown = shown.ToolBarShown = true;
    EXPECT_TRUE(FindCommand("Tree")->Checked(shown));
    EXPECT_FALSE(FindCommand("Tree")->Checked(onGrid));
    EXPECT_TRUE(FindCommand("ToolBar")->Checked(shown));
    EXPECT_FALSE(FindCommand("StatusBar")->Checked(shown));

    // The settings dialogs need the frame's data module, not a document window.
    CommandState bare = onGrid;
    bare.DataModule = false;
    for (const char* name : {"UserInfo", "ColumnSets", "Options", "DataSource"}) {
        EXPECT_FALSE(FindCommand(name)->Enabled(bare)) << name;
        EXPECT_TRUE(FindCommand(name)->FrameBinds) << name;
    }
}

class CommandWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        SetMessageHandler([this](const MessageRequest& m) {
            messages << m.text;
            icons.push_back(m.icon);
            return MsgAnswer::Ok;
        });
    }
    void TearDown() override { SetMessageHandler({}); }
    std::unique_ptr<TMDIChild> Open(Installation& inst) {
        EXPECT_TRUE(WriteEstimate(*inst.defs, dir.filePath("estimate.rsf")));
        frame.Open(dir.filePath("estimate.rsf"));
        std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, inst.ctx));
        frame.active = w.get();
        if (w) {
            w->resize(800, 600);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }
    static TSheetNode* Node(TMDIChild& w, const QString& text) {
        for (QTreeWidgetItemIterator it(DocumentInspection(w).Tree()); *it; ++it)
            if ((*it)->text(0) == text) return dynamic_cast<TSheetNode*>(*it);
        return nullptr;
    }
    QTemporaryDir dir;
    FakeFrame frame;
    QStringList messages;
    std::vector<MsgIcon> icons;
};

TEST_F(CommandWindowTest, EveryMenuShowsTheCommandsOneSharedAction) {
    Installation inst;
    auto w = Open(inst);
    ASSERT_TRUE(w);
    // Undo in the edit menu and in all three popups is the one action of the table.
    QAction* undo = frame.commands->Action("Undo");
    ASSERT_TRUE(undo);
    QMenu* edit = w->MergeMenus().at(1);
    EXPECT_TRUE(edit->actions().contains(undo));
    for (int popup : {1, 2, 3}) EXPECT_TRUE(Inspect(w).Popup(popup)->actions().contains(undo)) << popup;
    // A second window's menus hold the same actions.
    Installation other;
    frame.request.RequestFile = dir.filePath("estimate.rsf");
    std::unique_ptr<TMDIChild> w2(TMDIChild::Create(frame, other.ctx));
    ASSERT_TRUE(w2);
    EXPECT_TRUE(w2->MergeMenus().at(1)->actions().contains(undo));
    frame.active = w.get();

    // The state pass follows the window: moving into a breakdown enables "上位シートに移動".
    QAction* up = frame.commands->Action("UpperSheet");
    EXPECT_FALSE(up->isEnabled());
    Inspect(w).Tree()->setCurrentItem(Node(*w, "躯体"));
    EXPECT_TRUE(up->isEnabled());
    // The band's rows give no sheet to go down into.
    QAction* down = frame.commands->Action("LowerSheet");
    Inspect(w).Grid()->setCurrentCell(1, 1);
    EXPECT_TRUE(down->isEnabled());
    Inspect(w).Grid()->setCurrentCell(1, Inspect(w).Grid()->topRow() + Inspect(w).Grid()->visibleRowCount() - 1);
    EXPECT_FALSE(down->isEnabled());
    // Without a window every document command is off.
    frame.active = nullptr;
    frame.commands->UpdateState();
    EXPECT_FALSE(frame.commands->Action("Save")->isEnabled());
    EXPECT_TRUE(frame.commands->Action("New")->isEnabled());
}

// Preview mode turns every command off, the rules' own say aside, so that a
// shortcut acts no more than the hidden menus and tool bar; after it every
// command is as before.
TEST_F(CommandWindowTest, PreviewModeTurnsEveryCommandOffAndBack) {
    Installation inst;
    auto w = Open(inst);
    ASSERT_TRUE(w);
    auto enabled = [this] {
        frame.commands->UpdateState();
        std::set<std::string> on;
        for (const CommandRow& row : CommandRows())
            if (frame.commands->Action(row.Name)->isEnabled()) on.insert(row.Name);
        return on;
    };
    const std::set<std::string> before = enabled();
    for (const char* name : {"New", "Save", "Undo", "Preview", "Exit", "About"}) ASSERT_TRUE(before.count(name)) << name;

    frame.preview = true;
    EXPECT_EQ(enabled(), std::set<std::string>{});
    const QString file = dir.filePath("estimate.rsf");
    ASSERT_TRUE(QFile::remove(file));
    frame.commands->Run(CommandId::Save);
    frame.commands->Run(CommandId::New);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(frame.newCalls, 0);

    frame.preview = false;
    EXPECT_EQ(enabled(), before);
    frame.commands->Run(CommandId::Save);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(CommandWindowTest, TheRefreshPathAppliesWhatAResultSays) {
    Installation inst;
    auto w = Open(inst);
    ASSERT_TRUE(w);
    ASSERT_FALSE(Inspect(w).Modified());
    TData* kutai = Node(*w, "躯体")->Data();

    // A result that shows a sheet, grew it by a row, moved the current row and was recalculated.
    TData* made = DataAppend(Inspect(w).Edit(), kutai, nullptr);
    ASSERT_TRUE(made);
    TData* summary = Inspect(w).SummarySheet();
    summary->SetValues(Amount, "4321");
    EditResult r;
    r.Doc = &Inspect(w).Edit().Doc;
    r.Show = kutai;
    r.Added = {made};
    r.GridRow = 3;
    r.Recalculated = true;
    r.Modified = true;
    r.Message = "お知らせ";
    Inspect(w).Apply(r);
    EXPECT_EQ(Inspect(w).SelectedSheet(), kutai);
    EXPECT_EQ(Inspect(w).Grid()->sheet(), kutai);
    EXPECT_EQ(Inspect(w).Grid()->currentCell().y(), 3);
    EXPECT_EQ(Inspect(w).GetData(3).Record, made);
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).FormFields()[1]->text(), "4321");
    EXPECT_EQ(messages, QStringList{"お知らせ"});
    EXPECT_TRUE(frame.commands->Action("UpperSheet")->isEnabled());

    // A default result changes nothing.
    Inspect(w).SetModified(false);
    Inspect(w).Apply(EditResult());
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).SelectedSheet(), kutai);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(CommandWindowTest, TheResultSaysWhatIsReadAnewWhereTheKeysGoAndTheMessagesIcon) {
    Installation inst;
    auto w = Open(inst);
    ASSERT_TRUE(w);
    const DocumentInspection in(*w);
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));

    // The title of the shown sheet is read anew only when the result says it changed.
    ASSERT_FALSE(in.TitleFields().empty());
    TFieldText* title = in.TitleFields()[0];
    TData* shown = in.SelectedSheet();
    ASSERT_TRUE(shown);
    const int titleColumn = inst.defs->Defs.ColumnIndex(title->Tag->Field);
    const QString before = title->text();
    shown->SetValues(titleColumn, "新しい表題");
    in.Apply(EditResult());
    EXPECT_EQ(title->text(), before);
    EditResult retitled;
    retitled.ShownSheetChanged = true;
    in.Apply(retitled);
    EXPECT_EQ(title->text(), QStringLiteral("新しい表題"));

    // A field editor keeps what it holds over a recalculation that says so;
    // otherwise the stored value comes back over it.
    in.PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(in.FormFields()[0], Qt::LeftButton);
    ASSERT_TRUE(in.FormEditor()->hasFocus());
    in.FormEditor()->setText(QStringLiteral("打ちかけ"));
    EditResult pasted;
    pasted.Recalculated = true;
    pasted.KeepFieldText = true;
    in.Apply(pasted);
    EXPECT_EQ(in.FormEditor()->text(), QStringLiteral("打ちかけ"));
    pasted.KeepFieldText = false;
    in.Apply(pasted);
    EXPECT_NE(in.FormEditor()->text(), QStringLiteral("打ちかけ"));

    // The keys: to the sheet page's grid from the summary page; to the grid as shown.
    EditResult found;
    found.Focus = FocusBack::SheetPage;
    in.Apply(found);
    EXPECT_EQ(in.PageTabs()->currentIndex(), in.PageTabs()->count() - 1);
    EXPECT_TRUE(in.Grid()->hasFocus());
    in.Tree()->setFocus();
    ASSERT_TRUE(in.Tree()->hasFocus());
    EditResult deleted;
    deleted.Focus = FocusBack::Grid;
    in.Apply(deleted);
    EXPECT_TRUE(in.Grid()->hasFocus());
    in.Tree()->setFocus();
    in.Apply(EditResult());
    EXPECT_TRUE(in.Tree()->hasFocus());

    // The message with the icon the result names.
    EditResult refused;
    refused.Message = "拒否";
    refused.Icon = MessageIcon::Error;
    EditResult told;
    told.Message = "お知らせ";
    in.Apply(refused);
    in.Apply(told);
    EXPECT_EQ(messages, (QStringList{"拒否", "お知らせ"}));
    EXPECT_EQ(icons, (std::vector<MsgIcon>{MsgIcon::Error, MsgIcon::Information}));
}

}  // namespace
