// Runs against a real PostgreSQL server through unixODBC and psqlODBC. The
// server and the ODBC configuration come from scripts/pg-test, which sets
//   TAVIX_PG_DSN_CONNECT     connect text naming an odbc.ini data source
//   TAVIX_PG_DRIVER_CONNECT  connect text naming the driver, server and port
//   TAVIX_DB_PASSWORD        the login's password (never stored)
// Without them the tests skip.
#include "definitions/database.h"

#include "definitions/settings.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <map>
#include <utility>
#include <vector>

namespace tavix {
namespace {

void MakeLocalUserDb(const QString& path) {
    const QString name = QStringLiteral("pg-local-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE master (code TEXT, name TEXT, price NUMERIC)"));
        ASSERT_TRUE(q.exec("INSERT INTO master VALUES ('L', 'local only', 0)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class DataSourcePg : public ::testing::Test {
protected:
    void SetUp() override {
        dsnConnect_ = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        driverConnect_ = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
        if (dsnConnect_.isEmpty() || driverConnect_.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = QDir(dir_.path()).filePath("TAVIX.INI");
        settings_.BaseName = "SAMPLE";
        settings_.UseDataSource = true;
        MakeLocalUserDb(QDir(dir_.path()).filePath("USER.db"));
        db_.SetMessageSink([this](MsgIcon, const QString& text) { messages_.push_back(text); });
    }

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
        EXPECT_TRUE(q.exec("SELECT * FROM master ORDER BY code")) << q.lastError().text().toStdString();
        while (q.next()) {
            const QSqlRecord r = q.record();
            // Field names by name, without regard to letter case.
            rows[r.value("CODE").toString()] = {r.value("Name").toString(), r.value("price").toString()};
        }
        return rows;
    }

    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection db_;
    QString dsnConnect_;
    QString driverConnect_;
    std::vector<QString> messages_;
};

TEST_F(DataSourcePg, OpensTheUserDatabaseThroughTheLinkFile) {
    for (const QString& connect : {dsnConnect_, driverConnect_}) {
        SCOPED_TRACE(connect.toStdString());
        Link(connect);
        db_.SetLoginPrompt(EnvironmentLoginPrompt());
        QString error;
        ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
        EXPECT_TRUE(messages_.empty()) << db_.LastDataSourceError().toStdString();
        ASSERT_TRUE(db_.UsingDataSource()) << db_.LastDataSourceError().toStdString();
        EXPECT_EQ(db_.UserDb().driverName(), "QODBC");
        ASSERT_EQ(db_.LinkedTables().size(), 2);
        EXPECT_EQ(db_.LinkedTables()[1].Name, "sysfilter");

        const auto rows = Master();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows.at("A001").first, "コンクリート");
        EXPECT_EQ(rows.at("A002").first, "鉄筋 D13");
        EXPECT_EQ(rows.at("A003").second.toDouble(), 1250.5);
        EXPECT_EQ(rows.count("L"), 0u);

        QSqlQuery q(db_.UserDb());
        ASSERT_TRUE(q.exec("SELECT groupname, fieldname, value FROM sysfilter ORDER BY id"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "資材");
        EXPECT_EQ(q.value(1).toString(), "name");
        q.finish();
        db_.CloseUserDb();
        EXPECT_FALSE(db_.UserDb().isValid());
    }
}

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
        messages_.clear();
        int asked = 0;
        if (c.withPrompt) {
            db_.SetLoginPrompt([&](const QString& connect, const QString&, TLogin& login) {
                ++asked;
                EXPECT_FALSE(connect.contains("PWD", Qt::CaseInsensitive));
                login.Password = c.password;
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
        EXPECT_EQ(Master().count("L"), 1u);
        EXPECT_EQ(asked, c.withPrompt ? 1 : 0);
    }
}

TEST_F(DataSourcePg, MissingFirstTableFallsBackToTheLocalDatabase) {
    QString error;
    ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"),
                                 TConnectFile{dsnConnect_, {{"gone", "no_such_table"}, {"master", "master"}}}, &error));
    db_.SetLoginPrompt(EnvironmentLoginPrompt());
    ASSERT_TRUE(db_.OpenUserDb(settings_, &error)) << error.toStdString();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "ローカル・データベースを使用します。");
    EXPECT_FALSE(db_.UsingDataSource());
    EXPECT_TRUE(db_.LastDataSourceError().contains("no_such_table")) << db_.LastDataSourceError().toStdString();
}

}  // namespace
}  // namespace tavix
