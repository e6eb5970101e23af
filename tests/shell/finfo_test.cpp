// The user information dialog on a copy of the sample installation.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariant>

#include "../qt_printers.h"
#include "sample_installation.h"
#include "shell/finfo.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Adds a log to the copied database, so a test can tell which INFO rows were written and in what
// order. The trigger puts down one serial per updated row, and the autoincrement n keeps the order
// of the writes.
class UserInfoDialog : public SampleInstallation {
protected:
    void SetUp() override {
        SampleInstallation::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this one has to stop
        // by itself before it touches the database.
        if (IsSkipped()) return;
        QSqlQuery q(dm_.Db().SystemDb());
        ASSERT_TRUE(q.exec("CREATE TABLE log (n INTEGER PRIMARY KEY AUTOINCREMENT, serial INTEGER)"));
        // SQLite fires an UPDATE OF trigger when the column is named in the statement, even if the
        // new value equals the old one. Rows saved unchanged are therefore logged as well.
        ASSERT_TRUE(q.exec("CREATE TRIGGER info_written AFTER UPDATE OF VALUE ON INFO "
                           "BEGIN INSERT INTO log (serial) VALUES (NEW.SERIAL); END"));
    }
    // Null when the focus is on something other than a line edit, so the tests assert on the
    // result before they use it.
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
};

TEST_F(UserInfoDialog, ShowsTheLabelsAndEditsTheValuesInTurn) {
    TfrmInfo d(dm_.Db().SystemDb());
    Show(&d);
    EXPECT_EQ(d.windowTitle(), "ユーザー情報設定");
    EXPECT_EQ(d.tabs->tabText(0), "会社");
    EXPECT_EQ(d.btnCancel->text(), "ｷｬﾝｾﾙ");
    ASSERT_EQ(d.grdInfo->rowCount(), 5);
    // The labels stand in the fixed column of the rows' headers.
    EXPECT_EQ(d.grdInfo->columnCount(), 1);
    EXPECT_EQ(d.grdInfo->verticalHeaderItem(0)->text(), "会社名:");
    EXPECT_EQ(d.grdInfo->verticalHeaderItem(4)->text(), "担当者:");
    EXPECT_EQ(d.grdInfo->item(1, 0)->text(), "東京都千代田区神田錦町 1-2-3");
    const int h = QFontInfo(d.grdInfo->font()).pixelSize();
    EXPECT_EQ(d.grdInfo->rowHeight(0), h + 4);
    // All sizes follow from the font's pixel height: with h = 16 a row is 20 high, the header 144
    // wide and the value column 600 wide.
    EXPECT_EQ(d.grdInfo->verticalHeader()->width(), (h - 4) * 12);
    EXPECT_EQ(d.grdInfo->columnWidth(0), (h - 4) * 50);

    // The cursor starts on the first value with its editor open.
    EXPECT_EQ(d.grdInfo->currentRow(), 0);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    Type("株式会社テスト");
    Key(Qt::Key_Return);  // Enter moves on as Tab does
    EXPECT_EQ(d.grdInfo->currentRow(), 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(d.grdInfo->currentRow(), 2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    Type("03-9999-0000");  // left in the open editor when saving
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_TRUE(d.Saved());
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(Column("SELECT VALUE FROM INFO ORDER BY SERIAL"),
              (QStringList{"株式会社テスト", "東京都千代田区神田錦町 1-2-3", "03-9999-0000", "03-1234-5679", "山田 太郎"}));
    // Every row written, changed or not, in SERIAL order.
    EXPECT_EQ(Column("SELECT serial FROM log ORDER BY n"), (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(UserInfoDialog, CancelWritesNothing) {
    TfrmInfo d(dm_.Db().SystemDb());
    Show(&d);
    ASSERT_NE(Editor(), nullptr);
    Type("変更");
    // Enter leaves the cursor on the second of five rows. The bound of 8 in the loop below ends it
    // even if the focus never reaches the save button.
    Key(Qt::Key_Return);
    // Past the last value the focus leaves the grid.
    for (int i = 0; i < 8 && QApplication::focusWidget() != d.btnSave; ++i) Key(Qt::Key_Tab);
    EXPECT_EQ(d.grdInfo->currentRow(), 4);
    EXPECT_EQ(QApplication::focusWidget(), d.btnSave);
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(d.Saved());
    EXPECT_TRUE(Column("SELECT serial FROM log").isEmpty());
    EXPECT_EQ(Column("SELECT VALUE FROM INFO WHERE SERIAL = 1"), QStringList{"株式会社サンプル内装"});
}

// The trigger refuses only serial 5, the last row to be written, so rows 1 to 4 have already been
// updated when the error comes. ABORT undoes just the failing statement; the old value found in
// row 1 at the end shows that the dialog takes back the earlier updates too.
TEST_F(UserInfoDialog, ADatabaseErrorIsShownAndTheDialogStaysOpen) {
    QSqlQuery q(dm_.Db().SystemDb());
    ASSERT_TRUE(q.exec("CREATE TRIGGER refuse AFTER UPDATE OF VALUE ON INFO WHEN NEW.SERIAL = 5 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TfrmInfo d(dm_.Db().SystemDb());
    Show(&d);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    Type("変更");
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    EXPECT_FALSE(d.Saved());
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].text.contains("refused")) << messages_[0].text.toStdString();
    EXPECT_EQ(Column("SELECT VALUE FROM INFO WHERE SERIAL = 1"), QStringList{"株式会社サンプル内装"});
}

}  // namespace
