// Search, replace and the formatting tool buttons in the real frame, driven
// by their keys: Ctrl+F, Ctrl+R, F3, Shift+F3, Enter and the mnemonics of
// the dialogs, and Ctrl+Z taking a replacement back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../document/mdichild_fixture.h"
#include "../document/when_shown.h"
#include "../qt_printers.h"
#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "shell/mdiform.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// The summary sheet: 石膏ボード 9.5, 合板 (owning 40 rows 部材 1 … 40, of which
// 部材 35 is 石膏ボード 端材), 石膏ボード 12.5 (owning 合板 12 and 石膏ボード 15).
// Total rows and the shared sheet hold 石膏ボード too but are never searched.
// The rows carry no serial numbers, as a file may.
bool WriteBoards(const TDefinitionSet& defs, const QString& path) {
    DocBuilder b;
    b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
    b.Add(3, 1, 0, {{Name, "石膏ボード 9.5"}});
    b.Add(4, 1, 0, {{Name, "合板"}});
    b.Add(5, 1, 0, {{Name, "石膏ボード 12.5"}});
    b.Add(6, 1, 1, {{Name, "石膏ボード合計"}});
    for (int k = 1; k <= 40; ++k)
        b.Add(100 + k, 4, 0, {{Name, k == 35 ? "石膏ボード 端材" : "部材 " + std::to_string(k)}});
    b.Add(99, 4, 1, {{Name, "小計"}});
    b.Add(98, 4, 1, {{Name, "合計"}});
    b.Add(7, 5, 0, {{Name, "合板 12"}});
    b.Add(8, 5, 0, {{Name, "石膏ボード 15"}});
    b.Add(9, 5, 1, {{Name, "石膏ボード計"}});
    b.Add(2, 0, 0, {{Name, "共有"}}, 2);
    b.Add(10, 2, 0, {{Name, "石膏ボード 共有"}});
    return b.Write(defs, path);
}

class SearchInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        inst.settings.ProgramFolder = dir.path();
        inst.settings.BaseName = "TAVIX";
        frame = std::make_unique<TMDIForm>(inst.settings);
        frame->resize(1000, 700);
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
        // As the program does at start-up.
        search = new TSearch(frame.get());
        replace = new TReplace(frame.get());
        search->SetCatalogue(&inst.defs->Defs.ClassDef);
        replace->SetCatalogue(&inst.defs->Defs.ClassDef);
        frame->SetSearchDialogs(search, replace);
        frame->show();
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m);
            if (m.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
            EXPECT_FALSE(answers.empty()) << "unexpected question " << m.text.toStdString();
            if (answers.empty()) return MsgAnswer::Cancel;
            const MsgAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    void TearDown() override {
        SetMessageHandler({});
        for (DocumentWindow* d : frame->DocumentWindows())
            if (auto* c = qobject_cast<TMDIChild*>(d)) Inspect(c).SetModified(false);
        frame.reset();
    }
    TMDIChild* Open(const QString& name, bool boards = true) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(boards ? WriteBoards(*inst.defs, path) : WriteEstimate(*inst.defs, path));
        frame->OpenPath(path);
        QApplication::processEvents();
        auto* w = qobject_cast<TMDIChild*>(frame->ActiveDocument());
        EXPECT_TRUE(w);
        if (!w) return nullptr;
        Activate(frame.get());
        Inspect(w).Grid()->setFocus();
        QApplication::processEvents();
        return w;
    }
    static void Activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 2000));
    }
    // A key to whatever has the focus, as the keyboard sends it.
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_TRUE(to);
        QTest::keyClick(to, key, mods);
        // A button's mnemonic clicks it a moment later, as a click is seen.
        if (mods & Qt::AltModifier) QTest::qWait(200);
        QApplication::processEvents();
    }
    // The row the grid's current row shows and its sheet's first caption.
    static std::string Current(TMDIChild* w) {
        SheetGrid* g = Inspect(w).Grid();
        const GridRowRef at = g->recordAt(g->currentCell().y());
        if (!at.Record || at.InBand) return "(" + std::to_string(g->currentCell().y()) + ")";
        return at.Record->Values(Name);
    }
    static TData* Row(TMDIChild* w, const std::string& name) {
        for (const auto& r : Inspect(w).Doc().DataList)
            if (r->Values(Name) == name) return r.get();
        return nullptr;
    }
    QStringList Texts() const {
        QStringList t;
        for (const MessageRequest& m : messages) t << m.text;
        return t;
    }

    QTemporaryDir dir;
    Installation inst;
    std::unique_ptr<TMDIForm> frame;
    TSearch* search = nullptr;
    TReplace* replace = nullptr;
    std::vector<MessageRequest> messages;
    std::vector<MsgAnswer> answers;
};

TEST_F(SearchInFrame, CtrlFThenF3AndShiftF3WalkTheMatchesInTheirOrder) {
    TMDIChild* w = Open("boards.rsf");
    ASSERT_TRUE(w);
    EXPECT_EQ(Inspect(w).Command(CommandId::Search)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Inspect(w).Command(CommandId::Replace)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // F3 before the dialog was ever filled in: no column chosen, nothing happens.
    Press(Qt::Key_F3);
    EXPECT_TRUE(messages.empty());

    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search->isVisible());
    Activate(search);
    EXPECT_TRUE(search->edtSearch->hasFocus());
    TypeText(search->edtSearch, QStringLiteral("石膏ボード"));
    // No column chosen yet: the buttons do nothing.
    Press(Qt::Key_Return);
    EXPECT_TRUE(messages.empty());
    search->cmbFields->setFocus();
    Press(Qt::Key_Down);
    ASSERT_EQ(search->cmbFields->currentText(), "名称");
    // "先頭を検索(&S)" from the grid's second row: the first match; the grid gets the focus.
    Inspect(w).Grid()->setCurrentCell(1, 2);
    Press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(Inspect(w).SelectedSheet(), Inspect(w).SummarySheet());
    EXPECT_EQ(Current(w), "石膏ボード 9.5");
    EXPECT_TRUE(Inspect(w).Grid()->hasFocus());

    // A sheet's rows before its lower sheets, lower sheets in the order of their owners.
    const struct {
        Qt::KeyboardModifiers mods;
        const char* sheet;
        const char* row;
    } steps[] = {
        {Qt::NoModifier, "総括書", "石膏ボード 12.5"},
        {Qt::NoModifier, "合板", "石膏ボード 端材"},  // row 35, scrolled clear of the total rows
        {Qt::NoModifier, "石膏ボード 12.5", "石膏ボード 15"},
        {Qt::ShiftModifier, "合板", "石膏ボード 端材"},
        {Qt::ShiftModifier, "総括書", "石膏ボード 12.5"},
        {Qt::NoModifier, "合板", "石膏ボード 端材"},
        {Qt::NoModifier, "石膏ボード 12.5", "石膏ボード 15"},
    };
    for (const auto& s : steps) {
        Press(Qt::Key_F3, s.mods);
        EXPECT_EQ(Inspect(w).SelectedSheet()->Values(Name), s.sheet) << s.row;
        EXPECT_EQ(Current(w), s.row) << s.sheet;
    }
    EXPECT_TRUE(messages.empty());
    // No wrap-around: the end is reported and the grid stays.
    Press(Qt::Key_F3);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("検索文字列 '石膏ボード' は見つかりませんでした。")});
    EXPECT_EQ(messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(Current(w), "石膏ボード 15");
    EXPECT_TRUE(Inspect(w).Grid()->hasFocus());

    // Enter in the dialog is "次へ(&F)" from the grid's current row; on a blank line, not found.
    Press(Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(Current(w), "石膏ボード 端材");
    Activate(search);
    search->edtSearch->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(Current(w), "石膏ボード 15");
    Inspect(w).Grid()->setCurrentCell(1, 5);
    Activate(search);
    search->edtSearch->setFocus();
    messages.clear();
    Press(Qt::Key_Return);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("検索文字列 '石膏ボード' は見つかりませんでした。")});

    // "閉じる" hides the dialog; F3 still searches with its settings.
    QTest::mouseClick(search->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(search->isVisible());
    Activate(frame.get());
    Inspect(w).Tree()->setCurrentItem(Inspect(w).Tree()->TopNode(0));
    Inspect(w).Grid()->setFocus();
    Press(Qt::Key_F3);
    EXPECT_EQ(Current(w), "石膏ボード 12.5");
    // The tool button "検索" shows the dialog again.
    QTest::mouseClick(frame->Button("Find"), Qt::LeftButton);
    EXPECT_TRUE(search->isVisible());
}

TEST_F(SearchInFrame, ReplaceStepAndReplaceAllAreEachTakenBackByOneUndo) {
    TMDIChild* w = Open("boards.rsf");
    ASSERT_TRUE(w);
    Press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(replace->isVisible());
    Activate(replace);
    replace->cmbFields->setFocus();
    Press(Qt::Key_Down);
    replace->cmbReplace->setFocus();
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(replace->cmbFields->currentText(), "名称");
    ASSERT_EQ(replace->cmbReplace->currentText(), "規格");
    replace->edtSearch->setFocus();
    TypeText(replace->edtSearch, QStringLiteral("石膏ボード"));
    replace->edtReplace->setFocus();
    TypeText(replace->edtReplace, QStringLiteral("済"));

    // Enter: one step from the grid's row 1 (石膏ボード 9.5) to the next match, asked and replaced.
    Inspect(w).SetModified(false);
    const int journal = inst.undo.Count();
    answers = {MsgAnswer::Yes};
    replace->edtSearch->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("'' を置き換えますか？")});
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(Row(w, "石膏ボード 12.5")->Values(Standard), "済");
    EXPECT_EQ(Current(w), "石膏ボード 12.5");
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(inst.undo.Count(), journal + 1);

    // "すべて(&A)": Yes, No, Yes, Yes over the four matches, then the end is reported.
    messages.clear();
    answers = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes, MsgAnswer::Yes};
    Activate(replace);
    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("'' を置き換えますか？"), QStringLiteral("'済' を置き換えますか？"),
                                    QStringLiteral("'' を置き換えますか？"), QStringLiteral("'' を置き換えますか？"),
                                    QStringLiteral("検索文字列 '石膏ボード' は見つかりませんでした。")}));
    for (const char* name : {"石膏ボード 9.5", "石膏ボード 12.5", "石膏ボード 端材", "石膏ボード 15"})
        EXPECT_EQ(Row(w, name)->Values(Standard), "済") << name;
    EXPECT_EQ(Row(w, "石膏ボード合計")->Values(Standard), "");
    EXPECT_EQ(Row(w, "石膏ボード 共有")->Values(Standard), "");
    EXPECT_EQ(inst.undo.Count(), journal + 4);  // one entry per replaced row, one group

    // Ctrl+Z in the grid takes the whole run back, then the single step.
    Activate(frame.get());
    Inspect(w).Grid()->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Row(w, "石膏ボード 9.5")->Values(Standard), "");
    EXPECT_EQ(Row(w, "石膏ボード 端材")->Values(Standard), "");
    EXPECT_EQ(Row(w, "石膏ボード 15")->Values(Standard), "");
    EXPECT_EQ(Row(w, "石膏ボード 12.5")->Values(Standard), "済");
    EXPECT_EQ(inst.undo.Count(), journal + 1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Row(w, "石膏ボード 12.5")->Values(Standard), "");
    EXPECT_EQ(inst.undo.Count(), journal);
}

TEST_F(SearchInFrame, FormatButtonsReachTheActiveWindowOnly) {
    TMDIChild* a = Open("a.rsf", false);
    TMDIChild* b = Open("b.rsf", false);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(frame->ActiveDocument(), b);
    // 躯体 of b: 鉄筋 and 型枠 in the columns 数量 and 金額.
    for (QTreeWidgetItemIterator it(Inspect(b).Tree()); *it; ++it)
        if ((*it)->text(0) == "躯体") Inspect(b).Tree()->setCurrentItem(*it);
    Inspect(b).Grid()->setFocus();
    Inspect(b).Grid()->setSelection(QRect(QPoint(2, 1), QPoint(3, 2)));
    QApplication::processEvents();
    const struct {
        const char* button;
        const char* format;
        const char* align;
    } clicks[] = {
        {"btnDecup", "#,##0.0", nullptr}, {"btnDecup", "#,##0.00", nullptr}, {"btnDecdown", "#,##0.0", nullptr},
        {"btnRight", "#,##0.0", "1"},     {"btnCenter", "#,##0.0", "2"},     {"btnLeft", "#,##0.0", "0"},
    };
    TData* row = Row(b, "鉄筋");
    TData* other = Row(a, "鉄筋");
    const CellFormat untouched = other->Cell(Amount);
    const std::string align = row->Aligns(Amount);
    for (const auto& c : clicks) {
        QToolButton* button = frame->Button(c.button);
        ASSERT_TRUE(button && button->isEnabled()) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(row->Formats(Amount), c.format) << c.button;
        EXPECT_EQ(row->Aligns(Amount), c.align ? c.align : align) << c.button;
        EXPECT_TRUE(Inspect(b).Grid()->hasFocus()) << c.button;
    }
    // The dialogs of "まるめ計算" and "計算式" open from their buttons.
    auto answer = [](auto fn) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, fn] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d || !d->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            fn(d);
        });
        timer->start(5);
    };
    answer([](QWidget* d) {
        auto* f = qobject_cast<TfrmFunc*>(d);
        ASSERT_TRUE(f);
        f->cmbDec->setCurrentIndex(7);  // 10
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    Inspect(b).Grid()->setSelection(QRect(QPoint(3, 1), QPoint(3, 2)));
    QTest::mouseClick(frame->Button("BtnAppend"), Qt::LeftButton);
    EXPECT_EQ(row->Rounds(Amount), "1");
    EXPECT_EQ(row->Decimals(Amount), -1);
    // (The offscreen platform does not give the frame back its activation after a dialog.)
    Activate(frame.get());
    Inspect(b).Grid()->setFocus();
    Inspect(b).Grid()->setSelection(QRect(QPoint(3, 1), QPoint(3, 1)));
    answer([](QWidget* d) {
        auto* f = qobject_cast<TfrmCond*>(d);
        ASSERT_TRUE(f);
        f->edtCond->setText("数量*333");
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    QTest::mouseClick(frame->Button("btnProp"), Qt::LeftButton);
    EXPECT_EQ(row->Formulas(Amount), "数量*333");
    EXPECT_EQ(row->Values(Amount), "670");  // 666 rounded half up at the tens
    // The window behind was never reached.
    EXPECT_TRUE(other->Cell(Amount) == untouched);
    EXPECT_FALSE(Inspect(a).Modified());
}

}  // namespace
