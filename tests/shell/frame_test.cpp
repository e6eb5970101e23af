/*
 * Tests the MDI frame of a document editor together with the file-name rules, filter conversion,
 * drop-down rule and new-document dialog it relies on. The frame tests share a fixture that builds
 * a TMDIForm on a temporary folder and gives it a factory for recording document windows; a test
 * opens paths or triggers actions, then compares the log, the frame's request and the window
 * count. Message boxes and file dialogs are answered by installed handlers, which have to be put
 * back before the objects they capture go away. Menus and dialogs that run their own event loop
 * are answered by zero timers, armed before the call that blocks. The dialog tests drive TNewDoc
 * directly on folders they fill themselves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QStandardItemModel>
#include <QTreeView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QToolButton>

#include "../qt_printers.h"
#include "document/commands/command.h"
#include "document/commands/commandtable.h"
#include "document/docnames.h"
#include "document/documentwindow.h"
#include "document/filedialogs.h"
#include "shell/mdiform.h"
#include "document/messagebox.h"
#include "shell/newdoc.h"
#include "definitions/settings.h"

using namespace tavix;

// The document name ends at the first dot of the file name, while dots in the folder part don't
// count: "/my.dir/noext" gives "noext". The save path is the folder, that name and the extension
// for the document kind, so "/work/plan.old.rsf" with kind 0 becomes "/work/plan.rsf".
TEST(DocNames, KindsNamesAndSavePaths) {
    // docKind is an input, passed to SavePathOf, where 0 leads to ".rsf" and 1 to ".rst"; kind,
    // docName and savePath are the expected results.
    struct Case {
        const char* path;
        FileKind kind;
        const char* docName;
        int docKind;
        const char* savePath;
    } cases[] = {
        {"/work/plan.rsf", FileKind::Document, "plan", 0, "/work/plan.rsf"},
        {"/work/plan.old.rsf", FileKind::Document, "plan", 0, "/work/plan.rsf"},
        {"/t/form.rst", FileKind::Template, "form", 1, "/t/form.rst"},
        {"/t/A.RST", FileKind::Document, "A", 0, "/t/A.rsf"},  // the extension test respects case
        {"/t/A.HTM", FileKind::Document, "A", 0, "/t/A.rsf"},
        {"/t/page.html", FileKind::Html, "page", 0, "/t/page.rsf"},
        {"/t/page.htm", FileKind::Html, "page", 0, "/t/page.rsf"},
        {"/t/plan.a.rst", FileKind::Document, "plan", 0, "/t/plan.rsf"},  // extension "a.rst"
        {"/my.dir/noext", FileKind::Document, "noext", 0, "/my.dir/noext.rsf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOfFile(c.path), c.kind) << c.path;
        EXPECT_EQ(DocNameOf(c.path), QString::fromUtf8(c.docName)) << c.path;
        EXPECT_EQ(SavePathOf(c.path, c.docKind), QString::fromUtf8(c.savePath)) << c.path;
    }
    // The extension is everything after the first dot, which is why "plan.a.rst" counts as a
    // document above and not as a template.
    EXPECT_EQ(FileExtension("/t/plan.a.rst"), "a.rst");
    // The flag picks ".rst" over ".rsf", but only for a path that has no extension; "est.txt"
    // keeps its own even with the flag set.
    EXPECT_EQ(WithDefaultExtension("/t/est", true), "/t/est.rst");
    EXPECT_EQ(WithDefaultExtension("/t/est", false), "/t/est.rsf");
    EXPECT_EQ(WithDefaultExtension("/t/est.txt", true), "/t/est.txt");
    // With an empty third argument the separating space stays, so the expected caption ends in a
    // blank. Kind 1 puts the template word in front.
    EXPECT_EQ(WindowCaption(0, "plan", ""), "plan ");
    EXPECT_EQ(WindowCaption(1, "form", "A/B"), QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ - form A/B"));
}

// Sizes below 1000 are given in bytes. From 1000 on they are divided by 1000, not 1024, and the
// rest is dropped: 1999 gives 1KB and 123456 gives 123KB.
TEST(DocNames, SizeTexts) {
    EXPECT_EQ(SizeText(0), QStringLiteral("0ﾊﾞｲﾄ"));
    EXPECT_EQ(SizeText(999), QStringLiteral("999ﾊﾞｲﾄ"));
    EXPECT_EQ(SizeText(1000), QStringLiteral("1KB"));
    EXPECT_EQ(SizeText(1999), QStringLiteral("1KB"));
    EXPECT_EQ(SizeText(123456), QStringLiteral("123KB"));
}

TEST(DocNames, FramePlacement) {
    // A 640x480 screen is filled completely, and the other two arguments have no effect on the
    // result.
    EXPECT_EQ(FramePlacement(QSize(640, 480), 20, 4), QRect(0, 0, 640, 480));
    // On the larger screen the frame keeps 20 free on the left and on the right, so the width is
    // 1024 - 40 = 984. It starts at the top edge and is 768 - 80 + 8 = 696 high.
    QRect r = FramePlacement(QSize(1024, 768), 20, 4);
    EXPECT_EQ(r.left(), 20);
    EXPECT_EQ(r.top(), 0);
    EXPECT_EQ(r.width(), 984);
    EXPECT_EQ(r.height(), 768 - 80 + 8);
}

TEST(FileDialogs, FiltersInQtForm) {
    // The input alternates label and pattern, split by "|". In the result the pattern stands in
    // the parentheses, with blanks in place of semicolons; the last label has no parentheses of
    // its own, so they are added to it.
    EXPECT_EQ(QtFilters("Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|HTML ﾄﾞｷｭﾒﾝﾄ (*.html;*.htm)|*.html;*.htm|全てのﾌｧｲﾙ|*.*"),
              (QStringList{"Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)", "HTML ﾄﾞｷｭﾒﾝﾄ (*.html *.htm)", "全てのﾌｧｲﾙ (*)"}));
    // "*.*" means every file, those without a dot in their name too.
    EXPECT_EQ(QtFilters("A (*.*)|*.*;*.rsf"), QStringList{"A (* *.rsf)"});
}

namespace {

// A document window that only remembers what the frame asked of it.
class StandIn : public DocumentWindow {
public:
    // refuseClose and log point into the fixture and aren't owned, so the fixture's members have
    // to outlive the window.
    StandIn(QString file, QList<QMenu*> menus, bool* refuseClose, QStringList* log)
        : file_(std::move(file)), menus_(std::move(menus)), refuse_(refuseClose), log_(log) {
        editor_ = new QWidget(this);
        // A plain QWidget takes no focus from a click or the Tab key; this policy lets it act as
        // an editor would.
        editor_->setFocusPolicy(Qt::StrongFocus);
    }
    QString FileName() const override { return file_; }
    QList<QMenu*> MergeMenus() const override { return menus_; }
    // The widget that should get the focus back when a press closes the frame's drop-down list.
    QWidget* DropDownReturnEditor() const override { return editor_; }
    // The tag is logged with the command because it carries the chosen kind for commands started
    // from a kind menu.
    void RunCommand(const CommandRow& row, int tag) override {
        *log_ << QStringLiteral("%1:%2:%3").arg(file_, QString::fromLatin1(row.Name)).arg(tag);
    }
    // The prefix sets this entry apart from a command entry; CommandsRun skips entries by it.
    void FormActivate() override { *log_ << "activate:" + file_; }
    QWidget* editor_;

protected:
    // Logs before it decides, so a refused close shows up in the log too. Only a file ending in
    // "b.rsf" ever refuses, and only while the flag is set.
    void closeEvent(QCloseEvent* e) override {
        *log_ << "close:" + file_;
        // The flag is read through the pointer at the moment of closing, so a test can change it
        // after the windows are open.
        if (*refuse_ && file_.endsWith("b.rsf")) e->ignore();
        else e->accept();
    }

private:
    QString file_;
    QList<QMenu*> menus_;
    bool* refuse_;
    QStringList* log_;
};

// Shared by the tests that need a live frame. The frame is declared before refuse and log, so
// plain member destruction would take those two away first; TearDown therefore destroys the frame
// explicitly.
struct FrameFixture : ::testing::Test {
    QTemporaryDir dir;
    TSettings settings;
    std::unique_ptr<TMDIForm> frame;
    bool refuse = false;
    QStringList log;
    QMenu* docMenu = nullptr;
    MessageHandler oldMessages;
    // Texts of the message boxes the frame asked for, in order; nothing is shown on screen.
    QStringList messages;

    void SetUp() override {
        settings.ProgramFolder = dir.path();
        settings.BaseName = "TAVIX";
        frame = std::make_unique<TMDIForm>(settings);
        // Owned by the frame, so the pointer is valid only while the frame exists. Its title
        // equals that of the frame's own file menu on purpose: merging has to swap the menu
        // although the caption stays the same.
        docMenu = new QMenu(QStringLiteral("ファイル(&F)"), frame.get());
        docMenu->addAction(QStringLiteral("文書の項目"));
        // The factory gets no path; it reads it from the frame's request, which must therefore be
        // filled in before the factory is called. All windows made here hand out the same docMenu.
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* {
            return new StandIn(f.Request().RequestFile, {docMenu}, &refuse, &log);
        });
        // Tests press at fixed points such as (400, 300) from the frame's corner, so a smaller
        // frame could put those points outside it.
        frame->resize(800, 600);
        frame->show();
        // Answers each message with OK at once, as a real box would halt the test. The returned
        // handler is kept so that TearDown can put it back.
        oldMessages = SetMessageHandler([this](const MessageRequest& r) {
            messages << r.text;
            return MsgAnswer::Ok;
        });
    }
    // The installed handler captures this fixture, so it has to be replaced before the fixture
    // dies. Clearing refuse keeps a window from turning down a close while the frame goes, and the
    // frame goes while log and refuse still exist.
    void TearDown() override {
        SetMessageHandler(oldMessages);
        refuse = false;
        frame.reset();
    }
    // What the stand-ins were asked to run, "path:command:tag".
    QStringList CommandsRun() const {
        // Filters by prefix, so a path that itself began with "activate:" or "close:" would be
        // dropped; the temporary folder's absolute paths don't.
        QStringList out;
        for (const QString& e : log)
            if (!e.startsWith("activate:") && !e.startsWith("close:")) out << e;
        return out;
    }
    // Only visible menus are listed, so a menu that exists but is hidden doesn't appear here.
    QStringList MenuTitles() const {
        QStringList t;
        for (QAction* a : frame->menuBar()->actions())
            if (a->isVisible()) t << a->text();
        return t;
    }
};

}  // namespace

TEST_F(FrameFixture, MenusMergeWithTheActiveDocument) {
    // With no document open the window menu is hidden, which leaves five titles out of the six
    // menus on the bar.
    EXPECT_EQ(MenuTitles(), (QStringList{"ファイル(&F)", "表示(&V)", "グループ(&G)", "ツール(&T)", "ヘルプ(&H)"}));
    frame->OpenPath(dir.filePath("a.rsf"));
    // Lets pending events run, activation among them, before the merged menu bar is read.
    QApplication::processEvents();
    // The document's group-5 menu replaces the frame's; the window menu appears only with windows (shown by them).
    QStringList titles = MenuTitles();
    EXPECT_EQ(titles.first(), "ファイル(&F)");
    EXPECT_FALSE(titles.contains("表示(&V)"));
    // Both file menus carry the same title, so only comparing the menu pointer proves that the
    // document's menu took the place of the frame's.
    EXPECT_EQ(frame->menuBar()->actions().first()->menu(), docMenu);
    EXPECT_TRUE(log.contains("activate:" + dir.filePath("a.rsf")));
}

TEST_F(FrameFixture, ToolBarStartStatesAndForwarding) {
    // The buttons' states before any document is open: only those that need no document are
    // enabled.
    struct B {
        const char* name;
        bool enabled;
    } start[] = {{"New", true}, {"Open", true}, {"Save", false}, {"Print", false}, {"RowInsert", false},
                 {"btnView", false}, {"btnProp", false}};
    for (const B& b : start) {
        ASSERT_TRUE(frame->Button(b.name)) << b.name;
        EXPECT_EQ(frame->Button(b.name)->isEnabled(), b.enabled) << b.name;
    }
    EXPECT_EQ(frame->Button("Save")->toolTip(), "保存");
    EXPECT_EQ(frame->Button("btnChild")->toolTip(), "下位ｼｰﾄに移動");
    // Each button shows its command's one action, the one the menus show.
    for (const CommandRow& row : CommandRows()) {
        // Commands without a tool bar button have a null name here and are left out.
        if (!row.Button) continue;
        ASSERT_TRUE(frame->Button(row.Button)) << row.Button;
        EXPECT_EQ(frame->Button(row.Button)->defaultAction(), frame->Commands().Action(row.Name)) << row.Button;
    }
    EXPECT_EQ(frame->Commands().Action(CommandId::Save), frame->Commands().Action("Save"));
    // The commands the frame carries out itself are bound from the start.
    for (CommandId id : {CommandId::Html, CommandId::ReferenceGroups, CommandId::Preview, CommandId::Print})
        EXPECT_TRUE(frame->Commands().HasHandler(id)) << RowOf(id).Name;
    // The kinds are the choice: the button's face opens them as its arrow does.
    EXPECT_EQ(frame->Button("RowInsert")->popupMode(), QToolButton::InstantPopup);

    // With a window active, the buttons of commands this build carries out come on.
    frame->FillKindMenus({"明細行", "小計行"}, {"内訳"});
    frame->OpenPath(dir.filePath("a.rsf"));
    QApplication::processEvents();
    EXPECT_TRUE(frame->Button("Save")->isEnabled());
    EXPECT_TRUE(frame->Button("RowInsert")->isEnabled());
    EXPECT_TRUE(frame->Button("Print")->isEnabled());
    EXPECT_TRUE(frame->Button("Preview")->isEnabled());
    EXPECT_FALSE(frame->Button("Tmp")->isEnabled());  // row templates come later
    // A real click rather than a trigger, so the path from the button through its action to the
    // active document is tested as well.
    QTest::mouseClick(frame->Button("Save"), Qt::LeftButton);
    // KindMenu(false) holds the row kinds and KindMenu(true) the sheet kinds. Entry 1 of the first
    // arrives as "RowInsert:1", entry 0 of the second as "SheetCreate:0".
    frame->KindMenu(false)->actions().at(1)->trigger();
    frame->KindMenu(true)->actions().at(0)->trigger();
    EXPECT_EQ(CommandsRun(),
              (QStringList{dir.filePath("a.rsf") + ":Save:0", dir.filePath("a.rsf") + ":RowInsert:1",
                           dir.filePath("a.rsf") + ":SheetCreate:0"}));
}

TEST_F(FrameFixture, TheFaceOfAKindButtonOpensItsMenuAndActsOnNothing) {
    frame->FillKindMenus({"明細行", "小計行"}, {"内訳"});
    frame->OpenPath(dir.filePath("a.rsf"));
    QApplication::processEvents();
    // Drops what opening the window logged, so the final message on a failure shows only what the
    // clicks caused.
    log.clear();
    for (const char* button : {"RowInsert", "btnSheet"}) {
        QToolButton* b = frame->Button(button);
        QMenu* kinds = frame->KindMenu(QString(button) == "btnSheet");
        bool shown = false;
        // The menu opens modally: note it and close it again.
        QObject::connect(kinds, &QMenu::aboutToShow, kinds, [&shown, kinds] {
            shown = true;
            // A direct close would come too early, since the menu is only about to show. The zero
            // timer fires inside the menu's own event loop and ends it; without that the click
            // below would not return.
            QTimer::singleShot(0, kinds, &QMenu::close);
        }, Qt::SingleShotConnection);
        // Presses near the left edge at half height, away from the drop-down arrow, because the
        // face of the button is what is being tested.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        EXPECT_TRUE(shown) << button;
    }
    // Opening a menu without choosing an entry must not run the command with some default kind.
    EXPECT_TRUE(CommandsRun().isEmpty()) << log.join(" ").toStdString();
}

TEST_F(FrameFixture, MenuTableCaptionsShortcutsStatesAndSeparators) {
    // "-" a separator; "~" an item hidden. Commands whose dialogs are not in this
    // build yet (user information, reference groups, column sets, options, data
    // source) stay disabled until they are.
    struct Item {
        // An empty shortcut means that the item has none; for separators only the caption counts.
        const char* caption;
        const char* shortcut;
        bool enabled;
    };
    // Order matters at both levels: menus and items are compared by position with what the menu
    // bar holds when no document is open.
    const std::vector<std::pair<QString, std::vector<Item>>> expected = {
        {"ファイル(&F)",
         {{"新規(&N)...", "Ctrl+N", true}, {"開く(&O)...", "Ctrl+O", true}, {"閉じる(&C)", "", false},
          {"上書き保存(&S)", "Ctrl+S", false}, {"名前を付けて保存(&A)...", "", false},
          {"HTML 形式で保存(&H)...", "", false}, {"-", "", true}, {"ユーザー情報設定(&I)...", "", false},
          {"-", "", true}, {"印刷プレビュー(&V)...", "", false}, {"印刷(&P)...", "", false}, {"-", "", true},
          {"終了(&X)", "", true}}},
        {"表示(&V)", {{"ツール バー(&T)", "", true}, {"ステータス バー(&S)", "", true}}},
        {"グループ(&G)",
         {{"テーブル参照(&T)...", "", false}, {"表示列(&C)...", "", false}, {"-", "", true}, {"行(&R)", "", true},
          {"シート(&S)", "", true}}},
        {"ツール(&T)", {{"オプション(&O)...", "", false}, {"データソースの設定(&S)", "", false}}},
        {"ウィンドウ(&W)", {{"並べて表示(&T)", "", true}, {"重ねて表示(&C)", "", true}}},
        {"ヘルプ(&H)",
         // (Qt reports a hidden action as disabled.)
         {{"目次(&C)", "", true}, {"~オプション(&O)...", "", false}, {"~キーワードで検索(&S)...", "", false},
          {"-", "", true}, {"Tavix ホームページ", "", true}, {"-", "", true},
          {"バージョン情報(&A)...", "", true}}},
    };
    const QList<QAction*> tops = frame->menuBar()->actions();
    // An assertion rather than an expectation, since the loop below indexes expected and tops with
    // the same counter.
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        QMenu* menu = tops[m]->menu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), expected[m].first);
        // The window menu is on the bar from the start but hidden, because no document window
        // exists yet.
        EXPECT_EQ(tops[m]->isVisible(), expected[m].first != "ウィンドウ(&W)") << m;
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size())) << menu->title().toStdString();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& e = expected[m].second[static_cast<size_t>(i)];
            QString caption = QString::fromUtf8(e.caption);
            const bool hidden = caption.startsWith('~');
            // The mark is only part of this table, so it has to go before the caption is compared.
            if (hidden) caption = caption.mid(1);
            if (caption == "-") {
                EXPECT_TRUE(items[i]->isSeparator()) << menu->title().toStdString() << " " << i;
                continue;
            }
            EXPECT_EQ(items[i]->text(), caption);
            EXPECT_EQ(items[i]->shortcut().toString(), e.shortcut) << e.caption;
            EXPECT_EQ(items[i]->isEnabled(), e.enabled) << e.caption;
            EXPECT_EQ(items[i]->isVisible(), !hidden) << e.caption;
        }
    }
    // The two bars start checked; the row and sheet submenus are empty.
    EXPECT_TRUE(frame->Commands().Action(CommandId::ToolBar)->isChecked());
    EXPECT_TRUE(frame->Commands().Action(CommandId::StatusBar)->isChecked());
    QMenu* group = tops[2]->menu();
    // Entries 3 and 4 of the group menu, counting the separator at 2, are the row and sheet
    // submenus. They stay empty until FillKindMenus is called.
    EXPECT_TRUE(group->actions().at(3)->menu()->actions().isEmpty());
    EXPECT_TRUE(group->actions().at(4)->menu()->actions().isEmpty());
}

TEST_F(FrameFixture, BarTogglesAndTheViewMenusCheckRefresh) {
    // Found by its object name, so renaming the tool bar makes this null and breaks the checks
    // below.
    auto* bar = frame->findChild<QToolBar*>("CoolBar1");
    QAction* tb = frame->Commands().Action(CommandId::ToolBar);
    QAction* sb = frame->Commands().Action(CommandId::StatusBar);
    tb->trigger();
    // isHidden reads the bar's own hidden state and doesn't depend on the frame being visible, as
    // isVisible would.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(tb->isChecked());
    tb->trigger();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(tb->isChecked());
    // Opening the menu takes the check from the bar, whoever hid it.
    bar->hide();
    // Hiding the bar directly bypasses the action, so its check is out of date until the menu is
    // about to open.
    EXPECT_TRUE(tb->isChecked());
    // The signal is emitted by hand, which runs the refresh without opening a popup. Entry 1 is
    // the frame's view menu, and only as long as no document has merged its menus.
    emit frame->menuBar()->actions().at(1)->menu()->aboutToShow();
    EXPECT_FALSE(tb->isChecked());
    sb->trigger();
    EXPECT_FALSE(sb->isChecked());
    EXPECT_TRUE(frame->statusBar()->isHidden());
    sb->trigger();
    EXPECT_TRUE(sb->isChecked());
    EXPECT_FALSE(frame->statusBar()->isHidden());
}

TEST_F(FrameFixture, WindowMenuTilesAndCascades) {
    frame->OpenPath(dir.filePath("a.rsf"));
    frame->OpenPath(dir.filePath("b.rsf"));
    QApplication::processEvents();
    // Taken once and used for both layouts, so the same two windows are compared before and after.
    const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    frame->Commands().Action(CommandId::Tile)->trigger();
    // Tiled windows may not overlap. Cascaded ones must overlap and still have different corners,
    // or the upper would cover the title of the lower.
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    frame->Commands().Action(CommandId::Cascade)->trigger();
    EXPECT_TRUE(subs[0]->geometry().intersects(subs[1]->geometry()));
    EXPECT_NE(subs[0]->geometry().topLeft(), subs[1]->geometry().topLeft());
}

TEST_F(FrameFixture, ToolBarOrderHintsSeparatorsAndStartStates) {
    struct B {
        const char* name;  // "|" a separator
        const char* hint;
        // shown is the visibility of the action, not of the widget; dropDown means that a press
        // opens the menu straight away.
        bool shown, enabled, checkable, dropDown;
    } const expected[] = {
        {"New", "新規作成", true, true, false, false},
        {"Open", "開く", true, true, false, false},
        {"Save", "保存", true, false, false, false},
        {"|", "", true, false, false, false},
        {"Db", "受注DB登録", false, false, false, false},
        {"Print", "印刷", true, false, false, false},
        {"Preview", "ﾌﾟﾚﾋﾞｭｰ", true, false, false, false},
        {"|", "", true, false, false, false},
        {"Cut", "切り取り", true, false, false, false},
        {"ClipCopy", "ｺﾋﾟｰ", true, false, false, false},
        {"Paste", "貼り付け", true, false, false, false},
        {"|", "", true, false, false, false},
        {"RowInsert", "行追加", true, false, false, true},
        {"RowDelete", "行削除", true, false, false, false},
        {"btnSheet", "ｼｰﾄ作成", true, false, false, true},
        {"RefBtn", "ﾃｰﾌﾞﾙ参照", true, false, false, false},
        {"|", "", true, false, false, false},
        {"btnChild", "下位ｼｰﾄに移動", true, false, false, false},
        {"Parent", "上位ｼｰﾄに移動", true, false, false, false},
        {"Find", "検索", true, false, false, false},
        {"|", "", true, false, false, false},
        {"btnView", "ﾂﾘｰ表示", true, false, true, false},
        {"|", "", true, false, false, false},
        {"btnRight", "右詰め", true, false, false, false},
        {"btnCenter", "中央", true, false, false, false},
        {"btnLeft", "左詰め", true, false, false, false},
        {"btnDecdown", "小数点表示桁下げ", true, false, false, false},
        {"btnDecup", "小数点表示桁上げ", true, false, false, false},
        {"BtnAppend", "まるめ計算", true, false, false, false},
        {"btnProp", "計算式", true, false, false, false},
        {"Tmp", "行ﾃﾝﾌﾟﾚｰﾄ", false, false, true, false},
    };
    auto* bar = frame->findChild<QToolBar*>("CoolBar1");
    ASSERT_TRUE(bar);
    // Actions come in the order they stand on the bar, separators and hidden buttons included, so
    // index i fits the table only if all of them are listed there.
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        const B& e = expected[i];
        // Separators have a widget of their own too, so this must not be null for any entry.
        QWidget* w = bar->widgetForAction(actions[i]);
        ASSERT_TRUE(w) << i;
        EXPECT_EQ(actions[i]->isVisible(), e.shown) << e.name;
        if (QString(e.name) == "|") {
            EXPECT_TRUE(actions[i]->isSeparator()) << "position " << i;
            EXPECT_EQ(w->width(), 8) << "separator at " << i;
            // A separator has no button name, hint or state to compare; the cast below would also
            // give null for it.
            continue;
        }
        auto* b = qobject_cast<QToolButton*>(w);
        ASSERT_TRUE(b) << e.name;
        EXPECT_EQ(b->objectName(), e.name) << i;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(e.hint)) << e.name;
        EXPECT_EQ(b->isEnabled(), e.enabled) << e.name;
        EXPECT_EQ(b->isCheckable(), e.checkable) << e.name;
        EXPECT_EQ(b->popupMode() == QToolButton::InstantPopup, e.dropDown) << e.name;
        EXPECT_TRUE(b->autoRaise()) << e.name;
        EXPECT_EQ(b->height(), 24) << e.name;
        // The width is fixed only for plain buttons; those with a kind menu are left out of this
        // check.
        if (!e.dropDown) {
            EXPECT_EQ(b->width(), 25) << e.name;
        }
    }
}

TEST_F(FrameFixture, OpenTwiceSaysItIsBeingEdited) {
    frame->OpenPath(dir.filePath("a.rsf"));
    frame->OpenPath(dir.filePath("a.rsf"));
    // The second request for the same path opens nothing and gives one message instead.
    EXPECT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(messages, QStringList{"編集中です。"});
    // Another spelling of the same path is another window.
    frame->OpenPath(dir.path() + "/./a.rsf");
    EXPECT_EQ(frame->DocumentWindowCount(), 2);
    EXPECT_EQ(frame->Request().RequestKind, 0);
    frame->OpenPath(dir.filePath("t.rst"));
    EXPECT_EQ(frame->Request().RequestKind, 1);
    // For a template opened directly the request names the file itself as its template, and the
    // kind changes from 0 to 1. RequestNew stays false, since an existing path was opened.
    EXPECT_EQ(frame->Request().RequestTemplate, dir.filePath("t.rst"));
    EXPECT_FALSE(frame->Request().RequestNew);
}

// With a, b and c open, c is asked first and closes, b refuses, and a is never asked; the frame
// stays open with two windows. Once refusing is off, a second close takes b and then a. Windows
// closed before the refusal aren't brought back.
TEST_F(FrameFixture, ClosingGoesLastToFirstAndStopsAtCancel) {
    for (const char* n : {"a.rsf", "b.rsf", "c.rsf"}) frame->OpenPath(dir.filePath(n));
    // Set after the windows are open; only b.rsf reacts to it.
    refuse = true;
    log.clear();
    EXPECT_FALSE(frame->close());
    QApplication::processEvents();
    // Closing a window may activate another and log that; only the close entries matter for the
    // order.
    log = log.filter("close:");
    EXPECT_EQ(log, (QStringList{"close:" + dir.filePath("c.rsf"), "close:" + dir.filePath("b.rsf")}));
    EXPECT_EQ(frame->DocumentWindowCount(), 2);  // a and b stay
    EXPECT_TRUE(frame->isVisible());
    refuse = false;
    log.clear();
    EXPECT_TRUE(frame->close());
    QApplication::processEvents();
    log = log.filter("close:");
    EXPECT_EQ(log, (QStringList{"close:" + dir.filePath("b.rsf"), "close:" + dir.filePath("a.rsf")}));
}

namespace {

// Takes the addresses the shell would be given.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // QDesktopServices calls the slot by its name as text, so it has to be invokable through the
    // meta-object system. Renaming it without changing the string passed to setUrlHandler would
    // cut the link.
    Q_INVOKABLE void Open(const QUrl& url) { urls << url; }
};

}  // namespace

TEST_F(FrameFixture, NewAndOpenDialogsAndWhatTheyLeadTo) {
    QList<FileDialogRequest> asked;
    // Captured by reference: what is assigned here before each call is what the next file dialog
    // answers. The default value acts as a cancelled dialog.
    FileDialogAnswer answer;
    auto old = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked << r;
        return answer;
    });
    UrlCatcher shell;
    // Local files the frame hands to the desktop land in the catcher instead of starting a
    // browser.
    QDesktopServices::setUrlHandler("file", &shell, "Open");

    // New: the kind dialog first; cancelling it asks for no path.
    QTimer::singleShot(0, [this] { frame->NewDocDialog()->reject(); });
    frame->NewChild();
    EXPECT_TRUE(asked.isEmpty());
    // RequestNew is set even though the dialog was cancelled, so on its own it doesn't tell that a
    // document was created.
    EXPECT_TRUE(frame->Request().RequestNew);

    QTimer::singleShot(0, [this] { frame->NewDocDialog()->accept(); });
    // The answer holds accepted, path and filter index. The path has no extension, so index 0
    // decides for ".rsf", and "est" becomes "est.rsf" with kind 0.
    answer = {true, dir.filePath("est"), 0};
    frame->NewChild();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].title, "新規作成");
    EXPECT_EQ(asked[0].folder, dir.path());
    EXPECT_EQ(asked[0].filter, QStringLiteral("Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst"));
    EXPECT_EQ(asked[0].filterIndex, 0);
    ASSERT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(frame->DocumentWindows().last()->FileName(), dir.filePath("est.rsf"));
    EXPECT_EQ(frame->Request().RequestKind, 0);

    // New onto a path that is open: told, and no window.
    QTimer::singleShot(0, [this] { frame->NewDocDialog()->accept(); });
    // The answer is still "est", which becomes "est.rsf" again and matches the open window. The
    // check for an open path therefore comes after the extension is added.
    frame->NewChild();
    EXPECT_EQ(messages, QStringList{"編集中です。"});
    EXPECT_EQ(frame->DocumentWindowCount(), 1);

    // Open: its own title and filter; RequestNew cleared; a template is edited as itself.
    asked.clear();
    // This path has its own extension, so the kind follows from ".rst".
    answer = {true, dir.filePath("form.rst"), 1};
    frame->OpenChild();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].title, "ﾌｧｲﾙを開く");
    EXPECT_EQ(asked[0].folder, dir.path());
    EXPECT_EQ(asked[0].filter, QStringLiteral("Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst|"
                                              "HTML ﾄﾞｷｭﾒﾝﾄ (*.html;*.htm)|*.html;*.htm"));
    EXPECT_EQ(asked[0].filterIndex, 0);
    EXPECT_FALSE(frame->Request().RequestNew);
    EXPECT_EQ(frame->Request().RequestKind, 1);
    EXPECT_EQ(frame->Request().RequestTemplate, dir.filePath("form.rst"));
    EXPECT_EQ(frame->DocumentWindowCount(), 2);

    // HTML goes to the shell; the request keeps its kind and template.
    answer = {true, dir.filePath("page.html"), 2};
    frame->OpenChild();
    EXPECT_EQ(frame->DocumentWindowCount(), 2);
    EXPECT_EQ(shell.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("page.html"))});
    // RequestFile has moved on to the HTML file although no window was made for it.
    EXPECT_EQ(frame->Request().RequestFile, dir.filePath("page.html"));
    EXPECT_EQ(frame->Request().RequestKind, 1);

    // Cancelled: nothing changes.
    answer = {};
    frame->OpenChild();
    EXPECT_EQ(frame->Request().RequestFile, dir.filePath("page.html"));
    // The catcher is a local object, so the desktop service has to let go of it before the test
    // ends.
    QDesktopServices::unsetUrlHandler("file");
    // The installed handler refers to asked and answer on this stack frame, so it can't stay in
    // place.
    SetFileDialogHandler(old);
}

TEST_F(FrameFixture, NewAsksKindThenPath) {
    FileDialogRequest seen;
    auto old = SetFileDialogHandler([&](const FileDialogRequest& r) {
        seen = r;
        // The counterpart to filter index 0 in the test above: the same "est" with index 1 becomes
        // "est.rst" and the request gets kind 1. The chosen filter, not the kind dialog, makes it
        // a template.
        return FileDialogAnswer{true, dir.filePath("est"), 1};  // the template filter entry
    });
    QTimer::singleShot(0, [this] { frame->NewDocDialog()->accept(); });
    frame->NewChild();
    // Put back before the checks, so a failing assertion that leaves the test early can't leave a
    // handler with a reference to seen behind.
    SetFileDialogHandler(old);
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.title, "新規作成");
    EXPECT_EQ(seen.folder, dir.path());
    ASSERT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(frame->DocumentWindows().first()->FileName(), dir.filePath("est.rst"));
    EXPECT_EQ(frame->Request().RequestKind, 1);
    EXPECT_TRUE(frame->Request().RequestNew);
}

TEST_F(FrameFixture, ApplicationHookClosesAnOpenDropDown) {
    frame->OpenPath(dir.filePath("a.rsf"));
    QApplication::processEvents();
    // The cast holds because the fixture's factory creates nothing but StandIn windows.
    auto* doc = static_cast<StandIn*>(frame->DocumentWindows().first());
    doc->editor_->show();
    auto* list = new QWidget(nullptr, Qt::Popup);  // a stand-in for the field list
    // Becomes null once the list is destroyed, which is how the test can ask about it without
    // touching a dead object.
    QPointer<QWidget> guard(list);
    list->resize(100, 80);
    list->move(frame->geometry().topLeft() + QPoint(50, 50));
    list->show();
    // From here on the frame may destroy the list, so the test uses it only through the guard
    // after the outside press.
    frame->SetDropDownList(list);

    // A press inside the list keeps it.
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_TRUE(guard);
    EXPECT_EQ(frame->DropDownList(), list);

    // A press elsewhere gives the focus back to the editor and destroys the list.
    QTest::mousePress(frame->MdiArea()->viewport(), Qt::LeftButton, {}, QPoint(400, 400));
    QApplication::processEvents();
    // processEvents doesn't reliably deliver deferred deletions posted at the same loop level, so
    // they are sent explicitly before the guard is read.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    EXPECT_EQ(frame->DropDownList(), nullptr);
}

TEST_F(FrameFixture, ClientAreaTakesAnyDragAndIgnoresTheDrop) {
    QWidget* area = frame->MdiArea()->viewport();
    EXPECT_TRUE(area->acceptDrops());
    // Plain text, which is no document, shows that the drag is accepted whatever it carries.
    QMimeData data;
    data.setText("anything");
    const QPoint bare(5, 5);
    // The events are built by hand and sent straight to the viewport, so no real drag with its own
    // event loop is needed.
    QDragEnterEvent enter(bare, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(area, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(bare, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(bare, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(area, &drop);
    // The drop is taken without effect: no document window comes from it.
    EXPECT_EQ(frame->DocumentWindowCount(), 0);

    // Over a document window the drag is that window's business, not the frame's.
    frame->OpenPath(dir.filePath("a.rsf"));
    QApplication::processEvents();
    QMdiSubWindow* sub = frame->MdiArea()->subWindowList().first();
    // Moves the window over the corner, so its geometry is known to lie inside the area the event
    // is sent to.
    sub->move(0, 0);
    QDragMoveEvent overDocument(sub->geometry().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
    // Cleared beforehand, so an accepted state after sending could only come from the handling of
    // this event.
    overDocument.ignore();
    QApplication::sendEvent(area, &overDocument);
    EXPECT_FALSE(overDocument.isAccepted());
    EXPECT_EQ(frame->DocumentWindowCount(), 1);
}

// Each row sets up list, editor and active document, sends one mouse event and checks two separate
// results: whether the list is gone and whether the editor has the focus. The hidden-editor and
// hidden-list rows show that either can happen without the other.
TEST_F(FrameFixture, ApplicationHookConditions) {
    frame->OpenPath(dir.filePath("a.rsf"));
    QApplication::processEvents();
    auto* doc = static_cast<StandIn*>(frame->DocumentWindows().first());
    QWidget* elsewhere = frame->MdiArea()->viewport();
    // Holds the focus before each event, so a move to the editor can be told from the editor
    // having had it already. The status bar takes ownership of it.
    auto* focusKeeper = new QLineEdit;
    frame->statusBar()->addWidget(focusKeeper);
    struct Case {
        const char* what;
        QEvent::Type type;
        Qt::MouseButton button;
        // The first three are the state before the event, the next two the expected outcome.
        bool listShown, editorShown, documentActive;
        bool listGone, editorFocused;
    } const cases[] = {
        {"left press in the client area", QEvent::MouseButtonPress, Qt::LeftButton, true, true, true, true, true},
        {"left press on the caption bar", QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton, true, true, true,
         true, true},
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, true, true, true, false, false},
        {"release", QEvent::MouseButtonRelease, Qt::LeftButton, true, true, true, false, false},
        {"hidden editor keeps its focus", QEvent::MouseButtonPress, Qt::LeftButton, true, false, true, true, false},
        {"hidden list is neither destroyed nor forgotten", QEvent::MouseButtonPress, Qt::LeftButton, false, true,
         true, false, true},
        {"no active document window", QEvent::MouseButtonPress, Qt::LeftButton, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        // A tool window rather than a popup: it neither grabs the mouse nor closes by itself on an
        // outside press, so only the frame's hook can be the cause of what happens.
        auto* list = new QWidget(nullptr, Qt::Tool);
        QPointer<QWidget> guard(list);
        list->setGeometry(QRect(frame->geometry().topLeft() + QPoint(50, 50), QSize(100, 80)));
        if (c.listShown) list->show();
        doc->editor_->setVisible(c.editorShown);
        // A null sub-window leaves the document open but inactive, which is the state the last row
        // needs.
        frame->MdiArea()->setActiveSubWindow(c.documentActive ? frame->MdiArea()->subWindowList().first() : nullptr);
        QApplication::processEvents();
        focusKeeper->setFocus();
        // These two are preconditions: without the focus on the keeper and the wanted active
        // state, the results below would prove nothing.
        ASSERT_EQ(frame->focusWidget(), focusKeeper) << c.what;
        ASSERT_EQ(frame->ActiveDocument() != nullptr, c.documentActive) << c.what;
        frame->SetDropDownList(list);
        // The list covers 50 to 150 across and 50 to 130 down from the frame's corner, so (400,
        // 300) is outside it in every row.
        const QPoint global = frame->geometry().topLeft() + QPoint(400, 300);
        // A press on the caption belongs to the top-level window, so that row goes to the frame
        // and the others to the client area.
        QWidget* target = c.type == QEvent::NonClientAreaMouseButtonPress ? static_cast<QWidget*>(frame.get()) : elsewhere;
        QMouseEvent press(c.type, target->mapFromGlobal(global), global, c.button, c.button, {});
        QApplication::sendEvent(target, &press);
        // Carries out a destruction the hook has only scheduled; otherwise the guard would still
        // be set.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!guard, c.listGone) << c.what;
        EXPECT_EQ(frame->DropDownList() == nullptr, c.listGone) << c.what;
        EXPECT_EQ(frame->focusWidget() == doc->editor_, c.editorFocused) << c.what;
        // The frame forgets the list before it is deleted, so it isn't left with a dangling
        // pointer. If the hook already destroyed it, the guard is null and the delete does
        // nothing.
        frame->SetDropDownList(nullptr);
        delete guard.data();
    }
}

TEST(DropDownHook, RectangleEdgesCountAsInside) {
    // QRect's own right edge is 149 and its bottom 139, so QRect::contains would reject (150,
    // 140). The rule measured here adds the full width and height and still counts that point as
    // inside; 151 is the first column outside.
    QRect list(100, 100, 50, 40);
    EXPECT_FALSE(PressClosesDropDown(QPoint(100, 100), list, false));
    EXPECT_FALSE(PressClosesDropDown(QPoint(150, 140), list, false));  // exactly width and height away
    EXPECT_TRUE(PressClosesDropDown(QPoint(151, 120), list, false));
    EXPECT_TRUE(PressClosesDropDown(QPoint(99, 120), list, false));
    // The flag overrides the position: a press far away keeps the list open when it was sent to
    // the list.
    EXPECT_FALSE(PressClosesDropDown(QPoint(10, 10), list, true));  // addressed to the list itself
}

TEST(NewDocDialog, ListsTemplatesSortedWithSizes) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, int bytes) {
        QFile f(dir.filePath(name));
        // The assertion leaves only this lambda, not the test; a file that wasn't written shows up
        // later as a wrong listing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    write("b.rst", 999);
    write("A.rst", 1500);
    write("plan.a.rst", 10);
    write("note.txt", 5);
    TNewDoc dialog;
    // Fills both lists from the given folder and resets the views; it has to run before the items
    // are read.
    dialog.Prepare(dir.path());
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("標準"));
    EXPECT_EQ(dialog.tabs()->tabText(1), QStringLiteral("テンプレート"));
    EXPECT_TRUE(dialog.viewButton(2)->isChecked());
    // The button for the report style exists but is not on display; its style can still be set by
    // a click from code.
    EXPECT_TRUE(dialog.viewButton(1)->isHidden());
    QStandardItemModel* standard = dialog.standardItems();
    QStandardItemModel* templates = dialog.templateItems();
    ASSERT_EQ(standard->rowCount(), 1);
    EXPECT_EQ(standard->item(0)->text(), QStringLiteral("新しいﾄﾞｷｭﾒﾝﾄ"));
    // Two empty sub-items, and no third.
    ASSERT_TRUE(standard->item(0, 1) && standard->item(0, 2));
    EXPECT_EQ(standard->item(0, 1)->text(), "");
    EXPECT_EQ(standard->item(0, 2)->text(), "");
    EXPECT_EQ(standard->item(0, 3), nullptr);
    QStringList names;
    for (int i = 0; i < templates->rowCount(); ++i) names << templates->item(i)->text();
    // "note.txt" is left out because of its extension, and "plan.a.rst" is listed as "plan", cut
    // at the first dot.
    EXPECT_EQ(names, (QStringList{"A", "b", "plan"}));
    // The exact byte count is kept next to the rounded text: 1500 here, "1KB" in the column.
    EXPECT_EQ(templates->item(0)->data(Qt::UserRole).toLongLong(), 1500);
    EXPECT_EQ(templates->item(0, 1)->text(), QStringLiteral("1KB"));
    EXPECT_EQ(templates->item(1, 1)->text(), QStringLiteral("999ﾊﾞｲﾄ"));
    EXPECT_EQ(templates->item(0, 2)->text(), QStringLiteral("QXD ﾌｧｲﾙ"));
    const QDateTime when = QFileInfo(dir.filePath("A.rst")).lastModified();
    // Short date and long time in the system's locale, joined by a blank and built here the same
    // way from the file's own time stamp, so the test holds in any locale.
    EXPECT_EQ(templates->item(0, 3)->text(), QLocale::system().toString(when.date(), QLocale::ShortFormat) + " " +
                                                 QLocale::system().toString(when.time(), QLocale::LongFormat));
    // The first item of each list is selected.
    EXPECT_TRUE(dialog.standardList()->selectionModel()->isSelected(standard->index(0, 0)));
    EXPECT_TRUE(dialog.templateList()->selectionModel()->isSelected(templates->index(0, 0)));

    // A double click on a template chooses it; the kind stays a document.
    dialog.tabs()->setCurrentIndex(1);
    const QModelIndex plan = templates->index(2, 0);
    dialog.templateList()->setCurrentIndex(plan);
    // The signal is emitted directly, which spares the test from showing the dialog and finding
    // the item's position.
    emit dialog.templateList()->doubleClicked(plan);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.RequestKind(), 0);
    EXPECT_EQ(dialog.RequestTemplate(), dir.filePath("plan.rst"));

    // A missing folder leaves the template page empty.
    dialog.Prepare(dir.filePath("none"));
    // Preparing the same dialog again also removes the templates and the choice left from the
    // earlier folder.
    EXPECT_EQ(templates->rowCount(), 0);
    EXPECT_EQ(dialog.RequestTemplate(), "");
}

TEST(NewDocDialog, AListingThatFailsStopsWhereItIsAndSelectsNoTemplate) {
    QTemporaryDir dir;
    for (const char* name : {"a.rst", "z.rst"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // In sorted order the link stands between "a" and "z". Its target doesn't exist, so the
    // listing ends there: "a" stays in the list and "z" is never reached.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("gone.rst")));  // cannot be opened
    // The second folder doesn't exist at all, so the listing fails before its first entry. Both
    // cases must leave the dialog usable.
    const struct {
        QString folder;
        QStringList listed;
    } cases[] = {{dir.path(), {"a"}}, {dir.filePath("missing"), {}}};
    for (const auto& c : cases) {
        TNewDoc dialog;
        dialog.Prepare(c.folder);
        QStringList names;
        for (int i = 0; i < dialog.templateItems()->rowCount(); ++i) names << dialog.templateItems()->item(i)->text();
        EXPECT_EQ(names, c.listed) << c.folder.toStdString();
        EXPECT_TRUE(dialog.standardList()->selectionModel()->hasSelection()) << c.folder.toStdString();
        // The template list has no selection even when "a" was listed, since the selection comes
        // only after a complete listing.
        EXPECT_FALSE(dialog.templateList()->selectionModel()->hasSelection()) << c.folder.toStdString();
        dialog.show();
        // Focus is given only in an active window, so the focus check has to wait for the
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.standardList(); }))
            << c.folder.toStdString();
        // OK still makes a blank document.
        QTest::keyClick(dialog.standardList(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.folder.toStdString();
        // An empty template path is how the dialog says that the standard, blank document was
        // chosen.
        EXPECT_EQ(dialog.RequestTemplate(), QString()) << c.folder.toStdString();
    }
}

TEST(NewDocDialog, ViewButtonsSetBothListsStyleAndReportShowsTheColumns) {
    QTemporaryDir dir;
    QFile f(dir.filePath("t.rst"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The empty file gives the template list one row, whose size cell is checked further down.
    f.close();
    TNewDoc dialog;
    dialog.Prepare(dir.path());
    // Index 0 is the standard list and index 1 the template list in iconView and reportView.
    for (int list : {0, 1}) {
        EXPECT_EQ(dialog.iconView(list)->viewMode(), QListView::IconMode) << list;
        EXPECT_EQ(dialog.iconView(list)->iconSize(), QSize(32, 32)) << list;
    }
    // For the report row mode and icon aren't compared, because the check leaves the loop body
    // before them.
    const struct {
        int button;
        bool report;
        QListView::ViewMode mode;
        int icon;
    } styles[] = {{0, false, QListView::ListMode, 16}, {3, false, QListView::ListMode, 16},
                  {2, false, QListView::IconMode, 32}, {1, true, QListView::ListMode, 0}};
    for (const auto& st : styles) {
        // click works on a hidden button as long as it is enabled, so the report style can be
        // reached although its button isn't shown.
        dialog.viewButton(st.button)->click();
        int down = 0;
        // Counts the pressed buttons: exactly one of the four may be down after each click.
        for (int b = 0; b < 4; ++b) down += dialog.viewButton(b)->isChecked();
        EXPECT_EQ(down, 1);
        EXPECT_TRUE(dialog.viewButton(st.button)->isChecked());
        for (int list : {0, 1}) {
            // standardList and templateList return the view currently in use, so they change
            // between the icon view and the report view with the style.
            QAbstractItemView* shown = list == 0 ? dialog.standardList() : dialog.templateList();
            if (st.report) {
                EXPECT_EQ(shown, dialog.reportView(list)) << st.button;
                continue;
            }
            EXPECT_EQ(shown, dialog.iconView(list)) << st.button;
            EXPECT_EQ(dialog.iconView(list)->viewMode(), st.mode) << st.button;
            EXPECT_EQ(dialog.iconView(list)->iconSize(), QSize(st.icon, st.icon)) << st.button;
        }
    }
    EXPECT_EQ(dialog.iconView(0)->flow(), QListView::LeftToRight);  // the last list style was small icons

    // Report style: captions per list, widths 120/70/90/110, the size column right-aligned.
    const QStringList captions[2] = {{"名前", "ｻｲｽﾞ", "ﾌｧｲﾙの種類", "更新日時"}, {"名前", "サイズ", "ファイルの種類", "更新日時"}};
    const int widths[] = {120, 70, 90, 110};
    for (int list : {0, 1}) {
        QStandardItemModel* m = list == 0 ? dialog.standardItems() : dialog.templateItems();
        ASSERT_EQ(m->columnCount(), 4);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), captions[list][c]) << list << "/" << c;
            EXPECT_EQ(dialog.reportView(list)->header()->sectionSize(c), widths[c]) << list << "/" << c;
            const int align = m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            // Alignment is a set of flags, so only the right-aligned bit is tested; column 1, the
            // size, is the only one that may have it.
            EXPECT_EQ((align & Qt::AlignRight) != 0, c == 1) << list << "/" << c;
        }
    }
    // The cells carry their own alignment, since the header's doesn't apply to them.
    EXPECT_TRUE(dialog.templateItems()->item(0, 1)->data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    // Showing again starts over with large icons, the standard list focused, OK choosing its item.
    dialog.Prepare(dir.path());
    EXPECT_TRUE(dialog.viewButton(2)->isChecked());
    // The report view was the last one in use, so this shows that Prepare goes back to the icon
    // view.
    EXPECT_EQ(dialog.standardList(), dialog.iconView(0));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.standardList());
    // The key goes to the dialog rather than to the list, so it is the default button that
    // accepts.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.RequestTemplate(), "");
}

#include "frame_test.moc"
