/*
 * Checks reading the INFO table into rows and saving them back, on a temporary SQLite file. The
 * fixture fills the table and adds a trigger that logs each write of a value, so a test can see
 * which rows were written and in what order. Tests read rows with ReadUserInfo, change them in
 * memory, pass them to SaveUserInfo and compare the table and the log with what they expect.
 */
#include "definitions/userinfo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qstring_printer.h"

namespace tavix {
namespace {

class UserInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
        db_.setDatabaseName(dir_.filePath("TAVIX.db"));
        ASSERT_TRUE(db_.open());
        Run("CREATE TABLE INFO (SERIAL INTEGER, CLASS TEXT, VALUE TEXT, LOCAL TEXT)");
        // Stored out of order; one value null.
        Run("INSERT INTO INFO VALUES (3, 'TEL', '03-1234-5678', '電話番号'), (1, 'COMPANY', '株式会社サンプル', '会社名'),"
            " (2, 'ADDRESS', NULL, '住所')");
        // Every write of a value is logged in the order it happens.
        Run("CREATE TABLE log (n INTEGER PRIMARY KEY AUTOINCREMENT, serial INTEGER, value TEXT)");
        // The trigger fires whenever an UPDATE sets VALUE, even to the value it already had, so
        // rows saved unchanged are logged too.
        Run("CREATE TRIGGER info_written AFTER UPDATE OF VALUE ON INFO "
            "BEGIN INSERT INTO log (serial, value) VALUES (NEW.SERIAL, NEW.VALUE); END");
    }
    void TearDown() override {
        db_.close();
        // The member still refers to the connection after close(), so it is cleared before the
        // name is removed; otherwise Qt warns that the connection is in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    void Run(const QString& sql) {
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    std::vector<std::string> Column(const char* sql) {
        std::vector<std::string> values;
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)));
        while (q.next()) values.push_back(q.value(0).isNull() ? "NULL" : q.value(0).toString().toStdString());
        return values;
    }

    QTemporaryDir dir_;
    QString name_ = QStringLiteral("userinfo-test");
    QSqlDatabase db_;
};

TEST_F(UserInfoTest, RowsComeInSerialOrderWithLabelsAndValues) {
    QList<TInfoRow> rows;
    QString error;
    ASSERT_TRUE(ReadUserInfo(db_, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Local, "会社名");
    EXPECT_EQ(rows[0].Value, "株式会社サンプル");
    EXPECT_EQ(rows[1].Local, "住所");
    // The NULL stored for ADDRESS is read as an empty value.
    EXPECT_TRUE(rows[1].Value.isEmpty());
    EXPECT_EQ(rows[2].Class, "TEL");
    EXPECT_EQ(rows[2].Serial, 3);
}

TEST_F(UserInfoTest, SavingWritesEveryRowInSerialOrderChangedOrNot) {
    QList<TInfoRow> rows;
    ASSERT_TRUE(ReadUserInfo(db_, rows));
    rows[1].Value = "東京都千代田区";
    // An emptied value is saved as empty text, not as NULL: the last entry expected below is ""
    // and not "NULL".
    rows[2].Value = "";
    QString error;
    ASSERT_TRUE(SaveUserInfo(db_, rows, &error)) << error.toStdString();
    EXPECT_EQ(Column("SELECT serial FROM log ORDER BY n"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column("SELECT VALUE FROM INFO ORDER BY SERIAL"),
              (std::vector<std::string>{"株式会社サンプル", "東京都千代田区", ""}));
}

TEST_F(UserInfoTest, AnErrorOnAnyRowLeavesInfoAsItWas) {
    // Only the last row is refused, so rows 1 and 2 have been written by then. ABORT undoes just
    // the failing statement; taking back the earlier rows is up to SaveUserInfo. Their log entries
    // must vanish with them.
    Run("CREATE TRIGGER refuse AFTER UPDATE OF VALUE ON INFO WHEN NEW.SERIAL = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto before = Column("SELECT VALUE FROM INFO ORDER BY SERIAL");
    QList<TInfoRow> rows;
    ASSERT_TRUE(ReadUserInfo(db_, rows));
    for (TInfoRow& r : rows) r.Value = "新しい値";
    QString error;
    EXPECT_FALSE(SaveUserInfo(db_, rows, &error));
    EXPECT_TRUE(error.contains("refused")) << error.toStdString();
    EXPECT_EQ(Column("SELECT VALUE FROM INFO ORDER BY SERIAL"), before);
    EXPECT_TRUE(Column("SELECT serial FROM log").empty());

    // A row that has gone since it was read is an error too.
    Run("DROP TRIGGER refuse");
    Run("DELETE FROM INFO WHERE SERIAL = 3");
    // An UPDATE that matches no row is no SQL error, so the save has to detect the lost row
    // itself. It names the row by its label and again leaves the other two untouched.
    EXPECT_FALSE(SaveUserInfo(db_, rows, &error));
    EXPECT_TRUE(error.contains("電話番号")) << error.toStdString();
    EXPECT_EQ(Column("SELECT VALUE FROM INFO ORDER BY SERIAL"), (std::vector<std::string>{"株式会社サンプル", "NULL"}));
}

TEST_F(UserInfoTest, MissingTableIsReported) {
    Run("DROP TABLE INFO");
    QList<TInfoRow> rows;
    QString error;
    EXPECT_FALSE(ReadUserInfo(db_, rows, &error));
    EXPECT_TRUE(error.startsWith("INFO")) << error.toStdString();
}

}  // namespace
}  // namespace tavix
