// The search and replace dialogs run on a document window through
// SearchControl: what is shown, the messages, the questions and the journal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "document/dialogs/searchcontrol.h"
#include "document/messagebox.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/undo.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "when_shown.h"

using namespace tavix;
using tavix::testing::TypeText;

namespace {

// Three columns, 品名 (not numeric), 数量 and 金額 (both numeric), and one summary pair that carries 金額,
// column 2, from lower rows to the row that owns them. That pair is why replacing an amount in b2
// has to change a2 as well.
Definitions SearchDefinitions() {
    Definitions d;
    for (auto [name, numeric] : {std::pair{"品名", 0}, {"数量", 1}, {"金額", 1}}) {
        TClass c;
        c.FieldName = name;
        c.ValueType = numeric;
        d.ClassDef.Columns.push_back(c);
    }
    TTreeClass tc;
    tc.Name = "見積";
    tc.CaptionCols = {0};
    d.TreeClasses.push_back(tc);
    TSmfPair p;
    p.Child = p.Parent = "金額";
    p.ChildCol = p.ParentCol = 2;
    d.SummaryMap.Pairs.push_back(p);
    return d;
}

// A document window stand-in: the summary sheet has rows a1 and a2, a2 owns
// b1 and b2; a1, a2 and b2 are "石膏ボード".
class FakeWindow : public SearchWindow {
public:
    // b1 and b2 add up to 30 + 40 = 70, so the recalculation near the end fills a2's amount, left
    // empty here, with 70. The replace test is asked about exactly that value, so the
    // recalculation has to come after the sum rows and their formulas exist.
    FakeWindow() : defs(SearchDefinitions()), engine(defs), calc(engine) {
        T = AppendChild(doc, nullptr, 0, 3);
        T->Serial = 1;
        a1 = RowOf(T, "石膏ボード 9.5", "100");
        a2 = RowOf(T, "石膏ボード 12.5", "");
        b1 = RowOf(a2, "合板", "30");
        b2 = RowOf(a2, "石膏ボード 15", "40");
        TData* sum = AppendChild(doc, a2, 1, 3);
        sum->SetFormulas(2, "$SUM(金額)");
        TData* total = AppendChild(doc, T, 1, 3);
        total->SetFormulas(2, "$SUM(金額)");
        calc.RecalcAfterEdit(doc, a2);
        sheet = T;
    }
    // The owner's serials are renumbered after each append. Column 1 stays unset, as no test
    // searches or replaces in it.
    TData* RowOf(TData* owner, const char* name, const char* amount) {
        TData* r = AppendChild(doc, owner, 0, 3);
        r->Add = 1;
        r->SetValues(0, name);
        r->SetValues(2, amount);
        RenumberSerials(owner);
        return r;
    }

    EditContext SearchContext() override { return EditContext{doc, defs, undo, prompt, nullptr, &calc}; }
    SearchPlace SearchAt() const override {
        SearchPlace p;
        p.SummarySheet = T;
        p.SelectedSheet = sheet;
        // row counts grid lines from 1, RowAt counts from 0. Past the last record the anchor is
        // null, which is how a blank line looks to the search.
        p.Anchor = RowAt(sheet, row - 1);
        return p;
    }
    // As the window applies a result: the found row shown, the grid
    // focused, then the message over it.
    void ApplyResult(const EditResult& r) override {
        // A null Show or a zero GridRow leaves the place as it was, so a search without a hit
        // keeps the last found row as the start of the next one.
        if (r.Show) sheet = r.Show;
        if (r.GridRow) row = r.GridRow;
        if (r.Recalculated) ++refreshed;
        if (r.Modified) modified = true;
        for (TData* p : r.Changed) repainted.push_back(p);
        if (r.Focus == FocusBack::SheetPage) ++focused;
        // Checked for each result, even one without a message, so the icon has to be Information
        // by default.
        EXPECT_EQ(r.Icon, MessageIcon::Information);
        if (!r.Message.empty()) ShowMessage(nullptr, QString::fromStdString(r.Message), MsgIcon::Information);
    }
    QWidget* MessageParent() override { return nullptr; }

    std::string Shown() const { return RowAt(sheet, row - 1) ? RowAt(sheet, row - 1)->Values(0) : "blank"; }

    // Members are built in declaration order, and engine is constructed from defs and calc from
    // engine, so these three must keep their relative order.
    Definitions defs;
    Document doc;
    FormulaEngine engine;
    Recalc calc;
    UndoStack undo;
    EmptyPrompt prompt;
    bool modified = false;
    TData *T, *a1, *a2, *b1, *b2;
    TData* sheet = nullptr;
    int row = 1;
    int refreshed = 0, focused = 0;
    // Appended to over several results without removing duplicates, so a row reported by two
    // results is listed twice.
    std::vector<TData*> repainted;
};

struct SearchOnAWindow : ::testing::Test {
    FakeWindow window;
    bool active = true;
    // The window is looked up through the lambda, so a test can take it away halfway by clearing
    // active.
    SearchControl control{[this]() -> SearchWindow* { return active ? &window : nullptr; }};
    std::vector<MessageRequest> messages;
    std::vector<MsgAnswer> answers;  // for the questions, in order
    MessageHandler old;
    // Replaces the real message boxes with a script. Requests are recorded in order; a plain Ok
    // box is answered without touching answers, while a question takes the front answer. An
    // unplanned question fails the test and gets Cancel, which ends a replace run instead of
    // reading from an empty vector.
    void SetUp() override {
        old = SetMessageHandler([this](const MessageRequest& r) {
            messages.push_back(r);
            if (r.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
            EXPECT_FALSE(answers.empty()) << "unexpected question " << r.text.toStdString();
            if (answers.empty()) return MsgAnswer::Cancel;
            MsgAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    // The handler captures this fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override { SetMessageHandler(old); }
    QString NotFound() const { return QStringLiteral("検索文字列 '石膏ボード' は見つかりませんでした。"); }
};

TEST_F(SearchOnAWindow, FindFirstThenEnterUntilNotFound) {
    TSearch dialog;
    dialog.SetCatalogue(&window.defs.ClassDef);
    dialog.SetHost(&control);
    dialog.Open();
    dialog.cmbFields->setCurrentIndex(0);
    TypeText(dialog.edtSearch, QStringLiteral("石膏ボード"));
    window.row = 7;  // a blank line: "次へ(&F)" from there finds nothing
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NotFound());
    EXPECT_EQ(messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(window.focused, 1);

    QTest::mouseClick(dialog.btnTop, Qt::LeftButton);
    EXPECT_EQ(window.Shown(), "石膏ボード 9.5");
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    EXPECT_EQ(window.Shown(), "石膏ボード 12.5");
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    // The order is depth first: after a2 come the rows it owns, and b1 is passed over because it
    // is 合板.
    EXPECT_EQ(window.sheet, window.a2);  // the lower sheet is shown, on b2's line
    EXPECT_EQ(window.row, 2);
    EXPECT_EQ(messages.size(), 1u);
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    ASSERT_EQ(messages.size(), 2u);  // no wrap-around
    EXPECT_EQ(messages[1].text, NotFound());
    EXPECT_EQ(window.Shown(), "石膏ボード 15");
    // Shift+F3 with the dialog closed.
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    dialog.SearchPrev();
    EXPECT_EQ(window.Shown(), "石膏ボード 12.5");
    // Five searches with the dialog open plus this one; the two without a hit also give the focus
    // back.
    EXPECT_EQ(window.focused, 6);
    EXPECT_FALSE(window.modified);
    EXPECT_TRUE(window.undo.Empty());
}

TEST_F(SearchOnAWindow, ReplaceAllAnsweredYesNoYes) {
    TReplace dialog;
    dialog.SetCatalogue(&window.defs.ClassDef);
    dialog.SetHost(&control);
    dialog.Open();
    dialog.cmbFields->setCurrentIndex(0);
    // The text is looked for in column 0 but the value is replaced in column 2, so the questions
    // quote amounts and the whole cell becomes 7.
    dialog.cmbReplace->setCurrentIndex(2);
    TypeText(dialog.edtSearch, QStringLiteral("石膏ボード"));
    TypeText(dialog.edtReplace, QStringLiteral("7"));
    answers = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes};
    QTest::mouseClick(dialog.btnAll, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, QStringLiteral("'100' を置き換えますか？"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages[1].text, QStringLiteral("'70' を置き換えますか？"));
    EXPECT_EQ(messages[2].text, QStringLiteral("'40' を置き換えますか？"));
    EXPECT_EQ(messages[3].text, NotFound());
    EXPECT_EQ(window.a1->Values(2), "7");
    EXPECT_EQ(window.b2->Values(2), "7");
    EXPECT_EQ(window.a2->Values(2), "37");  // recalculated: b2 rolls up into a2
    // a2 was refused, so it is missing here although recalculation moved its amount from 70 to 30
    // + 7 = 37. The two replaced rows are each reported twice during the run.
    EXPECT_EQ(window.repainted, (std::vector<TData*>{window.a1, window.b2, window.a1, window.b2}));
    EXPECT_GE(window.refreshed, 1);
    EXPECT_TRUE(window.modified);
    // One undo step takes the whole run back.
    window.undo.UndoLast(window.defs, &window.calc);
    EXPECT_TRUE(window.undo.Empty());
    EXPECT_EQ(window.a1->Values(2), "100");
    EXPECT_EQ(window.b2->Values(2), "40");
}

TEST_F(SearchOnAWindow, ReplaceOneStepAndCancel) {
    TReplace dialog;
    dialog.SetCatalogue(&window.defs.ClassDef);
    dialog.SetHost(&control);
    dialog.Open();
    dialog.cmbFields->setCurrentIndex(0);
    dialog.cmbReplace->setCurrentIndex(0);
    TypeText(dialog.edtSearch, QStringLiteral("石膏ボード"));
    TypeText(dialog.edtReplace, QStringLiteral("鋼板"));
    answers = {MsgAnswer::Cancel};
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);  // from a1: a2
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("'石膏ボード 12.5' を置き換えますか？"));
    EXPECT_EQ(window.Shown(), "石膏ボード 12.5");  // shown before the question
    EXPECT_EQ(window.a2->Values(0), "石膏ボード 12.5");
    answers = {MsgAnswer::Yes};
    // Starting from the top reaches a1 itself, while Enter above began behind the anchor. The
    // whole cell turns into 鋼板, not just the matching part.
    QTest::mouseClick(dialog.btnTop, Qt::LeftButton);
    EXPECT_EQ(window.a1->Values(0), "鋼板");
    // The cancelled question before this one left no step in the journal.
    EXPECT_EQ(window.undo.Count(), 1);
    // Cancel ends a run without the not-found message.
    answers = {MsgAnswer::Cancel};
    messages.clear();
    // a1 no longer contains the text, so the first question of this run is about a2.
    QTest::mouseClick(dialog.btnAll, Qt::LeftButton);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(window.a2->Values(0), "石膏ボード 12.5");

    // Without an active document window nothing happens.
    active = false;
    messages.clear();
    QTest::mouseClick(dialog.btnAll, Qt::LeftButton);
    QTest::keyClick(dialog.edtSearch, Qt::Key_Return);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
