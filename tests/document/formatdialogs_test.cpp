// The dialogs of the formatting commands, driven with real keys and clicks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/dialogs/frmreplace.h"
#include "document/dialogs/frmwidth.h"
#include "document/messagebox.h"
#include "engine/formula.h"
#include "when_shown.h"

using namespace tavix;
using tavix::testing::TypeText;
using tavix::testing::WhenShown;

namespace {

// Stands in for the message box while it lives: requests are recorded and answered Ok at once, so
// a refused formula does not block the test. The destructor puts the previous handler back.
struct Messages {
    std::vector<MessageRequest> shown;
    MessageHandler old;
    Messages() {
        // The handler holds this pointer, so the object has to stay where it was built until the
        // destructor has replaced the handler.
        old = SetMessageHandler([this](const MessageRequest& r) {
            shown.push_back(r);
            return MsgAnswer::Ok;
        });
    }
    ~Messages() { SetMessageHandler(old); }
};

// One dialog object serves all four Ask calls, which is what lets the test see whether a choice
// leaks into the next use. Each action is queued with WhenShown before Ask, because Ask returns
// only once the dialog is closed.
TEST(RoundDialog, OpensOnRoundAndUnitsAndEnterTakesTheChoice) {
    TfrmFunc dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("まるめ計算"));
    ASSERT_EQ(dialog.cmbDec->count(), RoundPositionCount);
    EXPECT_EQ(dialog.cmbDec->itemText(9), QStringLiteral("1,000"));
    bool openedOnDefaults = false;
    WhenShown(&dialog, [&] {
        openedOnDefaults = dialog.Round[0]->isChecked() && dialog.cmbDec->currentText() == "1";
        // 切り捨て, clicked on its indicator.
        QTest::mouseClick(dialog.Round[1], Qt::LeftButton, {}, QPoint(6, dialog.Round[1]->height() / 2));
        dialog.cmbDec->setFocus();
        // The list starts on "1", position 0. Three steps down reach index 9, "1,000", which comes
        // back as position -3: the position is 6 minus the index.
        for (int i = 0; i < 3; ++i) QTest::keyClick(dialog.cmbDec, Qt::Key_Down);
        QTest::keyClick(dialog.cmbDec, Qt::Key_Return);
    });
    std::optional<RoundSetting> s = dialog.Ask();
    EXPECT_TRUE(openedOnDefaults);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Type, "2");
    EXPECT_EQ(s->Position, -3);

    // Whatever the last use chose, the next one opens on the defaults again.
    openedOnDefaults = false;
    WhenShown(&dialog, [&] {
        openedOnDefaults = dialog.Round[0]->isChecked() && dialog.cmbDec->currentIndex() == RoundPositionDefault;
        // Index 0 is position 6, away from the default 0, so the result below shows that 解除 reads
        // the list and does not just return the default.
        dialog.cmbDec->setCurrentIndex(0);
        QTest::mouseClick(dialog.btnRelease, Qt::LeftButton);
    });
    s = dialog.Ask();
    EXPECT_TRUE(openedOnDefaults);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Type, "0");  // 解除 keeps the chosen position
    EXPECT_EQ(s->Position, 6);

    WhenShown(&dialog, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_FALSE(dialog.Ask());
    // The radio button has no use for Escape and lets it pass up to the dialog, which ends like
    // Cancel with an empty result.
    WhenShown(&dialog, [&] { QTest::keyClick(dialog.Round[0], Qt::Key_Escape); });
    EXPECT_FALSE(dialog.Ask());
}

TEST(FormulaDialog, StaysOpenOnAFormulaThatDoesNotCompile) {
    Definitions defs;
    // The engine must know these field names, or even the completed formula would be refused.
    for (const char* n : {"品名", "数量", "単価"}) {
        TClass c;
        c.FieldName = n;
        c.ValueType = 1;
        defs.ClassDef.Columns.push_back(c);
    }
    FormulaEngine engine(defs);
    // The dialog gets its syntax check from outside. The lambda refers to engine, which is
    // therefore declared before the dialog and outlives it.
    TfrmCond dialog([&](const std::string& text) { return FormulaSyntaxOk(engine, text); });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("計算式"));
    Messages messages;
    QString shownFirst;
    bool stayedOpen = false;
    WhenShown(&dialog, [&] {
        shownFirst = dialog.edtCond->text();
        // The current formula is selected: typing replaces it.
        TypeText(dialog.edtCond, QStringLiteral("(数量*単価"));
        QTest::keyClick(dialog.edtCond, Qt::Key_Return);
        // The closing bracket is missing, so Return raises the message and leaves the dialog up.
        // The state is noted here because after Ask the dialog is closed either way.
        stayedOpen = dialog.isVisible();
        // End moves the cursor behind the text and drops any selection, so the next keys complete
        // the formula and do not replace it.
        QTest::keyClick(dialog.edtCond, Qt::Key_End);
        QTest::keyClicks(dialog.edtCond, ") ");
        // Key_Enter is the keypad's key, Key_Return the main one; both have to accept.
        QTest::keyClick(dialog.edtCond, Qt::Key_Enter);
    });
    std::optional<std::string> f = dialog.Ask("数量*2");
    EXPECT_EQ(shownFirst, QStringLiteral("数量*2"));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("正しい計算式を入力して下さい。"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, "(数量*単価) ");  // the command trims it

    WhenShown(&dialog, [&] {
        QTest::keyClicks(dialog.edtCond, "((");
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.Ask("1"));
    EXPECT_EQ(messages.shown.size(), 1u);  // cancelling checks nothing
}

TEST(WidthDialog, ShowsTheCurrentWidthAndEnterTakesTheText) {
    TfrmWidth dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("列幅"));
    QString shown;
    WhenShown(&dialog, [&] {
        shown = dialog.edtWidth->text();
        // Typed without selecting or clearing first: the result "120" holds only if the dialog
        // opens with the 90 selected.
        QTest::keyClicks(dialog.edtWidth, "120");
        QTest::keyClick(dialog.edtWidth, Qt::Key_Return);
    });
    // The answer is text, not a number. Whoever asks must convert it and deal with input that is
    // no number.
    std::optional<std::string> w = dialog.Ask(90);
    EXPECT_EQ(shown, "90");
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, "120");
    WhenShown(&dialog, [&] { QTest::keyClick(dialog.edtWidth, Qt::Key_Escape); });
    EXPECT_FALSE(dialog.Ask(90));
}

TEST(ColumnReplaceDialog, KeepsTheTextOfItsLastUse) {
    TfrmReplace dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("値の変更"));
    WhenShown(&dialog, [&] {
        TypeText(dialog.edtReplace, QStringLiteral("石膏ボード"));
        QTest::keyClick(dialog.edtReplace, Qt::Key_Return);
    });
    std::optional<std::string> v = dialog.Ask("'品名' の変更");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "石膏ボード");
    EXPECT_EQ(dialog.lblColName->text(), QStringLiteral("'品名' の変更"));
    QString kept;
    WhenShown(&dialog, [&] {
        kept = dialog.edtReplace->text();
        // OK without typing anything, so the answer can only be the text kept from the first use,
        // while the caption is the new one.
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    v = dialog.Ask("'単価' の変更");
    EXPECT_EQ(kept, QStringLiteral("石膏ボード"));
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "石膏ボード");
    EXPECT_EQ(dialog.lblColName->text(), QStringLiteral("'単価' の変更"));
    WhenShown(&dialog, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_FALSE(dialog.Ask("'x' の変更"));
}

}  // namespace
