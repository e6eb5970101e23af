// The table reference's statements, drop-down lists and group edits on a
// real PostgreSQL server through unixODBC and psqlODBC, the data source
// path. Run by scripts/pg-test (see datasource_pg_test.cpp); without its
// server the tests skip.
#include "reference_cases.h"

#include <QDir>
#include <QTemporaryDir>

#include "definitions/database.h"
#include "definitions/settings.h"

namespace tavix::testing {
namespace {

class ReferencePg : public ReferenceDb {
protected:
    void SetUp() override {
        const QString connect = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        if (connect.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = QDir(dir_.path()).filePath("TAVIX.INI");
        settings_.BaseName = "SAMPLE";
        settings_.UseDataSource = true;
        QString error;
        ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"),
                                     TConnectFile{connect, {{"master", "master"}}}, &error))
            << error.toStdString();
        conn_.SetLoginPrompt(EnvironmentLoginPrompt());
        ASSERT_TRUE(conn_.OpenUserDb(settings_, &error)) << error.toStdString();
        ASSERT_TRUE(conn_.UsingDataSource()) << conn_.LastDataSourceError().toStdString();
        db = conn_.UserDb();
        reportsSizes = true;
        // Every test gets tables of its own, named as the program names them.
        Exec("DROP SCHEMA IF EXISTS tavix_reference_test CASCADE");
        Exec("CREATE SCHEMA tavix_reference_test");
        Exec("SET search_path TO tavix_reference_test");
        // A rollback leaves every row's physical version: no row was rewritten.
        untouched = [this] {
            QString out;
            QSqlQuery q(db);
            if (!q.exec("SELECT xmin::text, ctid::text, id FROM sysfilter ORDER BY id")) return q.lastError().text();
            while (q.next()) out += q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString() + u'\n';
            return out;
        };
    }
    void TearDown() override {
        if (!db.isValid()) return;
        Exec("SET search_path TO public");
        Exec("DROP SCHEMA IF EXISTS tavix_reference_test CASCADE");
        db = QSqlDatabase();
        conn_.CloseUserDb();
    }
    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection conn_;
};

TEST_F(ReferencePg, StatementText) { CaseStatementText(); }
TEST_F(ReferencePg, FilterIsAPrefixOfTheValueOnly) { CaseFilterIsAPrefixOfTheValueOnly(); }
TEST_F(ReferencePg, QuotedNamesHoldingQuotes) { CaseQuotedNamesHoldingQuotes(); }
TEST_F(ReferencePg, DropDownLayouts) { CaseDropDownLayouts(); }
TEST_F(ReferencePg, GroupsReadInTreeOrder) { CaseGroupsReadInTreeOrder(); }
TEST_F(ReferencePg, GroupEdits) { CaseGroupEdits(); }
TEST_F(ReferencePg, DeleteEndsOnACycle) { CaseDeleteEndsOnACycle(); }
TEST_F(ReferencePg, FirstGroupOfAnEmptyTable) { CaseFirstGroupOfAnEmptyTable(); }
TEST_F(ReferencePg, CancelLeavesSysfilterAsItWas) { CaseCancelLeavesSysfilterAsItWas(); }

}  // namespace
}  // namespace tavix::testing
