// The search and replace dialogs gather their requests: column lists,
// options, the buttons, Enter and the next and previous searches of F3 and
// Shift+F3 while hidden.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "../tab_chain.h"
#include "engine/catalogue.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "reference/searchhost.h"

using namespace tavix;

namespace {

// Records what the dialogs ask for.
struct FakeHost : SearchHost {
    // Set to false to act as a frame without a document window.
    bool document = true;
    // One entry per request, with the mode as a number, so a single comparison checks which
    // requests came, their modes and their order.
    std::vector<std::string> calls;
    SearchRequest lastSearch;
    ReplaceRequest lastReplace;
    bool HasDocument() const override { return document; }
    // In the tests below mode 0 comes from the top button, 1 from next and 2 from previous. Only
    // the latest request is kept, so its fields must be checked before another one is made.
    void Find(const SearchRequest& r, int mode) override {
        calls.push_back("find " + std::to_string(mode));
        lastSearch = r;
    }
    void Replace(const ReplaceRequest& r, int mode) override {
        calls.push_back("replace " + std::to_string(mode));
        lastReplace = r;
    }
    // Carries no mode, and shares lastReplace with the single replacements.
    void ReplaceAll(const ReplaceRequest& r) override {
        calls.push_back("all");
        lastReplace = r;
    }
};

// The nameless entry at index 1 is there on purpose: a list that leaves it out no longer has the
// same positions as the catalogue, so a mix-up of list position and column number shows.
TClassDef Catalogue() {
    TClassDef c;
    for (const char* n : {"品名", "", "数量", "単価", "備考"}) {
        TClass t;
        t.FieldName = n;
        c.Columns.push_back(t);
    }
    return c;
}

// Keeps the order and the empty entries, which the replace dialog's lists are expected to hold.
QStringList Items(const QComboBox* list) {
    QStringList s;
    for (int i = 0; i < list->count(); ++i) s << list->itemText(i);
    return s;
}

// Sends one key press per character with key code 0, so the character travels only as the event's
// text. The events go straight to the widget, whether or not it has the focus.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Clicks a radio button on its indicator (a click beside its text misses it).
void Check(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The dialogs get pointers to these members. A test can therefore change the catalogue or the host
// after handing it over, and the members outlive the dialogs, which are local to the test bodies.
struct SearchDialogs : ::testing::Test {
    TClassDef catalogue = Catalogue();
    FakeHost host;
};

TEST_F(SearchDialogs, SearchDialogIsAModelessToolOnTop) {
    TSearch s;
    TReplace r;
    // The casts give both pointers one type, which the braced list needs.
    for (QDialog* d : {static_cast<QDialog*>(&s), static_cast<QDialog*>(&r)}) {
        EXPECT_FALSE(d->isModal());
        EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
        // The title bar offers no way to close the window.
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowSystemMenuHint);
    }
    EXPECT_EQ(s.windowTitle(), QStringLiteral("検索"));
    EXPECT_EQ(r.windowTitle(), QStringLiteral("置換"));
}

// Walks the tab order from the column list and compares it by name, then checks that it also
// follows the reading order on screen. Both dialogs run through the same steps by way of their
// common base.
TEST_F(SearchDialogs, TabRunsDownTheFieldsThenTheOptionsThenTheButtonsAndTheSizeIsFixed) {
    TSearch s;
    TReplace r;
    using Chain = std::vector<std::string>;
    const struct {
        SearchDialog* dialog;
        Chain expected;
    } cases[] = {
        {&s, {"cmbFields", "edtSearch", "全ての内訳を検索", "項目の先頭", "CheckBox1", "先頭を検索(&S)", "次へ(&F)",
              "前へ(&P)", "閉じる"}},
        {&r, {"cmbFields", "edtSearch", "cmbReplace", "edtReplace", "全ての内訳を検索", "項目の先頭", "CheckBox1",
              "chkMatched", "先頭を置換(&R)", "次へ(&F)", "前へ(&P)", "すべて(&A)", "閉じる"}},
    };
    for (const auto& c : cases) {
        c.dialog->SetCatalogue(&catalogue);
        c.dialog->Open();
        // The dialog is made active and waited for before its tab order is walked.
        QApplication::setActiveWindow(c.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog, 2000));
        const std::vector<QWidget*> chain = tavix::testing::TabChain(c.dialog->cmbFields);
        Chain names;
        for (QWidget* w : chain) {
            const auto* b = qobject_cast<QAbstractButton*>(w);
            // A button without an object name is listed by its text, mnemonic mark included;
            // everything else goes by WidgetName.
            names.push_back(b && w->objectName().isEmpty() ? b->text().toStdString() : tavix::testing::WidgetName(w));
        }
        EXPECT_EQ(names, c.expected) << c.dialog->windowTitle().toStdString();
        EXPECT_EQ(tavix::testing::OutOfReadingOrder(chain), "") << c.dialog->windowTitle().toStdString();
        // A window of fixed size offers no maximise button under a window manager.
        EXPECT_EQ(c.dialog->minimumSize(), c.dialog->maximumSize()) << c.dialog->windowTitle().toStdString();
        c.dialog->hide();
    }
}

// The lists are filled anew on each opening, and the choice is kept by name, not by position: 単価
// moves from index 2 to 1 when 品名 goes, and stays chosen.
TEST_F(SearchDialogs, ListsAreFilledOnShowKeepingTheChoice) {
    TSearch s;
    s.SetCatalogue(&catalogue);
    s.SetHost(&host);
    s.Open();
    EXPECT_EQ(Items(s.cmbFields), (QStringList{"品名", "数量", "単価", "備考"}));  // names only
    // Nothing is chosen at first, so the user has to pick a column.
    EXPECT_EQ(s.cmbFields->currentIndex(), -1);
    s.cmbFields->setCurrentIndex(2);
    QTest::mouseClick(s.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(s.isVisible());
    catalogue.Columns.erase(catalogue.Columns.begin());  // 品名 gone
    s.Open();
    EXPECT_EQ(Items(s.cmbFields), (QStringList{"数量", "単価", "備考"}));
    EXPECT_EQ(s.cmbFields->currentText(), QStringLiteral("単価"));
    // Removes 備考 and then 単価, the chosen column; the nameless entry and 数量 remain.
    catalogue.Columns.pop_back();
    catalogue.Columns.pop_back();
    // Hidden first, because the refill comes with showing the dialog again.
    s.hide();
    s.Open();
    EXPECT_EQ(s.cmbFields->currentIndex(), -1);  // the chosen name is no longer there

    TReplace r;
    r.SetCatalogue(&catalogue);
    r.Open();
    // Unlike the search dialog, this one lists the nameless entry too, so positions here equal
    // column numbers.
    EXPECT_EQ(Items(r.cmbFields), (QStringList{"", "数量"}));  // every entry
    EXPECT_EQ(Items(r.cmbReplace), (QStringList{"", "数量"}));
}

// Follows one dialog through its requests: none without a column, then the default options,
// changed options, searches while hidden, and none without a document.
TEST_F(SearchDialogs, EnterAndTheButtonsSearchWithTheOptions) {
    TSearch s;
    s.SetCatalogue(&catalogue);
    s.SetHost(&host);
    s.Open();
    // Without a column nothing is asked.
    Type(s.edtSearch, QStringLiteral("石膏"));
    QTest::keyClick(s.edtSearch, Qt::Key_Return);
    EXPECT_TRUE(host.calls.empty());

    s.cmbFields->setCurrentIndex(s.cmbFields->findText(QStringLiteral("単価")));
    QTest::keyClick(s.edtSearch, Qt::Key_Return);
    ASSERT_EQ(host.calls, std::vector<std::string>{"find 1"});  // Enter: "次へ(&F)"
    EXPECT_EQ(host.lastSearch.Text, "石膏");
    // 単価 stands at position 2 in the list but is column 3 of the catalogue, since the list skips
    // the nameless entry. The request must carry the catalogue's number.
    EXPECT_EQ(host.lastSearch.Column, 3);
    EXPECT_EQ(host.lastSearch.Condition, searchcondition::Prefix);
    EXPECT_FALSE(host.lastSearch.MatchCase);
    EXPECT_FALSE(host.lastSearch.FromCurrent);

    // The three changes show up below as the condition Part, FromCurrent and MatchCase, in this
    // order.
    Check(s.Options.Fields[2]);
    Check(s.Options.Range[1]);
    QTest::keyClick(s.Options.CheckBox1, Qt::Key_Space);
    QTest::mouseClick(s.btnTop, Qt::LeftButton);
    QTest::mouseClick(s.btnPrev, Qt::LeftButton);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"find 1", "find 0", "find 2"}));
    EXPECT_EQ(host.lastSearch.Condition, searchcondition::Part);
    EXPECT_TRUE(host.lastSearch.MatchCase);
    EXPECT_TRUE(host.lastSearch.FromCurrent);

    // F3 and Shift+F3 search with these settings while the dialog is hidden.
    s.hide();
    host.calls.clear();
    // Called directly, as the keys would do. The text and options come from the hidden dialog's
    // controls, and the search must not bring it back on screen.
    s.SearchNext();
    s.SearchPrev();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"find 1", "find 2"}));
    EXPECT_EQ(host.lastSearch.Text, "石膏");
    EXPECT_FALSE(s.isVisible());

    // Without a document window the buttons do nothing.
    host.document = false;
    host.calls.clear();
    s.SearchNext();
    QTest::mouseClick(s.btnTop, Qt::LeftButton);
    EXPECT_TRUE(host.calls.empty());
}

// Text in both fields and a search column are not enough: each request is held back until the
// replace column is chosen and has a name.
TEST_F(SearchDialogs, ReplaceNeedsBothColumns) {
    TReplace r;
    r.SetCatalogue(&catalogue);
    r.SetHost(&host);
    r.Open();
    Type(r.edtSearch, QStringLiteral("石膏"));
    Type(r.edtReplace, QStringLiteral("鋼板"));
    r.cmbFields->setCurrentIndex(0);  // 品名
    QTest::keyClick(r.edtSearch, Qt::Key_Return);
    QTest::mouseClick(r.btnAll, Qt::LeftButton);
    EXPECT_TRUE(host.calls.empty());
    // An entry without a name is no column.
    r.cmbReplace->setCurrentIndex(1);
    QTest::mouseClick(r.btnAll, Qt::LeftButton);
    EXPECT_TRUE(host.calls.empty());

    r.cmbReplace->setCurrentIndex(4);  // 備考
    // Enter in the replacement field acts like the next button and gives mode 1.
    QTest::keyClick(r.edtReplace, Qt::Key_Return);
    QTest::mouseClick(r.btnTop, Qt::LeftButton);
    QTest::mouseClick(r.btnPrev, Qt::LeftButton);
    QTest::mouseClick(r.btnAll, Qt::LeftButton);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"replace 1", "replace 0", "replace 2", "all"}));
    EXPECT_EQ(host.lastReplace.Search.Text, "石膏");
    // The search column is passed as a number, the replace column as a name.
    EXPECT_EQ(host.lastReplace.Search.Column, 0);
    EXPECT_EQ(host.lastReplace.ReplaceColumn, "備考");
    EXPECT_EQ(host.lastReplace.ReplaceText, "鋼板");
    // "一致した部分だけ置換(&M)": off unless chosen, by its mnemonic too.
    EXPECT_FALSE(r.chkMatched->isChecked());
    EXPECT_FALSE(host.lastReplace.MatchedOnly);
    EXPECT_EQ(r.chkMatched->text(), QStringLiteral("一致した部分だけ置換(&M)"));
    QTest::keyClick(r.edtReplace, Qt::Key_M, Qt::AltModifier);
    // A mnemonic works the box by an animated click, whose release comes from a timer. The event
    // loop has to run for a moment before the box changes.
    QTest::qWait(200);
    EXPECT_TRUE(r.chkMatched->isChecked());
    // The option is read when a request is made, so a new request is needed to see it.
    QTest::mouseClick(r.btnTop, Qt::LeftButton);
    EXPECT_TRUE(host.lastReplace.MatchedOnly);
    QTest::mouseClick(r.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(r.isVisible());
}

}  // namespace
