/*
 * Checks how column sets are read, saved and deleted in the tables COL and COL2, and how column
 * widths and IME mode positions are converted. Each database test gets a fresh SQLite file from
 * the fixture, fills it with plain SQL, calls the function under test and compares the tables as
 * text. A COL2 row belongs to the COL row whose SEQ equals its PARENTSEQ, and SERIAL gives the
 * order in both tables. The refusal and error tests compare full table contents before and after,
 * since a failed call must change nothing. The value tests at the end need no database.
 */
#include "definitions/columnsets.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/imemode.h"
#include "qstring_printer.h"

namespace tavix {
namespace {

// A system database holding COL and COL2 only, in a temporary folder.
class ColumnSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
        db_.setDatabaseName(dir_.filePath("TAVIX.db"));
        ASSERT_TRUE(db_.open());
        // SEQ identifies a set and SERIAL is only its place in the list, so renumbering never has
        // to touch COL2.
        Run("CREATE TABLE COL (SEQ INTEGER PRIMARY KEY, SERIAL INTEGER, NAME TEXT, TREE INTEGER, LEVEL INTEGER)");
        Run("CREATE TABLE COL2 (PARENTSEQ INTEGER, SERIAL INTEGER, CLASS TEXT, TITLE TEXT, WIDTH INTEGER, "
            "IMEMODE TEXT)");
    }
    void TearDown() override {
        db_.close();
        // The member is a handle to the connection. It has to be let go before removeDatabase, or
        // Qt warns that the connection is still in use. Each test registers the same name again,
        // so the old entry must be gone by then.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    // The ASSERT leaves only this helper when a statement fails; the calling test records the
    // failure and runs on.
    void Run(const QString& sql) {
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Three sets stored out of SERIAL order, each with columns.
    void ThreeSets() {
        // By SERIAL the sets are 一 (SEQ 2), 二 (SEQ 9) and 三 (SEQ 5), an order that neither SEQ nor
        // insertion would give. The columns of SEQ 2 are also stored second before first.
        Run("INSERT INTO COL VALUES (5, 3, '三', 0, 0), (2, 1, '一', 1, 0), (9, 2, '二', 0, 2)");
        Run("INSERT INTO COL2 VALUES (2, 2, '金額', '金額', 12, '8'), (2, 1, '品名', '名称', 20, '4'),"
            " (9, 1, '規格', '規格', 10, '9'), (5, 1, '数量', '数量', 8, NULL)");
    }
    // Every row of a table, one text per row, in stored order.
    std::vector<std::string> Rows(const char* table) {
        // Nulls are written as NULL, so a null that turned into an empty text would show up as a
        // change.
        std::vector<std::string> rows;
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)));
        while (q.next()) {
            std::string row;
            for (int i = 0; i < q.record().count(); ++i)
                row += (i ? "|" : "") + (q.value(i).isNull() ? std::string("NULL") : q.value(i).toString().toStdString());
            rows.push_back(row);
        }
        return rows;
    }
    // Takes its order from the query, for results whose stored order does not matter. Unlike in
    // Rows, a null reads as empty text here, so a row ending in a null ends in a bar.
    std::vector<std::string> Ordered(const char* sql) {
        std::vector<std::string> rows;
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        while (q.next()) {
            std::string row;
            for (int i = 0; i < q.record().count(); ++i) row += (i ? "|" : "") + q.value(i).toString().toStdString();
            rows.push_back(row);
        }
        return rows;
    }

    QTemporaryDir dir_;
    QString name_ = QStringLiteral("columnsets-test");
    QSqlDatabase db_;
};

// The fourth set has no rows in COL2 and must still be listed, with no items. A read that joined
// the two tables without allowing for this would lose it.
TEST_F(ColumnSetsTest, ReadsEverySetInSerialOrderWithItsColumns) {
    ThreeSets();
    Run("INSERT INTO COL VALUES (11, 4, '空', 0, 0)");
    QList<TColumnSet> sets;
    QString error;
    ASSERT_TRUE(ReadColumnSets(db_, sets, &error)) << error.toStdString();
    ASSERT_EQ(sets.size(), 4);
    EXPECT_EQ(sets[0].Name, "一");
    EXPECT_EQ(sets[0].Seq, 2);
    ASSERT_EQ(sets[0].Items.size(), 2);
    EXPECT_EQ(sets[0].Items[0].Class, "品名");
    EXPECT_EQ(sets[0].Items[0].Title, "名称");
    EXPECT_EQ(sets[0].Items[0].Width, 20);
    EXPECT_EQ(sets[0].Items[0].ImePosition, 4);
    EXPECT_EQ(sets[1].Name, "二");
    EXPECT_EQ(sets[1].Items[0].ImePosition, 0);  // "9" matches no entry
    EXPECT_EQ(sets[2].Items[0].ImePosition, 0);  // null
    EXPECT_EQ(sets[3].Name, "空");
    EXPECT_TRUE(sets[3].Items.isEmpty());
}

// The argument 9 is the SEQ of 二, not its place. 三 moves from SERIAL 3 to 2 to close the gap but
// keeps SEQ 5, so its column still finds it. The column of the deleted set goes as well.
TEST_F(ColumnSetsTest, DeletingTheSecondOfThreeSetsRenumbersTheRestInTheirOrder) {
    ThreeSets();
    QString error;
    ASSERT_TRUE(DeleteColumnSet(db_, 9, &error)) << error.toStdString();
    EXPECT_EQ(Ordered("SELECT SEQ, SERIAL, NAME FROM COL ORDER BY SERIAL"),
              (std::vector<std::string>{"2|1|一", "5|2|三"}));
    EXPECT_EQ(Ordered("SELECT PARENTSEQ, SERIAL, TITLE FROM COL2 ORDER BY PARENTSEQ, SERIAL"),
              (std::vector<std::string>{"2|1|名称", "2|2|金額", "5|1|数量"}));
}

// Saving a new set also writes back into the caller's object: Seq and Serial are filled in and the
// name loses its outer spaces. Titles are trimmed on the way into the table, and the items are
// numbered from 1 in list order.
TEST_F(ColumnSetsTest, FirstSetOfAnEmptyTableGetsSeqAndSerialOne) {
    TColumnSet set;
    set.Name = "  新規  ";
    set.Items = {{"品名", " 名称 ", 20, 4}, {"金額", "金額", 7, 0}};
    QString error;
    ASSERT_TRUE(SaveColumnSet(db_, set, &error)) << error.toStdString();
    EXPECT_EQ(set.Seq, 1);
    EXPECT_EQ(set.Serial, 1);
    EXPECT_EQ(set.Name, "新規");
    EXPECT_EQ(Rows("COL"), (std::vector<std::string>{"1|1|新規|0|0"}));
    EXPECT_EQ(Rows("COL2"), (std::vector<std::string>{"1|1|品名|名称|20|4", "1|2|金額|金額|7|0"}));

    // The next one follows the largest SEQ and SERIAL, wherever they are.
    Run("UPDATE COL SET SERIAL = 6");
    // The two maxima now sit in different rows: SEQ 8 has SERIAL 2, while SEQ 1 has SERIAL 6. The
    // next set gets 8 + 1 = 9 and 6 + 1 = 7. Counting rows would give 3 for both.
    Run("INSERT INTO COL VALUES (8, 2, '旧', 0, 0)");
    TColumnSet next;
    next.Name = "次";
    ASSERT_TRUE(SaveColumnSet(db_, next, &error)) << error.toStdString();
    EXPECT_EQ(next.Seq, 9);
    EXPECT_EQ(next.Serial, 7);
}

// With 品名 removed, 金額 moves up from SERIAL 2 to 1 and the appended 単価 takes 2, so the columns are
// renumbered from the list. TREE stays 1 for the edited set, which shows that the COL row is not
// reset to the zeros a new set gets.
TEST_F(ColumnSetsTest, EditingReplacesNameAndColumnsOfThatSetOnly) {
    ThreeSets();
    QList<TColumnSet> sets;
    ASSERT_TRUE(ReadColumnSets(db_, sets));
    TColumnSet set = sets[0];  // SEQ 2
    set.Name = " 改名 ";
    set.Items.removeAt(0);
    set.Items.append({"単価", "単価 ", 10, 8});
    QString error;
    ASSERT_TRUE(SaveColumnSet(db_, set, &error)) << error.toStdString();
    EXPECT_EQ(Ordered("SELECT SEQ, SERIAL, NAME, TREE FROM COL ORDER BY SERIAL"),
              (std::vector<std::string>{"2|1|改名|1", "9|2|二|0", "5|3|三|0"}));
    EXPECT_EQ(Ordered("SELECT PARENTSEQ, SERIAL, CLASS, TITLE, WIDTH, IMEMODE FROM COL2 ORDER BY PARENTSEQ, SERIAL"),
              (std::vector<std::string>{"2|1|金額|金額|12|8", "2|2|単価|単価|10|8", "5|1|数量|数量|8|", "9|1|規格|規格|10|9"}));
}

TEST_F(ColumnSetsTest, RefusedSetsLeaveBothTablesUntouched) {
    ThreeSets();
    const auto col = Rows("COL"), col2 = Rows("COL2");
    struct Case {
        const char* what;
        QString name;
        QList<TColumnSetItem> items;
        ColumnSetProblem problem;
        // Index of the item that repeats an earlier title, or -1 when the problem is not a
        // duplicate.
        int duplicate;
        const char* message;
    } cases[] = {
        {"empty name", "   ", {{"品名", "品名", 1, 0}}, ColumnSetProblem::EmptyName, -1, BadGroupNameMessage},
        {"same title, different spaces", "名前", {{"品名", " 品名", 1, 0}, {"規格", "x", 1, 0}, {"金額", "品名  ", 1, 0}},
         ColumnSetProblem::DuplicateTitle, 2, DuplicateTitleMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seq 0 takes the path for a new set and Seq 2 the path for an existing one; both have to
        // refuse.
        for (const int seq : {0, 2}) {
            TColumnSet set;
            set.Seq = seq;
            set.Name = c.name;
            set.Items = c.items;
            int duplicate = -1;
            EXPECT_EQ(CheckColumnSet(set, &duplicate), c.problem);
            EXPECT_EQ(duplicate, c.duplicate);
            QString error;
            // Saving repeats the check itself, so a caller that skips CheckColumnSet still cannot
            // store a bad set.
            EXPECT_FALSE(SaveColumnSet(db_, set, &error));
            EXPECT_EQ(error, QString::fromUtf8(c.message));
            EXPECT_EQ(Rows("COL"), col);
            EXPECT_EQ(Rows("COL2"), col2);
        }
    }
    // Titles that differ inside are not duplicates.
    TColumnSet fine;
    fine.Name = "名前";
    fine.Items = {{"品名", "品 名", 1, 0}, {"規格", "品名", 1, 0}};
    EXPECT_EQ(CheckColumnSet(fine), ColumnSetProblem::None);
}

// Triggers make SQLite refuse a statement partway through a save or delete. This shows that the
// statements which had already succeeded are undone.
TEST_F(ColumnSetsTest, DatabaseErrorMidwayLeavesBothTablesAsTheyWere) {
    ThreeSets();
    Run("CREATE TRIGGER refuse_title BEFORE INSERT ON COL2 WHEN NEW.TITLE = '拒否' "
        "BEGIN SELECT RAISE(ABORT, 'title refused'); END");
    // Fires only when a set is moved to SERIAL 2, so the saves below are not hindered by it.
    Run("CREATE TRIGGER refuse_renumber BEFORE UPDATE OF SERIAL ON COL WHEN NEW.SERIAL = 2 "
        "BEGIN SELECT RAISE(ABORT, 'renumber refused'); END");
    const auto col = Rows("COL"), col2 = Rows("COL2");
    QList<TColumnSet> sets;
    ASSERT_TRUE(ReadColumnSets(db_, sets));
    for (const int seq : {0, 2}) {
        TColumnSet set = sets[0];
        set.Seq = seq;
        set.Name = "変更";
        // The refused title is last in the list, behind the two valid columns of the set, so the
        // failure does not come at the first column.
        set.Items.append({"規格", "拒否", 3, 0});
        QString error;
        EXPECT_FALSE(SaveColumnSet(db_, set, &error));
        EXPECT_TRUE(error.contains("title refused")) << error.toStdString();
        EXPECT_EQ(set.Seq, seq);  // the set is not taken as stored
        EXPECT_EQ(Rows("COL"), col);
        EXPECT_EQ(Rows("COL2"), col2);
    }
    QString error;
    // Deleting the set with SERIAL 1 means 三 has to move from 3 to 2, which the trigger refuses.
    // The deleted set and its columns must then be back.
    EXPECT_FALSE(DeleteColumnSet(db_, 2, &error));
    EXPECT_TRUE(error.contains("renumber refused")) << error.toStdString();
    EXPECT_EQ(Rows("COL"), col);
    EXPECT_EQ(Rows("COL2"), col2);
}

// 2147483648 is one more than a 32-bit int can hold and is refused, not wrapped. Full-width digits
// are refused too, while outer spaces, a plus sign and leading zeros are accepted.
TEST(ColumnSetValues, WidthsAreWholeNumbersThatAreNotNegative) {
    const struct {
        const char* text;
        bool ok;
        int width;
    } cases[] = {
        {"007", true, 7}, {" 12 ", true, 12}, {"+3", true, 3},  {"0", true, 0},
        {"", false, 0},   {"-1", false, 0},   {"1.5", false, 0}, {"1e3", false, 0},
        {"abc", false, 0}, {"2147483648", false, 0}, {"１２", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a call that reports success without setting the width is caught.
        int width = -99;
        EXPECT_EQ(ParseColumnWidth(QString::fromUtf8(c.text), width), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.text;
        }
    }
}

// The position is what COL2 stores, and it is not the mode number: position 1 means mode 2, and
// position 4 means mode 6. The rows tie together the caption, the mode and the stored text for
// each position, so a change to one table alone fails here.
TEST(ColumnSetValues, ImeModePositionsFollowTheDialogsOrder) {
    const struct {
        int position;
        const char* caption;
        uint8_t mode;
    } rows[] = {
        {0, "", 3},         {1, "ｵﾝ", 2},          {2, "ｵﾌ", 1},           {3, "直接入力", 0}, {4, "全角ひらかな", 6},
        {5, "全角カタカナ", 8}, {6, "半角カタカナ", 7}, {7, "全角英数", 5}, {8, "半角英数", 4},
    };
    ASSERT_EQ(ImeModeCaptions().size(), ImeModePositions);
    for (const auto& r : rows) {
        EXPECT_EQ(ImeModeCaption(r.position), QString::fromUtf8(r.caption));
        EXPECT_EQ(ImeModeOfPosition(r.position), r.mode) << r.position;
        // A stored position reads as the mode the loader gives the view.
        EXPECT_EQ(ImeModeFromCode(std::to_string(r.position)), r.mode) << r.position;
        EXPECT_EQ(ImeModePosition(QString::number(r.position)), r.position);
    }
    // Stored text has to match a position exactly. "01" is not read as 1 but falls back to
    // position 0, the entry with the blank caption, like the other unknown texts.
    for (const char* other : {"9", "", "01", "x", "-1"}) EXPECT_EQ(ImeModePosition(other), 0) << other;
}

}  // namespace
}  // namespace tavix
