// Tavixed on the real PostgreSQL server of scripts/pg-test: CONNECT "TRUE",
// the editor's "CONNECT.DLK", keys typed into the grid, and the server read
// back. Without the server the tests skip (scripts/pg-test runs them).
#include "tableeditor_fixture.h"

#include "definitions/database.h"
#include "definitions/datasource.h"
#include "definitions/profile.h"
#include "definitions/settings.h"
#include "tableeditor/datacontrol.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

namespace tavix::tableeditor::testing {
namespace {

// Runs the table editor window against a PostgreSQL server and checks each edit by reading the
// server back over a second connection. SetUp fills a temporary program folder with the settings
// file, the link file and a decoy local database, then opens other_ on the data source. A test
// calls Start to load the window from that folder, so changes to the link file have to come before
// it. Keys and clicks then edit the grid, Column reads the stored values through other_, and
// messages_ answers and records whatever the window asks. Neither SetUp nor TearDown restores the
// server's tables, so edits outlive a test.
class TableEditorPg : public ::testing::Test {
protected:
    void SetUp() override {
        const QString connect = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        // The password only has to be set, so an empty one counts, while an empty connect string
        // skips. A skip here also keeps the test body from running, but TearDown still runs, with
        // main_ null.
        if (connect.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        ASSERT_TRUE(WriteProfileString(File("TAVIX.INI"), "SYSTEM", "CONNECT", "TRUE"));
        QString error;
        ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"),
                                     TConnectFile{connect, {{"master", "master"}, {"MSysObjects", "master"},
                                                            {"sysfilter", "sysfilter"}}},
                                     &error))
            << error.toStdString();
        // The local database, which must not be the one used.
        {
            // The inner block ends the lives of local and q before removeDatabase, because Qt
            // requires that no connection object or query still uses a connection being removed.
            QSqlDatabase local = QSqlDatabase::addDatabase("QSQLITE", "te-pg-local");
            local.setDatabaseName(File("USER.db"));
            ASSERT_TRUE(local.open());
            QSqlQuery q(local);
            // The table's name tells the databases apart: a list showing local_only comes from
            // USER.db, not from the server.
            ASSERT_TRUE(q.exec("CREATE TABLE local_only (x TEXT)"));
            local.close();
        }
        QSqlDatabase::removeDatabase("te-pg-local");
        other_.SetLoginPrompt(EnvironmentLoginPrompt());
        TSettings settings;
        // other_ gets its settings in code, so its use of the data source does not hang on the
        // CONNECT line in TAVIX.INI.
        settings.ProgramFolder = dir_.path();
        settings.UseDataSource = true;
        ASSERT_TRUE(other_.OpenUserDb(settings, &error)) << error.toStdString();
        ASSERT_TRUE(other_.UsingDataSource());
    }
    void TearDown() override { main_.reset(); }

    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QStringList Column(const QString& sql) {
        QStringList values;
        QSqlQuery q(other_.UserDb());
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a list. After a failed query next() is false and the list stays
        // empty.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) values << q.value(0).toString();
        return values;
    }
    TfrmMain& Start() {
        main_ = std::make_unique<TfrmMain>(dir_.path());
        // The login prompt has to be set before FormLoad, after which the tests expect the
        // database to be open and its tables listed.
        main_->SetLoginPrompt(EnvironmentLoginPrompt());
        main_->FormLoad();
        main_->show();
        QApplication::setActiveWindow(main_.get());
        Settle();
        return *main_;
    }

    QTemporaryDir dir_;
    // Members are destroyed in reverse order, so the recorder outlives the window and the
    // connection and can still answer a message raised while they close.
    MessageRecorder messages_;
    TDBConnection other_;
    std::unique_ptr<TfrmMain> main_;
};

TEST_F(TableEditorPg, ListsAndEditsTheServersTables) {
    TfrmMain& main = Start();
    EXPECT_TRUE(messages_.asked.empty()) << messages_.Texts().join("|").toStdString();
    ASSERT_TRUE(main.Db().UsingDataSource());
    QStringList names;
    for (int i = 0; i < main.frmOpen()->Count(); ++i) names << main.frmOpen()->Entry(i).Name;
    // Three tables are linked but two are listed: MSysObjects is hidden as a system table, while
    // sysfilter, whose name merely resembles one, stays.
    EXPECT_EQ(names, QStringList({"master", "sysfilter"}));

    TfrmTable* form = OpenByMenu(main, "master");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->StatusText().isEmpty());
    TDataGrid* grid = form->dbgrdTable;
    // The price of the first row, then the name of the second.
    Key(grid, Qt::Key_Right);
    Key(grid, Qt::Key_Right);
    Type(grid, "19500.25");
    Key(grid, Qt::Key_Return);
    // Return only closes the cell editor; the row is sent to the server when the cursor leaves it.
    // The column is kept, so the next Left goes from price to name in the second row.
    Key(grid, Qt::Key_Down);
    // The cast lets the server write out the number, so the comparison does not depend on how the
    // driver converts a numeric.
    EXPECT_EQ(Column("SELECT price::text FROM master WHERE code = 'A001'"), QStringList({"19500.25"}));
    Key(grid, Qt::Key_Left);
    Type(grid, "鉄筋");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(Column("SELECT name FROM master WHERE code = 'A002'"), QStringList({"鉄筋"}));

    // A duplicate key: the server's message, the row kept.
    Key(grid, Qt::Key_Home);
    Type(grid, "A003");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    ASSERT_EQ(messages_.asked.size(), 1u);
    EXPECT_EQ(messages_.asked[0].text, "テーブル「master」の行を保存できません。\ncode 'A003' は既に登録されています。");
    EXPECT_TRUE(messages_.asked[0].detail.contains("duplicate key")) << messages_.asked[0].detail.toStdString();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Cell(form, 0, 0), "A003");
    // The refused row still holds the cursor, and Escape puts its stored values back. Without this
    // the next move would try to save A003 again.
    Key(grid, Qt::Key_Escape);
    EXPECT_EQ(Cell(form, 0, 0), "A001");

    // Added and deleted through the data control.
    Click(form->datTable->btnAdd);
    Type(grid, "A900");
    Key(grid, Qt::Key_Tab);
    Type(grid, "追加品");
    Key(grid, Qt::Key_Return);
    // Moving to the first record leaves the new row, which is what saves it.
    Click(form->datTable->btnFirst);
    EXPECT_EQ(Column("SELECT name FROM master WHERE code = 'A900'"), QStringList({"追加品"}));
    Click(form->datTable->btnLast);
    // The added row is the last one, so btnLast returns to A900. The delete question finds no
    // queued answer and the recorder says Yes.
    Click(form->datTable->btnDelete);
    EXPECT_EQ(Column("SELECT count(*) FROM master WHERE code = 'A900'"), QStringList({"0"}));

    // Without a key the server's table is read-only.
    TfrmTable* filter = OpenByMenu(main, "sysfilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->StatusText(), "主キーがなく行を特定できないため、読み取り専用です。");
    EXPECT_FALSE(filter->datTable->btnAdd->isEnabled());
}

TEST_F(TableEditorPg, AnUnreachableSourceIsReportedAndTheLocalDatabaseUsed) {
    QString error;
    // Replaces the link file from SetUp. other_ is already connected, so only the window started
    // below meets the unreachable source.
    ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"ODBC;DSN=tavix_no_such_source;", {{"master", "master"}}},
                                 &error));
    TfrmMain& main = Start();
    ASSERT_EQ(messages_.asked.size(), 2u) << messages_.Texts().join("|").toStdString();
    EXPECT_TRUE(messages_.asked[0].text.startsWith("Error #")) << messages_.asked[0].text.toStdString();
    // The connect string is reported without its closing semicolon.
    EXPECT_TRUE(messages_.asked[0].text.contains("(Source: ODBC;DSN=tavix_no_such_source)"))
        << messages_.asked[0].text.toStdString();
    EXPECT_EQ(messages_.asked[1].text, "ローカル・データベースを使用します。");
    EXPECT_FALSE(main.Db().UsingDataSource());
    ASSERT_EQ(main.frmOpen()->Count(), 1);
    EXPECT_EQ(main.frmOpen()->Entry(0).Name, "local_only");
}

// A server that went away and came back: the save made while it was gone
// is refused with the row kept, and the next save reaches the server again
// without a restart.
TEST_F(TableEditorPg, TheNextSaveAfterALostConnectionReconnects) {
    const QString stop = qEnvironmentVariable("TAVIX_PG_STOP");
    const QString start = qEnvironmentVariable("TAVIX_PG_START");
    ASSERT_FALSE(stop.isEmpty() || start.isEmpty()) << "scripts/pg-run gives the server's stop and start";
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "master");
    ASSERT_NE(form, nullptr);
    TDataGrid* grid = form->dbgrdTable;
    ASSERT_GE(form->Recordset()->rowCount(), 3);
    // The server gives rows in no fixed order: the grid's own codes.
    const auto nameOf = [&](int row) {
        // The code comes from the grid and the name from the server, so a row must have its stored
        // code in column 0, and other_ must be connected.
        return Column("SELECT name FROM master WHERE code = '" + Cell(form, row, 0) + "'");
    };
    Key(grid, Qt::Key_Right);
    Type(grid, "saved once");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(nameOf(0), QStringList({"saved once"}));

    // execute waits for the program to end and returns its exit code, so the server is down before
    // the next key is typed.
    ASSERT_EQ(QProcess::execute(stop, {}), 0);
    Type(grid, "while away");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    ASSERT_EQ(messages_.asked.size(), 1u) << messages_.Texts().join("|").toStdString();
    EXPECT_EQ(form->Recordset()->PendingRow(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(form, 1, 1), "while away");

    ASSERT_EQ(QProcess::execute(start, {}), 0);
    // Nothing is typed again: leaving the row repeats the refused save. The message count staying
    // at 1 shows that it went through unasked.
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(messages_.asked.size(), 1u) << messages_.Texts().join("|").toStdString();
    EXPECT_EQ(form->Recordset()->PendingRow(), -1);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    QString error;
    // The stop cut this connection too, so it has to be reopened before nameOf can read the
    // server.
    ASSERT_TRUE(other_.ReconnectUserDb(EnvironmentLoginPrompt(), &error)) << error.toStdString();
    EXPECT_EQ(nameOf(1), QStringList({"while away"}));
    // Editing goes on on the new connection.
    Type(grid, "after");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(nameOf(2), QStringList({"after"}));

    // Gone and back once more: 最新の情報に更新 reads the table again.
    ASSERT_EQ(QProcess::execute(stop, {}), 0);
    ASSERT_EQ(QProcess::execute(start, {}), 0);
    Click(form->datTable->btnRefresh);
    EXPECT_EQ(messages_.asked.size(), 1u) << messages_.Texts().join("|").toStdString();
    EXPECT_EQ(form->Recordset()->rowCount(), 3);
    QStringList names;
    // other_ has not been reconnected after the second stop, so the check reads the refreshed grid
    // instead of calling nameOf. Sorting makes it independent of the order in which the server
    // returns the rows.
    for (int row = 0; row < 3; ++row) names << Cell(form, row, 1);
    names.sort();
    EXPECT_EQ(names, QStringList({"after", "saved once", "while away"}));
}

// The data source command's link file lists a public table "材料.old" and
// schema 材料's table old apart; each opens and is edited as itself.
TEST_F(TableEditorPg, ATableNameWithADotIsThatTable) {
    auto exec = [&](const QString& sql) {
        QSqlQuery q(other_.UserDb());
        // ASSERT leaves only the lambda, so after a failed statement the test is marked failed but
        // continues.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    // Clears what a run that ended early may have left, as the CREATE statements fail on existing
    // names.
    exec("DROP SCHEMA IF EXISTS \"材料\" CASCADE");
    exec("DROP TABLE IF EXISTS public.\"材料.old\"");
    exec("CREATE SCHEMA \"材料\"");
    exec("CREATE TABLE \"材料\".old (code text PRIMARY KEY, name text)");
    exec("CREATE TABLE public.\"材料.old\" (code text PRIMARY KEY, name text)");
    exec("INSERT INTO \"材料\".old VALUES ('M-1', 'schema')");
    exec("INSERT INTO public.\"材料.old\" VALUES ('M-1', 'public')");
    TLinkResult link;
    // Has to follow the CREATE statements, so that the new tables are there to be linked, and
    // precede Start.
    ASSERT_TRUE(BuildConnectFile(File("CONNECT.DLK"), qEnvironmentVariable("TAVIX_PG_DSN_CONNECT"),
                                 EnvironmentLoginPrompt(), {}, &link))
        << link.Error.toStdString();

    TfrmMain& main = Start();
    for (const char* name : {"材料.old", "old"}) {
        SCOPED_TRACE(name);
        TfrmTable* form = OpenByMenu(main, QString::fromUtf8(name));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->Recordset()->IsEditable());
        ASSERT_EQ(form->Recordset()->rowCount(), 1);
        // Both tables hold the key M-1, so a mix-up would raise no error; only the name column
        // shows which table was opened.
        EXPECT_EQ(Cell(form, 0, 1), name == std::string("old") ? "schema" : "public");
        TDataGrid* grid = form->dbgrdTable;
        Key(grid, Qt::Key_Right);
        Type(grid, QStringLiteral("edited ") + QString::fromUtf8(name));
        Key(grid, Qt::Key_Return);
        // No cursor key leaves the row here. The refresh itself has to store the edit first, or
        // the checks after the loop would find the old names.
        Click(form->datTable->btnRefresh);
    }
    EXPECT_TRUE(messages_.asked.empty()) << messages_.Texts().join("|").toStdString();
    EXPECT_EQ(Column("SELECT name FROM public.\"材料.old\""), QStringList({"edited 材料.old"}));
    EXPECT_EQ(Column("SELECT name FROM \"材料\".old"), QStringList({"edited old"}));
    exec("DROP SCHEMA \"材料\" CASCADE");
    exec("DROP TABLE public.\"材料.old\"");
}

}  // namespace
}  // namespace tavix::tableeditor::testing
