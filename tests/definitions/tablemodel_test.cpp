// The table model on real SQLite files: what reaches the database, what a
// refused row keeps, and how rows are found again with and without a key.
#include "definitions/tablemodel.h"

#include "definitions/database.h"
#include "definitions/reference.h"
#include "definitions/sqlnames.h"
#include "definitions/settings.h"
#include "definitions/usertables.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <set>
#include <vector>

namespace tavix {
namespace {

// Tests the table model on a SQLite file in a temporary folder, with two connections to it. The
// model works on name_, while Run, Column and Snapshot use other_, which plays a second user and
// shows what was really committed. SetUp creates one small table with a text key, a NOT NULL
// column and a CHECK, and tests add their own tables before opening them. The usual path is Open,
// Set on cells of one row, SubmitRow or RevertRow, then a look at both the model and the file. Two
// plain tests besides cover the system table names and the wording of refused rows.
class TableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = QDir(dir_.path()).filePath("USER.db");
        // Qt keeps connections in one list for the whole process, so the fixture's address makes
        // the names its own.
        name_ = QStringLiteral("model-%1").arg(quintptr(this));
        other_ = name_ + "-other";
        Db(name_).setDatabaseName(path_);
        Db(other_).setDatabaseName(path_);
        // The test's own connection gives up at once on a lock; the default
        // would wait five seconds.
        Db(name_).setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        // Connect options take effect when the connection opens, so they are set before open().
        Db(other_).setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(Db(name_).open());
        ASSERT_TRUE(Db(other_).open());
        // Rows 0 to 2 are M-101 to M-103, and many tests count on that order. The three
        // constraints serve the cases of refused rows.
        Run(R"(CREATE TABLE "材料" (コード TEXT PRIMARY KEY, 品名 TEXT NOT NULL, 単価 INTEGER CHECK (単価 >= 0)))");
        Run(R"(INSERT INTO "材料" VALUES ('M-101', 'タイルカーペット', 4200), ('M-102', 'ビニル床タイル', 2800),
               ('M-103', 'フリーアクセスフロア', 8600))");
    }
    void TearDown() override {
        // The model has to let go of its connection before the loop removes it, or Qt warns that
        // the connection is still in use.
        model_.Close();
        for (const QString& n : {name_, other_}) {
            // The false keeps database() from opening the connection just to close it. The handle
            // is a temporary, gone before removeDatabase runs.
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    }

    // Adds the connection on first use and returns the same one later; addDatabase with a known
    // name would replace it. QSqlDatabase is a shared handle, so settings made on the returned
    // copy stay with the named connection.
    static QSqlDatabase Db(const QString& name) {
        return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                            : QSqlDatabase::addDatabase("QSQLITE", name);
    }
    // SQL on the other connection: another user of the same file.
    void Run(const QString& sql) {
        QSqlQuery q(Db(other_));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // One column of a table in the order of sql, read by the other connection.
    std::vector<QString> Column(const QString& sql) {
        std::vector<QString> values;
        QSqlQuery q(Db(other_));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) values.push_back(q.value(0).isNull() ? QString("<null>") : q.value(0).toString());
        return values;
    }
    // Every value of a table, row by row.
    QString Snapshot(const QString& table) {
        // Ordering by rowid makes two snapshots comparable, but limits this to tables that have
        // one. NULL and empty text look the same here. The name goes into the SQL without quotes.
        QString all;
        QSqlQuery q(Db(other_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) all += q.value(i).toString() + u'|';
            all += u'\n';
        }
        return all;
    }
    void Open(const QString& table) { ASSERT_TRUE(model_.Open(Db(name_), table)) << model_.LastErrorText().toStdString(); }
    QString Cell(int row, int column) const { return model_.data(model_.index(row, column)).toString(); }
    bool Set(int row, int column, const QString& text) { return model_.setData(model_.index(row, column), text); }
    void FillNumbers(const QString& table, int count) {
        QSqlDatabase db = Db(other_);
        // One transaction for all rows; otherwise SQLite would commit each insert to disk on its
        // own.
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (n, text) VALUES (?, ?)").arg(table)));
        // Row i gets n = i and the text 行i, so a row's index tells what it must contain.
        for (int i = 0; i < count; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("行%1").arg(i));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
    }

    QTemporaryDir dir_;
    QString path_;
    QString name_;
    QString other_;
    TTableModel model_;
};

TEST(UserTables, SystemTableNames) {
    // "MSys" counts in exactly this case, so msysconf and MSYSX are ordinary tables. "sqlite_"
    // counts in either case, but only at the start of the name, which leaves my_sqlite_ out.
    const struct {
        const char* name;
        bool system;
    } cases[] = {
        {"MSysObjects", true}, {"MSysACEs", true},          {"msysconf", false}, {"MSYSX", false},
        {"sqlite_sequence", true}, {"SQLITE_stat1", true}, {"材料", false},     {"my_sqlite_", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemTableName(c.name), c.system) << c.name;
}

TEST_F(TableModelTest, UserTablesListsOrdinaryTablesInTheDatabasesOrder) {
    Run("CREATE TABLE \"MSysObjects\" (id INTEGER)");
    Run("CREATE TABLE msysconf (id INTEGER)");
    Run("CREATE TABLE \"労務\" (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)");  // makes sqlite_sequence
    Run("INSERT INTO \"労務\" (name) VALUES ('x')");
    Run("CREATE VIEW 一覧 AS SELECT * FROM \"材料\"");
    TSettings settings;
    // The folder that holds the fixture's USER.db, so that OpenUserDb opens the same file.
    settings.ProgramFolder = dir_.path();
    settings.SettingsFile = QDir(dir_.path()).filePath("TAVIX.INI");
    TDBConnection db;
    ASSERT_TRUE(db.OpenUserDb(settings));
    QStringList names;
    for (const TUserTable& t : UserTables(db)) {
        names << t.Name;
        EXPECT_EQ(t.SourceTableName, t.Name);
    }
    // The order of creation, not of the alphabet: msysconf stands between two Japanese names. The
    // view, MSysObjects and sqlite_sequence are left out.
    EXPECT_EQ(names, QStringList({"材料", "msysconf", "労務"}));
    db.Close();
    // A closed connection gives an empty list, not a failure.
    EXPECT_TRUE(UserTables(db).isEmpty());
}

TEST_F(TableModelTest, ReadsInBlocksAndKeepsReadingAfterAWrite) {
    // No key, so the save further down has to find its row by rowid.
    Run("CREATE TABLE big (n INTEGER, text TEXT)");
    FillNumbers("big", 1000);
    Open("big");
    // Open reads just the first block; the rest waits for fetchMore or FetchAll.
    ASSERT_EQ(model_.rowCount(), TTableModel::FetchBlock);
    EXPECT_TRUE(model_.canFetchMore());
    model_.fetchMore();
    EXPECT_EQ(model_.rowCount(), 2 * TTableModel::FetchBlock);

    // A write between two blocks must not disturb the reading.
    ASSERT_TRUE(Set(0, 1, "先頭"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    model_.FetchAll();
    ASSERT_EQ(model_.rowCount(), 1000);
    EXPECT_FALSE(model_.canFetchMore());
    std::set<QString> seen;
    for (int r = 0; r < 1000; ++r) {
        // The value equals the index, so a block read twice or left out after the write would show
        // at the first wrong row.
        EXPECT_EQ(Cell(r, 0), QString::number(r));
        seen.insert(Cell(r, 0));
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(Cell(0, 1), "先頭");
    EXPECT_EQ(Cell(300, 1), "行300");
}

TEST_F(TableModelTest, AnEditReachesTheDatabaseWhenTheRowIsSaved) {
    Open("材料");
    EXPECT_TRUE(model_.IsEditable());
    EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "品名");
    ASSERT_EQ(model_.rowCount(), 3);
    // An unchanged text is no change.
    ASSERT_TRUE(Set(1, 2, "2800"));
    // The text equals the stored one, so the row does not become pending and other rows stay free
    // for editing.
    EXPECT_EQ(model_.PendingRow(), -1);

    // The leading space is there on purpose: the database must end up with the integer 3100.
    ASSERT_TRUE(Set(1, 2, " 3100"));
    ASSERT_TRUE(Set(1, 1, "ビニル床タイル 3mm"));
    EXPECT_EQ(model_.PendingRow(), 1);
    EXPECT_EQ(model_.State(1), TTableModel::RowState::Edited);
    EXPECT_EQ(model_.data(model_.index(1, 0), TTableModel::RowStateRole).toInt(), int(TTableModel::RowState::Edited));
    // The other connection still reads the old price, so the edit is held in the model until
    // SubmitRow.
    EXPECT_EQ(Column("SELECT 単価 FROM 材料 WHERE コード = 'M-102'"), std::vector<QString>{"2800"});

    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(model_.PendingRow(), -1);
    // typeof tells an integer from a text that merely looks like one. Both edited columns must
    // arrive with one save.
    EXPECT_EQ(Column("SELECT 単価 || ' ' || typeof(単価) || ' ' || 品名 FROM 材料 WHERE コード = 'M-102'"),
              std::vector<QString>{"3100 integer ビニル床タイル 3mm"});
    // The grid shows what the database holds.
    EXPECT_EQ(Cell(1, 2), "3100");
    EXPECT_EQ(model_.State(1), TTableModel::RowState::Stored);
    // Row headings count from 1, so index 1 shows "2".
    EXPECT_EQ(model_.headerData(1, Qt::Vertical).toString(), "2");

    // Cleared text is NULL, not an empty text.
    ASSERT_TRUE(Set(2, 2, ""));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT 単価 FROM 材料 WHERE コード = 'M-103'"), std::vector<QString>{"<null>"});
}

TEST_F(TableModelTest, OneRowHoldsChangesAtATime) {
    Open("材料");
    ASSERT_TRUE(Set(0, 1, "変更"));
    // Row 0 is pending, so changes elsewhere are refused, and flags() says the same to a view
    // before the user types.
    EXPECT_FALSE(Set(2, 1, "別の行"));
    EXPECT_FALSE(model_.flags(model_.index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model_.flags(model_.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(model_.AppendRow(), -1);
    // Rereading would lose the unsaved input, so it is refused while a row is pending.
    EXPECT_FALSE(model_.Refresh());
    model_.RevertRow();
    EXPECT_EQ(Cell(0, 1), "タイルカーペット");
    EXPECT_EQ(model_.PendingRow(), -1);
    // Once the row is reverted, another one may take changes.
    EXPECT_TRUE(Set(2, 1, "別の行"));
}

TEST_F(TableModelTest, AddedAndDeletedRowsReachTheDatabase) {
    Open("材料");
    const int row = model_.AppendRow();
    // The new row goes after the existing rows 0 to 2.
    ASSERT_EQ(row, 3);
    EXPECT_EQ(model_.State(row), TTableModel::RowState::New);
    EXPECT_EQ(model_.data(model_.index(row, 2), TTableModel::RowStateRole).toInt(), int(TTableModel::RowState::New));
    ASSERT_TRUE(Set(row, 0, "M-104"));
    ASSERT_TRUE(Set(row, 1, "ビニル幅木"));
    ASSERT_TRUE(Set(row, 2, "650"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(model_.State(row), TTableModel::RowState::Stored);
    EXPECT_EQ(Column("SELECT 品名 FROM 材料 WHERE コード = 'M-104'"), std::vector<QString>{"ビニル幅木"});
    // The added row is found again by its key for later edits.
    ASSERT_TRUE(Set(row, 2, "700"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT 単価 FROM 材料 WHERE コード = 'M-104'"), std::vector<QString>{"700"});

    ASSERT_TRUE(model_.DeleteRow(0)) << model_.LastErrorText().toStdString();
    EXPECT_EQ(model_.rowCount(), 3);
    // Deleting index 0 moves the others up, so the added row now sits at 2 and the index in row no
    // longer points to it.
    EXPECT_EQ(Cell(0, 0), "M-102");
    EXPECT_EQ(Column("SELECT コード FROM 材料 ORDER BY コード"), (std::vector<QString>{"M-102", "M-103", "M-104"}));

    // A new row left empty is never written; one that is reverted goes away.
    int empty = model_.AppendRow();
    // Submitting an untouched new row counts as success: the row is dropped and the count goes
    // back from 4 to 3.
    ASSERT_TRUE(model_.SubmitRow());
    EXPECT_EQ(model_.rowCount(), 3);
    empty = model_.AppendRow();
    ASSERT_TRUE(Set(empty, 0, "M-999"));
    // Reverting removes a new row altogether, where an edited row would get its stored values
    // back.
    model_.RevertRow();
    EXPECT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(Column("SELECT count(*) FROM 材料"), std::vector<QString>{"3"});
}

TEST_F(TableModelTest, ARefusedRowKeepsItsInputAndTheDatabaseIsUnchanged) {
    // STRICT makes SQLite itself refuse text in an INTEGER column, which an ordinary table would
    // keep.
    Run("CREATE TABLE strict_t (id INTEGER PRIMARY KEY, qty INTEGER) STRICT");
    Run("INSERT INTO strict_t VALUES (1, 10)");
    // The cases run in order and leave their mended rows behind. The first turns M-102 into M-109,
    // and the second changes the price of M-101, still row 0, to 5.
    const struct {
        const char* what;
        const char* table;
        int row;  // -1: a new row
        std::vector<std::pair<int, QString>> input;
        const char* text;    // what the user reads
        const char* detail;  // part of the database's own message
        std::pair<int, QString> fix;
    } cases[] = {
        {"duplicate key", "材料", 1, {{0, "M-101"}}, "テーブル「材料」の行を保存できません。\nコード 'M-101' は既に登録されています。",
         "UNIQUE constraint failed", {0, "M-109"}},
        {"check", "材料", 0, {{2, "-5"}}, "テーブル「材料」の行を保存できません。\n値が条件「単価 >= 0」を満たしていません。",
         "CHECK constraint failed", {2, "5"}},
        {"not null", "材料", -1, {{0, "M-200"}, {2, "100"}},
         "テーブル「材料」に行を追加できません。\n品名 は省略できません。値を入力してください。", "NOT NULL constraint failed",
         {1, "石膏ボード"}},
        {"type", "strict_t", 0, {{1, "十"}},
         "テーブル「strict_t」の行を保存できません。\nqty に '十' は入力できません。数値を入力してください。",
         "cannot store TEXT value in INTEGER column", {1, "11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.table);
        const QString before = Snapshot(c.table);
        const int row = c.row < 0 ? model_.AppendRow() : c.row;
        // Set takes even unsuitable text. Refusal comes with SubmitRow, so the user can finish
        // typing the row first.
        for (const auto& [column, text] : c.input) ASSERT_TRUE(Set(row, column, text));
        EXPECT_FALSE(model_.SubmitRow());
        EXPECT_EQ(model_.LastErrorText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(model_.LastErrorDetail().contains(c.detail)) << model_.LastErrorDetail().toStdString();
        EXPECT_TRUE(model_.LastError().isValid());
        // The row stays pending with its input, which lets the next Set mend one cell without
        // typing the others again.
        EXPECT_EQ(model_.PendingRow(), row);
        for (const auto& [column, text] : c.input) EXPECT_EQ(Cell(row, column), text);
        // Read by the other connection, so no part of the refused row may have reached the file.
        EXPECT_EQ(Snapshot(c.table), before);
        // Mended, the same row goes in.
        ASSERT_TRUE(Set(row, c.fix.first, c.fix.second));
        EXPECT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
        EXPECT_EQ(Cell(row, c.fix.first), c.fix.second);
        EXPECT_NE(Snapshot(c.table), before);
    }
}

// SQLite would keep any text in a numeric column of an ordinary table, where
// the table reference would hand it on as a number that formulas read as 0.
TEST_F(TableModelTest, NumericColumnsTakeNumbersAsTypedAndRefuseOtherText) {
    Run("CREATE TABLE 単価表 (id INTEGER PRIMARY KEY, 単価 INTEGER, 率 REAL, 備考 TEXT)");
    Run("INSERT INTO 単価表 VALUES (1, 100, 0.5, 'x')");
    // Full-width digits, a yen sign, surrounding blanks and grouping commas are read as a number,
    // and ▲ as a minus: "▲50,000" becomes -50000. A comma that does not group three digits, as in
    // "1,65", makes the text no number.
    const struct {
        int column;
        QString typed;
        const char* stored;  // value and storage class; null: refused
    } cases[] = {
        {1, "１２３４", "1234 integer"},
        {1, " ¥1,650 ", "1650 integer"},
        {1, "▲50,000", "-50000 integer"},
        {2, "０．２５", "0.25 real"},
        {3, "１２３４", "１２３４ text"},  // a text column keeps what was typed
        {1, "abc", nullptr},
        {1, "1,65", nullptr},
        {2, "1２ab", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Opened anew for each case, with row 0 as the previous accepted case left it.
        Open("単価表");
        const QString before = Snapshot("単価表");
        ASSERT_TRUE(Set(0, c.column, c.typed));
        const QString column = model_.ColumnName(c.column);
        // One arg() call fills both places marked %1, so the value and its storage class come from
        // the same column.
        const QString read = QStringLiteral("SELECT %1 || ' ' || typeof(%1) FROM 単価表").arg(column);
        if (c.stored) {
            ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
            EXPECT_EQ(Column(read), std::vector<QString>{QString::fromUtf8(c.stored)});
            continue;
        }
        EXPECT_FALSE(model_.SubmitRow());
        // The message repeats the text as typed, full-width characters included, and not a
        // converted form.
        EXPECT_EQ(model_.LastErrorText(), QStringLiteral("テーブル「単価表」の行を保存できません。\n%1 に '%2' は入力できません。"
                                                         "数値を入力してください。")
                                              .arg(column, c.typed));
        EXPECT_EQ(model_.PendingRow(), 0);
        EXPECT_EQ(Cell(0, c.column), c.typed);
        EXPECT_EQ(Snapshot("単価表"), before);
        // The refused input is still pending; dropping it leaves no unsaved row for the next Open.
        model_.RevertRow();
    }
    // A new row is refused the same way, and goes in once mended.
    Open("単価表");
    const int row = model_.AppendRow();
    ASSERT_TRUE(Set(row, 1, "十"));
    EXPECT_FALSE(model_.SubmitRow());
    EXPECT_TRUE(model_.LastErrorText().startsWith("テーブル「単価表」に行を追加できません。\n単価 に '十' は入力できません。"))
        << model_.LastErrorText().toStdString();
    ASSERT_TRUE(Set(row, 1, "１０"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // Row 1 holds -50000 by now, so the single match is the new row, with its "１０" stored as the
    // number 10.
    EXPECT_EQ(Column("SELECT count(*) FROM 単価表 WHERE 単価 = 10"), std::vector<QString>{"1"});
}

// SQLite's ODBC driver gives the names of a result's columns a length in
// bytes, so Qt's names ran on past them: the headers, the reference's fields
// and the statements that save a row all go by the true names.
TEST_F(TableModelTest, ColumnNamesThroughOdbcAreTheColumnsOwn) {
    const QString name = name_ + "-odbc";
    {
        // The inner block ends the life of this handle and of the query before removeDatabase,
        // which warns while a connection is still in use.
        QSqlDatabase odbc = QSqlDatabase::addDatabase("QODBC", name);
        // Names the driver directly instead of a data source, so an ODBC driver registered as
        // "SQLite3" has to be installed.
        odbc.setDatabaseName("DRIVER={SQLite3};Database=" + path_);
        ASSERT_TRUE(odbc.open()) << odbc.lastError().text().toStdString();
        QSqlQuery q(odbc);
        ASSERT_TRUE(q.exec(R"(SELECT * FROM "材料")"));
        QStringList names;
        for (int i = 0; i < ResultColumns(q).count(); ++i) names << ResultColumns(q).fieldName(i);
        EXPECT_EQ(names, (QStringList{"コード", "品名", "単価"}));
        // Releases the finished statement before the connection is used for other reads.
        q = QSqlQuery();

        DropDownData list;
        QString error;
        // The drop-down list reads its field names on its own path, so it is checked apart from
        // the model.
        ASSERT_TRUE(ReadDropDown(odbc, "材料", list, &error)) << error.toStdString();
        ASSERT_EQ(list.Fields.size(), 3u);
        EXPECT_EQ(list.Fields[1].Name, "品名");

        ASSERT_TRUE(model_.Open(odbc, "材料")) << model_.LastErrorText().toStdString();
        EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "品名");
        ASSERT_TRUE(model_.IsEditable()) << model_.ReadOnlyReason().toStdString();
        // The save needs the true column names as well: a name with extra characters would not
        // match a column of the table.
        ASSERT_TRUE(Set(0, 1, "タイルカーペット 改"));
        EXPECT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
        // SQLite behind ODBC keeps any text in a numeric column just the same.
        ASSERT_TRUE(Set(0, 2, "abc"));
        EXPECT_FALSE(model_.SubmitRow());
        EXPECT_TRUE(model_.LastErrorText().endsWith("単価 に 'abc' は入力できません。数値を入力してください。"))
            << model_.LastErrorText().toStdString();
        // Full-width digits with a full-width comma are read as 4500, just as over the SQLite
        // driver.
        ASSERT_TRUE(Set(0, 2, "４，５００"));
        EXPECT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
        // The model goes first, since it still uses the connection that is closed next.
        model_.Close();
        odbc.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Read over the plain SQLite connection, so the names, the value and the storage class are
    // checked without ODBC in between.
    EXPECT_EQ(Column("SELECT 品名 || ' ' || 単価 || ' ' || typeof(単価) FROM 材料 WHERE コード = 'M-101'"),
              std::vector<QString>{"タイルカーペット 改 4500 integer"});
}

// The drivers' wordings of a refused row, read into Japanese with the row's
// columns and values; anything else is left to the driver's own message.
TEST(RefusedRowReason, NamesColumnAndValueInJapanese) {
    // Columns and values belong together by index. "材料.old" has a dot of its own, so in "t.材料.old"
    // only the part up to the first dot is the table.
    const QStringList columns{"コード", "品名", "単価", "材料.old", "発注日"};
    const QStringList values{"M-101", "", "十", "x", "昨日"};
    // SQLite names the column, and its value is looked up by index. PostgreSQL's type errors give
    // only the value, so the column is found the other way round: "十" is value 2, hence 単価. An
    // empty reason means the message was not recognised, and a column not in the list gives a
    // sentence without a name.
    const struct {
        const char* what;
        const char* message;
        const char* reason;
    } cases[] = {
        {"sqlite key", "UNIQUE constraint failed: 材料.コード", "コード 'M-101' は既に登録されています。"},
        {"sqlite pair", "UNIQUE constraint failed: 材料.コード, 材料.品名", "コード 'M-101'、品名 '' の組み合わせは既に登録されています。"},
        {"postgres key", "ERROR: duplicate key value violates unique constraint \"t_pkey\";\nDETAIL: Key (\"コード\")=(M-101) already exists.",
         "コード 'M-101' は既に登録されています。"},
        {"postgres without detail", "ERROR: duplicate key value violates unique constraint \"t_pkey\"", "同じキーの行が既に登録されています。"},
        {"dotted column", "NOT NULL constraint failed: t.材料.old", "材料.old は省略できません。値を入力してください。"},
        {"postgres null", "ERROR: null value in column \"品名\" of relation \"t\" violates not-null constraint",
         "品名 は省略できません。値を入力してください。"},
        {"postgres type", "ERROR: invalid input syntax for type numeric: \"十\";\nError while executing the query",
         "単価 に '十' は入力できません。数値を入力してください。"},
        {"postgres date", "ERROR: invalid input syntax for type date: \"昨日\"", "発注日 に '昨日' は入力できません。日付 (YYYY-MM-DD)を入力してください。"},
        {"sqlite strict", "cannot store TEXT value in INTEGER column t.単価", "単価 に '十' は入力できません。数値を入力してください。"},
        {"postgres check", "ERROR: new row for relation \"t\" violates check constraint \"t_price_check\"",
         "値が条件「t_price_check」を満たしていません。"},
        {"unknown", "database is locked", ""},
        {"unknown column", "NOT NULL constraint failed: t.gone", "省略できない列に値がありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message goes in as the database text, the second argument, and not as the driver
        // text before it.
        const QSqlError error("driver", QString::fromUtf8(c.message), QSqlError::StatementError, "1");
        EXPECT_EQ(RefusedRowReason(error, columns, values), QString::fromUtf8(c.reason));
    }
}

TEST_F(TableModelTest, ALockedDatabaseRefusesTheRowUntilTheLockIsGone) {
    Open("材料");
    ASSERT_TRUE(Set(0, 2, "4300"));
    // Takes the write lock at once, without waiting for a first write. With a busy timeout of 0
    // the model's save then fails immediately.
    Run("BEGIN IMMEDIATE");
    EXPECT_FALSE(model_.SubmitRow());
    // A lock is not among the reasons put into Japanese, so the driver's own wording must show
    // through.
    EXPECT_TRUE(model_.LastErrorText().contains("locked")) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Cell(0, 2), "4300");
    Run("ROLLBACK");
    // The same input is submitted again without another Set, as the failed try kept it pending.
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT 単価 FROM 材料 WHERE コード = 'M-101'"), std::vector<QString>{"4300"});
}

TEST_F(TableModelTest, ARowGoneFromTheDatabaseIsNotSavedSilently) {
    Open("材料");
    // Deleted after Open, so the model still shows the row at index 1.
    Run("DELETE FROM 材料 WHERE コード = 'M-102'");
    ASSERT_TRUE(Set(1, 1, "消えた行"));
    // For SQL, an UPDATE that matches no row is no error, so the model has to notice by itself
    // that nothing was saved.
    EXPECT_FALSE(model_.SubmitRow());
    EXPECT_TRUE(model_.LastErrorText().contains("ほかのユーザー")) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Cell(1, 1), "消えた行");
    model_.RevertRow();
    EXPECT_FALSE(model_.DeleteRow(1));
    EXPECT_TRUE(model_.LastErrorText().contains("ほかのユーザー")) << model_.LastErrorText().toStdString();
    // A failed delete leaves the row in view until Refresh.
    EXPECT_EQ(model_.rowCount(), 3);
    // Refresh shows the other user's work.
    Run("INSERT INTO 材料 VALUES ('M-001', '先頭', 1)");
    ASSERT_TRUE(model_.Refresh());
    // One row gone and one added give 3 again, so the cells below tell whether the rows were
    // really reread.
    EXPECT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(Cell(1, 0), "M-103");
    // Without an ORDER BY key the new row comes last: its rowid is the highest, although M-001
    // sorts before M-101.
    EXPECT_EQ(Cell(2, 0), "M-001");
}

TEST_F(TableModelTest, RowsWithoutAKeyAreFoundByRowid) {
    Run("CREATE TABLE 単位 (順序 INTEGER, 単位 TEXT)");
    // The first two rows are equal in every column, so a search by values would change both.
    Run("INSERT INTO 単位 VALUES (1, '式'), (1, '式'), (2, '㎡')");
    Open("単位");
    EXPECT_TRUE(model_.IsEditable());
    EXPECT_TRUE(model_.ReadOnlyReason().isEmpty());
    // Two equal rows: only the edited one changes.
    ASSERT_TRUE(Set(1, 1, "箇所"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT 単位 FROM 単位 ORDER BY rowid"), (std::vector<QString>{"式", "箇所", "㎡"}));
    ASSERT_TRUE(model_.DeleteRow(0));
    EXPECT_EQ(Column("SELECT 単位 FROM 単位 ORDER BY rowid"), (std::vector<QString>{"箇所", "㎡"}));
    const int row = model_.AppendRow();
    ASSERT_TRUE(Set(row, 1, "本"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // The added row has no key either, so the model must have kept the rowid the insert gave it.
    ASSERT_TRUE(Set(row, 0, "3"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // The added row was first saved with 順序 NULL; the second save put the 3 into that same row.
    EXPECT_EQ(Column("SELECT 順序 || 単位 FROM 単位 ORDER BY rowid"), (std::vector<QString>{"1箇所", "2㎡", "3本"}));
}

TEST_F(TableModelTest, WithoutRowidTablesGoByTheirKey) {
    // With no rowid to fall back on, the key of two columns has to identify the row.
    Run("CREATE TABLE 区分 (grp TEXT, seq INTEGER, name TEXT, PRIMARY KEY (grp, seq)) WITHOUT ROWID");
    QSqlQuery q(Db(other_));
    ASSERT_TRUE(Db(other_).transaction());
    ASSERT_TRUE(q.prepare("INSERT INTO 区分 VALUES (?, ?, ?)"));
    // Inserted from 599 down, so that the order of insertion differs from that of the key. Even
    // numbers go to A and odd ones to B, 300 each.
    for (int i = 599; i >= 0; --i) {
        q.addBindValue(i % 2 ? "B" : "A");
        q.addBindValue(i);
        q.addBindValue(QString::number(i));
        ASSERT_TRUE(q.exec());
    }
    ASSERT_TRUE(Db(other_).commit());
    Open("区分");
    EXPECT_TRUE(model_.IsEditable());
    EXPECT_EQ(model_.rowCount(), TTableModel::FetchBlock);
    // A key moved past the rows read so far is not shown twice.
    ASSERT_TRUE(Set(0, 0, "Z"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    model_.FetchAll();
    // The edit turned A0 into Z0, which sorts after everything still to be read. Later blocks meet
    // it again and must skip it, or there would be 601 rows.
    ASSERT_EQ(model_.rowCount(), 600);
    // The edited row keeps its place on screen although its key now sorts last.
    EXPECT_EQ(Cell(0, 0) + Cell(0, 1), "Z0");
    EXPECT_EQ(Cell(1, 0) + Cell(1, 1), "A2");
    EXPECT_EQ(Cell(299, 0) + Cell(299, 1), "A598");
    // A0 to A598 fill the indexes 0 to 299, so B1 is the first of the second half.
    EXPECT_EQ(Cell(300, 0) + Cell(300, 1), "B1");
    EXPECT_EQ(Column("SELECT count(*) FROM 区分 WHERE grp = 'Z'"), std::vector<QString>{"1"});
}

TEST_F(TableModelTest, ATableWhoseRowsCannotBeFoundIsReadOnly) {
    // These three columns take every name under which SQLite offers its hidden rowid, and there is
    // no key, so the model has nothing to find a row by.
    Run("CREATE TABLE odd (rowid TEXT, oid TEXT, _rowid_ TEXT)");
    Run("INSERT INTO odd VALUES ('a', 'b', 'c'), ('a', 'b', 'c')");
    Open("odd");
    EXPECT_FALSE(model_.IsEditable());
    EXPECT_EQ(model_.ReadOnlyReason(), "主キーがなく行を特定できないため、読み取り専用です。");
    EXPECT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(Cell(1, 2), "c");
    EXPECT_FALSE(model_.flags(model_.index(0, 0)) & Qt::ItemIsEditable);
    // Each way to change the table is tried, and each must refuse: editing, adding and deleting.
    EXPECT_FALSE(Set(0, 0, "x"));
    EXPECT_EQ(model_.AppendRow(), -1);
    EXPECT_FALSE(model_.DeleteRow(0));
    EXPECT_EQ(Column("SELECT count(*) FROM odd"), std::vector<QString>{"2"});
}

TEST_F(TableModelTest, NamesWithQuotesStayNames) {
    // Inside quotes SQL doubles a quote, so the table is really we"ird and its key co"l. Open is
    // given the plain name, and the model does the quoting in its statements.
    Run(R"(CREATE TABLE "we""ird" ("co""l" TEXT PRIMARY KEY, "x]y" TEXT))");
    Run(R"(INSERT INTO "we""ird" VALUES ('a', 'b'))");
    Open("we\"ird");
    EXPECT_EQ(model_.headerData(0, Qt::Horizontal).toString(), "co\"l");
    ASSERT_TRUE(Set(0, 1, "c"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    const int row = model_.AppendRow();
    ASSERT_TRUE(Set(row, 0, "d"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    ASSERT_TRUE(model_.DeleteRow(0)) << model_.LastErrorText().toStdString();
    // The first row is deleted, and the added one has just its key, so the second column is NULL
    // and coalesce shows it as "-".
    EXPECT_EQ(Column(R"(SELECT "co""l" || coalesce("x]y", '-') FROM "we""ird")"), std::vector<QString>{"d-"});
}

TEST_F(TableModelTest, AMissingTableSaysSo) {
    EXPECT_FALSE(model_.Open(Db(name_), "ありません"));
    EXPECT_TRUE(model_.LastErrorText().contains("ありません")) << model_.LastErrorText().toStdString();
    EXPECT_FALSE(model_.IsOpen());
    // A failed Open leaves the model closed and empty.
    EXPECT_EQ(model_.rowCount(), 0);
    // An invalid connection is answered with false as well.
    EXPECT_FALSE(model_.Open(QSqlDatabase(), "材料"));
}

}  // namespace
}  // namespace tavix
