// The editor under a real window manager (scripts/wm-test runs these on
// Xvfb with openbox): the stacking order the window manager makes, clicks
// and keys sent through the X server as a user's are. Offscreen, every
// window is active and nothing is ever covered, so these faults do not show
// there. The suites end in Wm; other runs leave them out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../document/mdichild_fixture.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "editor_on_sample.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "reference/master.h"
#include "shell/mdiform.h"

namespace tavix::testing {
namespace {

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Window ids in a property of an X window ("window id # 0x1, 0x2").
std::vector<WId> WindowIds(const QString& xpropOutput) {
    std::vector<WId> ids;
    const int hash = xpropOutput.indexOf(u'#');
    if (hash < 0) return ids;
    for (const QString& part : xpropOutput.mid(hash + 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const WId id = part.trimmed().toULongLong(&ok, 16);
        if (ok) ids.push_back(id);
    }
    return ids;
}

// The window manager's stacking order of its client windows, bottom first.
std::vector<WId> Stacking() { return WindowIds(Run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"})); }

QString Property(QWidget* window, const char* name) {
    return Run("xprop", {"-id", QString::number(window->winId()), QString::fromLatin1(name)});
}

// The program's shown windows, topmost first, as the window manager stacks them.
std::vector<QWidget*> OwnWindowsTopFirst() {
    std::vector<QWidget*> out;
    const std::vector<WId> order = Stacking();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->internalWinId() == *it) out.push_back(w);
    return out;
}

std::string Title(const QWidget* w) {
    if (!w) return "none";
    if (auto* box = qobject_cast<const QMessageBox*>(w)) return "box: " + box->text().toStdString();
    return w->windowTitle().toStdString() + " (" + w->metaObject()->className() + ")";
}

// A press of the left button in the middle of w, through the X server.
void Click(QWidget* w, QPoint at = {-1, -1}) {
    if (at.x() < 0) at = w->rect().center();
    const QPoint g = w->mapToGlobal(at);
    // From elsewhere, as a hand moves: a press where the pointer already rests may be taken as a double click.
    Run("xdotool", {"mousemove", "--sync", QString::number(g.x() + 40), QString::number(g.y() + 40)});
    QTest::qWait(50);
    Run("xdotool", {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())});
    QTest::qWait(50);
    Run("xdotool", {"click", "1"});
    QTest::qWait(150);
}

// Keys as xdotool names them ("Down", "F3", "shift+F3", "Tab", "7"), to whatever has the X focus.
void Keys(const QStringList& keys) {
    for (const QString& k : keys) {
        Run("xdotool", {"key", "--clearmodifiers", k});
        QTest::qWait(120);
    }
}

// What a click or a key leads to arrives a moment later, through the X
// server: get() is compared with want once it has settled (at most 3 s).
#define EXPECT_SOON_EQ(get, want)                                                    \
    do {                                                                             \
        (void)QTest::qWaitFor([&] { return (get) == (want); }, 3000);                \
        EXPECT_EQ(get, want);                                                        \
    } while (false)

// Waits until the window manager has made w the active window.
bool WaitActive(QWidget* w) { return QTest::qWaitFor([w] { return w->isActiveWindow(); }, 3000); }

// A message box as the user meets it: once it shows, what the window
// manager stacks topmost among the program's windows, and whether a click on
// its button reaches it.
struct BoxSeen {
    std::string text;
    std::string topmost;   // the topmost of the program's windows while the box shows
    bool hadKeyboard = false;
    bool closedByClick = false;
};

class BoxWatcher {
public:
    // button: which answer to click (its standard button).
    explicit BoxWatcher(QMessageBox::StandardButton button) : button_(button) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    std::vector<BoxSeen> seen;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || busy_ || box == last_) return;
        busy_ = true;
        last_ = box;
        BoxSeen s;
        s.text = box->text().toStdString();
        (void)QTest::qWaitForWindowExposed(box, 3000);
        // The window manager maps, stacks and focuses it after Qt shows it.
        (void)QTest::qWaitFor([box] { return box->isActiveWindow(); }, 1500);
        QTest::qWait(200);
        const std::vector<QWidget*> top = OwnWindowsTopFirst();
        s.topmost = top.empty() ? "none" : Title(top.front());
        s.hadKeyboard = box->isActiveWindow();
        QPointer<QMessageBox> alive = box;
        // The answer asked for, or OK where a message offers nothing else.
        QAbstractButton* b = box->button(button_) ? box->button(button_) : box->button(QMessageBox::Ok);
        if (b) Click(b);
        (void)QTest::qWaitFor([&alive] { return !alive || !alive->isVisible(); }, 1500);
        s.closedByClick = !alive || !alive->isVisible();
        if (alive && alive->isVisible()) alive->reject();  // out of reach: answered for the user
        seen.push_back(s);
        busy_ = false;
    }

    QMessageBox::StandardButton button_;
    QTimer timer_;
    bool busy_ = false;
    QPointer<QMessageBox> last_;
};

// Rows 石膏ボード 1 … 3 on the summary sheet, 合板 between them.
bool WriteBoards(const TDefinitionSet& defs, const QString& path) {
    DocBuilder b;
    b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
    b.Add(3, 1, 0, {{Name, "石膏ボード 1"}}, 1);
    b.Add(4, 1, 0, {{Name, "合板"}}, 2);
    b.Add(5, 1, 0, {{Name, "石膏ボード 2"}}, 3);
    b.Add(6, 1, 0, {{Name, "合板"}}, 4);
    b.Add(7, 1, 0, {{Name, "石膏ボード 3"}}, 5);
    b.Add(8, 1, 1, {{Name, "合計"}});
    b.Add(2, 0, 0, {{Name, "共有"}}, 2);
    return b.Write(defs, path);
}

class SearchWm : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager (scripts/wm-test)";
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        inst.settings.ProgramFolder = dir.path();
        inst.settings.BaseName = "TAVIX";
        frame = std::make_unique<TMDIForm>(inst.settings);
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
        search = new TSearch(frame.get());
        replace = new TReplace(frame.get());
        search->SetCatalogue(&inst.defs->Defs.ClassDef);
        replace->SetCatalogue(&inst.defs->Defs.ClassDef);
        frame->SetSearchDialogs(search, replace);
        // The frame fills the screen, so a dialog centred on it covers part of it.
        frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 40, -20, -20));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        const QString path = dir.filePath("boards.rsf");
        ASSERT_TRUE(WriteBoards(*inst.defs, path));
        frame->OpenPath(path);
        QApplication::processEvents();
        w = qobject_cast<TMDIChild*>(frame->ActiveDocument());
        ASSERT_TRUE(w);
        ASSERT_TRUE(WaitActive(frame.get()));
    }
    void TearDown() override {
        if (w) Inspect(w).SetModified(false);
        frame.reset();
    }
    SheetGrid* Grid() const { return Inspect(w).Grid(); }
    std::string Current() const {
        const GridRowRef at = Grid()->recordAt(Grid()->currentCell().y());
        return at.Record && !at.InBand ? at.Record->Values(Name) : "(" + std::to_string(Grid()->currentCell().y()) + ")";
    }
    // Opens a dialog as Ctrl+F or Ctrl+R does, column 名称, text typed.
    void Prepare(SearchDialog* d, const QString& text) {
        d->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        ASSERT_TRUE(WaitActive(d));
        d->cmbFields->setCurrentIndex(d->cmbFields->findText(QStringLiteral("名称")));
        d->edtSearch->setText(text);
    }

    QTemporaryDir dir;
    Installation inst;
    std::unique_ptr<TMDIForm> frame;
    TSearch* search = nullptr;
    TReplace* replace = nullptr;
    TMDIChild* w = nullptr;
};

TEST_F(SearchWm, MessagesOpenAboveTheDialogsWithTheKeyboardAndTheirButtonsTakeClicks) {
    // 置換 "すべて(&A)": one question per match, then the end is reported.
    Prepare(replace, QStringLiteral("石膏ボード"));
    replace->cmbReplace->setCurrentIndex(replace->cmbReplace->findText(QStringLiteral("名称")));
    replace->edtReplace->setText(QStringLiteral("PB"));
    {
        BoxWatcher watcher(QMessageBox::Yes);
        Click(replace->btnAll);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.seen.size() == 4; }, 20000)) << watcher.seen.size();
        for (const BoxSeen& s : watcher.seen) {
            EXPECT_EQ(s.topmost, "box: " + s.text) << "covered by " << s.topmost;
            EXPECT_TRUE(s.hadKeyboard) << s.text;
            EXPECT_TRUE(s.closedByClick) << s.text;
        }
        EXPECT_EQ(watcher.seen.back().text, "検索文字列 '石膏ボード' は見つかりませんでした。");
    }
    int replaced = 0;
    for (const auto& rec : Inspect(w).Doc().DataList) replaced += rec->Values(Name) == "PB";
    EXPECT_EQ(replaced, 3);
    // Then the grid has the keyboard: a key typed now moves its current row.
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame->isActiveWindow(); }, 2000));
    EXPECT_SOON_EQ(QApplication::focusWidget(), Grid());
    const int row = Grid()->currentCell().y();
    Keys({"Up"});
    EXPECT_SOON_EQ(Grid()->currentCell().y(), row - 1);
    // The dialogs stay without system menu buttons: fixed size, nothing to maximise.
    for (SearchDialog* d : {static_cast<SearchDialog*>(search), static_cast<SearchDialog*>(replace)}) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QString actions = Property(d, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(actions.contains("MAXIMIZE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();
        d->hide();
    }
}

TEST_F(SearchWm, AfterEachStepTheGridHasTheKeyboardAndF3WorksInTheDialog) {
    Prepare(search, QStringLiteral("石膏ボード"));
    // "先頭を検索(&S)" clicked: the first match, and the keyboard in the grid.
    Click(search->btnTop);
    EXPECT_SOON_EQ(Current(), "石膏ボード 1");
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame->isActiveWindow(); }, 2000)) << "still in the dialog";
    Keys({"Down"});
    EXPECT_SOON_EQ(Current(), "合板");
    // In the dialog again: F3 and Shift+F3 search from the grid's row.
    Click(search->edtSearch);
    ASSERT_TRUE(WaitActive(search));
    Keys({"F3"});
    EXPECT_SOON_EQ(Current(), "石膏ボード 2");
    Click(search->edtSearch);
    ASSERT_TRUE(WaitActive(search));
    Keys({"shift+F3"});
    EXPECT_SOON_EQ(Current(), "石膏ボード 1");
    // Not found: the message answered, then the keyboard in the grid too.
    search->edtSearch->setText(QStringLiteral("鉄骨"));
    BoxWatcher watcher(QMessageBox::Ok);
    Click(search->btnNext);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.seen.size() == 1; }, 5000));
    EXPECT_TRUE(watcher.seen[0].closedByClick);
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame->isActiveWindow(); }, 2000)) << "still in the dialog";
    Keys({"Down"});
    EXPECT_SOON_EQ(Current(), "合板");
}

class ReferenceWm : public ::testing::Test, protected EditorOnSample {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager (scripts/wm-test)";
        SubstituteFonts();
        StartEditor();
        if (HasFatalFailure()) return;
        master = new TMaster(sample.Dm().Db(), frame.get());
        frame->SetReferenceWindow(master);
        frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 500, 0, 0));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(WaitActive(frame.get()));
    }
    void TearDown() override { frame.reset(); }
    TMaster* master = nullptr;
};

TEST_F(ReferenceWm, ToolWindowOfTheFrameInsideTheScreenWithTheTreeInTheTabChain) {
    // Taller than the screen's room: it opens shortened, wholly inside it.
    master->resize(900, 1100);
    master->ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(master));
    ASSERT_TRUE(WaitActive(master));
    QTest::qWait(200);
    // Above the frame as its tool window, not above every other program.
    EXPECT_EQ(WindowIds(Property(master, "WM_TRANSIENT_FOR")), std::vector<WId>{frame->winId()});
    EXPECT_FALSE(Property(master, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    const std::vector<QWidget*> top = OwnWindowsTopFirst();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), master) << Title(top.front());
    // The frame sits low on the screen; the window still opens wholly inside it.
    const QRect screen = master->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(master->frameGeometry()))
        << master->frameGeometry().y() << "+" << master->frameGeometry().height() << " in " << screen.y() << "+"
        << screen.height() << " client " << master->geometry().y() << "+" << master->geometry().height();
    // A group clicked, then Tab: its records, 閉じる, the groups again, the records.
    QTreeWidgetItem* group = master->trvFilter->topLevelItem(0);
    ASSERT_TRUE(group);
    Click(master->trvFilter->viewport(), master->trvFilter->visualItemRect(group).center());
    (void)QTest::qWaitFor([this] { return QApplication::focusWidget() == master->trvFilter; }, 3000);
    ASSERT_EQ(QApplication::focusWidget(), master->trvFilter);
    std::vector<QWidget*> chain{QApplication::focusWidget()};
    for (int i = 0; i < 4; ++i) {
        QWidget* before = QApplication::focusWidget();
        Keys({"Tab"});
        (void)QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 3000);
        chain.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(chain, (std::vector<QWidget*>{master->trvFilter, master->grdMaster, master->btnClose,
                                            master->trvFilter, master->grdMaster}));
}

class ViewTabWm : public SearchWm {};

TEST_F(ViewTabWm, AKeyTypedAfterATabClickLandsInTheGridsCurrentCell) {
    // A second view for the summary sheet, so that the view tabs have two.
    inst.defs->Views.Views[2].Level = 0;
    // Away to the shared sheet and back: the tabs are made again.
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->topLevelItem(1));
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->topLevelItem(0));
    QApplication::processEvents();
    ASSERT_EQ(Inspect(w).ViewTabs()->count(), 2);
    QTabBar* views = Inspect(w).ViewTabs();
    // Quantity of the second row: typed, then a click on the other view tab commits it.
    Click(Grid()->viewport(), Grid()->cellRect(2, 2).center());
    (void)QTest::qWaitFor([this] { return Grid()->currentCell() == QPoint(2, 2); }, 3000);
    ASSERT_EQ(Grid()->currentCell(), QPoint(2, 2));
    Keys({"4"});
    (void)QTest::qWaitFor([this] { return Inspect(w).EditorOpen(); }, 3000);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Click(views, views->tabRect(1).center());
    EXPECT_SOON_EQ(Inspect(w).EditorOpen(), false);
    TData* second = Inspect(w).SummarySheet()->Rows->Next;
    EXPECT_SOON_EQ(second->Values(Qty), "4");
    // The next key opens the editor on the same cell, as typing there does;
    // a click on the 総括書 page tab commits it and the form has the keyboard.
    Keys({"7"});
    EXPECT_SOON_EQ(Inspect(w).EditorOpen(), true);
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "7");
    EXPECT_SOON_EQ(Grid()->currentCell(), QPoint(2, 2));
    QTabBar* pages = Inspect(w).PageTabs();
    Click(pages, pages->tabRect(0).center());
    EXPECT_SOON_EQ(second->Values(Qty), "7");
    EXPECT_SOON_EQ(QApplication::focusWidget(), Inspect(w).FormEditor());
    // Back on 明細書 the grid has it, on the same cell.
    Click(pages, pages->tabRect(1).center());
    EXPECT_SOON_EQ(QApplication::focusWidget(), Grid());
    Keys({"8"});
    EXPECT_SOON_EQ(Inspect(w).EditorOpen(), true);
    EXPECT_SOON_EQ(Grid()->currentCell(), QPoint(2, 2));
    Click(views, views->tabRect(0).center());
    EXPECT_SOON_EQ(second->Values(Qty), "8");
}

}  // namespace
}  // namespace tavix::testing
