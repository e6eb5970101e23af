// The table model and the table list on the real PostgreSQL server of
// scripts/pg-test, reached through "CONNECT.DLK", unixODBC and psqlODBC.
// Without the server the tests skip (scripts/pg-test runs them).
#include "definitions/tablemodel.h"

#include "definitions/database.h"
#include "definitions/settings.h"
#include "definitions/usertables.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <memory>
#include <vector>

namespace tavix {
namespace {

// Runs the table model against a live PostgreSQL server through the program's own data source
// settings. SetUp writes a connect file into a temporary program folder, and Connect opens a
// separate connection from those settings on each call. The fixture's other_ prepares tables and
// reads results back, while db_ carries the model, so what Column returns has been committed and
// not merely held in the model's session. A test prepares its table first, then connects, opens
// the model, sets cells and submits the row.
class DataSourcePgTables : public ::testing::Test {
protected:
    void SetUp() override {
        connect_ = qEnvironmentVariable("TAVIX_PG_DSN_CONNECT");
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is. It
        // then meets a model that was not opened and an empty db_.
        if (connect_.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = QDir(dir_.path()).filePath("TAVIX.INI");
        settings_.UseDataSource = true;
        Link({{"master", "master"}});
        other_ = Connect();
        ASSERT_TRUE(other_);
    }
    // The model lets go of the connection before the connection closes.
    void TearDown() override {
        model_.Close();
        db_.reset();
    }

    // Replaces the whole file, so a test that needs other links calls this before its own Connect.
    void Link(const QList<TLinkedTable>& tables) {
        QString error;
        ASSERT_TRUE(WriteConnectFile(QDir(dir_.path()).filePath("CONNECT.DLK"), TConnectFile{connect_, tables}, &error))
            << error.toStdString();
    }
    // A connection of its own: the model's, or another user's.
    std::unique_ptr<TDBConnection> Connect() {
        auto db = std::make_unique<TDBConnection>();
        db->SetLoginPrompt(EnvironmentLoginPrompt());
        QString error;
        EXPECT_TRUE(db->OpenUserDb(settings_, &error)) << error.toStdString();
        // A successful open is not taken as proof that the data source is in use. Without this
        // check a test could run on some other database. The function returns a value, which rules
        // out ASSERT macros here, so callers assert on the null pointer instead.
        EXPECT_TRUE(db->UsingDataSource()) << db->LastDataSourceError().toStdString();
        if (!db->UsingDataSource()) return nullptr;
        return db;
    }
    void Run(const QString& sql) {
        QSqlQuery q(other_->UserDb());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Reads the first field of each row. NULL becomes "<null>" so that it can be told from an
    // empty text.
    std::vector<QString> Column(const QString& sql) {
        std::vector<QString> values;
        QSqlQuery q(other_->UserDb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) values.push_back(q.value(0).isNull() ? QString("<null>") : q.value(0).toString());
        return values;
    }
    // te_items: code, name, price; count rows i00000 … in code order.
    void MakeItems(int count) {
        // The server outlasts a test, so a table left by an earlier run has to go first.
        Run("DROP TABLE IF EXISTS te_items");
        Run("CREATE TABLE te_items (code text PRIMARY KEY, name text NOT NULL, "
            "price numeric(14,2) CHECK (price >= 0))");
        // generate_series includes both ends, hence count - 1: a count of 3 gives i00000 to i00002
        // with prices 0, 10 and 20.
        Run(QStringLiteral("INSERT INTO te_items SELECT 'i' || lpad(g::text, 5, '0'), '品目' || g, g * 10 "
                           "FROM generate_series(0, %1) AS g")
                .arg(count - 1));
    }
    void Open(TDBConnection& db, const QString& table) {
        ASSERT_TRUE(model_.Open(db.UserDb(), table)) << model_.LastErrorText().toStdString();
    }
    QString Cell(int row, int column) const { return model_.data(model_.index(row, column)).toString(); }
    // True means that the model took the text into the pending row. The server sees it after
    // SubmitRow.
    bool Set(int row, int column, const QString& text) { return model_.setData(model_.index(row, column), text); }

    // Members are destroyed in reverse order: the model first, then the connections, and the
    // folder with the connect file last.
    QTemporaryDir dir_;
    TSettings settings_;
    QString connect_;
    std::unique_ptr<TDBConnection> other_;
    std::unique_ptr<TDBConnection> db_;
    TTableModel model_;
};

TEST_F(DataSourcePgTables, ListsTheLinkedTablesWithoutSystemTables) {
    // Four links test the filter: "MSysACEs" is dropped as a system name although it is linked,
    // "sysfilter" stays despite its beginning, and two names may share the source "master".
    Link({{"master", "master"}, {"MSysACEs", "master"}, {"sysfilter", "sysfilter"}, {"単価表", "master"}});
    db_ = Connect();
    ASSERT_TRUE(db_);
    QStringList names;
    QStringList sources;
    for (const TUserTable& t : UserTables(*db_)) {
        names << t.Name;
        sources << t.SourceTableName;
    }
    EXPECT_EQ(names, QStringList({"master", "sysfilter", "単価表"}));
    EXPECT_EQ(sources, QStringList({"master", "sysfilter", "master"}));
    // A linked name reaches its source table.
    Open(*db_, UserTables(*db_).at(2).SourceTableName);
    EXPECT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(Cell(0, 1), "コンクリート");
}

TEST_F(DataSourcePgTables, EditsAddedAndDeletedRowsReachTheServer) {
    // More rows than one block, so that rows are still unread when the first row is saved.
    MakeItems(600);
    db_ = Connect();
    ASSERT_TRUE(db_);
    Open(*db_, "te_items");
    EXPECT_TRUE(model_.IsEditable());
    ASSERT_EQ(model_.rowCount(), TTableModel::FetchBlock);

    // Every digit of a decimal reaches the server.
    ASSERT_TRUE(Set(0, 2, "123456789012.34"));
    ASSERT_TRUE(Set(0, 1, "生コンクリート"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // The price fills numeric(14,2) completely, twelve digits before the point and two after. The
    // cast to text happens on the server, so the reading driver cannot round it.
    EXPECT_EQ(Column("SELECT price::text || ' ' || name FROM te_items WHERE code = 'i00000'"),
              std::vector<QString>{"123456789012.34 生コンクリート"});
    EXPECT_EQ(Cell(0, 2), "123456789012.34");
    // Reading goes on after the commit.
    model_.FetchAll();
    ASSERT_EQ(model_.rowCount(), 600);
    EXPECT_EQ(Cell(599, 0), "i00599");

    const int row = model_.AppendRow();
    ASSERT_TRUE(Set(row, 0, "j00001"));
    ASSERT_TRUE(Set(row, 1, "追加"));
    ASSERT_TRUE(Set(row, 2, "0.5"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // The column's scale of 2 turns the typed 0.5 into 0.50.
    EXPECT_EQ(Column("SELECT price::text FROM te_items WHERE code = 'j00001'"), std::vector<QString>{"0.50"});
    // The key of the added row finds it again.
    ASSERT_TRUE(Set(row, 1, "追加した行"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT name FROM te_items WHERE code = 'j00001'"), std::vector<QString>{"追加した行"});

    ASSERT_TRUE(model_.DeleteRow(1)) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT count(*) FROM te_items WHERE code = 'i00001'"), std::vector<QString>{"0"});
    // The rows below a deleted one move up, so i00002 takes index 1.
    EXPECT_EQ(Cell(1, 0), "i00002");
    // 600 made, one added, one deleted.
    EXPECT_EQ(Column("SELECT count(*) FROM te_items"), std::vector<QString>{"600"});
}

TEST_F(DataSourcePgTables, ARefusedRowKeepsItsInputAndTheServerIsUnchanged) {
    MakeItems(3);
    db_ = Connect();
    ASSERT_TRUE(db_);
    // The cases share one table and run in order, so each starts from the rows the one before it
    // left mended.
    const struct {
        const char* what;
        int row;  // -1: a new row
        std::vector<std::pair<int, QString>> input;
        const char* reason;  // the Japanese line under what failed
        const char* detail;  // part of the server's own message
        std::pair<int, QString> fix;
    } cases[] = {
        {"duplicate key", 1, {{0, "i00000"}}, "code 'i00000' は既に登録されています。", "duplicate key", {0, "k00001"}},
        {"check", 0, {{2, "-1"}}, "値が条件「te_items_price_check」を満たしていません。", "check constraint", {2, "1"}},
        {"not null", -1, {{0, "k00002"}}, "name は省略できません。値を入力してください。", "null value", {1, "名前"}},
        {"type", 2, {{2, "十"}}, "price に '十' は入力できません。数値を入力してください。", "invalid input syntax", {2, "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(*db_, "te_items");
        // One string per row, compared as a whole. A row without a price joins to NULL and reads
        // "<null>"; the row added in the "not null" case still shows as one more entry.
        const std::vector<QString> before = Column("SELECT code || name || price FROM te_items ORDER BY code");
        const int row = c.row < 0 ? model_.AppendRow() : c.row;
        for (const auto& [column, text] : c.input) ASSERT_TRUE(Set(row, column, text));
        EXPECT_FALSE(model_.SubmitRow());
        EXPECT_TRUE(model_.LastErrorText().startsWith("テーブル「te_items」")) << model_.LastErrorText().toStdString();
        EXPECT_TRUE(model_.LastErrorText().endsWith(QString::fromUtf8(c.reason))) << model_.LastErrorText().toStdString();
        EXPECT_TRUE(model_.LastErrorDetail().contains(c.detail, Qt::CaseInsensitive))
            << model_.LastErrorDetail().toStdString();
        EXPECT_EQ(model_.PendingRow(), row);
        for (const auto& [column, text] : c.input) EXPECT_EQ(Cell(row, column), text);
        EXPECT_EQ(Column("SELECT code || name || price FROM te_items ORDER BY code"), before);
        ASSERT_TRUE(Set(row, c.fix.first, c.fix.second));
        // PostgreSQL refuses further statements in a transaction after one has failed, so this
        // second try succeeds only if the refused one left no such transaction open.
        EXPECT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
        EXPECT_NE(Column("SELECT code || name || price FROM te_items ORDER BY code"), before);
    }
}

TEST_F(DataSourcePgTables, AServerKeyComesBackWithTheAddedRow) {
    // Dropping the table also drops the sequence behind the serial column, so numbering starts at
    // 1 again.
    Run("DROP TABLE IF EXISTS te_serial");
    Run("CREATE TABLE te_serial (id serial PRIMARY KEY, name text)");
    Run("INSERT INTO te_serial (name) VALUES ('一')");
    db_ = Connect();
    ASSERT_TRUE(db_);
    Open(*db_, "te_serial");
    const int row = model_.AppendRow();
    ASSERT_TRUE(Set(row, 1, "二"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    // The first row used 1, so the server gives 2. The model must read it back, since the next
    // edit finds the row by this key.
    EXPECT_EQ(Cell(row, 0), "2");
    EXPECT_EQ(model_.State(row), TTableModel::RowState::Stored);
    ASSERT_TRUE(Set(row, 1, "二番"));
    ASSERT_TRUE(model_.SubmitRow()) << model_.LastErrorText().toStdString();
    EXPECT_EQ(Column("SELECT name FROM te_serial ORDER BY id"), (std::vector<QString>{"一", "二番"}));
}

TEST_F(DataSourcePgTables, ATableWithoutKeyIsReadOnly) {
    db_ = Connect();
    ASSERT_TRUE(db_);
    Open(*db_, "sysfilter");
    // There is no primary key, and here the model has no substitute for one as it has with
    // SQLite's rowid.
    EXPECT_FALSE(model_.IsEditable());
    EXPECT_EQ(model_.ReadOnlyReason(), "主キーがなく行を特定できないため、読み取り専用です。");
    ASSERT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(Cell(0, 3), "資材");
    EXPECT_FALSE(Set(0, 3, "変更"));
    EXPECT_EQ(model_.AppendRow(), -1);
}

}  // namespace
}  // namespace tavix
