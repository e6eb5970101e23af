// The document window inside the real frame: creation, menus, buttons, the
// status bar across two windows, and closing in the frame's order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include "../document/mdichild_fixture.h"
#include "../qt_printers.h"
#include "document/filedialogs.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "shell/mdiform.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/encoding.h"
#include "engine/undo.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class MdiChildInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        inst.settings.ProgramFolder = dir.path();
        inst.settings.BaseName = "TAVIX";
        frame = std::make_unique<TMDIForm>(inst.settings);
        frame->resize(1000, 700);
        frame->show();
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m.text);
            return answers.empty() ? MsgAnswer::Ok : TakeAnswer();
        });
    }
    void TearDown() override {
        SetMessageHandler({});
        answers = {MsgAnswer::No, MsgAnswer::No, MsgAnswer::No};
        frame.reset();
    }
    MsgAnswer TakeAnswer() {
        MsgAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    TMDIChild* Open(const QString& name) {
        EXPECT_TRUE(WriteEstimate(*inst.defs, dir.filePath(name)));
        frame->OpenPath(dir.filePath(name));
        QApplication::processEvents();
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    QStringList MenuTitles() const {
        QStringList t;
        for (QAction* a : frame->menuBar()->actions())
            if (a->isVisible()) t << a->text();
        return t;
    }

    QTemporaryDir dir;
    Installation inst;
    std::unique_ptr<TMDIForm> frame;
    QStringList messages;
    std::vector<MsgAnswer> answers;
};

TEST_F(MdiChildInFrame, OpenedWindowFillsTheClientAreaAndDrivesMenusAndButtons) {
    TMDIChild* w = Open("estimate.rsf");
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    const int fw = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const QSize client = frame->ClientSize();
    EXPECT_EQ(sub->geometry(), QRect(0, 0, client.width() - fw, client.height() - 2 * fw));
    EXPECT_EQ(sub->windowTitle(), "estimate");

    EXPECT_EQ(MenuTitles(), (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "検索(&S)", "書式(&O)", "グループ(&G)",
                                         "ツール(&T)", "ウィンドウ(&W)", "ヘルプ(&H)"}));
    EXPECT_TRUE(frame->Button("Save")->isEnabled());
    EXPECT_TRUE(frame->Button("btnView")->isEnabled());
    EXPECT_TRUE(frame->Button("btnView")->isChecked());
    EXPECT_FALSE(frame->Button("Parent")->isEnabled());
    EXPECT_EQ(frame->Panels()->PanelCount(), 3);

    // The frame's buttons reach the window.
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0)->child(0));
    EXPECT_TRUE(frame->Button("Parent")->isEnabled());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("estimate 建築工事"));
    frame->Button("btnView")->click();
    EXPECT_TRUE(Inspect(w).TreePanel()->isHidden());
    EXPECT_FALSE(frame->Button("btnView")->isChecked());
    Inspect(w).SetModified(true);
    frame->Button("Save")->click();
    EXPECT_FALSE(Inspect(w).Modified());

    // The same path again is refused by the frame.
    frame->OpenPath(dir.filePath("estimate.rsf"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("編集中です。")});
    EXPECT_EQ(frame->DocumentWindowCount(), 1);

    // Closing the last window: buttons off, panels gone, the frame's own menus back.
    Inspect(w).Command(CommandId::Close)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
    EXPECT_FALSE(frame->Button("Save")->isEnabled());
    EXPECT_EQ(frame->Panels()->PanelCount(), 0);
    EXPECT_FALSE(frame->Panels()->HasPainter());
    EXPECT_EQ(MenuTitles(), (QStringList{"ファイル(&F)", "表示(&V)", "グループ(&G)", "ツール(&T)", "ヘルプ(&H)"}));
}

TEST_F(MdiChildInFrame, ClosingTheFrameStopsAtACancelledSaveQuestion) {
    TMDIChild* a = Open("a.rsf");
    TMDIChild* b = Open("b.rsf");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(frame->DocumentWindowCount(), 2);
    Inspect(a).SetModified(true);
    Inspect(b).SetModified(true);
    // Last to first: b is asked first; Cancel keeps both and the frame.
    answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("このまま 'b' を保存しますか？")});
    EXPECT_EQ(frame->DocumentWindowCount(), 2);
    // b: No; a: Cancel - b is gone, a stays, and a drives the status bar again.
    messages.clear();
    answers = {MsgAnswer::No, MsgAnswer::Cancel};
    EXPECT_FALSE(frame->close());
    QApplication::processEvents();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("このまま 'b' を保存しますか？"),
                                     QStringLiteral("このまま 'a' を保存しますか？")}));
    ASSERT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(frame->ActiveDocument(), a);
    EXPECT_EQ(frame->Panels()->PanelCount(), 3);
    EXPECT_TRUE(frame->Panels()->HasPainter());
    answers = {MsgAnswer::No};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
}

TEST_F(MdiChildInFrame, UndoActsOnTheNewestEntryAndBringsItsWindowToTheFront) {
    TMDIChild* a = Open("a.rsf");
    TMDIChild* b = Open("b.rsf");
    TMDIChild* c = Open("c.rsf");
    ASSERT_TRUE(a && b && c);
    auto subOf = [](TMDIChild* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    auto deleteFirstRow = [this, &subOf](TMDIChild* w) {
        frame->MdiArea()->setActiveSubWindow(subOf(w));
        Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0)->child(0));  // 建築工事: 躯体, 仕上
        Inspect(w).Grid()->setSelection(QRect(QPoint(0, 1), QPoint(3, 1)));
        frame->Button("RowDelete")->click();
    };
    deleteFirstRow(a);
    deleteFirstRow(b);
    deleteFirstRow(c);
    ASSERT_EQ(inst.undo.Count(), 3);
    EXPECT_EQ(CountRows(Inspect(a).SelectedSheet()), 1);

    // From a, undo takes back c's deletion and shows c where it was.
    frame->MdiArea()->setActiveSubWindow(subOf(a));
    const QRect placeOfC = subOf(c)->geometry();
    Inspect(a).Command(CommandId::Undo)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(frame->ActiveDocument(), c);
    EXPECT_EQ(CountRows(Inspect(c).SelectedSheet()), 2);
    EXPECT_EQ(CountRows(Inspect(a).SelectedSheet()), 1);
    EXPECT_EQ(subOf(c)->geometry(), placeOfC);

    // Closing b drops its entry; the next undo is a's, from c's menu.
    answers = {MsgAnswer::No};
    subOf(b)->close();
    QApplication::processEvents();
    EXPECT_EQ(inst.undo.Count(), 1);
    Inspect(c).Command(CommandId::Undo)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(frame->ActiveDocument(), a);
    EXPECT_EQ(CountRows(Inspect(a).SelectedSheet()), 2);
    EXPECT_EQ(inst.undo.Count(), 0);
    // An empty journal does nothing.
    Inspect(a).Command(CommandId::Undo)->trigger();
    EXPECT_EQ(frame->ActiveDocument(), a);
}

TEST_F(MdiChildInFrame, RedoByItsKeysAndMenusRetakesUndoneStepsUntilANewChange) {
    TMDIChild* a = Open("a.rsf");
    TMDIChild* b = Open("b.rsf");
    ASSERT_TRUE(a && b);
    auto subOf = [](TMDIChild* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    auto sheetOf = [](TMDIChild* w) {  // 建築工事
        return dynamic_cast<TSheetNode*>(Inspect(w).Tree()->TopNode(0)->child(0))->Data();
    };
    auto names = [&sheetOf](TMDIChild* w) {
        QStringList n;
        for (TData* r = sheetOf(w)->Rows; r; r = r->Next) n << QString::fromStdString(r->Values(Name));
        return n.join(',');
    };
    auto deleteFirstRow = [&](TMDIChild* w) {
        frame->MdiArea()->setActiveSubWindow(subOf(w));
        Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0)->child(0));
        Inspect(w).Grid()->setSelection(QRect(QPoint(0, 1), QPoint(3, 1)));
        frame->Button("RowDelete")->click();
    };
    // Keys go where the user's would: to the focused widget of the frame.
    auto press = [this](Qt::Key k, Qt::KeyboardModifiers m) {
        QApplication::setActiveWindow(frame.get());
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(to, k, m);
        QApplication::processEvents();
    };
    const auto undoKey = [&] { press(Qt::Key_Z, Qt::ControlModifier); };

    // One action for the edit menu and the three popups, right after undo.
    QAction* redo = frame->Commands().Action("Redo");
    QAction* undo = frame->Commands().Action("Undo");
    ASSERT_TRUE(redo && undo);
    EXPECT_EQ(redo->text(), QStringLiteral("やり直し(&R)"));
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
    QMenu* edit = nullptr;
    for (QAction* m : frame->menuBar()->actions())
        if (m->text() == QStringLiteral("編集(&E)")) edit = m->menu();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->actions().indexOf(redo), edit->actions().indexOf(undo) + 1);
    for (int popup : {1, 2, 3}) {
        const QList<QAction*> items = Inspect(a).Popup(popup)->actions();
        EXPECT_EQ(items.indexOf(redo), items.indexOf(undo) + 1) << popup;
        EXPECT_NE(items.indexOf(redo), -1) << popup;
    }

    const QString fullA = names(a), fullB = names(b);
    deleteFirstRow(a);
    deleteFirstRow(b);
    const QString cutA = names(a), cutB = names(b);
    ASSERT_NE(cutA, fullA);
    EXPECT_FALSE(redo->isEnabled());  // nothing undone yet

    // Ctrl+Z twice: b's deletion, then a's.
    undoKey();
    EXPECT_EQ(frame->ActiveDocument(), b);
    EXPECT_EQ(names(b), fullB);
    EXPECT_TRUE(redo->isEnabled());
    undoKey();
    EXPECT_EQ(frame->ActiveDocument(), a);
    EXPECT_EQ(names(a), fullA);

    // Ctrl+Y takes a's deletion again, Ctrl+Shift+Z b's; each window comes
    // to the front as its step is retaken.
    frame->MdiArea()->setActiveSubWindow(subOf(b));
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(frame->ActiveDocument(), a);
    EXPECT_EQ(names(a), cutA);
    EXPECT_EQ(names(b), fullB);
    EXPECT_TRUE(Inspect(a).Modified());
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->ActiveDocument(), b);
    EXPECT_EQ(names(b), cutB);
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(inst.undo.Count(), 2);
    // Nothing left to redo: the key changes nothing, and types nothing.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(names(a), cutA);
    EXPECT_EQ(names(b), cutB);
    EXPECT_FALSE(Inspect(b).EditorOpen());

    // Undone once more, then a new change in a: the redo list is gone.
    undoKey();
    EXPECT_EQ(names(b), fullB);
    EXPECT_TRUE(redo->isEnabled());
    deleteFirstRow(a);
    EXPECT_FALSE(redo->isEnabled());
    redo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(names(b), fullB);
    EXPECT_EQ(inst.undo.Count(), 2);  // a's two deletions
    answers = {MsgAnswer::No, MsgAnswer::No};
}

TEST_F(MdiChildInFrame, AnUndoGroupSpanningTwoDocumentsRestoresBoth) {
    TMDIChild* a = Open("a.rsf");
    TMDIChild* b = Open("b.rsf");
    ASSERT_TRUE(a && b);
    auto subOf = [](TMDIChild* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    const auto bytes = [this](TMDIChild* w) {
        QTemporaryDir out;
        const QString path = out.filePath("x.rsf");
        WriteDocument(Inspect(w).Doc(), inst.defs->DefaultHeader, inst.defs->Defs.ClassDef,
                      QFile::encodeName(path).toStdString());
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // 躯体's total sums its rows (those that add up); both documents start recalculated.
    const auto kutaiOf = [](TMDIChild* w) {
        for (auto& r : Inspect(w).Doc().DataList)
            if (r->Seq == 5) return r.get();
        return static_cast<TData*>(nullptr);
    };
    for (TMDIChild* w : {a, b}) {
        ASSERT_TRUE(kutaiOf(w));
        kutaiOf(w)->TotalRows->Next->SetFormulas(Amount, "$SUM([金額])");
        for (TData* r = kutaiOf(w)->Rows; r; r = r->Next) r->Add = 1;
        RenumberSerials(kutaiOf(w));
        inst.recalc->RecalcAfterEdit(Inspect(w).Doc(), kutaiOf(w));
    }
    const QByteArray beforeA = bytes(a), beforeB = bytes(b);

    // One user action that changed both documents (as a drop between windows
    // does): a quantity in a's 鉄筋 row, and b's 型枠 row deleted.
    const int group = inst.undo.NewGroup();
    TData* kutaiA = kutaiOf(a);
    TData* rebar = kutaiA->Rows;
    inst.undo.RecordUndo(rebar, rebar, undokind::Changed, group, true, &Inspect(a).Edit().Doc, Inspect(a).Tree());
    rebar->SetValues(Amount, "9999");
    inst.recalc->RecalcAfterEdit(Inspect(a).Edit().Doc, kutaiA);
    TData* kutaiB = kutaiOf(b);
    // Detached as a deletion leaves it: out of the chain, still knowing its neighbour.
    TData* form = kutaiB->Rows->Next;
    kutaiB->Rows->Next = nullptr;
    inst.undo.RecordUndo(form, form, undokind::Deleted, group, true, &Inspect(b).Edit().Doc, Inspect(b).Tree());
    inst.recalc->RecalcAfterEdit(Inspect(b).Edit().Doc, kutaiB);
    ASSERT_NE(bytes(a), beforeA);
    ASSERT_NE(bytes(b), beforeB);
    EXPECT_EQ(kutaiA->Values(Amount), "10799");
    EXPECT_EQ(kutaiB->Values(Amount), "1200");

    // One undo from a's menu: b's entry is the newest, so b comes to the front.
    frame->MdiArea()->setActiveSubWindow(subOf(a));
    Inspect(a).Command(CommandId::Undo)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(frame->ActiveDocument(), b);
    EXPECT_EQ(inst.undo.Count(), 0);
    EXPECT_EQ(bytes(a), beforeA);
    EXPECT_EQ(bytes(b), beforeB);

    // Totals are recomputed in both, links repaired, both modified.
    EXPECT_EQ(kutaiA->Values(Amount), "2000");
    EXPECT_EQ(CountRows(kutaiB), 2);
    EXPECT_EQ(kutaiB->Values(Amount), "2000");
    for (TMDIChild* w : {a, b}) {
        EXPECT_TRUE(Inspect(w).Modified());
        TData* linked = nullptr;
        for (auto& r : Inspect(w).Doc().DataList)
            if (r->Seq == 4) linked = r.get();
        ASSERT_TRUE(linked && linked->LinkTarget);
        EXPECT_EQ(linked->LinkTarget->Seq, 9);
    }
    answers = {MsgAnswer::No, MsgAnswer::No};
}

TEST_F(MdiChildInFrame, HtmlExportFromTheMenusWritesTheActiveDocumentsPage) {
    // Without a window the command is off in the frame's own menu.
    EXPECT_FALSE(frame->Commands().Action(CommandId::Html)->isEnabled());
    TMDIChild* w = Open("estimate.rsf");
    ASSERT_TRUE(w);
    QStringList titles;
    SetFileDialogHandler([this, &titles](const FileDialogRequest& r) {
        titles << r.title;
        return FileDialogAnswer{true, dir.filePath("page"), 0};
    });
    // The document window's item is the frame's command.
    ASSERT_EQ(Inspect(w).Command(CommandId::Html), frame->Commands().Action(CommandId::Html));
    ASSERT_TRUE(frame->Commands().Action(CommandId::Html)->isEnabled());
    // A name still in the cell editor belongs on the page.
    Inspect(w).Grid()->setCurrentCell(1, 3);
    Inspect(w).Grid()->setFocus();
    TypeText("K", Inspect(w).Grid());
    TypeText("iso9", Inspect(w).CellEditor());
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Inspect(w).Command(CommandId::Html)->trigger();
    SetFileDialogHandler({});
    EXPECT_EQ(titles.size(), 1);
    QFile page(dir.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const std::string text = Cp932ToUtf8(page.readAll().toStdString());
    EXPECT_EQ(text.rfind("<HTML>", 0), 0u) << text.substr(0, 80);
    // The page shows the document's rows in the view shown.
    EXPECT_NE(text.find("建築工事"), std::string::npos);
    EXPECT_NE(text.find("躯体"), std::string::npos);
    EXPECT_NE(text.find("Kiso9"), std::string::npos);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MdiChildInFrame, ToolbarRowAndSheetButtonsReachTheActiveWindow) {
    TMDIChild* w = Open("estimate.rsf");
    ASSERT_TRUE(w);
    frame->FillKindMenus({"一般", "共有行", "明細行"}, {"総括計", "内訳", "明細内訳"});
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0)->child(0));  // 建築工事
    TData* sheet = Inspect(w).SelectedSheet();
    Inspect(w).Grid()->setCurrentCell(1, 2);  // 仕上: no sheet yet
    TData* finish = RowAt(sheet, 1);
    frame->Button("btnChild")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("'仕上' は内訳を作成できません。\nこの行の種類 (LEVELED 0) は内訳を持てません。"
                                                   "内訳を持てるのは LEVELED 1 の行です。")});
    finish->Leveled = 1;
    frame->Button("btnChild")->click();
    EXPECT_EQ(Inspect(w).SelectedSheet(), finish);
    EXPECT_TRUE(frame->Button("Parent")->isEnabled());
    frame->Button("Parent")->click();
    EXPECT_EQ(Inspect(w).SelectedSheet(), sheet);
    Inspect(w).Grid()->setCurrentCell(1, 1);
    frame->KindMenu(false)->actions().value(0)->trigger();
    EXPECT_EQ(CountRows(sheet), 3);
    EXPECT_EQ(RowAt(sheet, 1)->Values(Name), "躯体");
}

// A menu opened by its key takes the keyboard into the menu bar for a while;
// the commands still reach the widget the keys came from.
TEST_F(MdiChildInFrame, AMenuOpenedByItsKeyOffersTheCommandsOfTheFocusedGrid) {
    TMDIChild* w = Open("estimate.rsf");
    ASSERT_TRUE(w);
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0)->child(0)->child(0));  // 躯体
    Inspect(w).Grid()->setCurrentCell(2, 1);  // 鉄筋's 数量
    Inspect(w).Grid()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).Command(CommandId::Copy)->isEnabled());
    QMenu* edit = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == QStringLiteral("編集(&E)")) edit = a->menu();
    ASSERT_TRUE(edit);
    QTest::keyClick(Inspect(w).Grid(), Qt::Key_E, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), frame->menuBar());
    EXPECT_TRUE(Inspect(w).Command(CommandId::Copy)->isEnabled());
    EXPECT_TRUE(Inspect(w).Command(CommandId::Cut)->isEnabled());
    EXPECT_TRUE(Inspect(w).Command(CommandId::Paste)->isEnabled());
    // コピー by its key copies the grid's cell.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C);
    QApplication::processEvents();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Inspect(w).Grid());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2");
}

}  // namespace
