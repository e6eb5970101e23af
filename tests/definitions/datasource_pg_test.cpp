// Runs against a real PostgreSQL server through unixODBC and psqlODBC. The
// server and the ODBC configuration come from scripts/pg-test, which sets
//   TAVIX_PG_DSN_CONNECT     connect text naming an odbc.ini data source
//   TAVIX_PG_DRIVER_CONNECT  connect text naming the driver, server and port
//   TAVIX_DB_PASSWORD        the login's password (never stored)
// Without them the tests skip.
#include "definitions/database.h"

#include "definitions/datasource.h"
#include "definitions/loader.h"
#include "definitions/tablemodel.h"
#include "definitions/settings.h"
#include "definitions/sqlnames.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tavix {
namespace {

// Builds the SQLite file that OpenUserDb falls back to. It returns void because the ASSERT_ macros
// return from the enclosing function without a value; a failure here ends this helper, not the
// caller.
void MakeLocalUserDb(const QString& path) {
    // The path is part of the connection name, so two fixtures with different directories never
    // share a Qt connection.
    const QString name = QStringLiteral("pg-local-") + path;
    {
        // The handle and the query live in this inner block so that both are gone before
        // removeDatabase runs. Qt warns that a connection is still in use if a QSqlDatabase or
        // QSqlQuery on it outlives the removal.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE master (code TEXT, name TEXT, price NUMERIC)"));
        // The server's master table is expected to have no code L, so the presence of this row
        // alone tells which database a query reached.
        ASSERT_TRUE(q.exec("INSERT INTO master VALUES ('L', 'local only', 0)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Each test gets its own temporary program folder with a settings object, a local USER.db and a
// connection that has not been opened yet. A test writes CONNECT.DLK there, opens the user
// database and then looks at which of the two databases answered.
class DataSourcePg : public ::testing::Test {
protected:
    void SetUp() override {
        dsnConnect_ = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        driverConnect_ = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
        // The password only has to be set, since the fixture does not read its value. GTEST_SKIP
        // returns from SetUp, so nothing below is prepared and the test body does not run.
        if (dsnConnect_.isEmpty() || driverConnect_.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = QDir(dir_.path()).filePath("TAVIX.INI");
        settings_.BaseName = "SAMPLE";
        settings_.UseDataSource = true;
        // The file has to sit in ProgramFolder under the name USER.db, because a failed data
        // source is expected to end in this database, not in an error.
        MakeLocalUserDb(QDir(dir_.path()).filePath("USER.db"));
        // Messages are recorded instead of shown. The tests count them: none when the data source
        // opens, exactly one when the local database takes over.
        db_.SetMessageSink([this](MsgIcon, const QString& text) { messages_.push_back(text); });
    }

    // Writes the link file that the next OpenUserDb reads, replacing an earlier one. The order of
    // the tables matters: master comes first, and the first table is the one read to prove that
    // the source answers. An ASSERT_ failure leaves only this method, so the test itself goes on.
    void Link(const QString& connect) {
        QString error;
        ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"),
                                     TConnectFile{connect, {{"master", "master"}, {"sysfilter", "sysfilter"}}}, &error))
            << error.toStdString();
    }

    // code -> (name, price) of the user database's master table.
    std::map<QString, std::pair<QString, QString>> Master() const {
        std::map<QString, std::pair<QString, QString>> rows;
        QSqlQuery q(db_.UserDb());
        // EXPECT_ is used because this method returns a value, which ASSERT_ does not allow. A
        // failed query is therefore reported and gives an empty map.
        EXPECT_TRUE(q.exec("SELECT * FROM master ORDER BY code")) << q.lastError().text().toStdString();
        while (q.next()) {
            const QSqlRecord r = q.record();
            // Field names by name, without regard to letter case.
            rows[r.value("CODE").toString()] = {r.value("Name").toString(), r.value("price").toString()};
        }
        return rows;
    }

    // Declared first and so destroyed last: db_ is gone before the directory and the USER.db in it
    // are removed.
    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection db_;
    QString dsnConnect_;
    QString driverConnect_;
    std::vector<QString> messages_;
};

TEST_F(DataSourcePg, OpensTheUserDatabaseThroughTheLinkFile) {
    // Both kinds of connect text go through the same steps on the same db_, so the second round
    // also shows that a closed connection can be opened again with another link.
    for (const QString& connect : {dsnConnect_, driverConnect_}) {
        SCOPED_TRACE(connect.toStdString());
        Link(connect);
        db_.SetLoginPrompt(EnvironmentLoginPrompt());
        QString error;
        // OpenUserDb also returns true when it falls back to USER.db, as the refused login test
        // shows. Success here says only that some database is open, and UsingDataSource has to be
        // asked separately.
        ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
        EXPECT_TRUE(messages_.empty()) << db_.LastDataSourceError().toStdString();
        ASSERT_TRUE(db_.UsingDataSource()) << db_.LastDataSourceError().toStdString();
        EXPECT_EQ(db_.UserDb().driverName(), "QODBC");
        // The size is asserted, not just expected, because the next line indexes the list. The
        // second entry must be sysfilter, which shows that the order of the link file is kept.
        ASSERT_EQ(db_.LinkedTables().size(), 2);
        EXPECT_EQ(db_.LinkedTables()[1].Name, "sysfilter");

        const auto rows = Master();
        // The server's master holds three rows and the local one a single row, so the count
        // already tells them apart. It is asserted because at() throws on a missing key.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows.at("A001").first, "コンクリート");
        EXPECT_EQ(rows.at("A002").first, "鉄筋 D13");
        // The price is compared as a number because the text form of a NUMERIC may carry trailing
        // zeros. 1250.5 is exact in binary, so plain equality holds.
        EXPECT_EQ(rows.at("A003").second.toDouble(), 1250.5);
        EXPECT_EQ(rows.count("L"), 0u);

        QSqlQuery q(db_.UserDb());
        ASSERT_TRUE(q.exec("SELECT groupname, fieldname, value FROM sysfilter ORDER BY id"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "資材");
        EXPECT_EQ(q.value(1).toString(), "name");
        // Only one row was fetched, so the result is still active. finish() releases it before the
        // connection is closed beneath the query.
        q.finish();
        db_.CloseUserDb();
        EXPECT_FALSE(db_.UserDb().isValid());
    }
}

// The link is good and only the login fails, in two ways: no prompt is there to give a password,
// or the prompt gives a wrong one. Either way OpenUserDb must succeed with the local database and
// say so once.
TEST_F(DataSourcePg, RefusedLoginFallsBackToTheLocalDatabase) {
    Link(dsnConnect_);
    const struct {
        const char* what;
        bool withPrompt;
        QString password;
    } cases[] = {
        {"no prompt", false, {}},
        {"wrong password", true, QStringLiteral("not-the-password")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's list grows over the rounds, so without this the second case would find two
        // messages.
        messages_.clear();
        int asked = 0;
        if (c.withPrompt) {
            // The prompt stands in for the login dialog. Besides giving the password it checks
            // that the connect text shown to it carries no PWD item, and it counts its calls, as a
            // refused login must not ask again.
            db_.SetLoginPrompt([&](const QString& connect, const QString&, TLogin& login) {
                ++asked;
                EXPECT_FALSE(connect.contains("PWD", Qt::CaseInsensitive));
                login.Password = c.password;
                // True means that the user confirmed the dialog, so in this case the refusal comes
                // from the server and not from a cancelled prompt.
                return true;
            });
        } else {
            db_.SetLoginPrompt(nullptr);
        }
        QString error;
        ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "ローカル・データベースを使用します。");
        EXPECT_FALSE(db_.UsingDataSource());
        EXPECT_EQ(db_.UserDb().driverName(), "QSQLITE");
        // The driver name shows that SQLite is open; the L row shows that it is the fixture's
        // USER.db and not a new, empty file.
        EXPECT_EQ(Master().count("L"), 1u);
        EXPECT_EQ(asked, c.withPrompt ? 1 : 0);
    }
}

// The login works, but the first linked table does not exist on the server. The second one,
// master, does exist, so the fallback shows that a later good table does not make up for a bad
// first one.
TEST_F(DataSourcePg, MissingFirstTableFallsBackToTheLocalDatabase) {
    QString error;
    ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"),
                                 TConnectFile{dsnConnect_, {{"gone", "no_such_table"}, {"master", "master"}}}, &error));
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "ローカル・データベースを使用します。");
    EXPECT_FALSE(db_.UsingDataSource());
    // The link calls the table "gone" and its source "no_such_table". The error must hold the
    // source name, the one the server was asked for.
    EXPECT_TRUE(db_.LastDataSourceError().contains("no_such_table")) << db_.LastDataSourceError().toStdString();
}

// The SQL of a name reaches the server as one identifier, never as SQL: the
// two names that ran as statements before (a parameter name holding a DROP
// after a quoted name, one starting with SELECT) change nothing and list
// nothing made up; a name holding quotes names its own table.
TEST_F(DataSourcePg, NamesNeverRunAsSql) {
    Link(driverConnect_);
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_TRUE(db_.UsingDataSource()) << db_.LastDataSourceError().toStdString();
    QSqlDatabase db = db_.UserDb();
    // Runs one statement in a query of its own, so no result stays open between steps. A failure
    // is reported with its SQL, and the test carries on to its clean-up.
    auto exec = [&](const QString& sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    // Gives the value in the victim table, or "gone" when the table cannot be read or has no row,
    // so a dropped and an emptied table both differ from "kept". The return type is spelled out
    // because the two returns have different types.
    auto victim = [&]() -> QString {
        QSqlQuery q(db);
        if (!q.exec("SELECT v FROM victim") || !q.next()) return "gone";
        return q.value(0).toString();
    };
    // An earlier run that stopped halfway may have left the table on the server, which outlives
    // the test.
    exec("DROP TABLE IF EXISTS victim");
    exec("CREATE TABLE victim (v text)");
    exec("INSERT INTO victim VALUES ('kept')");
    // Taken after victim is created, so the comparison near the end has to run before victim is
    // dropped.
    const QStringList tablesBefore = db.tables();

    const struct {
        const char* name;
        bool ok;
        std::vector<std::string> choices;
    } cases[] = {
        {"\"master\"; DROP TABLE victim; --", false, {}},
        {"SELECT v FROM victim", false, {}},
        {"\"victim\"", false, {}},
        {"master\"; DROP TABLE victim; --", false, {}},
        {"master", true, {"A001", "A002", "A003"}},
        {"MASTER", true, {"A001", "A002", "A003"}},  // letter case as the Jet engine matched it
    };
    // Six names go through two readers, which makes twelve calls. Each call is followed by a look
    // at victim, so a statement that slipped through is pinned to one name and one reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool parameter : {true, false}) {
            // The vector starts with a value no table holds. A refused name must leave it empty,
            // so a reader that returned false without clearing its output would fail here.
            std::vector<std::string> choices{"stale"};
            const QString name = QString::fromUtf8(c.name);
            const bool ok = parameter ? ReadParameterChoices(db, name, choices, &error)
                                      : ReadListChoices(db, name, choices, &error);
            // A name beginning with SELECT has its result checked only for ReadParameterChoices.
            // For ReadListChoices the result is left open, so 11 of the 12 calls are compared; the
            // check on victim still covers the twelfth.
            if (parameter || QString::fromUtf8(c.name).left(6).compare("SELECT", Qt::CaseInsensitive) != 0) {
                EXPECT_EQ(ok, c.ok) << error.toStdString();
                // Sorted because the order of the rows is not what is tested here.
                std::sort(choices.begin(), choices.end());
                EXPECT_EQ(choices, c.choices);
            }
            EXPECT_EQ(victim(), "kept");
        }
    }

    // Quotes in a name belong to the name.
    for (const char* n : {"\"材料\"", "a\"b", "[t]", "x.y"}) {
        // Each name is awkward in its own way: quotes around it, a quote inside, brackets, and a
        // dot that could be taken for a schema separator. "x.y" must become one table of that
        // name, not a table y in a schema x.
        SCOPED_TRACE(n);
        const QString name = QString::fromUtf8(n);
        exec("DROP TABLE IF EXISTS " + QuoteIdentifier(db, name));
        // The column is named after the table with a suffix, so a name with quotes or dots is
        // tried as a column name as well.
        exec("CREATE TABLE " + QuoteIdentifier(db, name) + " (" + QuoteIdentifier(db, name + "列") + " text)");
        // The hash of the name marks the row as belonging to this table. It is made of digits
        // only, so it can stand in the SQL literal as it is, and the comparison below computes it
        // again within the same process.
        exec("INSERT INTO " + QuoteIdentifier(db, name) + " VALUES ('" + QString::number(qHash(name)) + "')");
        std::vector<std::string> choices;
        ASSERT_TRUE(ReadParameterChoices(db, name, choices, &error)) << error.toStdString();
        EXPECT_EQ(choices, std::vector<std::string>{QString::number(qHash(name)).toStdString()});
        exec("DROP TABLE " + QuoteIdentifier(db, name));
    }
    // Each round dropped its own table, so the list must be back to the one taken at the start. A
    // difference means that a name created or dropped some other table.
    EXPECT_EQ(db.tables(), tablesBefore);
    exec("DROP TABLE victim");
    db_.CloseUserDb();
}

// The first linked table is read to prove that the source answers; its name
// from the link file is one identifier too.
TEST_F(DataSourcePg, LinkedTableNameIsNeverSql) {
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    QString error;
    Link(driverConnect_);
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_TRUE(db_.UsingDataSource());
    {
        // The block ends the query before CloseUserDb, so no statement is left on the connection
        // when it closes.
        QSqlQuery q(db_.UserDb());
        ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS victim"));
        ASSERT_TRUE(q.exec("CREATE TABLE victim (v text)"));
    }
    db_.CloseUserDb();
    // The link now holds a single table whose source name would end one statement and start
    // another if it were pasted into SQL. Read as one identifier, it names a table that does not
    // exist, so the open must fall back.
    ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"),
                                 TConnectFile{driverConnect_, {{"m", "\"master\"; DROP TABLE victim; --"}}}, &error));
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    EXPECT_FALSE(db_.UsingDataSource());
    // The list is never cleared in this test, so the single message also shows that the first,
    // successful open was silent.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "ローカル・データベースを使用します。");

    // Back to a working link, since the question whether victim survived can only be answered by
    // the server.
    Link(driverConnect_);
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_TRUE(db_.UsingDataSource());
    QSqlQuery q(db_.UserDb());
    // The statement succeeds only if the table still exists; the count itself does not matter.
    EXPECT_TRUE(q.exec("SELECT count(*) FROM victim")) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec("DROP TABLE victim"));
    q.finish();
    db_.CloseUserDb();
}

// A login is handed to the driver as values, whatever it holds: a password
// or a user name with ";", "{" or "}" logs in as typed, and adds no item.
TEST_F(DataSourcePg, LoginValuesHoldingSeparatorsLogInAsTyped) {
    Link(driverConnect_);
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_TRUE(db_.UsingDataSource()) << db_.LastDataSourceError().toStdString();
    // The query is made from db_.UserDb() at each call and not from a stored handle, because db_
    // is closed and opened again before the last calls.
    auto exec = [&](const QString& sql) {
        QSqlQuery q(db_.UserDb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    // Each password holds characters that have a meaning in a connect text. "x;UID=tavix" is the
    // sharpest: split at the semicolon, it would be the password "x" followed by an item naming
    // another user.
    const struct {
        const char* user;
        const char* password;
    } cases[] = {
        {"te_semicolon", "pa;ss"},
        {"te_braces", "{pa}ss"},
        {"te_mixed", "p}a{s;s}"},
        {"te_item", "x;UID=tavix"},
    };
    for (const auto& c : cases) {
        const QString user = QString::fromUtf8(c.user);
        const QString quotedUser = QuoteIdentifier(db_.UserDb(), user);
        exec("DROP ROLE IF EXISTS " + quotedUser);
        // The user name goes through QuoteIdentifier, but the password is placed in a literal
        // directly. That works because none of the four passwords holds a single quote; a new case
        // with one would need it doubled.
        exec("CREATE ROLE " + quotedUser + " LOGIN PASSWORD '" + QString::fromUtf8(c.password) + "'");
        // The new roles need to read the linked tables, because opening reads the first of them.
        // Without the grant a correct login would still end in the local database.
        exec("GRANT SELECT ON master, sysfilter TO " + quotedUser);
    }
    db_.CloseUserDb();

    // Two connect texts with four roles each make eight logins.
    for (const QString& connect : {dsnConnect_, driverConnect_}) {
        Link(connect);
        for (const auto& c : cases) {
            SCOPED_TRACE(connect.toStdString() + " " + c.user + " " + c.password);
            messages_.clear();
            // A connection object of its own for each login, so nothing from the previous user
            // carries over. The query below is declared later and is therefore destroyed first.
            TDBConnection login;
            login.SetMessageSink([this](MsgIcon, const QString& text) { messages_.push_back(text); });
            login.SetLoginPrompt([&](const QString&, const QString&, TLogin& typed) {
                typed.User = QString::fromUtf8(c.user);
                typed.Password = QString::fromUtf8(c.password);
                return true;
            });
            ASSERT_TRUE(login.OpenUserDb(settings_, &error)) << error.toStdString();
            EXPECT_TRUE(messages_.empty()) << login.LastDataSourceError().toStdString();
            ASSERT_TRUE(login.UsingDataSource()) << login.LastDataSourceError().toStdString();
            QSqlQuery q(login.UserDb());
            ASSERT_TRUE(q.exec("SELECT current_user") && q.next()) << q.lastError().text().toStdString();
            // The server is asked who logged in. For the last case the answer must be te_item;
            // tavix would mean that the password had been read as a UID item.
            EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(c.user));
        }
    }

    // A user name adds no item: one naming another database (where a table
    // of the link's name waits) does not reach it. (psqlODBC takes a braced
    // user name with its braces, so such a name cannot log in at all.)
    {
        QString other = driverConnect_;
        other.replace("DATABASE=tavixdata", "DATABASE=postgres");
        // Opens the other database directly, with the ordinary login, to prepare it. This goes
        // through a named Qt connection and leaves db_ alone.
        ASSERT_TRUE(OpenOdbcDatabase("pg-other-database", other, EnvironmentLoginPrompt(), &error)) << error.toStdString();
        {
            // The second argument, false, stops database() from opening the connection by itself;
            // it has just been opened with a login that Qt does not hold.
            QSqlQuery q(QSqlDatabase::database("pg-other-database", false));
            // A master table must exist there. Otherwise a login that did reach the postgres
            // database would fail on the missing table, and the test would pass for the wrong
            // reason.
            EXPECT_TRUE(q.exec("CREATE TABLE IF NOT EXISTS master (code text)")) << q.lastError().text().toStdString();
        }
        QSqlDatabase::database("pg-other-database", false).close();
        QSqlDatabase::removeDatabase("pg-other-database");
        Link(driverConnect_);
        TDBConnection login;
        login.SetLoginPrompt([](const QString&, const QString&, TLogin& typed) {
            typed.User = QStringLiteral("tavix;DATABASE=postgres");
            // The password is the right one, so only the user name can be the cause when the login
            // fails.
            typed.Password = qEnvironmentVariable("TAVIX_DB_PASSWORD");
            return true;
        });
        ASSERT_TRUE(login.OpenUserDb(settings_, &error)) << error.toStdString();
        // OpenUserDb returned true because USER.db was opened in its place, so this is the line
        // that shows the source was not reached.
        EXPECT_FALSE(login.UsingDataSource());
    }

    // The clean-up needs the ordinary login again, which db_ still has as its prompt.
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    for (const auto& c : cases) {
        const QString quotedUser = QuoteIdentifier(db_.UserDb(), QString::fromUtf8(c.user));
        // PostgreSQL refuses to drop a role that still holds privileges on a table, so the grants
        // go first.
        exec("REVOKE ALL ON master, sysfilter FROM " + quotedUser);
        exec("DROP ROLE IF EXISTS " + quotedUser);
    }
}

// Tables come from the catalogue with their schema: a table "材料.old" of
// public, a schema 材料 with a table old and a public old are three tables,
// each listed once and each opened and edited as itself.
TEST_F(DataSourcePg, TablesKeepTheirSchemaAndDotsInNames) {
    Link(driverConnect_);
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    QString error;
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_TRUE(db_.UsingDataSource()) << db_.LastDataSourceError().toStdString();
    auto exec = [&](const QString& sql) {
        QSqlQuery q(db_.UserDb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    // Reads the first column of the first row through a new query, so the answer comes from the
    // server and not from a model's memory.
    auto value = [&](const QString& sql) {
        QSqlQuery q(db_.UserDb());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.value(0).toString();
    };
    // CASCADE also removes the table inside the schema. The two tables in public are not part of
    // it and need their own statement.
    exec("DROP SCHEMA IF EXISTS \"材料\" CASCADE");
    exec("DROP TABLE IF EXISTS public.\"材料.old\", public.old");
    exec("CREATE SCHEMA \"材料\"");
    // Each table has a primary key and one row, and the three keys differ: S here, 1 and P in the
    // next two. The first cell of an opened table therefore tells which one it is.
    exec("CREATE TABLE \"材料\".old (code text PRIMARY KEY, name text)");
    exec("CREATE TABLE public.\"材料.old\" (id integer PRIMARY KEY, name text)");
    exec("CREATE TABLE public.old (key text PRIMARY KEY, name text)");
    exec("INSERT INTO \"材料\".old VALUES ('S', 'schema 材料')");
    exec("INSERT INTO public.\"材料.old\" VALUES (1, 'public 材料.old')");
    exec("INSERT INTO public.old VALUES ('P', 'public old')");

    TLinkResult link;
    // Replaces the file written by Link with one built from the server's catalogue. The open
    // connection db_ is not touched by it and is used again for the edits below.
    ASSERT_TRUE(BuildConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"), driverConnect_, EnvironmentLoginPrompt(),
                                 {}, &link))
        << link.Error.toStdString();
    EXPECT_EQ(link.Source, 2);
    std::map<QString, std::pair<QString, QString>> listed;  // listed name -> (schema, table)
    for (const TLinkedTable& t : link.Tables) {
        // Checked before the assignment, because a repeated name would silently overwrite the
        // earlier entry.
        EXPECT_EQ(listed.count(t.Name), 0u) << t.Name.toStdString();
        listed[t.Name] = {t.SourceSchema, t.SourceTableName};
    }
    using Source = std::pair<QString, QString>;
    EXPECT_EQ(listed["材料.old"], Source("public", "材料.old"));
    EXPECT_EQ(listed["old"], Source("public", "old"));
    // The old table of public keeps its plain name, and the one in 材料 carries its schema in
    // brackets. Joining schema and table with a dot would give "材料.old", which is already the name
    // of a table in public.
    EXPECT_EQ(listed["old (材料)"], Source("材料", "old"));
    EXPECT_EQ(listed["master"], Source("public", "master"));
    // The link file keeps them so.
    TConnectFile read;
    ASSERT_TRUE(ReadConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"), read, &error)) << error.toStdString();
    // The sizes are asserted first because the loop uses one index for both lists. Comparing entry
    // by entry also fixes their order.
    ASSERT_EQ(read.Tables.size(), link.Tables.size());
    for (qsizetype i = 0; i < read.Tables.size(); ++i) {
        EXPECT_EQ(read.Tables[i].Name, link.Tables[i].Name);
        EXPECT_EQ(read.Tables[i].SourceSchema, link.Tables[i].SourceSchema);
        EXPECT_EQ(read.Tables[i].SourceTableName, link.Tables[i].SourceTableName);
    }

    const struct {
        const char* listedName;
        const char* firstCell;
        const char* check;  // the edited row as the server has it
    } cases[] = {
        {"材料.old", "1", "SELECT name FROM public.\"材料.old\""},
        {"old (材料)", "S", "SELECT name FROM \"材料\".old"},
        {"old", "P", "SELECT name FROM public.old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listedName);
        // The pair holds the schema first, while Open takes the table first.
        const auto& [schema, table] = listed[QString::fromUtf8(c.listedName)];
        TTableModel model;
        ASSERT_TRUE(model.Open(db_.UserDb(), table, schema)) << model.LastErrorText().toStdString();
        EXPECT_TRUE(model.IsEditable()) << model.ReadOnlyReason().toStdString();
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString::fromUtf8(c.firstCell));
        // Column 1 is name in all three tables and column 0 is the key. The new text holds the
        // listed name, so an edit that landed in another table leaves this one's text unchanged
        // and is found by the check below.
        ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("edited ") + QString::fromUtf8(c.listedName)));
        ASSERT_TRUE(model.SubmitRow()) << model.LastErrorText().toStdString();
        EXPECT_EQ(value(QString::fromUtf8(c.check)), QStringLiteral("edited ") + QString::fromUtf8(c.listedName));
    }
    // Still one row: the edit changed the row and did not add a second.
    EXPECT_EQ(value("SELECT count(*) FROM \"材料\".old"), "1");
    exec("DROP SCHEMA \"材料\" CASCADE");
    exec("DROP TABLE public.\"材料.old\", public.old");
    db_.CloseUserDb();
}

}  // namespace
}  // namespace tavix
