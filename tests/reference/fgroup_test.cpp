// The reference group dialog on the sample installation's sysfilter: the
// tree, the four edits through their buttons, and the transaction that OK
// keeps and every other way of closing takes back.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "reference/fgroup.h"
#include "reference_fixture.h"

namespace tavix::testing {
namespace {

// Drives the dialog with mouse, key and input method events, then compares its tree with the rows
// of sysfilter. Open builds the dialog on the sample's own connection, so Table also reads edits
// that are not yet committed. Node finds an item by its path and expands the way to it, which
// Select needs before it can click. A fatal assertion in one of these helpers ends only the
// helper, and the test goes on. Messages from the dialog are gathered in a list that some tests
// expect to stay empty.
class FGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure in SetUp skips the test body, so no test runs without its sample.
        ASSERT_TRUE(sample.Load(&error)) << error.toStdString();
    }
    void Open() {
        // On a second call the new dialog is built before the assignment destroys the old one, so
        // the old one's transaction must have ended by then.
        dialog = std::make_unique<TFGroup>(sample.UserDb(), [this](MsgIcon, const QString& m) { messages << m; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    QTreeWidgetItem* Node(const QString& path) {
        // Null stands for the level above the tree, so the first part is looked up among the
        // top-level items.
        QTreeWidgetItem* n = nullptr;
        for (const QString& part : path.split(u'/')) {
            QTreeWidgetItem* next = nullptr;
            const int count = n ? n->childCount() : dialog->Outline1->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = n ? n->child(i) : dialog->Outline1->topLevelItem(i);
                // Names are compared whole, and among siblings of the same name the first one
                // wins.
                if (c->text(0) == part) next = c;
            }
            if (!next) {
                ADD_FAILURE() << "no node " << path.toStdString();
                return nullptr;
            }
            // The child is found before its parent is expanded, which works because the tree holds
            // a level more than it shows. For 材料/床材 this expands 材料 but not 床材.
            if (n) n->setExpanded(true);
            n = next;
        }
        return n;
    }
    void Select(const QString& path) {
        QTreeWidgetItem* n = Node(path);
        ASSERT_NE(n, nullptr);
        // Scrolling comes first, because visualItemRect gives viewport coordinates and a click
        // outside the viewport would miss the item.
        dialog->Outline1->scrollToItem(n);
        QTest::mouseClick(dialog->Outline1->viewport(), Qt::LeftButton, {}, dialog->Outline1->visualItemRect(n).center());
        ASSERT_EQ(dialog->Outline1->currentItem(), n);
    }
    // Typed as a Japanese user types: the input method commits the text.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        // Clears the old text, so committing an empty text leaves the field empty.
        QTest::keyClick(edit, Qt::Key_Delete);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        ASSERT_EQ(edit->text(), text);
    }
    void Fill(const QString& caption, const QString& table, const QString& field, const QString& value) {
        Type(dialog->edtCaption, caption);
        Type(dialog->edtTable, table);
        Type(dialog->edtField, field);
        Type(dialog->edtFilter, value);
    }
    // A click on the radio button's indicator.
    void Check(QRadioButton* b) {
        // The widget can be wider than its label, so a click at its centre might hit nothing.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        ASSERT_TRUE(b->isChecked()) << b->text().toStdString();
    }
    void Press(QPushButton* b) {
        // A disabled button ignores the click without a sign; this makes it a failure.
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QStringList Children(QTreeWidgetItem* n) {
        QStringList out;
        const int count = n ? n->childCount() : dialog->Outline1->topLevelItemCount();
        for (int i = 0; i < count; ++i) out << (n ? n->child(i) : dialog->Outline1->topLevelItem(i))->text(0);
        return out;
    }
    // "id<parent#row name" of every group, in tree order.
    QString Table() {
        QString out;
        QSqlQuery q(sample.UserDb());
        // The row number sorts before the id, so the string also shows the order of siblings.
        EXPECT_TRUE(q.exec("SELECT id, parent, \"row\", groupname, querystring, fieldname, value FROM sysfilter "
                           "ORDER BY parent, \"row\", id"));
        // NULL reads as an empty string, so a group without column and value ends in two spaces
        // before the semicolon, as in 2<1#1 材料 材料  ;
        while (q.next())
            out += QStringLiteral("%1<%2#%3 %4 %5 %6 %7;")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toString());
        return out;
    }

    // Members are destroyed in reverse order, so the dialog goes before the database it works on.
    SampleCopy sample;
    std::unique_ptr<TFGroup> dialog;
    QStringList messages;
};

TEST_F(FGroupTest, OpensOnTheGroupsUnderGroupOne) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), "テーブル参照グループ");
    EXPECT_TRUE(dialog->TransactionStarted());
    EXPECT_TRUE(dialog->cmdCancel->isEnabled());
    EXPECT_TRUE(dialog->RadioButton1->isChecked());
    // Group 1, マスター, is not shown itself; its three children are the top items here.
    EXPECT_EQ(Children(nullptr), QStringList({"材料", "労務", "機械経費"}));
    EXPECT_EQ(Children(dialog->Outline1->topLevelItem(0)), QStringList({"床材", "壁材", "天井材"}));
    // The first group is selected and shown.
    EXPECT_EQ(dialog->Outline1->currentItem(), dialog->Outline1->topLevelItem(0));
    EXPECT_EQ(dialog->edtCaption->text(), "材料");
    EXPECT_EQ(dialog->edtTable->text(), "材料");
    EXPECT_EQ(dialog->edtField->text(), "");
    Select("材料/壁材");
    EXPECT_EQ(dialog->edtCaption->text(), "壁材");
    EXPECT_EQ(dialog->edtField->text(), "区分");
    EXPECT_EQ(dialog->edtFilter->text(), "壁");
    Select("機械経費");
    // The table field takes a whole SELECT statement as well as a table name, and shows it
    // unchanged.
    EXPECT_EQ(dialog->edtTable->text(), "SELECT * FROM 機械経費 ORDER BY コード");
    EXPECT_TRUE(dialog->Button3->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FGroupTest, TheButtonsEditTheTreeAndOkKeepsTheChanges) {
    Open();
    // Add with "以下のグループを選択": a child of the selected group.
    Select("材料/床材");
    Fill("タイル", "材料", "品名", "タイル");
    Check(dialog->RadioButton2);
    // Choosing the radio button must not move the selection, since the new group goes under the
    // selected one.
    ASSERT_EQ(dialog->Outline1->currentItem(), Node("材料/床材"));
    Press(dialog->Button1);
    EXPECT_EQ(Children(Node("材料/床材")), QStringList({"タイル"}));
    // Add with "トップグループを選択": a top group, last.
    Check(dialog->RadioButton1);
    Fill("仮設", "機械経費", "", "");
    Press(dialog->Button1);
    EXPECT_EQ(Children(nullptr), QStringList({"材料", "労務", "機械経費", "仮設"}));
    // Insert before the first of three siblings.
    Select("材料/床材");
    Fill("下地", "材料", "区分", "下");
    // RadioButton1 is still checked, yet the new group lands beside 床材: inserting goes by the
    // selected group.
    Press(dialog->Button5);
    EXPECT_EQ(Children(Node("材料")), QStringList({"下地", "床材", "壁材", "天井材"}));
    // Update the selected group.
    Select("労務");
    Fill("労務単価", "労務", "区分", "壁");
    Press(dialog->Button3);
    EXPECT_EQ(dialog->Outline1->currentItem()->text(0), "労務単価");
    // Delete 機械経費.
    Select("機械経費");
    Press(dialog->Button4);
    EXPECT_EQ(Children(nullptr), QStringList({"材料", "労務単価", "仮設"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    Press(dialog->Button2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->TransactionStarted());
    // ids from the largest: 8 タイル, 9 仮設, 10 下地.
    EXPECT_EQ(Table(), "1<0#1 マスター   ;"
                       "2<1#1 材料 材料  ;6<1#2 労務単価 労務 区分 壁;9<1#4 仮設 機械経費  ;"
                       "10<2#1 下地 材料 区分 下;3<2#2 床材 材料 区分 床;4<2#3 壁材 材料 区分 壁;5<2#4 天井材 材料 区分 天井;"
                       "8<3#1 タイル 材料 品名 タイル;");
    // Committed: a connection of its own sees it.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "fgroup-other");
        other.setDatabaseName(sample.UserDbPath());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("SELECT groupname FROM sysfilter WHERE id = 10"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "下地");
    }
    // Qt wants the QSqlDatabase and QSqlQuery objects of a connection gone before it is removed,
    // hence the block above.
    QSqlDatabase::removeDatabase("fgroup-other");
}

TEST_F(FGroupTest, CancelEscAndTheCloseBoxLeaveSysfilterAsItWas) {
    // Taken once and compared after each case, so the stored bytes must be unchanged as well as
    // the rows.
    const QByteArray bytes = sample.UserDbBytes();
    const struct {
        const char* how;
        std::function<void(TFGroup&)> close;
    } cases[] = {
        {"キャンセル", [](TFGroup& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
        {"Esc", [](TFGroup& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TFGroup& d) { d.close(); }},
        {"destroyed while open", [](TFGroup&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString before = Table();
        Open();
        Select("材料/壁材");
        // The table and column need not exist: the dialog stores these texts without a message.
        Fill("新", "x", "y", "z");
        Press(dialog->Button1);
        Press(dialog->Button5);
        Press(dialog->Button3);
        Select("労務");
        Press(dialog->Button4);
        // Without this check a dialog that wrote nothing at all would pass.
        ASSERT_NE(Table(), before);
        c.close(*dialog);
        // The last case has closed nothing yet, so the dialog is still visible; the reset below is
        // what ends it.
        if (std::string(c.how) != "destroyed while open") {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        dialog.reset();
        EXPECT_EQ(Table(), before);
        EXPECT_EQ(sample.UserDbBytes(), bytes);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(FGroupTest, AnEmptyTableGetsItsFirstGroupUnderANewTopGroup) {
    sample.Exec("DELETE FROM sysfilter");
    Open();
    EXPECT_EQ(dialog->Outline1->topLevelItemCount(), 0);
    // These three act on a selected group, and an empty tree has none.
    for (QPushButton* b : {dialog->Button3, dialog->Button4, dialog->Button5}) EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(dialog->Button1->isEnabled());
    Fill("材料", "材料", "", "");
    Check(dialog->RadioButton2);  // nothing selected: still a top group
    Press(dialog->Button1);
    EXPECT_EQ(Children(nullptr), QStringList({"材料"}));
    for (QPushButton* b : {dialog->Button3, dialog->Button4, dialog->Button5}) EXPECT_TRUE(b->isEnabled());
    Press(dialog->Button2);
    // The first add writes two rows: a top group with id 1 under parent 0, which the tree leaves
    // out, and 材料 as id 2 below it.
    EXPECT_EQ(Table(), "1<0#1 テーブル参照   ;2<1#1 材料 材料  ;");
    // Deleting the last group disables the three buttons again.
    Open();
    Select("材料");
    Press(dialog->Button4);
    EXPECT_EQ(dialog->Outline1->topLevelItemCount(), 0);
    for (QPushButton* b : {dialog->Button3, dialog->Button4, dialog->Button5}) EXPECT_FALSE(b->isEnabled());
}

TEST_F(FGroupTest, ExpandingLoadsTheNextLevel) {
    // The values go in by position: id, parent, row, groupname, fieldname, value, querystring.
    // Table selects them in another order.
    sample.Exec("INSERT INTO sysfilter VALUES (20, 3, 1, 'タイル', NULL, NULL, '材料')");
    sample.Exec("INSERT INTO sysfilter VALUES (21, 20, 1, '磁器', NULL, NULL, '材料')");
    Open();
    QTreeWidgetItem* floor = Node("材料/床材");  // expands 材料
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(Children(floor), QStringList({"タイル"}));
    // タイル is loaded but 磁器 is not yet: expanding 床材 reads the children of its children.
    EXPECT_EQ(floor->child(0)->childCount(), 0);
    floor->setExpanded(true);
    EXPECT_EQ(Children(floor->child(0)), QStringList({"磁器"}));
    // Deleting 床材 takes the whole branch.
    Select("材料/床材");
    Press(dialog->Button4);
    Press(dialog->Button2);
    QSqlQuery q(sample.UserDb());
    // Id 21 is a grandchild of 床材, so the deletion must go down more than one level.
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sysfilter WHERE id IN (3, 20, 21)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

}  // namespace
}  // namespace tavix::testing
