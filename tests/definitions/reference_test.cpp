// The table reference's statements, drop-down lists and group edits on
// SQLite, the local user database.
#include "reference_cases.h"

#include <QDir>
#include <QTemporaryDir>

namespace tavix::testing {
namespace {

// Fills in what the shared cases take from their base: an open connection in db, the identifier
// quote and the untouched probe. Each test runs on a new fixture, so it gets a folder and database
// file of its own and no case sees another's rows.
class ReferenceSqlite : public ReferenceDb {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = QDir(dir_.path()).filePath("USER.db");
        // Qt keeps connection names in one list for the whole process; the temporary path makes
        // this one unique.
        name_ = QStringLiteral("reference-") + path_;
        db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path_);
        ASSERT_TRUE(db.open());
        quote = QStringLiteral("`");
        Exec("PRAGMA synchronous = OFF");  // tests need no durability, only speed
        // A rollback leaves the very bytes of the file.
        untouched = [this] {
            QFile f(path_);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("<none>");
        };
    }
    void TearDown() override {
        db.close();
        // The handle has to go before removeDatabase, because Qt warns and breaks the connection
        // while a copy of it is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QTemporaryDir dir_;
    QString path_, name_;
};

TEST_F(ReferenceSqlite, StatementText) { CaseStatementText(); }
TEST_F(ReferenceSqlite, FilterIsAPrefixOfTheValueOnly) { CaseFilterIsAPrefixOfTheValueOnly(); }
TEST_F(ReferenceSqlite, QuotedNamesHoldingQuotes) { CaseQuotedNamesHoldingQuotes(); }
TEST_F(ReferenceSqlite, DropDownLayouts) { CaseDropDownLayouts(); }
TEST_F(ReferenceSqlite, GroupsReadInTreeOrder) { CaseGroupsReadInTreeOrder(); }
TEST_F(ReferenceSqlite, GroupEdits) { CaseGroupEdits(); }
TEST_F(ReferenceSqlite, DeleteEndsOnACycle) { CaseDeleteEndsOnACycle(); }
TEST_F(ReferenceSqlite, FirstGroupOfAnEmptyTable) { CaseFirstGroupOfAnEmptyTable(); }
TEST_F(ReferenceSqlite, CancelLeavesSysfilterAsItWas) { CaseCancelLeavesSysfilterAsItWas(); }

TEST(ReferenceLayout, FlowsOneFieldOverItsColumns) {
    DropDownData d;
    d.Fields = {{"u", 50}};
    for (int i = 1; i <= 7; ++i) {
        d.Values.push_back(QString::number(i));
        // The fifth record keeps its text "5" but is marked null, so the empty cell must come from
        // Nulls and not from the value.
        d.Nulls.push_back(i == 5);
    }
    const struct {
        int cols, rows, columns;
        const char* cells;
    } cases[] = {
        {3, 3, 3, "1,2,3;4,,6;7,,"},  // records 1-3, 4-6 and 7; a null stays empty
        {7, 1, 7, "1,2,3,4,,6,7"},
        {8, 1, 8, "1,2,3,4,,6,7,"},
        {1, 7, 1, "1;2;3;4;;6;7"},
        {0, 7, 1, "1;2;3;4;;6;7"},  // no column count: one column, not none
        {-2, 7, 1, "1;2;3;4;;6;7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cols);
        const DropDownLayout l = LayoutDropDown(c.cols, d, DropDownOwner::Cell);
        ASSERT_EQ(l.RowCount, c.rows);
        ASSERT_EQ(l.ColumnCount, c.columns);
        QString cells;
        for (int r = 0; r < l.RowCount; ++r) {
            if (r) cells += u';';
            // Cells past the last record read as empty: 7 records in 3 columns take 3 rows, and
            // the third row becomes "7,,".
            for (int k = 0; k < l.ColumnCount; ++k) cells += (k ? QStringLiteral(",") : QString()) + l.Cell(r, k);
        }
        EXPECT_EQ(cells, QString::fromUtf8(c.cells));
        EXPECT_EQ(l.WidthUnits, std::vector<int>(c.columns, 20));  // size 50, at most 20
    }
    d.Values.clear();
    d.Nulls.clear();
    // Without records there are no rows, yet the column count asked for stays.
    const DropDownLayout none = LayoutDropDown(3, d, DropDownOwner::Cell);
    EXPECT_EQ(none.RowCount, 0);
    EXPECT_EQ(none.ColumnCount, 3);
}

TEST(ReferenceLayout, FieldWidths) {
    const struct {
        // Sizes 1 to 20 are taken as they are and larger ones stop at 20; zero and negative sizes
        // get 14.
        int size, units;
    } cases[] = {{50, 20}, {20, 20}, {19, 19}, {1, 1}, {0, 14}, {-1, 14}};
    for (const auto& c : cases) EXPECT_EQ(FieldWidthUnits(c.size), c.units) << c.size;
}

TEST(ReferenceLayout, LikePrefixEscapesItsWildcards) {
    // Percent sign, underscore and backslash each get a backslash in front, then one bare percent
    // sign ends the pattern. Quotes and asterisks pass unchanged.
    const struct {
        const char *prefix, *pattern;
    } cases[] = {{"A1", "A1%"}, {"", "%"}, {"50%", "50\\%%"}, {"a_b", "a\\_b%"}, {"c:\\x", "c:\\\\x%"},
                 {"O'Brien", "O'Brien%"}, {"床*", "床*%"}};
    for (const auto& c : cases) EXPECT_EQ(LikePrefix(QString::fromUtf8(c.prefix)), QString::fromUtf8(c.pattern));
}

}  // namespace
}  // namespace tavix::testing
