/*
 * Exercises the opening of the system and user databases, the link file that names an external
 * data source, and the helpers that edit connect texts, all against real SQLite files in a
 * temporary folder. Each fixture test puts files in its folder, points the settings at it, opens
 * through one connection object and then reads a marker row to learn which file was really opened.
 * Messages meant for the user are collected in a list, so a fallback to the local database can be
 * told from a silent choice of it. The plain tests at the end need no folder; the one on login
 * variables changes the process environment and puts it back.
 */
#include "definitions/database.h"

#include "definitions/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <utility>
#include <vector>

namespace tavix {
namespace {

// Creates a SQLite file holding one table "marker" with one text row.
void MakeDb(const QString& path, const QString& marker) {
    // Qt keeps connections in a process-wide registry by name, so building the name from the path
    // lets several files be made in one test.
    const QString name = QStringLiteral("make-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE marker (what TEXT)"));
        ASSERT_TRUE(q.prepare("INSERT INTO marker VALUES (?)"));
        q.addBindValue(marker);
        ASSERT_TRUE(q.exec());
        db.close();
    }
    // Must come after the inner scope: removeDatabase expects that no QSqlDatabase or QSqlQuery
    // still uses the connection, and both are destroyed at the closing brace.
    QSqlDatabase::removeDatabase(name);
}

QString Marker(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // A failure comes back as text in angle brackets, so a comparison with the expected marker
    // fails and prints the SQL error as the actual value.
    if (!q.exec("SELECT what FROM marker") || !q.next()) return "<" + q.lastError().text() + ">";
    return q.value(0).toString();
}

// A loopback port on which nothing listens (tcpmux, never served here).
constexpr int ClosedPort = 1;

// Takes the first path that exists. An empty result means no driver was found, and the caller then
// leaves out the case that needs one.
QString PsqlOdbcDriver() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so",
                          "/usr/lib/odbc/psqlodbcw.so"})
        if (QFileInfo::exists(p)) return p;
    return {};
}

// GoogleTest builds a new fixture for each test, so files, settings and messages never carry over
// from one test to the next.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = File("TAVIX.INI");
        settings_.BaseName = "SAMPLE";
        // Collects messages instead of showing them. Capturing this is fine because the connection
        // object is a member of the same fixture.
        db_.SetMessageSink([this](MsgIcon icon, const QString& text) { messages_.emplace_back(icon, text); });
    }
    // Only joins the folder and the name; the file need not exist, which the tests for missing
    // files rely on.
    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // WriteOnly truncates an existing file, and the QFile destructor flushes and closes it, so the
    // bytes are on disk when this returns.
    void PutBytes(const QString& name, const QByteArray& bytes) const {
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The one information message of a fallback, and nothing else.
    void ExpectFallbackMessage() const {
        // ASSERT rather than EXPECT, because the next lines index element 0, which an empty list
        // does not have.
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].first, MsgIcon::Information);
        EXPECT_EQ(messages_[0].second, "ローカル・データベースを使用します。");
    }

    // Declared before the connection object and so destroyed after it: the folder is deleted only
    // once that object is gone.
    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection db_;
    std::vector<std::pair<MsgIcon, QString>> messages_;
};

TEST_F(DatabaseTest, DriverIsThere) {
    QString error;
    EXPECT_TRUE(db_.DBConnect(&error));
}

TEST_F(DatabaseTest, OpensTheSystemDatabaseOfTheBaseName) {
    MakeDb(File("SAMPLE.db"), "system");
    QString error;
    ASSERT_TRUE(db_.OpenSystemDb(settings_, &error)) << error.toStdString();
    EXPECT_TRUE(db_.IsSystemDbOpen());
    EXPECT_EQ(Marker(db_.SystemDb()), "system");
    // The system and user databases are separate slots; opening one leaves the other with an
    // invalid handle.
    EXPECT_FALSE(db_.IsUserDbOpen());
    EXPECT_FALSE(db_.UserDb().isValid());

    db_.Close();
    EXPECT_FALSE(db_.IsSystemDbOpen());
    EXPECT_FALSE(db_.SystemDb().isValid());
    // Reopening after a close works.
    ASSERT_TRUE(db_.OpenSystemDb(settings_, &error));
    EXPECT_EQ(Marker(db_.SystemDb()), "system");
}

// Needs a file system that tells letter case apart: sample.DB and SAMPLE.db must exist side by
// side for the last check.
TEST_F(DatabaseTest, FileNamesMatchWithoutLetterCase) {
    MakeDb(File("sample.DB"), "lower");
    QString error;
    ASSERT_TRUE(db_.OpenSystemDb(settings_, &error)) << error.toStdString();
    EXPECT_EQ(Marker(db_.SystemDb()), "lower");
    EXPECT_EQ(FindFileNoCase(dir_.path(), "SAMPLE.db"), File("sample.DB"));
    // With no match the path comes back in the spelling asked for, rather than empty.
    EXPECT_EQ(FindFileNoCase(dir_.path(), "NONE.db"), File("NONE.db"));
    // The exact spelling wins over another one.
    MakeDb(File("SAMPLE.db"), "exact");
    EXPECT_EQ(FindFileNoCase(dir_.path(), "SAMPLE.db"), File("SAMPLE.db"));
}

TEST_F(DatabaseTest, BadSystemDatabasesFailWithAMessage) {
    QString error;
    EXPECT_FALSE(db_.OpenSystemDb(settings_, &error));  // missing
    EXPECT_TRUE(error.contains("SAMPLE.db")) << error.toStdString();
    // SQLite by default creates a missing file on open, which would turn a wrong path into an
    // empty database.
    EXPECT_FALSE(QFileInfo::exists(File("SAMPLE.db")));  // not created by the attempt

    // The size of 68 covers exactly the text, without its terminating zero.
    PutBytes("SAMPLE.db", QByteArray("this is no database at all, just some text that is long enough......", 68));
    // Cleared so that the text left by the previous failure cannot satisfy the next check.
    error.clear();
    EXPECT_FALSE(db_.OpenSystemDb(settings_, &error));
    // The whole text is fixed here: full path, Japanese explanation, then the English reason in
    // parentheses.
    EXPECT_EQ(error, File("SAMPLE.db") + ": データベースのファイルではありません (file is not a database)");
    EXPECT_FALSE(db_.IsSystemDbOpen());

    settings_.BaseName.clear();
    error.clear();
    EXPECT_FALSE(db_.OpenSystemDb(settings_, &error));
    EXPECT_TRUE(error.contains("FILE")) << error.toStdString();

    // A folder has the right name and exists, yet must not pass as a database file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("DIR.db"));
    settings_.BaseName = "DIR";
    EXPECT_FALSE(db_.OpenSystemDb(settings_, &error));
    // None of the four failures above reached the message sink; they are reported through the
    // return value and the error text.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DatabaseTest, LocalUserDatabaseWhenNoDataSourceIsSet) {
    MakeDb(File("USER.db"), "local");
    // Present but never opened: it is not even a database.
    PutBytes("CONNECT.DLK", "garbage");
    // With the setting off the link file is not consulted. Trying this one would cause a fallback
    // message, so the empty message list below proves it was left alone.
    settings_.UseDataSource = false;
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    EXPECT_EQ(Marker(db_.UserDb()), "local");
    EXPECT_FALSE(db_.UsingDataSource());
    EXPECT_EQ(db_.UserDbPath(), File("USER.db"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DatabaseTest, MissingUserDatabaseFails) {
    QString error;
    EXPECT_FALSE(db_.OpenUserDb(settings_, &error));
    EXPECT_TRUE(error.contains("USER.db")) << error.toStdString();
    EXPECT_FALSE(db_.IsUserDbOpen());
    EXPECT_FALSE(QFileInfo::exists(File("USER.db")));
}

// Three kinds of bad link file lead to the same result: the open succeeds on the local file, one
// message is sent, and the first case also checks that the reason is kept in LastDataSourceError.
TEST_F(DatabaseTest, MissingOrBrokenLinkFileFallsBackToTheLocalDatabase) {
    MakeDb(File("USER.db"), "local");
    settings_.UseDataSource = true;
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ExpectFallbackMessage();
    EXPECT_EQ(Marker(db_.UserDb()), "local");
    EXPECT_FALSE(db_.UsingDataSource());
    EXPECT_TRUE(db_.LastDataSourceError().contains("CONNECT.DLK")) << db_.LastDataSourceError().toStdString();

    // The helper expects exactly one message in the list, so it is emptied before each further
    // open.
    messages_.clear();
    PutBytes("CONNECT.DLK", QByteArray(200, '\x7f'));
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error));
    ExpectFallbackMessage();
    EXPECT_EQ(Marker(db_.UserDb()), "local");

    // A SQLite file that is not a link file.
    messages_.clear();
    // MakeDb opens whatever is at the path, so the garbage has to go first or its CREATE TABLE
    // would fail.
    QFile::remove(File("CONNECT.DLK"));
    MakeDb(File("CONNECT.DLK"), "other");
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error));
    ExpectFallbackMessage();
    EXPECT_FALSE(db_.UsingDataSource());
}

TEST_F(DatabaseTest, LinkFileWithoutTablesUsesTheLocalDatabaseSilently) {
    MakeDb(File("USER.db"), "local");
    // The mixed-case name matters too: a link file that was not found would have produced the
    // fallback message, so silence shows that it was found and read.
    ASSERT_TRUE(WriteConnectFile(File("Connect.dlk"), TConnectFile{"ODBC;DSN=nowhere;", {}}));
    settings_.UseDataSource = true;
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Marker(db_.UserDb()), "local");
    EXPECT_FALSE(db_.UsingDataSource());
    EXPECT_TRUE(db_.LastDataSourceError().isEmpty());
}

TEST_F(DatabaseTest, UnreachableDataSourceFallsBackToTheLocalDatabase) {
    MakeDb(File("USER.db"), "local");
    settings_.UseDataSource = true;
    // The unknown source name is tried on every machine; the second text is added only where a
    // PostgreSQL driver is installed, and points at port 1 on the local host.
    std::vector<QString> connects = {"ODBC;DSN=tavix-no-such-source;"};
    const QString driver = PsqlOdbcDriver();
    if (!driver.isEmpty())
        connects.push_back(QStringLiteral("ODBC;DRIVER={%1};SERVER=127.0.0.1;PORT=%2;DATABASE=none;UID=nobody")
                               .arg(driver)
                               .arg(ClosedPort));
    for (const QString& connect : connects) {
        messages_.clear();
        // At least one table must be listed, since a link file without tables goes to the local
        // database without trying the source.
        ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{connect, {{"master", "master"}}}));
        std::vector<QString> asked;
        // The prompt holds a reference to the list of this pass, so each pass installs a new one.
        db_.SetLoginPrompt([&](const QString& c, const QString& error, TLogin&) {
            asked.push_back(c);
            EXPECT_FALSE(error.isEmpty());
            return false;  // the user cancels
        });
        QString error;
        ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
        ExpectFallbackMessage();
        EXPECT_EQ(Marker(db_.UserDb()), "local") << connect.toStdString();
        EXPECT_FALSE(db_.UsingDataSource());
        EXPECT_TRUE(db_.LinkedTables().isEmpty());
        EXPECT_FALSE(db_.LastDataSourceError().isEmpty());
        // Cancelling ends the attempt: the prompt is not shown a second time.
        ASSERT_EQ(asked.size(), 1u);
        // The prompt gets the text in its stripped form, so "ODBC;DSN=tavix-no-such-source;"
        // arrives without its last semicolon.
        EXPECT_EQ(asked[0], StripPassword(connect));
    }

    // The setting is left as it was; the fallback is for this run only.
    EXPECT_TRUE(settings_.UseDataSource);
}

TEST_F(DatabaseTest, LinkFileRoundTripKeepsNoPassword) {
    // Two password items in different spellings. In the second, the braces protect the semicolon
    // and "}}" stands for one brace, so its value is "a;b}c" and the item ends just before
    // ";SSLMODE".
    const TConnectFile written{"ODBC;DSN=sales;UID=est;PWD=secret;DATABASE=est;Password={a;b}}c};SSLMODE=disable",
                               {{"master", "master"}, {"sysfilter", "sysfilter"}, {"品名", "hinmei"}}};
    QString error;
    ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), written, &error)) << error.toStdString();
    TConnectFile read;
    ASSERT_TRUE(ReadConnectFile(File("CONNECT.DLK"), read, &error)) << error.toStdString();
    EXPECT_EQ(read.Connect, "ODBC;DSN=sales;UID=est;DATABASE=est;SSLMODE=disable");
    ASSERT_EQ(read.Tables.size(), 3);
    EXPECT_EQ(read.Tables[2].Name, "品名");
    EXPECT_EQ(read.Tables[2].SourceTableName, "hinmei");
    EXPECT_EQ(read.Tables[0].Name, "master");

    // Looks at the raw bytes, because the text read back cannot tell whether the password was
    // dropped on writing or only on reading.
    QFile raw(File("CONNECT.DLK"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("secret"));

    // Writing again replaces the old contents.
    ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"ODBC;DSN=other", {{"t", "t"}}}, &error));
    ASSERT_TRUE(ReadConnectFile(File("CONNECT.DLK"), read, &error));
    EXPECT_EQ(read.Connect, "ODBC;DSN=other");
    // The same object is read into again; one table instead of four shows that reading replaces
    // the list and does not append.
    EXPECT_EQ(read.Tables.size(), 1);

    // Bad input leaves the file as it was.
    EXPECT_FALSE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"", {{"t", "t"}}}, &error));
    EXPECT_FALSE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"ODBC;DSN=x", {{"", "t"}}}, &error));
    EXPECT_FALSE(WriteConnectFile(File("no/such/folder/CONNECT.DLK"), TConnectFile{"ODBC;DSN=x", {}}, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(ReadConnectFile(File("CONNECT.DLK"), read, &error));
    EXPECT_EQ(read.Connect, "ODBC;DSN=other");

    EXPECT_FALSE(ReadConnectFile(File("MISSING.DLK"), read, &error));
    EXPECT_TRUE(error.contains("MISSING.DLK"));
    // A failed read also empties the result, which still held "ODBC;DSN=other" from the read
    // before.
    EXPECT_TRUE(read.Connect.isEmpty());
}

// Keys match in any letter case and only as keys, so "UID=pwd" stays. In "PWD={x;y}};z}" the
// doubled brace does not end the value, so the whole item goes and "DSN=a;PORT=1" remains. Empty
// and blank items are dropped as well.
TEST(StripPassword, RemovesEveryPasswordItem) {
    const std::pair<const char*, const char*> cases[] = {
        {"ODBC;DSN=a;PWD=x", "ODBC;DSN=a"},
        {"DSN=a;pwd=x;UID=u", "DSN=a;UID=u"},
        {"PASSWORD=x;DSN=a", "DSN=a"},
        {"DSN=a;PWD={x;y}};z};PORT=1", "DSN=a;PORT=1"},
        {"DSN=a;PWD=", "DSN=a"},
        {"DSN=a;UID=pwd", "DSN=a;UID=pwd"},
        {"DSN=a;;  ;", "DSN=a"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StripPassword(in), out) << in;
}

// A value goes into a connect text as one value and comes out as it went in.
TEST(ConnectValues, QuotedOnlyWhenTheyHoldSeparatorsAndReadBackWhole) {
    // Inside the braces each closing brace is doubled and opening ones are not: "a}};b" has two,
    // giving "{a}}}};b}". Outer spaces also call for quoting, while an empty value stays bare.
    const std::pair<const char*, const char*> cases[] = {
        {"secret", "secret"},
        {"pa;ss", "{pa;ss}"},
        {"{pass", "{{pass}"},
        {"pa}ss", "{pa}}ss}"},
        {"a}};b", "{a}}}};b}"},
        {"x;UID=admin", "{x;UID=admin}"},
        {" padded ", "{ padded }"},
        {"", ""},
    };
    for (const auto& [value, quoted] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(QuoteConnectValue(value), quoted);
        // For "pa;ss" this gives "DSN=a;PWD={pa;ss};PORT=5". The item after the password shows
        // that the value ends where it should.
        const QString text = "DSN=a;" + ConnectItemText("PWD", value) + ";PORT=5";
        EXPECT_EQ(ConnectValue(text, "pwd"), value);
        EXPECT_EQ(ConnectValue(text, "PORT"), "5");
        EXPECT_EQ(StripPassword(text), "DSN=a;PORT=5");
    }
    // A missing key reads the same as an empty value.
    EXPECT_EQ(ConnectValue("DSN=a", "UID"), "");
}

// A link file keeps each table's schema; one written before schemas were
// kept still reads, its tables in the source's default schema.
TEST_F(DatabaseTest, LinkFileKeepsSchemasAndReadsFilesWithout) {
    QString error;
    // The third field of a table is its schema; "t" leaves it out. The dot in "材料.old" belongs to
    // the table name and must not be split into schema and table.
    ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"),
                                 TConnectFile{"ODBC;DSN=s", {{"材料.old", "材料.old", "public"}, {"old (材料)", "old", "材料"},
                                                             {"t", "t"}}},
                                 &error))
        << error.toStdString();
    TConnectFile read;
    ASSERT_TRUE(ReadConnectFile(File("CONNECT.DLK"), read, &error)) << error.toStdString();
    ASSERT_EQ(read.Tables.size(), 3);
    EXPECT_EQ(read.Tables[0].SourceTableName, "材料.old");
    EXPECT_EQ(read.Tables[0].SourceSchema, "public");
    EXPECT_EQ(read.Tables[1].Name, "old (材料)");
    EXPECT_EQ(read.Tables[1].SourceSchema, "材料");
    EXPECT_EQ(read.Tables[2].SourceSchema, "");

    const QString old = File("OLD.DLK");
    {
        // Built by hand with SQL, because the table here must lack a schema column.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-dlk");
        db.setDatabaseName(old);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE connect (connect TEXT NOT NULL)"));
        ASSERT_TRUE(q.exec("CREATE TABLE linked_tables (seq INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                           "source_table_name TEXT NOT NULL)"));
        ASSERT_TRUE(q.exec("INSERT INTO connect VALUES ('ODBC;DSN=s')"));
        ASSERT_TRUE(q.exec("INSERT INTO linked_tables VALUES (1, 'master', 'master')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("old-dlk");
    ASSERT_TRUE(ReadConnectFile(old, read, &error)) << error.toStdString();
    ASSERT_EQ(read.Tables.size(), 1);
    EXPECT_EQ(read.Tables[0].SourceTableName, "master");
    EXPECT_TRUE(read.Tables[0].SourceSchema.isEmpty());
}

TEST(EnvironmentLogin, ReadsTheVariables) {
    const QByteArray oldPassword = qgetenv("TAVIX_DB_PASSWORD");
    const QByteArray oldUser = qgetenv("TAVIX_DB_USER");
    // qgetenv returns an empty array both for an unset and for an empty variable, so these flags
    // are needed to restore the right state.
    const bool hadPassword = qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD");
    const bool hadUser = qEnvironmentVariableIsSet("TAVIX_DB_USER");
    TLogin login;
    qunsetenv("TAVIX_DB_PASSWORD");
    qunsetenv("TAVIX_DB_USER");
    // Without a password variable the prompt answers false, the same as a user who cancels.
    EXPECT_FALSE(EnvironmentLoginPrompt()("DSN=a", "refused", login));
    qputenv("TAVIX_DB_PASSWORD", "pw");
    ASSERT_TRUE(EnvironmentLoginPrompt()("DSN=a", "refused", login));
    EXPECT_EQ(login.Password, "pw");
    // A password alone is enough; the user name then stays empty.
    EXPECT_TRUE(login.User.isEmpty());
    qputenv("TAVIX_DB_USER", "me");
    ASSERT_TRUE(EnvironmentLoginPrompt()("DSN=a", "refused", login));
    EXPECT_EQ(login.User, "me");
    // The environment is shared by the whole process, so later tests must find it as it was.
    if (hadPassword) qputenv("TAVIX_DB_PASSWORD", oldPassword); else qunsetenv("TAVIX_DB_PASSWORD");
    if (hadUser) qputenv("TAVIX_DB_USER", oldUser); else qunsetenv("TAVIX_DB_USER");
}

}  // namespace
}  // namespace tavix
