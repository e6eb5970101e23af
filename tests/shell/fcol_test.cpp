// The column set dialogs on a copy of the sample installation (four sets:
// 標準, コード付, 総括, 共有一覧), driven with key and mouse events.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <QVariant>

#include "../qt_printers.h"
#include "sample_installation.h"
#include "shell/fcol.h"
#include "shell/fcolitem.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Drives the list of column sets (TCol) and the editor of one set (TColItem), then compares what
// they show with the rows they leave in COL and COL2. COL holds one row for each set, and COL2
// holds the columns, tied to their set by PARENTSEQ = SEQ. The editor opens while the click in the
// list dialog is still being handled, so its WhenShown handler must be set up before that click.
// Some tests finish with SetView, which loads the tables again as the program does, to check the
// views built from them.
class ColumnSetDialogs : public SampleInstallation {
protected:
    QSqlDatabase Db() const { return dm_.Db().SystemDb(); }
    const TClassDef& Catalogue() const { return dm_.Defs().Defs.ClassDef; }
    // Joins the values of a row with "|", so SEQ 3 and SERIAL 2 read "3|2". A statement that fails
    // is reported and gives an empty result, as next() then returns false.
    std::vector<std::string> Rows(const char* sql) const {
        std::vector<std::string> rows;
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)));
        while (q.next()) {
            std::string row;
            for (int i = 0; i < q.record().count(); ++i) row += (i ? "|" : "") + q.value(i).toString().toStdString();
            rows.push_back(row);
        }
        return rows;
    }
    // The fixed order makes two snapshots comparable, since SQLite promises no order without ORDER
    // BY.
    std::vector<std::string> Col() const { return Rows("SELECT SEQ, SERIAL, NAME FROM COL ORDER BY rowid"); }
    // Takes all the columns, so a change to one that no test names still shows up in a comparison.
    std::vector<std::string> Col2() const { return Rows("SELECT * FROM COL2 ORDER BY rowid"); }
    static QStringList Names(const QListWidget* list) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }
    // One text for each column of the set: field, title, width and IME mode. Spaces around a title
    // are kept, so an untrimmed one can be seen.
    static QStringList Items(const QTreeWidget* list) {
        QStringList items;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            items << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2) + u'|' + it->text(3);
        }
        return items;
    }
    // Focus on a control, its text replaced by typing.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        // Needed for an empty text: typing nothing over a selection would leave the old text in
        // place.
        Key(Qt::Key_Delete);
        Type(text);
    }
    // Chooses the entry with the text in a drop-down list by the keyboard.
    static void Choose(QComboBox* combo, const QString& text) {
        // findText gives -1 for an unknown entry. The assertion then leaves only this helper, and
        // the calling test goes on.
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // The arrow keys go one entry at a time from the current one, so only one of the two loops
        // has work to do.
        combo->setFocus();
        while (combo->currentIndex() < target) Key(Qt::Key_Down);
        while (combo->currentIndex() > target) Key(Qt::Key_Up);
    }
};

TEST_F(ColumnSetDialogs, ListsTheSetsAndDeletesOneAfterTheQuestion) {
    TCol d(Db(), Catalogue());
    Show(&d);
    EXPECT_EQ(d.windowTitle(), "表示列グループの管理");
    EXPECT_EQ(Names(d.lstGroup), (QStringList{"標準", "コード付", "総括", "共有一覧"}));
    EXPECT_TRUE(d.lstGroup->selectedItems().isEmpty());
    EXPECT_TRUE(d.edtName->text().isEmpty());
    d.lstGroup->setFocus();
    EXPECT_TRUE(d.edtName->text().isEmpty());  // the list's cursor is no selection
    // Home first, so that Down ends on the second set wherever the cursor stood.
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    EXPECT_EQ(d.edtName->text(), "コード付");

    const auto col = Col(), col2 = Col2();
    // The answer has to be set before the click, because the question is asked and answered inside
    // it.
    answer_ = MsgAnswer::No;
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0].text, "表示列情報  'コード付' を削除します。\nよろしいですか？");
    EXPECT_EQ(messages_[0].icon, MsgIcon::Information);
    EXPECT_EQ(messages_[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(Col(), col);
    EXPECT_EQ(Col2(), col2);

    answer_ = MsgAnswer::Yes;
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    EXPECT_EQ(Names(d.lstGroup), (QStringList{"標準", "総括", "共有一覧"}));
    EXPECT_TRUE(d.lstGroup->selectedItems().isEmpty());
    EXPECT_TRUE(d.edtName->text().isEmpty());
    EXPECT_TRUE(d.Changed());
    // SEQ is the lasting number and keeps its gap, while SERIAL closes up: with set 2 gone, sets 3
    // and 4 move to places 2 and 3.
    EXPECT_EQ(Rows("SELECT SEQ, SERIAL FROM COL ORDER BY SERIAL"), (std::vector<std::string>{"1|1", "3|2", "4|3"}));
    // The columns must go with their set, or they would stay in COL2 without a parent.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM COL2 WHERE PARENTSEQ = 2"), std::vector<std::string>{"0"});
    // Nothing selected now: "削除(&D)" asks nothing.
    messages_.clear();
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty());

    // The frame reloads the views afterwards.
    ASSERT_TRUE(dm_.SetView());
    // Reads the tables afresh, so this shows that three of the four sets still load as views.
    EXPECT_EQ(dm_.Defs().Views.ViewCount(), 3);
    QTest::mouseClick(d.btnClose, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ColumnSetDialogs, AddsASetWithItsColumnsFromTheKeyboard) {
    TCol d(Db(), Catalogue());
    Show(&d);
    // Runs inside the click on btnAdd further down; the checks after that click see the state once
    // the editor has closed.
    WhenShown<TColItem>([&](TColItem* item) {
        EXPECT_EQ(item->windowTitle(), "表示列の設定");
        EXPECT_TRUE(item->AddMode());
        EXPECT_TRUE(item->edtGroup->text().isEmpty());
        EXPECT_EQ(item->lstItems->topLevelItemCount(), 0);
        EXPECT_EQ(item->cmbField->currentIndex(), 0);
        EXPECT_EQ(item->cmbIme->currentIndex(), 0);
        EXPECT_TRUE(item->btnAdd->isEnabled());
        EXPECT_TRUE(item->btnInsert->isEnabled());
        // With no column in the set there is nothing to change or delete, so only the two buttons
        // that bring in a column are on.
        EXPECT_FALSE(item->btnSet->isEnabled());
        EXPECT_FALSE(item->btnDelete->isEnabled());
        item->edtGroup->setFocus();
        // The spaces test the trimming: the set is stored and listed as 見積用.
        Type("  見積用  ");
        Key(Qt::Key_Return);  // Enter moves on as Tab does
        EXPECT_EQ(QApplication::focusWidget(), item->cmbField);
        Choose(item->cmbField, "品名");
        Key(Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget(), item->edtTitle);
        Type(" 名称 ");
        Key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), item->edtWidth);
        // The width is taken as a number, so the list shows 7 and not 007.
        Type("007");
        Key(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), item->cmbIme);
        Choose(item->cmbIme, "全角ひらかな");
        QTest::mouseClick(item->btnAdd, Qt::LeftButton);
        EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
        // Adding keeps the spaces of the title; they go only when the set is saved, where COL2
        // holds 名称.
        EXPECT_EQ(Items(item->lstItems), QStringList{"品名| 名称 |7|全角ひらかな"});
        // The new column is chosen: it cannot be added twice.
        EXPECT_FALSE(item->btnAdd->isEnabled());
        EXPECT_TRUE(item->btnSet->isEnabled());

        Choose(item->cmbField, "金額");
        // 金額 is not in the set yet, so the buttons swap: it can be added, but there is no column
        // of its own to change.
        EXPECT_TRUE(item->btnAdd->isEnabled());
        EXPECT_FALSE(item->btnSet->isEnabled());
        Retype(item->edtTitle, "金額");
        Retype(item->edtWidth, "12");
        Choose(item->cmbIme, "半角英数");
        QTest::mouseClick(item->btnInsert, Qt::LeftButton);  // before the chosen 品名
        EXPECT_EQ(Items(item->lstItems), (QStringList{"金額|金額|12|半角英数", "品名| 名称 |7|全角ひらかな"}));
        // Choosing a field already in the set chooses its column.
        Choose(item->cmbField, "品名");
        EXPECT_EQ(item->lstItems->currentItem()->text(0), "品名");
        EXPECT_EQ(item->edtTitle->text(), " 名称 ");
        EXPECT_EQ(item->edtWidth->text(), "7");
        EXPECT_FALSE(item->btnAdd->isEnabled());
        QTest::mouseClick(item->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(d.btnAdd, Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(Names(d.lstGroup), (QStringList{"標準", "コード付", "総括", "共有一覧", "見積用"}));
    // Rows count from 0, so this is the fifth set, chosen as soon as the editor closes.
    EXPECT_EQ(d.lstGroup->currentRow(), 4);
    EXPECT_EQ(d.edtName->text(), "見積用");
    // The new set takes the next number in both columns, 5 after the four of the sample.
    EXPECT_EQ(Rows("SELECT SEQ, SERIAL, NAME FROM COL WHERE NAME = '見積用'"), std::vector<std::string>{"5|5|見積用"});
    // SERIAL follows the order in the list and not the order of entry: 金額 was entered second but
    // inserted in front, so it gets 1.
    EXPECT_EQ(Rows("SELECT PARENTSEQ, SERIAL, CLASS, TITLE, WIDTH, IMEMODE FROM COL2 WHERE PARENTSEQ = 5 ORDER BY SERIAL"),
              (std::vector<std::string>{"5|1|金額|金額|12|8", "5|2|品名|名称|7|4"}));
    // Loaded as at start-up, the new view has the internal IME modes.
    ASSERT_TRUE(dm_.SetView());
    const TView& v = dm_.Defs().Views.Views.back();
    EXPECT_EQ(v.Name, "見積用");
    ASSERT_EQ(v.ItemCount(), 2);
    // The stored mode and the loaded one differ: 品名 has 4 in COL2 and 6 in the view.
    EXPECT_EQ(v.Items[1].ImeMode, 6);
    EXPECT_EQ(v.Items[1].Width, 7);
}

TEST_F(ColumnSetDialogs, EditsASetChosenByDoubleClick) {
    TCol d(Db(), Catalogue());
    Show(&d);
    // Saving set 3 must leave the columns of the other sets as they are, so their rows are kept
    // for the comparison at the end.
    const auto otherSets = Rows("SELECT * FROM COL2 WHERE PARENTSEQ <> 3 ORDER BY rowid");
    WhenShown<TColItem>([&](TColItem* item) {
        EXPECT_FALSE(item->AddMode());
        EXPECT_EQ(item->edtGroup->text(), "総括");
        ASSERT_EQ(item->lstItems->topLevelItemCount(), 8);
        EXPECT_EQ(Items(item->lstItems)[0], "品名|名称|20|ｵﾝ");
        // Unlike a new set, an existing one opens with its first column chosen and the edit boxes
        // filled from it.
        EXPECT_TRUE(item->lstItems->topLevelItem(0)->isSelected());
        EXPECT_EQ(item->cmbField->currentText(), "品名");
        EXPECT_EQ(item->edtTitle->text(), "名称");
        EXPECT_FALSE(item->btnAdd->isEnabled());
        Retype(item->edtGroup, "総括表");
        // The second column's title and width.
        item->lstItems->setFocus();
        Key(Qt::Key_Down);
        EXPECT_EQ(item->cmbField->currentText(), "規格");
        // Typed with spaces to show that changing a column trims its title at once, while adding
        // one keeps them in the list.
        Retype(item->edtTitle, "  仕様  ");
        Retype(item->edtWidth, "18");
        QTest::mouseClick(item->btnSet, Qt::LeftButton);
        EXPECT_EQ(Items(item->lstItems)[1], "規格|仕様|18|ｵﾝ");
        // The last column goes.
        item->lstItems->setFocus();
        // Goes to the eighth and last column, so the delete leaves seven and the serials before it
        // need not move.
        Key(Qt::Key_End);
        QTest::mouseClick(item->btnDelete, Qt::LeftButton);
        EXPECT_EQ(item->lstItems->topLevelItemCount(), 7);
        QTest::mouseClick(item->btnSave, Qt::LeftButton);
    });
    QListWidgetItem* target = d.lstGroup->item(2);
    // visualItemRect is in the coordinates of the viewport, so the double click has to go to the
    // viewport and not to the list.
    DoubleClick(d.lstGroup->viewport(), d.lstGroup->visualItemRect(target).center());
    EXPECT_EQ(Names(d.lstGroup)[2], "総括表");
    EXPECT_EQ(d.edtName->text(), "総括表");
    EXPECT_EQ(Rows("SELECT SEQ, SERIAL, NAME FROM COL WHERE SEQ = 3"), std::vector<std::string>{"3|3|総括表"});
    // Eight columns less the deleted one. A save that left old rows beside the new ones would give
    // more than seven.
    EXPECT_EQ(Rows("SELECT SERIAL, CLASS, TITLE, WIDTH FROM COL2 WHERE PARENTSEQ = 3 ORDER BY SERIAL").size(), 7u);
    EXPECT_EQ(Rows("SELECT TITLE, WIDTH FROM COL2 WHERE PARENTSEQ = 3 AND SERIAL = 2"),
              std::vector<std::string>{"仕様|18"});
    EXPECT_EQ(Rows("SELECT * FROM COL2 WHERE PARENTSEQ <> 3 ORDER BY rowid"), otherSets);
}

TEST_F(ColumnSetDialogs, EveryRefusalOfTheSetEditorAndCancelLeavesTheTables) {
    const auto col = Col(), col2 = Col2();
    TColItem item(Db(), Catalogue());
    QList<TColumnSet> sets;
    ASSERT_TRUE(ReadColumnSets(Db(), sets));
    // The editor is opened straight on a set read from the tables, without the list dialog.
    item.PrepareEdit(sets[0]);  // 標準: 区分, 品名, 規格, 数量, 単位, 単価, 金額, 備考
    Show(&item);
    // Checks one refusal: a single error message, the focus on the field at fault and the editor
    // still open. It clears the messages so that the next refusal is counted from zero; a failed
    // count leaves only this lambda, with the messages still there.
    const auto expect = [&](const char* message, QWidget* focus) {
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0].text, QString::fromUtf8(message));
        EXPECT_EQ(messages_[0].icon, MsgIcon::Error);
        if (focus) {
            EXPECT_EQ(QApplication::focusWidget(), focus);
        }
        EXPECT_TRUE(item.isVisible());
        messages_.clear();
    };
    // The width is checked first, by every column button: with a column
    // chosen "設定" and "削除" are on, with a field not in the set the others.
    for (const bool columnChosen : {true, false}) {
        // コード is not in this set, so choosing it turns off the buttons of the first round and
        // turns on those of the second.
        if (!columnChosen) Choose(item.cmbField, "コード");
        for (QPushButton* b : columnChosen ? std::vector<QPushButton*>{item.btnSet, item.btnDelete}
                                           : std::vector<QPushButton*>{item.btnAdd, item.btnInsert}) {
            ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
            // A fraction, a negative number, an empty box and a letter are all refused, even by
            // the delete button, which needs no width.
            for (const char* width : {"1.5", "-2", "", "x"}) {
                Retype(item.edtWidth, width);
                QTest::mouseClick(b, Qt::LeftButton);
                expect("幅が不正です。", item.edtWidth);
            }
        }
    }
    // A valid width lets the click get as far as the title check. The field is still コード from the
    // loop, so both buttons are on.
    Retype(item.edtWidth, "10");
    Retype(item.edtTitle, "   ");
    QTest::mouseClick(item.btnAdd, Qt::LeftButton);
    expect("ﾀｲﾄﾙが不正です。", item.edtTitle);
    QTest::mouseClick(item.btnInsert, Qt::LeftButton);
    // The same blank title gets a different message from inserting than from adding; changing a
    // column uses this one too.
    expect("ﾀｲﾄﾙを入力して下さい。", item.edtTitle);
    Choose(item.cmbField, "品名");  // chooses that column
    ASSERT_TRUE(item.btnSet->isEnabled());
    // Choosing 品名 has just filled in its own width, so the empty title is the only thing wrong.
    Retype(item.edtTitle, "");
    QTest::mouseClick(item.btnSet, Qt::LeftButton);
    expect("ﾀｲﾄﾙを入力して下さい。", item.edtTitle);
    // None of the refused clicks has added or removed a column.
    EXPECT_EQ(item.lstItems->topLevelItemCount(), 8);

    // Saving: a group name is needed, and titles must differ after trimming.
    Retype(item.edtGroup, "");
    QTest::mouseClick(item.btnSave, Qt::LeftButton);
    expect("ｸﾞﾙｰﾌﾟ名が正しくありません。", item.edtGroup);
    // Gives the name back, so that the next refusal can only come from the titles.
    Retype(item.edtGroup, "標準");
    item.lstItems->setFocus();
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);  // 品名
    Retype(item.edtTitle, " 規格 ");  // the same title as the next column, with spaces
    // Changing the column accepts the doubled title without a message; titles are compared only on
    // saving.
    QTest::mouseClick(item.btnSet, Qt::LeftButton);
    EXPECT_TRUE(messages_.isEmpty());
    QTest::mouseClick(item.btnSave, Qt::LeftButton);
    expect("ﾀｲﾄﾙが重複しています。", item.edtTitle);

    QTest::mouseClick(item.btnCancel, Qt::LeftButton);
    EXPECT_EQ(item.result(), QDialog::Rejected);
    // The doubled title was already in the editor's list, so this also shows that the list is not
    // written to the tables before a save succeeds.
    EXPECT_EQ(Col(), col);
    EXPECT_EQ(Col2(), col2);
}

TEST_F(ColumnSetDialogs, CapacitiesAreRefusedWithTheirLimits) {
    // Twelve more sets make sixteen.
    QSqlQuery q(Db());
    // SEQ and SERIAL run on from the sample's four sets, so 5 to 16 do not clash with them.
    for (int i = 5; i <= 16; ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO COL VALUES (%1, %1, '追加%1', 0, 0)").arg(i)));
    TCol d(Db(), Catalogue());
    Show(&d);
    EXPECT_EQ(d.lstGroup->count(), 16);
    QTest::mouseClick(d.btnAdd, Qt::LeftButton);  // no editor comes
    ASSERT_EQ(messages_.size(), 1);
    // Only the limit is looked for in the message, not its whole wording.
    EXPECT_TRUE(messages_[0].text.contains("16")) << messages_[0].text.toStdString();
    messages_.clear();

    // A set of 33 columns takes no 34th.
    TColumnSet full;
    full.Name = "満杯";
    // The set is built in memory and not stored. All its columns use one field, and the numbered
    // titles keep them apart.
    for (int i = 0; i < MaxViewItems; ++i)
        full.Items.append({QStringLiteral("品名"), QStringLiteral("列%1").arg(i), 5, 0});
    TColItem item(Db(), Catalogue());
    item.PrepareEdit(full);
    Show(&item);
    // A field that is not in the set keeps both buttons on, and with a valid title and width the
    // number of columns is the only reason left to refuse.
    Choose(item.cmbField, "金額");
    Retype(item.edtTitle, "金額");
    Retype(item.edtWidth, "8");
    for (QPushButton* b : {item.btnAdd, item.btnInsert}) {
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_[0].text.contains("33")) << messages_[0].text.toStdString();
        messages_.clear();
    }
    // Both buttons were refused, so the set is still exactly full.
    EXPECT_EQ(item.lstItems->topLevelItemCount(), MaxViewItems);
}

}  // namespace
