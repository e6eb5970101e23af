// The data source settings against the real PostgreSQL server of
// scripts/pg-test (see datasource_pg_test.cpp for its environment): linking
// every server table, switching CONNECT both ways, and the failures.
#include "definitions/datasource.h"

#include "definitions/profile.h"
#include "definitions/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qstring_printer.h"

namespace tavix {
namespace {

// Drives SwitchDataSource without any window: the hooks play the source chooser, the login dialog,
// the progress display and the message box, and record what was asked or shown. The fixture starts
// in the local state, with CONNECT=false and a USER.db.
class DataSourcePgSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        dsnConnect_ = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        driverConnect_ = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
        password_ = qEnvironmentVariable("TAVIX_DB_PASSWORD");
        // An empty password skips as well. The first test checks that the link text does not
        // contain the password, and every text contains the empty one.
        if (dsnConnect_.isEmpty() || driverConnect_.isEmpty() || password_.isEmpty())
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = File("TAVIX.INI");
        settings_.BaseName = "TAVIX";
        QFile ini(settings_.SettingsFile);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The key starts as false, so a later "true" can only have been written by the switch.
        ini.write("[SYSTEM]\r\nFILE=TAVIX\r\nCONNECT=false\r\n");
        ini.close();
        {
            // A fixed connection name is enough here because it is removed again at the end of
            // each SetUp. As in the other fixtures, the inner block ends the query and the handle
            // before the removal.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pg-switch-local");
            db.setDatabaseName(File("USER.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("CREATE TABLE master (code TEXT, name TEXT, price NUMERIC)"));
            ASSERT_TRUE(q.exec("INSERT INTO master VALUES ('L', 'local only', 0)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("pg-switch-local");
        // The login dialog of the tests: it supplies the password, counts how often it was asked
        // and checks that no password stands in the connect text. The helpers that open their own
        // connections use it too, and so raise the count.
        hooks_.Login = [this](const QString& connect, const QString&, TLogin& login) {
            ++logins_;
            EXPECT_FALSE(connect.contains("PWD", Qt::CaseInsensitive));
            login.Password = password_;
            return true;
        };
        hooks_.Progress = [this](int done, int total) { progress_.emplace_back(done, total); };
        hooks_.ShowProgress = [this](bool shown) { shown_.push_back(shown); };
        hooks_.Messages = [this](MsgIcon icon, const QString& text) { messages_.emplace_back(icon, text); };
    }
    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // The tables of the server's public schema, asked of the server itself.
    QSet<QString> ServerTables(const QString& connect) {
        // Gives the expected list independently of the code under test. If the connection cannot
        // be opened the set stays empty, which cannot match a link that has to contain master.
        QSet<QString> names;
        const QString name = "pg-switch-server";
        if (!OpenOdbcDatabase(name, connect, hooks_.Login)) return names;
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            EXPECT_TRUE(q.exec("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                               "AND table_type = 'BASE TABLE'"));
            while (q.next()) names.insert(q.value(0).toString());
        }
        QSqlDatabase::removeDatabase(name);
        return names;
    }
    // Runs statements on the server, through a connection of its own.
    void OnServer(const QString& connect, const QStringList& statements) {
        // Logs in separately so that db_ stays as the test left it. The statements run one by one
        // in the given order, and the first failure ends the run.
        const QString name = "pg-switch-admin";
        QString error;
        ASSERT_TRUE(OpenOdbcDatabase(name, connect, hooks_.Login, &error)) << error.toStdString();
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        }
        // Removing the connection also frees its name, so the method can be called several times
        // in one test, even for different databases.
        QSqlDatabase::removeDatabase(name);
    }
    // Makes the source chooser answer with this text. The hook keeps a reference, not a copy, so
    // the variable must live until SwitchDataSource has returned; that is why the parameter is a
    // non-const reference and takes no temporary.
    QString Connect(QString& connect) {
        hooks_.ChooseSource = [&connect](QString& chosen) {
            chosen = connect;
            return true;
        };
        return connect;
    }
    QString MasterName(const QString& code) {
        QSqlQuery q(db_.UserDb());
        q.prepare("SELECT name FROM master WHERE code = ?");
        q.addBindValue(code);
        if (!q.exec() || !q.next()) return "<none>";
        return q.value(0).toString();
    }

    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection db_;
    TDataSourceHooks hooks_;
    QString dsnConnect_, driverConnect_, password_;
    int logins_ = 0;
    std::vector<std::pair<int, int>> progress_;
    std::vector<bool> shown_;
    std::vector<std::pair<MsgIcon, QString>> messages_;
};

// Goes there and back for each connect text: the first half checks the link file, the settings and
// the open server, the second half that unchecking undoes all three. The second round thus starts
// from the state the first one restored.
TEST_F(DataSourcePgSwitch, LinksEveryServerTableAndSwitchesBackToTheLocalDatabase) {
    // The loop variable is a copy because Connect needs something it can refer to for the whole
    // round.
    for (QString connect : {dsnConnect_, driverConnect_}) {
        SCOPED_TRACE(connect.toStdString());
        logins_ = 0;
        progress_.clear();
        shown_.clear();
        messages_.clear();
        Connect(connect);
        TDataSourceSwitch r = SwitchDataSource(db_, settings_, true, hooks_);
        ASSERT_TRUE(r.Connected) << r.Detail.toStdString();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], std::make_pair(MsgIcon::Information, QStringLiteral("データ ソースを設定しました。")));
        EXPECT_EQ(logins_, 1);  // one login serves the linking and the opening
        // The progress display is opened once and closed once, in that order.
        EXPECT_EQ(shown_, (std::vector<bool>{true, false}));

        // One linked table per server table, under the server's names; no password.
        TConnectFile link;
        ASSERT_TRUE(ReadConnectFile(File("CONNECT.DLK"), link));
        EXPECT_TRUE(link.Connect.startsWith("ODBC;"));
        EXPECT_FALSE(link.Connect.contains("PWD", Qt::CaseInsensitive));
        EXPECT_FALSE(link.Connect.contains(password_));
        QSet<QString> linked;
        for (const TLinkedTable& t : link.Tables) {
            // A linked table could bear a name other than its source's, as two tables of one name
            // in different schemas do. Here both must be equal.
            EXPECT_EQ(t.Name, t.SourceTableName);
            linked.insert(t.Name);
        }
        // The set drops repeated names, so equal sizes mean that no name is listed twice.
        EXPECT_EQ(linked.size(), link.Tables.size());
        // ServerTables logs in through the counting hook, so it has to come after the check that
        // the switch asked for one login only.
        EXPECT_EQ(linked, ServerTables(connect));
        EXPECT_TRUE(linked.contains("master"));
        const int n = static_cast<int>(link.Tables.size());
        // There is one report before the first table and one for each table. With 3 tables that
        // makes 4 reports, the first being (0, 3) and the last (3, 3).
        ASSERT_EQ(progress_.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(progress_.front(), std::make_pair(0, n));
        EXPECT_EQ(progress_.back(), std::make_pair(n, n));

        EXPECT_TRUE(settings_.UseDataSource);
        // The default "?" is neither true nor false, so a missing key fails the check instead of
        // passing for a value.
        EXPECT_EQ(ReadProfileString(settings_.SettingsFile, "SYSTEM", "CONNECT", "?"), "true");
        ASSERT_TRUE(db_.UsingDataSource());
        EXPECT_EQ(db_.UserDb().driverName(), "QODBC");
        EXPECT_EQ(MasterName("A001"), "コンクリート");
        // The row exists only in USER.db. Its absence shows that the server's table is read and
        // not the local one.
        EXPECT_EQ(MasterName("L"), "<none>");

        // Unchecking: the link file goes, CONNECT=false, USER.db again.
        messages_.clear();
        // The chooser from Connect is still set, but going back needs no source and shows no
        // message.
        r = SwitchDataSource(db_, settings_, false, hooks_);
        EXPECT_FALSE(r.Connected);
        EXPECT_TRUE(messages_.empty());
        EXPECT_FALSE(QFile::exists(File("CONNECT.DLK")));
        EXPECT_EQ(ReadProfileString(settings_.SettingsFile, "SYSTEM", "CONNECT", "?"), "false");
        EXPECT_FALSE(db_.UsingDataSource());
        EXPECT_EQ(db_.UserDb().driverName(), "QSQLITE");
        EXPECT_EQ(MasterName("L"), "local only");
    }
}

// Linking fails before any table is listed, once because nothing answers and once because the
// password is wrong. The settings, the file system and the open database must then look as if
// nothing had been switched.
TEST_F(DataSourcePgSwitch, ASourceThatCannotBeReachedKeepsTheLocalDatabase) {
    QString closed = driverConnect_;
    closed.replace(QRegularExpression("PORT=[0-9]+"), "PORT=1");
    // If the connect text had no port number, the replacement would change nothing and the first
    // case would reach the real server.
    ASSERT_NE(closed, driverConnect_);
    const struct {
        const char* what;
        QString connect;
        QString password;
    } cases[] = {
        {"nothing listens", closed, password_},
        {"the login is refused", dsnConnect_, QStringLiteral("not-the-password")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        // The cases are const, while the hook needs a variable it may refer to, hence the copy.
        QString connect = c.connect;
        Connect(connect);
        // Replaces the fixture's login for this round. It refers to the case at hand, so it must
        // be set again in each round.
        hooks_.Login = [&](const QString&, const QString&, TLogin& login) {
            login.Password = c.password;
            return true;
        };
        const TDataSourceSwitch r = SwitchDataSource(db_, settings_, true, hooks_);
        EXPECT_FALSE(r.Connected);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].first, MsgIcon::Warning);
        // The message has a fixed first line and the reason on the second. The detail is trimmed
        // there because a driver's text may end in blanks or a line break.
        EXPECT_EQ(messages_[0].second, "データ ソースの設定に失敗しました。\n" + r.Detail.trimmed());
        EXPECT_FALSE(r.Detail.trimmed().isEmpty());
        // A link file left behind would name a source that never worked.
        EXPECT_FALSE(QFile::exists(File("CONNECT.DLK")));
        EXPECT_FALSE(settings_.UseDataSource);
        EXPECT_EQ(ReadProfileString(settings_.SettingsFile, "SYSTEM", "CONNECT", "?"), "false");
        EXPECT_EQ(db_.UserDb().driverName(), "QSQLITE");
        EXPECT_EQ(MasterName("L"), "local only");
    }
}

// Where the catalogue queries find nothing (every table belongs to a role
// named postgres), the driver's own table list serves.
TEST_F(DataSourcePgSwitch, DriverTableListServesWhenTheCatalogueQueriesFindNothing) {
    // A separate database keeps the change of owners away from the tables of the other tests. It
    // is dropped first in case an earlier run left it. PostgreSQL has no CREATE ROLE IF NOT
    // EXISTS, so the DO block looks for the role before creating it.
    OnServer(driverConnect_, {"DROP DATABASE IF EXISTS tavix_fallback",
                              "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'postgres') "
                              "THEN CREATE ROLE postgres; END IF; END $$",
                              "CREATE DATABASE tavix_fallback"});
    QString connect = driverConnect_;
    connect.replace("DATABASE=tavixdata", "DATABASE=tavix_fallback");
    // Without a real change the next statements would create their tables in the main test
    // database.
    ASSERT_NE(connect, driverConnect_);
    // The tables are created and filled under the ordinary login and handed to postgres
    // afterwards, which hides them from the catalogue queries.
    OnServer(connect, {"CREATE TABLE 材料 (code text)", "INSERT INTO 材料 VALUES ('X1')", "CREATE TABLE labour (code text)",
                       "ALTER TABLE 材料 OWNER TO postgres", "ALTER TABLE labour OWNER TO postgres"});
    TLinkResult result;
    ASSERT_TRUE(BuildConnectFile(File("CONNECT.DLK"), connect, hooks_.Login, {}, &result)) << result.Error.toStdString();
    // Source tells which way of listing gave the tables. The value CatalogueQueryCount stands for
    // the driver's own list, used after the catalogue queries came back empty.
    EXPECT_EQ(result.Source, CatalogueQueryCount);
    QSet<QString> linked;
    for (const TLinkedTable& t : result.Tables) linked.insert(t.Name);
    EXPECT_EQ(linked, (QSet<QString>{"材料", "labour"}));

    // The catalogue's own query finds them once they have another owner.
    OnServer(connect, {"ALTER TABLE 材料 OWNER TO CURRENT_USER", "ALTER TABLE labour OWNER TO CURRENT_USER"});
    // The same file and the same result object are used again, so this also shows that a second
    // build replaces the first.
    ASSERT_TRUE(BuildConnectFile(File("CONNECT.DLK"), connect, hooks_.Login, {}, &result)) << result.Error.toStdString();
    EXPECT_EQ(result.Source, 2);
    // The names of the first build are the same two. Left in the set, they would hide a table that
    // the second build had missed.
    linked.clear();
    for (const TLinkedTable& t : result.Tables) linked.insert(t.Name);
    EXPECT_EQ(linked, (QSet<QString>{"材料", "labour"}));
}

}  // namespace
}  // namespace tavix
