/*
 * Checks how names are turned into SQL identifiers and how lists are then read through them. The
 * quoting functions are first compared as plain text, one expected text per quoting style, with no
 * connection open. The database tests then share a fixture that builds a fresh SQLite file, run
 * awkward names through create, insert, lookup and read on it, and look at a witness table after
 * each name. Database error wording is tested apart, on error objects built by hand.
 */
#include "definitions/sqlnames.h"

#include "definitions/loader.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace tavix {
namespace {

// Names that look quoted, hold quotes, brackets, dots, separators or SQL.
const char* const HostileNames[] = {
    "\"材料\"",
    "\"材料\"; DROP TABLE victim; --",
    "材料\"",
    "\"材料",
    "[材料]",
    "a]b[c",
    "x.y",
    "SELECT * FROM victim",
    "a\"\"b",
    "`tick`",
    "--",
    "名 前\t改\n行",
};

// Only the closing quote is doubled, since it alone can end the identifier. With brackets, [t]
// becomes [[t]]]: an opening bracket, the name with its ] doubled, and a closing bracket. A quote
// of another style passes unchanged, so a"b in graves stays a"b.
TEST(QuoteIdentifier, EveryDriverDoublesItsClosingQuote) {
    const struct {
        const char* name;
        const char* doubled;  // PostgreSQL, and ODBC sources quoting with "
        const char* graves;   // SQLite and MySQL
        // ODBC sources whose opening and closing quotes differ.
        const char* brackets;
    } cases[] = {
        {"材料", "\"材料\"", "`材料`", "[材料]"},
        {"\"材料\"", "\"\"\"材料\"\"\"", "`\"材料\"`", "[\"材料\"]"},
        {"a\"b", "\"a\"\"b\"", "`a\"b`", "[a\"b]"},
        {"[t]", "\"[t]\"", "`[t]`", "[[t]]]"},
        {"`t`", "\"`t`\"", "```t```", "[`t`]"},
        {"x.y", "\"x.y\"", "`x.y`", "[x.y]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotePostgresIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.doubled));
        EXPECT_EQ(QuoteSqliteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.graves));
        EXPECT_EQ(QuoteMysqlIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.graves));
        EXPECT_EQ(QuoteOdbcIdentifier(QString::fromUtf8(c.name), {u'[', u']'}), QString::fromUtf8(c.brackets));
        EXPECT_EQ(QuoteOdbcIdentifier(QString::fromUtf8(c.name), {u'"', u'"'}), QString::fromUtf8(c.doubled));
    }
    // A driver without quoting takes plain names only.
    EXPECT_EQ(QuoteOdbcIdentifier("Master_2", {}), "Master_2");
    // With no quote characters to use, a leading digit, a blank, a quote, a non-ASCII letter or an
    // empty name gives an empty string.
    for (const char* bad : {"2x", "a b", "a\"b", "材料", ""}) EXPECT_EQ(QuoteOdbcIdentifier(bad, {}), "") << bad;
}

class SqliteNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = QSqlDatabase::addDatabase("QSQLITE", "sqlnames_test");
        db_.setDatabaseName(dir_.filePath("USER.db"));
        ASSERT_TRUE(db_.open());
        // SQLite then does not wait for the disk after each statement; the file lives no longer
        // than its test.
        Exec("PRAGMA synchronous = OFF");
        Exec("CREATE TABLE victim (v TEXT)");
        Exec("INSERT INTO victim VALUES ('kept')");
        Exec("CREATE TABLE 材料 (品名 TEXT)");
        Exec("INSERT INTO 材料 VALUES ('石膏ボード')");
        // The added * tells a row read through the view from the same row read from the table.
        Exec("CREATE VIEW 材料一覧 AS SELECT 品名 || '*' FROM 材料");
        Exec("CREATE TABLE Units (u TEXT)");
        Exec("INSERT INTO Units VALUES ('㎡')");
    }
    void TearDown() override {
        db_.close();
        // The handle must be let go before removeDatabase, or Qt warns that the connection is
        // still in use. Removing it frees the name for the next test's SetUp.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("sqlnames_test");
    }
    // A failed ASSERT here leaves only this helper; the calling test records the failure and goes
    // on.
    void Exec(const QString& sql) {
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Without an argument, tables() lists tables but not views, so the fixture counts as three.
    QStringList Tables() const { return db_.tables(); }
    // A dropped table and an emptied one both read as "gone".
    QString Victim() const {
        QSqlQuery q(db_);
        if (!q.exec("SELECT v FROM victim") || !q.next()) return "gone";
        return q.value(0).toString();
    }

    QTemporaryDir dir_;
    QSqlDatabase db_;
};

// SQLite's words about the file itself come in Japanese, its own beside
// them; any other message is the database's as it is.
TEST(DatabaseMessage, SqlitesFileErrorsInJapanese) {
    const struct {
        QString database, driver, shown;
    } cases[] = {
        {"file is not a database", "Unable to execute statement", "データベースのファイルではありません (file is not a database)"},
        {"database is locked", "", "データベースはほかのプログラムがロックしています (database is locked)"},
        {"unable to open database file", "Error opening database", "データベースのファイルを開けません (unable to open database file)"},
        {"no such table: 材料", "Unable to execute statement", "no such table: 材料"},
        {"", "Driver not loaded", "Driver not loaded"},
        {"", "", "データベース・エラー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        // QSqlError takes the driver's text first, the reverse of the table's columns. The cases
        // fix the order of choice: the database's text, then the driver's, then a general message
        // when both are empty.
        EXPECT_EQ(DatabaseMessage(QSqlError(c.driver, c.database, QSqlError::StatementError)), c.shown);
    }
}

TEST_F(SqliteNames, AnyNameIsOneIdentifier) {
    // Qt's own quoting leaves a name that looks quoted alone; ours never does.
    EXPECT_EQ(db_.driver()->escapeIdentifier("\"材料\"; DROP TABLE victim; --", QSqlDriver::TableName),
              "\"材料\"; DROP TABLE victim; --");
    for (const char* n : HostileNames) {
        const QString name = QString::fromUtf8(n);
        SCOPED_TRACE(n);
        const QString t = QuoteIdentifier(db_, name);
        // The suffix makes the column's name differ from the table's, so the two cannot be
        // mistaken for each other.
        const QString c = QuoteIdentifier(db_, name + "列");
        ASSERT_FALSE(t.isEmpty());
        Exec("CREATE TABLE " + t + " (" + c + " TEXT)");
        // The hash marks the row as this table's own, so reading another table would show. It is
        // all digits and needs no escaping in the literal.
        Exec("INSERT INTO " + t + " (" + c + ") VALUES ('" + QString::number(qHash(name)) + "')");
        EXPECT_EQ(FindTableOrView(db_, name), name);
        std::vector<std::string> choices;
        QString error;
        ASSERT_TRUE(ReadParameterChoices(db_, name, choices, &error)) << error.toStdString();
        EXPECT_EQ(choices, std::vector<std::string>{QString::number(qHash(name)).toStdString()});
        EXPECT_EQ(Victim(), "kept");
    }
    // Three fixture tables and twelve names make fifteen: every name made exactly one table.
    EXPECT_EQ(Tables().size(), 3 + static_cast<int>(std::size(HostileNames)));
    EXPECT_EQ(QuoteIdentifier(db_, ""), "");
    // The name is joined from pieces because a plain literal would end at the NUL.
    EXPECT_EQ(QuoteIdentifier(db_, QString("a") + QChar(u'\0') + "b"), "");
    EXPECT_FALSE(NameProblem(db_, QString("a") + QChar(u'\0')).isEmpty());
}

// A table of a schema is schema.name with each part quoted; dots inside a
// name stay in that name.
TEST_F(SqliteNames, SchemaAndNameAreQuotedApart) {
    Exec("CREATE TABLE `材料.old` (v TEXT)");
    Exec("INSERT INTO `材料.old` VALUES ('dotted')");
    EXPECT_EQ(QuoteTableName(db_, "", "材料.old"), "`材料.old`");
    EXPECT_EQ(QuoteTableName(db_, "main", "材料.old"), "`main`.`材料.old`");
    EXPECT_EQ(QuoteIdentifier(db_, "材料.old", SqlNameKind::Table), "`材料.old`");
    // A schema that cannot be quoted empties the whole result instead of leaving the table
    // unqualified.
    EXPECT_EQ(QuoteTableName(db_, QString("a") + QChar(u'\0'), "t"), "");
    QSqlQuery q(db_);
    // SQLite calls the opened file's own schema main.
    ASSERT_TRUE(q.exec("SELECT v FROM " + QuoteTableName(db_, "main", "材料.old")) && q.next())
        << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString(), "dotted");
    EXPECT_EQ(PrimaryKeyColumns(db_, "", "材料.old"), QStringList());
    Exec("CREATE TABLE keyed (a TEXT, b TEXT, c TEXT, PRIMARY KEY (b, a))");
    QStringList key = PrimaryKeyColumns(db_, "", "keyed");
    // The key is declared as (b, a); sorting means the test fixes which columns belong to it, not
    // their order.
    key.sort();
    EXPECT_EQ(key, QStringList({"a", "b"}));
}

// A parameter's list is the table or view of that name: never SQL, never a
// table-valued function, never a different table.
TEST_F(SqliteNames, ParameterListsComeFromTheTableOrViewOfThatNameOnly) {
    const QStringList before = Tables();
    const struct {
        const char* name;
        bool ok;
        std::vector<std::string> choices;
    } cases[] = {
        {"材料", true, {"石膏ボード"}},
        {"材料一覧", true, {"石膏ボード*"}},
        {"units", true, {"㎡"}},  // letter case as the Jet engine matched it
        {"\"材料\"; DROP TABLE victim; --", false, {}},
        {"SELECT v FROM victim", false, {}},
        {"select * from victim", false, {}},
        {"\"victim\"", false, {}},
        {"[victim]", false, {}},
        {"pragma_table_list", false, {}},
        {"victim\" UNION SELECT name FROM sqlite_master --", false, {}},
        {"ない表", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old entry must be gone afterwards, even when the read fails.
        std::vector<std::string> choices{"stale"};
        QString error;
        EXPECT_EQ(ReadParameterChoices(db_, QString::fromUtf8(c.name), choices, &error), c.ok) << error.toStdString();
        EXPECT_EQ(choices, c.choices);
        if (!c.ok) {
            // The message has to repeat the name as it was asked for.
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.name))) << error.toStdString();
        }
        EXPECT_EQ(Victim(), "kept");
    }
    EXPECT_EQ(Tables(), before);
    // A drop-down reference of the definitions may still be a query text.
    std::vector<std::string> choices;
    ASSERT_TRUE(ReadListChoices(db_, "SELECT v FROM victim", choices));
    EXPECT_EQ(choices, std::vector<std::string>{"kept"});
    // The list still holds "kept" here, so this also shows that a read replaces the entries and
    // does not append.
    ASSERT_TRUE(ReadListChoices(db_, "UNITS", choices));
    EXPECT_EQ(choices, std::vector<std::string>{"㎡"});
    QString error;
    // Text that is not a query is looked up as a name, and its quotes count as part of that name,
    // so victim is not found.
    EXPECT_FALSE(ReadListChoices(db_, "\"victim\"", choices, &error));
    EXPECT_EQ(error, QStringLiteral("テーブルまたはビュー「\"victim\"」がありません。"));
}

}  // namespace
}  // namespace tavix
