/*
 * Runs the real document window against a fake frame and checks what it builds, shows, saves and
 * tells that frame. A test creates an Installation, puts an open or new request into the frame,
 * and lets the fixture create the window from that pending request. The window is then driven
 * through its commands, tree and grid, and its inner state is read through Inspect. Message boxes
 * and file dialogs go to handlers, so nothing waits for a user: messages are collected in the
 * fixture and answered with its current answer. Windows are locals declared after the
 * Installation, so they are destroyed before the context they were created with.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "../qt_printers.h"
#include "document/filedialogs.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "mdichild_fixture.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Shares one temporary folder, one fake frame and one message log between the windows of a test.
// Windows live in the test body, so they are gone before TearDown takes the handlers away and
// before the frame member is destroyed.
class MdiChildTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test writes its files
    // without a valid temporary folder.
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        // The handler reads answer when a message arrives, not when it is installed. A test can
        // therefore change answer between two closes of the same window.
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m);
            return answer;
        });
    }
    // The handlers are set globally and would outlive the fixture. The message handler captures
    // this, and tests install dialog handlers that capture their own locals, so leaving one in
    // place would give the next test dangling references.
    void TearDown() override {
        SetMessageHandler({});
        SetFileDialogHandler({});
        WindowCommands::SetFontDialogHandler({});
    }

    // Names may contain a subfolder. The folder is not created, which the failed-save test uses to
    // get a path that cannot be written.
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Opens a window for the frame's request and shows it at a known size.
    std::unique_ptr<TMDIChild> Make(Installation& inst) {
        // Create takes what to open from the frame, so frame.Open or frame.New must come first. It
        // returns null when the file cannot be read or a template parameter is abandoned; the
        // caller has to check the result.
        std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, inst.ctx));
        frame.active = w.get();
        if (w) {
            // The fixed size keeps row counts and layout heights comparable between tests. Events
            // are processed before returning so that the show and resize have taken effect when a
            // test starts measuring.
            w->resize(800, 600);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }

    // Writes the sample document afresh, then opens it, so a test may call this repeatedly with
    // different names or the same one. EXPECT is used because ASSERT returns without a value and
    // cannot stand in a function that returns a window.
    std::unique_ptr<TMDIChild> OpenEstimate(Installation& inst, const QString& name = "estimate.rsf") {
        EXPECT_TRUE(WriteEstimate(*inst.defs, Path(name)));
        frame.Open(Path(name));
        return Make(inst);
    }

    // The node whose caption is text, anywhere in the tree.
    static TSheetNode* Node(TMDIChild& w, const QString& text) {
        // The search goes depth first and returns the first exact match. Blanks count: the second
        // top sheet is found as "共有 " with its trailing blank, not as "共有". The result is null
        // when no caption matches.
        for (QTreeWidgetItemIterator it(DocumentInspection(w).Tree()); *it; ++it)
            if ((*it)->text(0) == text) return dynamic_cast<TSheetNode*>(*it);
        return nullptr;
    }

    // Returns the captions in display order, so a comparison covers the number and the order of
    // the tabs as well as their texts.
    static QStringList Tabs(const QTabBar* bar) {
        QStringList out;
        for (int i = 0; i < bar->count(); ++i) out << bar->tabText(i);
        return out;
    }

    static std::string Value(const TData* r, int c) { return r ? r->Values(c) : std::string("<none>"); }

    QTemporaryDir dir;
    // Holds the pending request that Create reads, and records what windows do to the frame:
    // enabled commands, status panels, menu state and call counts. Windows of the same test share
    // it.
    FakeFrame frame;
    // The log is not cleared within a test, so expected sizes are running totals. After one Cancel
    // and one No, for example, it holds two entries.
    std::vector<MessageRequest> messages;
    MsgAnswer answer = MsgAnswer::Ok;
};

// Checks the numbering of a fresh document and both ways out of its closing question. Serial
// restarts among siblings, while Seq runs through the whole document, each top sheet being
// followed directly by its total rows.
TEST_F(MdiChildTest, NewDocumentHasOneTopSheetPerClassWithTheFirstMatchingTotals) {
    Installation inst;
    frame.New(Path("new1.rsf"));
    auto w = Make(inst);
    ASSERT_TRUE(w);
    std::vector<TData*> tops = Inspect(w).Doc().TopSheets();
    ASSERT_EQ(tops.size(), 3u);
    // Sheet kind 0 (class 1, level 1) for the summary; kind 1 (all classes) for the others.
    const std::vector<std::vector<std::string>> totals = {{"総合計"}, {"小計", "合計"}, {"小計", "合計"}};
    const char* titles[] = {"総括書", "共有", "予備"};
    int expectSeq = 1;
    for (int c = 0; c < 3; ++c) {
        TData* top = tops[c];
        EXPECT_EQ(top->Serial, c + 1);
        EXPECT_EQ(top->Seq, expectSeq);
        EXPECT_EQ(top->Add, 1);
        EXPECT_EQ(top->Values(Name), titles[c]);
        EXPECT_EQ(top->Rows, nullptr);
        std::vector<std::string> names;
        int serial = 1;
        for (TData* t = top->TotalRows; t; t = t->Next) {
            names.push_back(t->Values(Name));
            EXPECT_EQ(t->Kind, 1);
            EXPECT_EQ(t->Serial, serial++);
            EXPECT_EQ(t->Owner, top);
            // serial was already raised by the Serial check above, hence the minus one. For the
            // first total row below a top sheet with Seq 3, serial is now 2 and the expected Seq
            // is 3 + 2 - 1 = 4.
            EXPECT_EQ(t->Seq, top->Seq + serial - 1);
        }
        EXPECT_EQ(names, totals[c]) << c;
        // The next top sheet follows the last total row. With one, two and two total rows the top
        // sheets get Seq 1, 3 and 6.
        expectSeq = top->Seq + static_cast<int>(names.size()) + 1;
    }
    // MaxSeq is one above the highest number given out: the third top sheet has Seq 6 and its two
    // total rows have 7 and 8.
    EXPECT_EQ(Inspect(w).Doc().MaxSeq, 9);
    // New documents open on the summary page, changed, and with the filler shown.
    EXPECT_EQ(Inspect(w).PageTabs()->currentIndex(), 0);
    EXPECT_EQ(Inspect(w).Pages()->currentIndex(), 0);
    EXPECT_TRUE(Inspect(w).FootPanel()->isVisible());
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_TRUE(Inspect(w).IsNew());
    EXPECT_EQ(w->windowTitle(), "new1");
    EXPECT_EQ(Inspect(w).SavePath(), Path("new1.rsf"));
    EXPECT_TRUE(frame.windowMenu);
    EXPECT_FALSE(Inspect(w).RepaintTimer()->isActive());
    EXPECT_EQ(Inspect(w).Tree()->NodeCount(), 3);
    EXPECT_TRUE(Inspect(w).Tree()->Lines());

    // Closing asks; Cancel keeps everything.
    answer = MsgAnswer::Cancel;
    // A close that is refused returns false and leaves the window usable, so the same window can
    // be closed again below with another answer.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("このまま 'new1' を保存しますか？"));
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages[0].icon, MsgIcon::Information);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_FALSE(QFile::exists(Path("new1.rsf")));
    // Yes writes the document, then the window closes.
    answer = MsgAnswer::Yes;
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(QFile::exists(Path("new1.rsf")));
}

// A template value that starts with a colon names a parameter, and the prompt's answer replaces
// the whole value. The template has to be changed before the window is created, because the new
// sheets are copied from it during creation.
TEST_F(MdiChildTest, NewDocumentAsksTemplateParametersOfTheSummaryTemplate) {
    Installation inst;
    inst.defs->Defs.SummaryTemplate->SetValues(Note, ":顧客");
    inst.prompt.answers["顧客"] = std::string("山田");
    frame.New(Path("p.rsf"));
    auto w = Make(inst);
    ASSERT_TRUE(w);
    // Each top sheet is its own copy, so the parameter is asked once per sheet.
    EXPECT_EQ(inst.prompt.asked, (std::vector<std::string>{"顧客", "顧客", "顧客"}));
    for (TData* top : Inspect(w).Doc().TopSheets()) EXPECT_EQ(top->Values(Note), "山田");

    // An abandoned parameter abandons the window.
    inst.prompt.answers["顧客"] = std::nullopt;
    frame.New(Path("q.rsf"));
    EXPECT_EQ(TMDIChild::Create(frame, inst.ctx), nullptr);
}

// The second argument of New gives the content and the first gives the identity. The records are
// those of the sample file, with MaxSeq 24 as when it is opened directly, but name and save path
// belong to the new document.
TEST_F(MdiChildTest, NewDocumentFromATemplateFileReadsItAndSavesUnderTheNewName) {
    Installation inst;
    ASSERT_TRUE(WriteEstimate(*inst.defs, Path("tmpl.rst")));
    frame.New(Path("est.rsf"), Path("tmpl.rst"));
    auto w = Make(inst);
    ASSERT_TRUE(w);
    EXPECT_EQ(Inspect(w).Doc().TopSheets().size(), 3u);
    EXPECT_EQ(Inspect(w).Doc().MaxSeq, 24);
    EXPECT_EQ(Inspect(w).SavePath(), Path("est.rsf"));
    EXPECT_EQ(w->FileName(), Path("est.rsf"));
    // The kind follows the new .rsf name rather than the .rst file that was read. Opening an .rst
    // file itself gives kind 1.
    EXPECT_EQ(Inspect(w).DocKind(), 0);
    // The document counts as changed before any edit, because nothing exists yet under the new
    // name. Saving clears the flag.
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).PageTabs()->currentIndex(), 0);
    ASSERT_TRUE(Inspect(w).Save());
    EXPECT_TRUE(QFile::exists(Path("est.rsf")));
    EXPECT_FALSE(Inspect(w).Modified());
}

// Follows one opened file through the tree: which records get nodes, how nodes and records point
// at each other, which images the nodes carry, and how the window title follows the selection.
TEST_F(MdiChildTest, OpenedEstimateBuildsTheTreeWithCaptionsPathsAndImages) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).PageTabs()->currentIndex(), 1);
    EXPECT_EQ(Inspect(w).Pages()->currentIndex(), 1);
    EXPECT_FALSE(Inspect(w).FootPanel()->isVisible());
    EXPECT_EQ(w->windowTitle(), "estimate");
    EXPECT_EQ(Inspect(w).SavePath(), Path("estimate.rsf"));
    EXPECT_EQ(Inspect(w).Doc().MaxSeq, 24);

    // Nodes: the three top sheets, 建築工事, 躯体 and 足場 (rows that own rows).
    EXPECT_EQ(Inspect(w).Tree()->NodeCount(), 6);
    ASSERT_EQ(Inspect(w).Tree()->topLevelItemCount(), 3);
    TSheetNode* summary = Inspect(w).Tree()->TopNode(0);
    EXPECT_EQ(Inspect(w).Tree()->Selected(), summary);
    EXPECT_TRUE(summary->isExpanded());
    EXPECT_EQ(Inspect(w).Tree()->TopNode(1)->text(0), "共有 ");  // an empty caption column keeps its blank
    TSheetNode* kenchiku = Node(*w, "建築工事");
    TSheetNode* kutai = Node(*w, "躯体");
    TSheetNode* ashiba = Node(*w, "足場 単管");
    ASSERT_TRUE(kenchiku && kutai && ashiba);
    EXPECT_EQ(kenchiku->parent(), summary);
    EXPECT_EQ(kutai->parent(), kenchiku);
    // Node and record refer to each other, so both directions have to be kept up when a node is
    // added or removed.
    EXPECT_EQ(kutai->Data()->TreeNode, kutai);
    EXPECT_EQ(Node(*w, "設備工事"), nullptr);  // a row without rows has no node

    // In this tree a node with nodes below it has two different images, such as 0 and 1 or 9 and
    // 8. A node without any has the same image for both states, such as 2 and 2.
    struct ImageCase {
        TSheetNode* node;
        int normal, selected;
    } images[] = {
        {summary, 0, 1}, {kenchiku, 0, 1}, {kutai, 2, 2},
        {Inspect(w).Tree()->TopNode(1), 9, 8},   // further class, with a sub-sheet
        {Inspect(w).Tree()->TopNode(2), 10, 10}, // further class, none
        {ashiba, 2, 2},
    };
    for (const ImageCase& c : images) {
        EXPECT_EQ(c.node->ImageIndex, c.normal) << c.node->text(0).toStdString();
        EXPECT_EQ(c.node->SelectedIndex, c.selected) << c.node->text(0).toStdString();
    }

    // Captions while moving through the tree; the Parent button follows.
    Inspect(w).Tree()->setCurrentItem(kutai);
    // The path leaves out the top sheet: 躯体 lies under 建築工事 under 総括書, but the title shows just
    // the last two steps.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("estimate 建築工事/躯体"));
    EXPECT_TRUE(frame.Enabled("UpperSheet"));
    Inspect(w).Tree()->setCurrentItem(kenchiku);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("estimate 建築工事"));
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(1));
    // A top sheet has an empty path, so only the blank after the document name remains. The title
    // set at opening has no such blank, because no selection change had built it.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("estimate "));
    EXPECT_FALSE(frame.Enabled("UpperSheet"));

    // Links resolved after loading.
    const TData* linked = nullptr;
    // The record is looked up by Seq because this row owns no rows and so has no tree node to
    // reach it by.
    for (auto& r : Inspect(w).Doc().DataList)
        if (r->Seq == 4) linked = r.get();
    ASSERT_TRUE(linked && linked->LinkTarget);
    EXPECT_EQ(linked->LinkTarget->Seq, 9);

    // Closing an unchanged document does not ask.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(messages.empty());
}

// GetData takes an absolute grid row, not a position on the screen. The total rows cover the last
// visible rows at whatever position the grid is scrolled to, and records fill the rows above them.
TEST_F(MdiChildTest, GridRowsMapToRecordsWithTheTotalBandBeforeAndAfterScrolling) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Inspect(w).Tree()->setCurrentItem(Node(*w, "躯体"));
    ASSERT_EQ(Inspect(w).Grid()->sheet(), Node(*w, "躯体")->Data());
    const int v = Inspect(w).Grid()->visibleRowCount();
    // Rows 1 to 3 are checked as ordinary rows, so the two band rows at v - 1 and v have to lie
    // well below them.
    ASSERT_GT(v, 6);
    EXPECT_EQ(Inspect(w).Grid()->topRow(), 1);
    EXPECT_EQ(Value(Inspect(w).GetData(1).Record, Name), "鉄筋");
    EXPECT_EQ(Value(Inspect(w).GetData(2).Record, Name), "型枠");
    EXPECT_EQ(Inspect(w).GetData(3).Record, nullptr);
    EXPECT_FALSE(Inspect(w).GetData(3).InBand);
    EXPECT_EQ(Inspect(w).GetData(0).Record, nullptr);
    EXPECT_EQ(Value(Inspect(w).GetData(v - 1).Record, Name), "小計");
    EXPECT_TRUE(Inspect(w).GetData(v - 1).InBand);
    EXPECT_EQ(Value(Inspect(w).GetData(v).Record, Name), "合計");
    EXPECT_TRUE(Inspect(w).GetData(v).InBand);

    Inspect(w).Grid()->setTopRow(6);
    ASSERT_EQ(Inspect(w).Grid()->topRow(), 6);
    // The last visible row is t + v2 - 1. If 20 rows are visible, the two totals sit in rows 19
    // and 20 at the top and in rows 24 and 25 once row 6 is the first.
    const int t = 6, v2 = Inspect(w).Grid()->visibleRowCount();
    EXPECT_EQ(Inspect(w).GetData(t).Record, nullptr);  // row 6 of a two-row sheet
    EXPECT_EQ(Value(Inspect(w).GetData(t + v2 - 2).Record, Name), "小計");
    EXPECT_EQ(Value(Inspect(w).GetData(t + v2 - 1).Record, Name), "合計");
    // A new selection starts at the top again.
    Inspect(w).Tree()->setCurrentItem(Node(*w, "建築工事"));
    EXPECT_EQ(Inspect(w).Grid()->topRow(), 1);
    EXPECT_EQ(Value(Inspect(w).GetData(1).Record, Name), "躯体");
    EXPECT_EQ(Value(Inspect(w).GetData(2).Record, Name), "仕上");
    // The sheet has far fewer records than the grid has rows. The minimum of data rows applies,
    // plus one for the header, and this is also what allows scrolling to row 6 above.
    EXPECT_EQ(Inspect(w).Grid()->rowCount(), 1 + MinGridDataRows);
}

// Selecting a sheet rebuilds the view tabs from its class and level and goes back to the first
// tab. If no view fits, all of them are offered, so the tab bar is not left empty.
TEST_F(MdiChildTest, ViewTabsFollowTheTreeClassAndLevel) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    struct Case {
        QString node;
        QStringList tabs;
        bool title;
    } cases[] = {
        {"総括書", {"全表示"}, true},           // class 1, level 0: the class-2 view is not offered
        {"建築工事", {"全表示", "明細"}, true},  // level 1 sheets see the level-2 view
        {"躯体", {"全表示"}, true},
        {"共有 ", {"共有用"}, false},           // title panel only for the first class
        {"予備", {"全表示", "共有用", "明細"}, false},  // nothing applies: every view
    };
    for (const Case& c : cases) {
        TSheetNode* n = Node(*w, c.node);
        ASSERT_TRUE(n) << c.node.toStdString();
        Inspect(w).Tree()->setCurrentItem(n);
        EXPECT_EQ(Tabs(Inspect(w).ViewTabs()), c.tabs) << c.node.toStdString();
        EXPECT_EQ(Inspect(w).ViewTabs()->currentIndex(), 0);
        EXPECT_EQ(Inspect(w).ViewIndex(), 0);
        EXPECT_EQ(!Inspect(w).TitlePanel()->isHidden(), c.title) << c.node.toStdString();
    }
    // Switching the view changes the grid's columns.
    Inspect(w).Tree()->setCurrentItem(Node(*w, "建築工事"));
    // TabViews translates a tab position into a number in the full list of views. Here the second
    // tab stands for view 2, because view 1 is not offered for this sheet.
    EXPECT_EQ(Inspect(w).TabViews(), (std::vector<int>{0, 2}));
    Inspect(w).ViewTabs()->setCurrentIndex(1);
    // ViewIndex counts tabs, not views: it is 1 here although the view shown is number 2.
    EXPECT_EQ(Inspect(w).ViewIndex(), 1);
    ASSERT_EQ(Inspect(w).Grid()->columns().size(), 3u);
    // Grid column 0 holds the row numbers, so three view columns occupy grid columns 1 to 3 and
    // the last of them is addressed as 3.
    EXPECT_EQ(Inspect(w).Grid()->catalogueColumn(3), Amount);
}

// Row heights and column widths are derived from the font and a width unit, so the exact numbers
// depend on the fonts substituted in SetUp.
TEST_F(MdiChildTest, FormDisplaySizesComeFromTheFont) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    EXPECT_EQ(FontHeight(Inspect(w).Grid()->font()), 13);
    EXPECT_EQ(Inspect(w).Grid()->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(Inspect(w).ViewTabs()->font().pixelSize(), 12);
    const int scroll = Inspect(w).Grid()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Inspect(w).Grid());
    // The row height has a lower limit set by the scroll bar, whose thickness depends on the style
    // in use. It is therefore asked for here instead of being written as a number.
    EXPECT_EQ(Inspect(w).Grid()->defaultRowHeight(), std::max(17, scroll));
    EXPECT_EQ(Inspect(w).Grid()->columnWidth(0), 26);
    EXPECT_EQ(Inspect(w).Grid()->columnWidth(1), 90);  // width 10 × unit 9
    // Six units of 9.
    EXPECT_EQ(Inspect(w).Grid()->columnWidth(2), 54);
    EXPECT_EQ(Inspect(w).Grid()->columns()[0].Title, "名称");
    EXPECT_EQ(Inspect(w).Grid()->columnCount(), 4);

    // The font dialog gives its font to grid and tree only.
    QFont big(QStringLiteral("ＭＳ ゴシック"));
    big.setPixelSize(20);
    // The handler also checks that the dialog starts from the font in use, 13 high, before it
    // hands back the one 20 high.
    WindowCommands::SetFontDialogHandler([&](const QFont& initial) {
        EXPECT_EQ(FontHeight(initial), 13);
        return std::optional<QFont>(big);
    });
    Inspect(w).Command(CommandId::Font)->trigger();
    EXPECT_EQ(FontHeight(Inspect(w).Grid()->font()), 20);
    EXPECT_EQ(FontHeight(Inspect(w).Tree()->font()), 20);
    EXPECT_EQ(FontHeight(Inspect(w).ViewTabs()->font()), 12);
    // An empty optional is a cancelled dialog, which has to leave the font of the previous choice
    // in place.
    WindowCommands::SetFontDialogHandler([](const QFont&) { return std::optional<QFont>(); });
    Inspect(w).Command(CommandId::Font)->trigger();
    EXPECT_EQ(FontHeight(Inspect(w).Grid()->font()), 20);
}

// Checks the fields made from the layout, the values they display and the heights of the panels
// holding them. The editors are separate widgets that come after the fields, which shows in the
// summary editor's name: number 2 after fields 0 and 1.
TEST_F(MdiChildTest, SummaryFormAndTitlePanelAreBuiltFromTheLayout) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    ASSERT_EQ(Inspect(w).FormFields().size(), 2u);
    EXPECT_EQ(Inspect(w).FormFields()[0]->objectName(), "edtFInp0");
    EXPECT_EQ(Inspect(w).FormFields()[1]->objectName(), "edtFInp1");
    EXPECT_EQ(Inspect(w).FormFields()[0]->geometry(), QRect(120, 10, 200, 20));
    EXPECT_EQ(Inspect(w).FormFields()[0]->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(Inspect(w).FormFields()[1]->frameShape(), QFrame::Box);
    EXPECT_EQ(Inspect(w).FormFields()[1]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(Inspect(w).FormFields()[0]->parentWidget(), Inspect(w).FormPanel());
    EXPECT_EQ(Inspect(w).FormEditor()->objectName(), "edtFInp2");
    EXPECT_EQ(Inspect(w).TitleEditor()->objectName(), "edtTInp1");
    // The label is a raised panel with its caption.
    QLabel* label = nullptr;
    // The window hands out its fields but not its labels, so the label is found by its caption.
    // The ASSERT guards the uses of the pointer that follow.
    for (QLabel* l : Inspect(w).FormPanel()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("件名")) label = l;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->geometry(), QRect(10, 10, 100, 20));
    EXPECT_EQ(label->frameShadow(), QFrame::Raised);

    // Values shown with their formats: the summary sheet's record has 金額 unformatted.
    EXPECT_EQ(Inspect(w).FormFields()[0]->text(), "総括書");
    EXPECT_EQ(Inspect(w).TitleFields()[0]->text(), "総括書");
    TData* summary = Inspect(w).SummarySheet();
    // The record is written directly, so the form is refreshed by hand afterwards. The field shows
    // the formatted text while the record keeps the plain 1234567.
    summary->SetValues(Amount, "1234567");
    summary->SetFormats(Amount, "#,##0");
    Inspect(w).RecalcForm();
    EXPECT_EQ(Inspect(w).FormFields()[1]->text(), "1,234,567");
    Inspect(w).Tree()->setCurrentItem(Node(*w, "躯体"));
    EXPECT_EQ(Inspect(w).TitleFields()[0]->text(), "躯体");
    EXPECT_EQ(Inspect(w).TitleEditor()->geometry(), QRect(6, 5, 148, 18));

    // Heights: title = bottom + top; the summary page is its contents plus 10.
    EXPECT_EQ(Inspect(w).TitlePanel()->height(), 24 + 4);
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(Inspect(w).FootPanel()->isVisible());
    EXPECT_EQ(Inspect(w).Pages()->height(), 60 + 10 + 10);
    w->resize(700, 500);
    QApplication::processEvents();
    // The height comes from the contents alone, so making the window smaller leaves it at 80.
    EXPECT_EQ(Inspect(w).Pages()->height(), 80);
}

// The menus hold an item for every template and merely hide those that do not suit the selected
// sheet. A template's number is kept in the action's data, so it stays right whichever items are
// visible.
TEST_F(MdiChildTest, TemplateMenuItemsFollowTheSelectedSheet) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    auto visible = [&](const char* menu) {
        std::vector<int> tags;
        for (QAction* a : Inspect(w).TemplateItems(menu))
            if (a->isVisible()) tags.push_back(a->data().toInt());
        return tags;
    };
    struct Case {
        QString node;
        std::vector<int> rows, create, change;
    } cases[] = {
        {"総括書", {0}, {1, 2}, {0, 1}},   // level 0: creates level-2 sheets, changes level-1 ones
        {"建築工事", {0, 2}, {1}, {1, 2}},
        {"共有 ", {0, 1}, {1}, {1}},
        {"躯体", {0}, {1}, {1}},
    };
    for (const Case& c : cases) {
        Inspect(w).Tree()->setCurrentItem(Node(*w, c.node));
        const std::string n = c.node.toStdString();
        EXPECT_EQ(visible("RowIns1"), c.rows) << n;
        EXPECT_EQ(visible("RowIns2"), c.rows) << n;
        // RowItems has to list the same template numbers as the visible row items, in the same
        // order.
        EXPECT_EQ(Inspect(w).RowItems(), c.rows) << n;
        EXPECT_EQ(visible("KN2"), c.create) << n;
        EXPECT_EQ(visible("KN3"), c.create) << n;
        EXPECT_EQ(visible("N16"), c.create) << n;
        EXPECT_EQ(visible("K1"), c.change) << n;
        EXPECT_EQ(visible("N15"), c.change) << n;
    }
    // All three items exist, although just one is visible for the sheet selected last.
    EXPECT_EQ(Inspect(w).TemplateItems("KN2").size(), 3);
    EXPECT_EQ(Inspect(w).TemplateItems("RowIns1").value(1)->text(), "共有行");
}

// Separates commands that are disabled from those that can be triggered, then checks menu titles,
// a shortcut and the calls passed on to the frame.
TEST_F(MdiChildTest, LaterCommandsArePresentButDisabled) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    for (CommandId id : {CommandId::TableReference, CommandId::ShowColumns})
        EXPECT_FALSE(Inspect(w).Command(id)->isEnabled()) << RowOf(id).Name;
    const CommandId live[] = {
        CommandId::New, CommandId::Open, CommandId::Close, CommandId::Save, CommandId::SaveAs,
        CommandId::Html, CommandId::Exit, CommandId::ToolBar, CommandId::StatusBar, CommandId::Tree,
        CommandId::Font, CommandId::Undo, CommandId::RowDelete, CommandId::SheetDelete,
        CommandId::TreeSheetDelete, CommandId::Search, CommandId::Replace, CommandId::FindNext,
        CommandId::FindPrevious, CommandId::DecimalsUp, CommandId::DecimalsDown, CommandId::AlignLeft,
        CommandId::AlignCenter, CommandId::AlignRight, CommandId::Rounding, CommandId::Formula,
        CommandId::ColumnReplace, CommandId::ColumnWidth, CommandId::HideColumn, CommandId::Preview,
        CommandId::Print};
    for (CommandId id : live) EXPECT_TRUE(Inspect(w).Command(id)->isEnabled()) << RowOf(id).Name;
    // The kind and "共有" submenus.
    for (const char* name : {"RowIns1", "RowIns2", "NShare", "NShare2", "KN2", "KN3", "N15", "K1", "N16"}) {
        ASSERT_TRUE(Inspect(w).MenuItem(name)) << name;
        EXPECT_TRUE(Inspect(w).MenuItem(name)->isEnabled()) << name;
    }
    // Moving up needs a sheet above: off on a top sheet, on below one.
    EXPECT_FALSE(Inspect(w).Command(CommandId::UpperSheet)->isEnabled());
    Inspect(w).Tree()->setCurrentItem(Node(*w, "躯体"));
    EXPECT_TRUE(Inspect(w).Command(CommandId::UpperSheet)->isEnabled());
    // The tree's "シートの削除" is offered and changes nothing.
    const size_t records = Inspect(w).Doc().DataList.size();
    Inspect(w).Command(CommandId::TreeSheetDelete)->trigger();
    EXPECT_EQ(Inspect(w).Doc().DataList.size(), records);
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_FALSE(Inspect(w).Command(CommandId::ShowColumns)->isVisible());
    EXPECT_EQ(Inspect(w).Command(CommandId::Save)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Inspect(w).Command(CommandId::SaveAs)->text(), QStringLiteral("名前を付けて保存(&A)..."));
    QStringList titles;
    for (QMenu* m : w->MergeMenus()) titles << m->title();
    EXPECT_EQ(titles, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "検索(&S)", "書式(&O)"}));

    // The live ones reach the frame.
    Inspect(w).Command(CommandId::New)->trigger();
    Inspect(w).Command(CommandId::Open)->trigger();
    Inspect(w).Command(CommandId::Exit)->trigger();
    EXPECT_EQ(frame.newCalls, 1);
    EXPECT_EQ(frame.openCalls, 1);
    EXPECT_EQ(frame.closeCalls, 1);
}

// The document name ends at the first dot, so plan.old.rsf gives "plan" and is saved as plan.rsf.
// FileName still tells which file was opened; it differs from SavePath in that case.
TEST_F(MdiChildTest, EditionCasesOfNamesKindsAndCaptions) {
    Installation inst;
    struct Case {
        QString file;
        QString docName, caption, savePath, templateCaption;
    } cases[] = {
        {"plan.rsf", "plan", "plan", "plan.rsf", ""},
        {"plan.old.rsf", "plan", "plan", "plan.rsf", ""},
        {"form.rst", "form", "form.rst", "form.rst", QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ - form 建築工事")},
    };
    for (const Case& c : cases) {
        auto w = OpenEstimate(inst, c.file);
        ASSERT_TRUE(w) << c.file.toStdString();
        EXPECT_EQ(Inspect(w).DocName(), c.docName);
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(Inspect(w).SavePath(), Path(c.savePath));
        EXPECT_EQ(w->FileName(), Path(c.file));
        EXPECT_EQ(Inspect(w).PageTabs()->currentIndex(), 1);
        EXPECT_FALSE(Inspect(w).Modified());
        if (!c.templateCaption.isEmpty()) {
            EXPECT_EQ(Inspect(w).DocKind(), 1);
            Inspect(w).Tree()->setCurrentItem(Node(*w, "建築工事"));
            EXPECT_EQ(w->windowTitle(), c.templateCaption);
        }
        // The file may already be there, either because it was just opened or because an earlier
        // case saved it. Removing it first makes the check below prove that this Save wrote it.
        QFile::remove(Path(c.savePath));
        ASSERT_TRUE(Inspect(w).Save());
        EXPECT_TRUE(QFile::exists(Path(c.savePath))) << c.savePath.toStdString();
    }
}

// Goes through an accepted, a cancelled and a failed Save As, then a failed plain Save. The new
// name and the cleared Modified flag are taken over only after the file has been written.
TEST_F(MdiChildTest, SaveAsTakesTheNewNameAndAFailedSaveKeepsModified) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    FileDialogRequest seen;
    // The last value is the index of the chosen filter entry, counted from 0, so 1 is the template
    // entry. The handler reads next by reference, so assigning to it below changes the answer of
    // the following dialog.
    FileDialogAnswer next{true, Path("copy"), 1};
    SetFileDialogHandler([&](const FileDialogRequest& r) {
        seen = r;
        return next;
    });
    inst.settings.ProgramFolder = dir.path();
    Inspect(w).SetModified(true);
    ASSERT_TRUE(Inspect(w).SaveAs());
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.title, QStringLiteral("ﾌｧｲﾙ名を付けて保存"));
    EXPECT_EQ(seen.folder, dir.path());
    EXPECT_EQ(seen.filter, QStringLiteral("Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst|全てのﾌｧｲﾙ|*.*"));
    // No extension with the template entry chosen: ".rst"; the window stays a document.
    EXPECT_EQ(Inspect(w).SavePath(), Path("copy.rst"));
    EXPECT_EQ(w->FileName(), Path("copy.rst"));
    EXPECT_EQ(Inspect(w).DocName(), "copy");
    EXPECT_EQ(Inspect(w).DocKind(), 0);
    // A top sheet is selected, so the path after the name is empty and the title ends in a blank.
    EXPECT_EQ(w->windowTitle(), "copy ");
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_TRUE(QFile::exists(Path("copy.rst")));

    // The saved file reads back with the same records.
    {
        Document back;
        TRecordData header;
        // ReadDocument takes a byte string, so the name is put into the encoding of the file
        // system first.
        ASSERT_TRUE(ReadDocument(QFile::encodeName(Path("copy.rst")).toStdString(), back, header,
                                 inst.defs->Defs.ClassDef).ok);
        EXPECT_EQ(back.DataList.size(), Inspect(w).Doc().DataList.size());
        EXPECT_EQ(header.Names, inst.defs->DefaultHeader.Names);
    }

    // Cancelled: nothing changes.
    next = {false, {}, 0};
    Inspect(w).SetModified(true);
    EXPECT_FALSE(Inspect(w).SaveAs());
    EXPECT_EQ(Inspect(w).SavePath(), Path("copy.rst"));
    EXPECT_TRUE(Inspect(w).Modified());

    // A folder that does not exist: the writer's message, error icon, names and Modified kept.
    next = {true, Path("missing/other.rsf"), 0};
    EXPECT_FALSE(Inspect(w).SaveAs());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_EQ(Inspect(w).SavePath(), Path("copy.rst"));
    EXPECT_TRUE(Inspect(w).Modified());

    // Plain save to a path that cannot be written, also through the frame's button.
    Inspect(w).SetSavePath(Path("missing/x.rsf"));
    Inspect(w).Trigger(CommandId::Save);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Inspect(w).Modified());
    // ... and closing with Yes then keeps the window open rather than lose the changes.
    answer = MsgAnswer::Yes;
    // The question is answered with Yes, the save fails again, and close returns false. Answering
    // No afterwards skips the save, so the window can go.
    EXPECT_FALSE(w->close());
    answer = MsgAnswer::No;
    EXPECT_TRUE(w->close());
}

// Activation turns the frame's document commands on and sets up the status panels, and closing
// takes both back. A refused close must leave them as they are.
TEST_F(MdiChildTest, CloseAnswersAndWhatClosingTellsTheFrame) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    w->FormActivate();
    // The document's commands come on, the frame's tool buttons with them.
    const char* const documentCommands[] = {"Save", "SaveAs", "Close", "Undo", "RowInsert", "RowDelete",
                                            "SheetCreate", "LowerSheet", "Tree", "Font"};
    for (const char* c : documentCommands) EXPECT_TRUE(frame.Enabled(c)) << c;
    EXPECT_FALSE(frame.Enabled("UpperSheet"));
    ASSERT_EQ(frame.panels.PanelCount(), 3);
    EXPECT_EQ(frame.panels.PanelWidth(0), 90);
    EXPECT_EQ(frame.panels.PanelWidth(1), 54);
    EXPECT_TRUE(frame.panels.PanelOwnerDrawn(0));
    EXPECT_FALSE(frame.panels.PanelOwnerDrawn(2));
    EXPECT_TRUE(frame.panels.HasPainter());

    QFile f(Path("estimate.rsf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are read before any change, so that closing with No can be checked against the
    // exact content and not just the file's existence.
    const QByteArray original = f.readAll();
    f.close();
    TData* summary = Inspect(w).SummarySheet();
    summary->SetValues(Note, "changed");
    // Writing to a record directly does not pass through an edit command, so the flag is set here
    // to make closing ask.
    Inspect(w).SetModified(true);

    int closedSignals = 0;
    QObject::connect(w.get(), &DocumentWindow::Closed, [&] { ++closedSignals; });
    answer = MsgAnswer::Cancel;
    EXPECT_FALSE(w->close());
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(frame.Enabled("Save"));
    EXPECT_EQ(frame.panels.PanelCount(), 3);

    // No: the file stays as it was; the frame's buttons go off, panels are cleared.
    answer = MsgAnswer::No;
    // The number of open windows decides about the window menu: with 1 this is the last window and
    // the menu goes off; with 2 it stays on.
    frame.windows = 1;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(closedSignals, 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    f.close();
    for (const char* c : documentCommands) EXPECT_FALSE(frame.Enabled(c)) << c;
    EXPECT_EQ(frame.panels.PanelCount(), 0);
    EXPECT_FALSE(frame.panels.HasPainter());
    EXPECT_FALSE(frame.windowMenu);
    // One message came from the cancelled close and one from the close answered with No.
    EXPECT_EQ(messages.size(), 2u);

    // Yes writes the change.
    auto w2 = OpenEstimate(inst, "second.rsf");
    ASSERT_TRUE(w2);
    Inspect(w2).SummarySheet()->SetValues(Note, "kept");
    Inspect(w2).SetModified(true);
    frame.windows = 2;
    // The previous close turned the menu off, so it is turned on again to make the check after
    // this close meaningful.
    frame.windowMenu = true;
    answer = MsgAnswer::Yes;
    EXPECT_TRUE(w2->close());
    EXPECT_TRUE(frame.windowMenu);  // another window is still open
    Document back;
    TRecordData header;
    ASSERT_TRUE(ReadDocument(QFile::encodeName(Path("second.rsf")).toStdString(), back, header,
                             inst.defs->Defs.ClassDef).ok);
    EXPECT_EQ(back.DataList.front()->Values(Note), "kept");
}

// Both windows show the same sample document, so one total is changed in the second to make the
// paintings differ. Activating the first again has to bring back its painting exactly.
TEST_F(MdiChildTest, StatusBarPaintsTheActiveDocumentsTotals) {
    Installation inst;
    auto a = OpenEstimate(inst, "a.rsf");
    ASSERT_TRUE(a);
    auto b = OpenEstimate(inst, "b.rsf");
    ASSERT_TRUE(b);
    TData* totalB = Inspect(b).SummarySheet()->TotalRows;
    ASSERT_TRUE(totalB);
    totalB->SetValues(Amount, "7");
    frame.panels.resize(400, 20);
    auto grab = [&] {
        QImage img(frame.panels.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        frame.panels.render(&img);
        return img;
    };
    a->FormActivate();
    const QImage shotA = grab();
    b->FormActivate();
    const QImage shotB = grab();
    EXPECT_NE(shotA, shotB);
    a->FormActivate();
    EXPECT_EQ(grab(), shotA);

    // Without total rows only the titles are drawn, at the right.
    Inspect(a).SummarySheet()->TotalRows = nullptr;
    const QImage noTotals = grab();
    EXPECT_NE(noTotals, shotA);
    QImage expected(QSize(200, 20), QImage::Format_RGB32);
    expected.fill(Qt::white);
    // Both images start from the same white copy. Each painter is confined to a block so that it
    // has finished with its image before the two are compared.
    QImage drawn = expected;
    {
        QPainter p(&drawn);
        Inspect(a).PaintStatusPanel(p, 0, QRect(0, 0, 200, 20));
    }
    {
        QPainter p(&expected);
        p.drawText(QRect(0, 0, 200, 20), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, "金額");
    }
    EXPECT_EQ(drawn, expected);

    // A window taken down without a close leaves no painter behind to call.
    a.reset();
    EXPECT_FALSE(frame.panels.HasPainter());
    EXPECT_EQ(frame.panels.MessageText(), QString());
}

// The second record owns no rows and gets no node, so the tree would show a single entry and
// starts hidden. The window's command, the frame's button and the panel then have to agree after
// each toggle.
TEST_F(MdiChildTest, OneNodeDocumentOpensWithTheTreeHidden) {
    Installation inst(1);
    DocBuilder b;
    b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
    b.Add(2, 1, 0, {{Name, "行"}});
    ASSERT_TRUE(b.Write(*inst.defs, Path("one.rsf")));
    frame.Open(Path("one.rsf"));
    auto w = Make(inst);
    ASSERT_TRUE(w);
    EXPECT_EQ(Inspect(w).Tree()->NodeCount(), 1);
    // isHidden reports the panel's own state, whereas isVisible would also be false whenever a
    // parent is not shown.
    EXPECT_TRUE(Inspect(w).TreePanel()->isHidden());
    EXPECT_FALSE(Inspect(w).Command(CommandId::Tree)->isChecked());
    EXPECT_FALSE(frame.commands->Action("Tree")->isChecked());
    EXPECT_FALSE(Inspect(w).Tree()->Lines());
    // The toggle shows it again and presses btnView; the frame's button does the same.
    Inspect(w).Command(CommandId::Tree)->trigger();
    EXPECT_FALSE(Inspect(w).TreePanel()->isHidden());
    EXPECT_TRUE(Inspect(w).Command(CommandId::Tree)->isChecked());
    EXPECT_TRUE(frame.commands->Action("Tree")->isChecked());
    Inspect(w).Trigger(CommandId::Tree);
    EXPECT_TRUE(Inspect(w).TreePanel()->isHidden());
    EXPECT_FALSE(frame.commands->Action("Tree")->isChecked());
}

// Toggles must work from both sides: triggering a command changes the frame, and a change made
// elsewhere has to reach the check marks before the View menu is seen.
TEST_F(MdiChildTest, TogglesOfToolBarStatusBarAndTree) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    EXPECT_TRUE(Inspect(w).Command(CommandId::Tree)->isChecked());
    Inspect(w).Command(CommandId::ToolBar)->trigger();
    EXPECT_FALSE(frame.toolBar);
    Inspect(w).Command(CommandId::ToolBar)->trigger();
    EXPECT_TRUE(frame.toolBar);
    Inspect(w).Command(CommandId::StatusBar)->trigger();
    EXPECT_FALSE(frame.statusBar);
    EXPECT_FALSE(Inspect(w).Command(CommandId::StatusBar)->isChecked());
    Inspect(w).Command(CommandId::StatusBar)->trigger();
    EXPECT_TRUE(frame.statusBar);

    // Opening the View menu takes the marks from the frame and the tree.
    frame.toolBar = false;
    frame.statusBar = false;
    Inspect(w).TreePanel()->hide();
    // Index 2 is the View menu, after File and Edit.
    QMenu* view = w->MergeMenus().at(2);
    // The signal is emitted by name, which runs the window's update without popping up a menu.
    QMetaObject::invokeMethod(view, "aboutToShow");
    EXPECT_FALSE(Inspect(w).Command(CommandId::ToolBar)->isChecked());
    EXPECT_FALSE(Inspect(w).Command(CommandId::StatusBar)->isChecked());
    EXPECT_FALSE(Inspect(w).Command(CommandId::Tree)->isChecked());
    Inspect(w).TreePanel()->show();

    // Hiding the tree gives the grid the focus.
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    Inspect(w).Tree()->setFocus();
    QApplication::processEvents();
    Inspect(w).Command(CommandId::Tree)->trigger();
    EXPECT_TRUE(Inspect(w).TreePanel()->isHidden());
    EXPECT_TRUE(Inspect(w).Grid()->hasFocus());
    EXPECT_FALSE(frame.commands->Action("Tree")->isChecked());
}

// Dissolving happens on the selection change away from a sheet that has no rows left, provided it
// is not a top sheet. The record itself stays as a row of its owner and loses just its node and
// its total rows.
TEST_F(MdiChildTest, AnEmptyBreakdownDissolvesWhenLeft) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    // Make 設備工事 an empty breakdown with one total row, as a new sub-sheet is.
    TData* row = nullptr;
    for (auto& r : Inspect(w).Doc().DataList)
        if (r->Seq == 4) row = r.get();
    ASSERT_TRUE(row);
    AppendChild(Inspect(w).Edit().Doc, row, 1, 6);
    ASSERT_TRUE(row->TotalRows);
    TSheetNode* summary = Inspect(w).Tree()->TopNode(0);
    // AppendChild works on the records alone, so the node is added and the images are refreshed by
    // hand to match what the document now holds.
    TSheetNode* node = Inspect(w).Tree()->AddSheetNode(summary, row, "設備工事");
    Inspect(w).Tree()->UpdateImages();
    // Counted after the total row was added, so that equality below shows that nothing was removed
    // from the record list.
    const size_t records = Inspect(w).Doc().DataList.size();

    Inspect(w).Tree()->setCurrentItem(node);
    EXPECT_EQ(Inspect(w).Grid()->sheet(), row);
    Inspect(w).Tree()->setCurrentItem(summary);
    // The caption is looked up again instead of using node, which no longer belongs to the tree at
    // this point.
    EXPECT_EQ(Node(*w, "設備工事"), nullptr);
    EXPECT_EQ(row->TreeNode, nullptr);
    EXPECT_EQ(row->TotalRows, nullptr);
    EXPECT_EQ(row->Rows, nullptr);
    EXPECT_EQ(row->Owner, summary->Data());
    EXPECT_EQ(Inspect(w).Doc().DataList.size(), records);  // the total row stays, belonging to no sheet
    EXPECT_EQ(Inspect(w).Tree()->NodeCount(), 6);

    // A breakdown with rows and an empty top sheet are kept.
    Inspect(w).Tree()->setCurrentItem(Node(*w, "躯体"));
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(2));
    Inspect(w).Tree()->setCurrentItem(summary);
    EXPECT_TRUE(Node(*w, "躯体"));
    EXPECT_TRUE(Node(*w, "予備"));
    EXPECT_EQ(Inspect(w).Tree()->NodeCount(), 6);

    // A breakdown whose last row is gone also dissolves, and its owner's image changes.
    TSheetNode* ashiba = Node(*w, "足場 単管");
    TSheetNode* shared = Inspect(w).Tree()->TopNode(1);
    EXPECT_EQ(shared->ImageIndex, 9);
    Inspect(w).Tree()->setCurrentItem(ashiba);
    // The rows are cut off while the sheet is selected, so it is already empty when the next
    // selection leaves it. Its node pointer must not be used after that.
    ashiba->Data()->Rows = nullptr;
    Inspect(w).Tree()->setCurrentItem(shared);
    EXPECT_EQ(Node(*w, "足場 単管"), nullptr);
    EXPECT_EQ(shared->ImageIndex, 10);
    EXPECT_EQ(shared->SelectedIndex, 10);
}

// A name written to a record reaches the tree at once, with its outer blanks trimmed. Values
// written directly recalculate nothing until a cell is committed, and that commit then covers the
// whole tree, not just the edited sheet.
TEST_F(MdiChildTest, CaptionsFollowCellChangesAndACommitRollsUp) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    TSheetNode* kutai = Node(*w, "躯体");
    SetCellByName(inst.defs->Defs, kutai->Data(), "名称", "  基礎躯体 ");
    EXPECT_EQ(kutai->text(0), "基礎躯体");

    // A formula on the summary's total row, and a changed total below: the
    // window recomputes the sheet and rolls the whole tree up.
    TData* summary = Inspect(w).SummarySheet();
    TData* total = summary->TotalRows;
    total->SetFormulas(Amount, "[数量]*2");
    TData* kenchiku = Node(*w, "建築工事")->Data();
    // This is the second of the sheet's two total rows. It is the last total that passes its value
    // up to the row owning the sheet, so 5000 is expected in 建築工事 itself.
    TData* last = kenchiku->TotalRows->Next;
    last->SetValues(Amount, "5000");
    // A name typed on the summary sheet: the commit recalculates the sheet and its tree.
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0));
    Inspect(w).Grid()->setFocus();
    Inspect(w).Grid()->setCurrentCell(1, 2);
    // A character typed into the grid opens the cell editor. The Return therefore goes to the
    // editor, and events are processed in between so that it is ready.
    QTest::keyClicks(Inspect(w).Grid(), "x");
    QApplication::processEvents();
    QTest::keyClick(Inspect(w).CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    // Grid rows count from 1 below the header and RowAt counts from 0, so grid row 2 is record 1.
    EXPECT_EQ(RowAt(Inspect(w).SummarySheet(), 1)->Values(Name), "x");
    // The formula doubles 数量, so 6 corresponds to a quantity of 3 in the total row.
    EXPECT_EQ(total->Values(Amount), "6");
    EXPECT_EQ(kenchiku->Values(Amount), "5000");
}

// A failed read is reported once with the error icon, and the caller receives null instead of an
// empty window.
TEST_F(MdiChildTest, UnreadableFileGivesNoWindow) {
    Installation inst;
    frame.Open(Path("nothing.rsf"));
    EXPECT_EQ(TMDIChild::Create(frame, inst.ctx), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
}

// Needs no window, so it does without the fixture. Images 4, 6 and 7 are exempt from the size
// check, but they still have to contain something drawn.
TEST(SheetImages, EveryImageOfTheListIsDrawn) {
    for (int i : {0, 1, 2, 4, 6, 7, 8, 9, 10}) {
        QImage img = SheetImage(i).toImage();
        ASSERT_FALSE(img.isNull()) << i;
        if (i != 4 && i != 6 && i != 7) {
            EXPECT_EQ(img.size(), QSize(16, 16)) << i;
        }
        bool drawn = false;
        // The scan stops at the first pixel that is not fully transparent. An image of the right
        // size with nothing painted on it would leave drawn false.
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x) drawn = qAlpha(img.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << i;
    }
    // QImage compares contents, so these checks catch two indexes that draw the same picture,
    // which would make the tree's states look alike.
    EXPECT_NE(SheetImage(0).toImage(), SheetImage(9).toImage());
    EXPECT_NE(SheetImage(0).toImage(), SheetImage(1).toImage());
}

}  // namespace
