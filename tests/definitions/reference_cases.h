// The table reference's statements, drop-down lists and reference group
// edits, written once and run on each database the program reads: SQLite
// (reference_test.cpp) and PostgreSQL through ODBC (reference_pg_test.cpp,
// run by scripts/pg-test).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "definitions/reference.h"
#include "definitions/sqlnames.h"
#include "definitions/sysfilter.h"
#include "qstring_printer.h"

namespace tavix::testing {

class ReferenceDb : public ::testing::Test {
protected:
    // The connection under test; set by the derived fixture's SetUp.
    QSqlDatabase db;
    // Whether the driver reports the declared sizes of text fields.
    bool reportsSizes = false;
    // What a rollback must leave exactly as it was, beyond the rows' values
    // (the file's bytes, or the rows' physical versions).
    std::function<QString()> untouched = [] { return QString(); };

    void Exec(const QString& sql) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    QStringList Column(const ReferenceQuery& rq, int field = 0) {
        QStringList out;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString error;
        EXPECT_TRUE(ExecReference(q, rq, &error)) << rq.Sql.toStdString() << ": " << error.toStdString();
        while (q.next()) out << q.value(field).toString();
        return out;
    }

    void MakeItems() {
        Exec("CREATE TABLE items (code VARCHAR(12), name VARCHAR(30))");
        const char* codes[] = {"A1",      "A10",       "A2",  "O'Brien", "O'Neil",     "50%off",
                               "50x",     "a_b",       "axb", "B1",      "back\\slash", "backXslash"};
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare("INSERT INTO items (code, name) VALUES (?, ?)"));
        for (const char* c : codes) {
            q.addBindValue(QString::fromUtf8(c));
            q.addBindValue(QStringLiteral("品 ") + QString::fromUtf8(c));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }

    // Every row of sysfilter, ordered, as text.
    QString Dump() {
        QString out;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT id, parent, \"row\", groupname, fieldname, value, querystring FROM sysfilter "
                           "ORDER BY id, parent, \"row\""))
            << q.lastError().text().toStdString();
        while (q.next()) {
            for (int i = 0; i < 7; ++i)
                out += (q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString()) + u'|';
            out += u'\n';
        }
        return out;
    }

    // (id parent row name) of sysfilter.
    QString Tree() {
        QString out;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT id, parent, \"row\", groupname FROM sysfilter ORDER BY parent, \"row\", id"));
        while (q.next())
            out += QStringLiteral("%1<%2#%3 %4;").arg(q.value(0).toString(), q.value(1).toString(),
                                                      q.value(2).toString(), q.value(3).toString());
        return out;
    }

    void MakeSysfilter(bool withRows = true) {
        Exec("CREATE TABLE sysfilter (id INTEGER, parent INTEGER, \"row\" INTEGER, groupname VARCHAR(50), "
             "fieldname VARCHAR(50), value VARCHAR(50), querystring VARCHAR(200))");
        if (!withRows) return;
        // Sibling rows with gaps, as a table edited by hand has them.
        for (const char* row : {"(1, 0, 1, 'マスター', NULL, NULL, NULL)",
                                "(2, 1, 1, '材料', NULL, NULL, '材料')",
                                "(3, 2, 1, '床材', '区分', '床', '材料')",
                                "(4, 2, 5, '壁材', '区分', '壁', '材料')",
                                "(5, 2, 9, '天井材', '区分', '天井', '材料')",
                                "(6, 1, 2, '労務', NULL, NULL, '労務')",
                                "(7, 1, 3, '機械経費', NULL, NULL, 'SELECT * FROM 機械経費')",
                                "(8, 3, 1, 'タイル', NULL, NULL, NULL)",
                                "(9, 8, 1, '磁器', NULL, NULL, NULL)"})
            Exec(QStringLiteral("INSERT INTO sysfilter VALUES ") + QString::fromUtf8(row));
    }

    // ---- the cases ----

    // The driver's identifier quote, for the expected texts below (§ there).
    QString quote = QStringLiteral("\"");
    QString Q(const char* text) const { return QString::fromUtf8(text).replace(u'§', quote); }

    void CaseStatementText() {
        const struct {
            const char *query, *value, *column, *sql, *bound;
        } cases[] = {
            // A table name: every row, no order.
            {"items", "", "", "SELECT * FROM §items§", nullptr},
            {"  items  ", "A1", "", "SELECT * FROM §items§", nullptr},
            {"items", "  ", "code", "SELECT * FROM §items§", nullptr},
            // A name holding the quote stays one identifier.
            {"it§ems", "", "", "SELECT * FROM §it§§ems§", nullptr},
            // The filter: a prefix, bound; the column quoted; ordered by it.
            {"items", "A1", "code", "SELECT * FROM §items§ WHERE §code§ LIKE ? ESCAPE '\\' ORDER BY §code§", "A1%"},
            {"items", " A1 ", " code ", "SELECT * FROM §items§ WHERE §code§ LIKE ? ESCAPE '\\' ORDER BY §code§",
             "A1%"},
            {"items", "O'%_\\", "co§de",
             "SELECT * FROM §items§ WHERE §co§§de§ LIKE ? ESCAPE '\\' ORDER BY §co§§de§", "O'\\%\\_\\\\%"},
            // A statement of its own stays as it is; WHERE in any case joins with AND.
            {"select * from items where name <> 'x'", "A", "code",
             "select * from items where name <> 'x' AND §code§ LIKE ? ESCAPE '\\' ORDER BY §code§", "A%"},
            {"SELECT code FROM items", "A", "code",
             "SELECT code FROM items WHERE §code§ LIKE ? ESCAPE '\\' ORDER BY §code§", "A%"},
            {"SELECT*FROM items", "", "", "SELECT*FROM items", nullptr},
            // "SELECT" without a blank after it begins a name.
            {"SELECTION", "", "", "SELECT * FROM §SELECTION§", nullptr},
            {"", "A", "code", "", nullptr},
            {"   ", "", "", "", nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.query);
            const ReferenceQuery r = BookmarkStatement(db, Q(c.query), Q(c.value), Q(c.column));
            EXPECT_EQ(r.Sql, Q(c.sql));
            if (c.bound) {
                ASSERT_EQ(r.Values.size(), 1);
                EXPECT_EQ(r.Values[0].toString(), QString::fromUtf8(c.bound));
                // Counting leaves out the order the filter appended.
                EXPECT_TRUE(r.Sql.left(r.OrderAt).endsWith(QStringLiteral("ESCAPE '\\'")));
                EXPECT_TRUE(r.Sql.mid(r.OrderAt).startsWith(QStringLiteral(" ORDER BY ")));
            } else {
                EXPECT_TRUE(r.Values.isEmpty());
                EXPECT_EQ(r.OrderAt, -1);
            }
        }
    }

    void CaseFilterIsAPrefixOfTheValueOnly() {
        MakeItems();
        const struct {
            const char* value;
            QStringList codes;
        } cases[] = {
            {"A1", {"A1", "A10"}},
            {"O'", {"O'Brien", "O'Neil"}},
            {"50%", {"50%off"}},        // % is the value's own, not a wildcard
            {"a_", {"a_b"}},            // and so is _
            {"back\\", {"back\\slash"}},
            {"x' OR '1'='1", {}},       // a value can never change the statement
            {"x'; DELETE FROM items; --", {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            const ReferenceQuery r = BookmarkStatement(db, "items", QString::fromUtf8(c.value), "code");
            EXPECT_EQ(Column(r), c.codes);
            EXPECT_EQ(CountReference(db, r), c.codes.size());
        }
        // A statement with WHERE gets the filter joined with AND.
        const ReferenceQuery where =
            BookmarkStatement(db, "SELECT * FROM items WHERE code <> 'A10'", "A1", "code");
        EXPECT_EQ(Column(where), QStringList({"A1"}));
        EXPECT_EQ(CountReference(db, BookmarkStatement(db, "items", "", "")), 12);
        EXPECT_EQ(Column(BookmarkStatement(db, "items", "B1", "code"), 1), QStringList({"品 B1"}));
        // A filter column that names nothing is the database's error, not a
        // quiet empty result.
        QSqlQuery q(db);
        QString error;
        EXPECT_FALSE(ExecReference(q, BookmarkStatement(db, "items", "A", "no_column"), &error));
        EXPECT_FALSE(error.isEmpty());
    }

    void CaseQuotedNamesHoldingQuotes() {
        Exec(Q("CREATE TABLE §odd§§tab§ (§co§§l§ VARCHAR(10))"));
        Exec(Q("INSERT INTO §odd§§tab§ VALUES ('x1')"));
        Exec(Q("INSERT INTO §odd§§tab§ VALUES ('y1')"));
        EXPECT_EQ(QuoteIdentifier(db, Q("odd§tab")), Q("§odd§§tab§"));
        // A name that looks quoted already is still only a name.
        EXPECT_EQ(QuoteIdentifier(db, Q("§odd§")), Q("§§§odd§§§"));
        EXPECT_EQ(Column(BookmarkStatement(db, Q("odd§tab"), "x", Q("co§l"))), QStringList({"x1"}));
        // A name cannot close its quotes and go on as SQL.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString error;
        EXPECT_FALSE(ExecReference(q, BookmarkStatement(db, Q("items§; DROP TABLE §odd§§tab"), "", ""), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Column(BookmarkStatement(db, Q("odd§tab"), "", "")).size(), 2);
    }

    void CaseDropDownLayouts() {
        Exec("CREATE TABLE units (name VARCHAR(6))");
        for (const char* u : {"式", "㎡", "m", "枚", "箇所", "本", "台"})
            Exec(QStringLiteral("INSERT INTO units VALUES ('%1')").arg(QString::fromUtf8(u)));
        Exec("CREATE TABLE pairs (code VARCHAR(4), name VARCHAR(30), memo VARCHAR(8))");
        Exec("INSERT INTO pairs VALUES ('01', '床', 'a')");
        Exec("INSERT INTO pairs VALUES ('02', NULL, 'b')");
        const int small = reportsSizes ? 4 : 14, six = reportsSizes ? 6 : 14, wide = reportsSizes ? 20 : 14;

        DropDownData data;
        QString error;
        ASSERT_TRUE(ReadDropDown(db, "SELECT name FROM units", data, &error)) << error.toStdString();
        DropDownLayout l = LayoutDropDown(3, data, DropDownOwner::Cell);
        ASSERT_EQ(l.RowCount, 3);
        ASSERT_EQ(l.ColumnCount, 3);
        const QStringList flow = {"式", "㎡", "m", "枚", "箇所", "本", "台", "", ""};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(l.Cell(i / 3, i % 3), flow[i]) << i;
        EXPECT_EQ(l.WidthUnits, std::vector<int>(3, six));

        // Two fields: a cell's list shows the second, sized by the first.
        ASSERT_TRUE(ReadDropDown(db, "SELECT code, name FROM pairs ORDER BY code", data, &error));
        l = LayoutDropDown(0, data, DropDownOwner::Cell);
        ASSERT_EQ(l.ColumnCount, 1);
        ASSERT_EQ(l.RowCount, 2);
        EXPECT_EQ(l.Cell(0, 0), "床");
        EXPECT_EQ(l.Cell(1, 0), "");  // null
        EXPECT_EQ(l.WidthUnits, std::vector<int>({small}));
        // ... and a summary field's list the first.
        l = LayoutDropDown(0, data, DropDownOwner::SummaryField);
        ASSERT_EQ(l.ColumnCount, 1);
        EXPECT_EQ(l.Cell(0, 0), "01");
        EXPECT_EQ(l.Cell(1, 0), "02");
        EXPECT_EQ(l.WidthUnits, std::vector<int>({small}));
        // Cols counts only for one field.
        l = LayoutDropDown(3, data, DropDownOwner::Cell);
        EXPECT_EQ(l.ColumnCount, 1);

        // Three fields: each summary column sized by its own field, a cell's
        // columns all by the first.
        ASSERT_TRUE(ReadDropDown(db, "pairs", data, &error));
        l = LayoutDropDown(0, data, DropDownOwner::SummaryField);
        EXPECT_EQ(l.WidthUnits, std::vector<int>({small, wide}));
        l = LayoutDropDown(0, data, DropDownOwner::Cell);
        EXPECT_EQ(l.WidthUnits, std::vector<int>({small, small}));

        EXPECT_FALSE(ReadDropDown(db, "no_such_table", data, &error));
        EXPECT_FALSE(error.isEmpty());
    }

    void CaseGroupsReadInTreeOrder() {
        MakeSysfilter();
        TSysFilter g(db);
        std::vector<TGroupRow> rows;
        ASSERT_TRUE(g.Children(2, rows)) << g.LastError().toStdString();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].GroupName, "床材");
        EXPECT_EQ(rows[0].FieldName, "区分");
        EXPECT_EQ(rows[0].Value, "床");
        EXPECT_EQ(rows[0].QueryString, "材料");
        EXPECT_EQ(rows[2].Id, 5);
        ASSERT_TRUE(g.Children(1, rows));
        EXPECT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].QueryString, "材料");
        EXPECT_EQ(rows[1].FieldName, "");  // null reads as empty
        TGroupRow one;
        ASSERT_TRUE(g.Group(7, one));
        EXPECT_EQ(one.QueryString, "SELECT * FROM 機械経費");
        EXPECT_FALSE(g.Group(99, one));
        EXPECT_TRUE(g.LastError().isEmpty());
        EXPECT_EQ(g.NewId(), 10);
    }

    void CaseGroupEdits() {
        MakeSysfilter();
        TSysFilter g(db);
        int id = 0, index = -1;
        // Add under group 1: siblings renumbered 1, 2, 3; the new one last.
        ASSERT_TRUE(g.Add(1, {"仮設", "仮設材", "区分", "仮"}, id)) << g.LastError().toStdString();
        EXPECT_EQ(id, 10);
        TGroupRow r;
        ASSERT_TRUE(g.Group(10, r));
        EXPECT_EQ(r.Parent, 1);
        EXPECT_EQ(r.Row, 4);
        EXPECT_EQ(r.GroupName, "仮設");
        EXPECT_EQ(r.QueryString, "仮設材");
        EXPECT_EQ(r.FieldName, "区分");
        EXPECT_EQ(r.Value, "仮");
        // A child of 材料: its siblings' gaps close.
        ASSERT_TRUE(g.Add(2, {"建具材", "材料", "区分", "建具"}, id));
        EXPECT_EQ(id, 11);
        EXPECT_EQ(Tree(), "1<0#1 マスター;2<1#1 材料;6<1#2 労務;7<1#3 機械経費;10<1#4 仮設;"
                          "3<2#1 床材;4<2#2 壁材;5<2#3 天井材;11<2#4 建具材;8<3#1 タイル;9<8#1 磁器;");
        // Insert before the first of four: it becomes row 1, the others 2 to 5.
        ASSERT_TRUE(g.Insert(3, {"下地材", "材料", "区分", "下"}, id, index));
        EXPECT_EQ(id, 12);
        EXPECT_EQ(index, 0);
        // ... and before the third.
        ASSERT_TRUE(g.Insert(4, {"壁下地", "", "", ""}, id, index));
        EXPECT_EQ(index, 2);
        EXPECT_EQ(Tree(), "1<0#1 マスター;2<1#1 材料;6<1#2 労務;7<1#3 機械経費;10<1#4 仮設;"
                          "12<2#1 下地材;3<2#2 床材;13<2#3 壁下地;4<2#4 壁材;5<2#5 天井材;11<2#6 建具材;"
                          "8<3#1 タイル;9<8#1 磁器;");
        // Update changes the four texts, nothing else.
        ASSERT_TRUE(g.Update(6, {"労務費", "労務2", "x", "y"}));
        ASSERT_TRUE(g.Group(6, r));
        EXPECT_EQ(r.GroupName, "労務費");
        EXPECT_EQ(r.QueryString, "労務2");
        EXPECT_EQ(r.FieldName, "x");
        EXPECT_EQ(r.Value, "y");
        EXPECT_EQ(r.Parent, 1);
        EXPECT_EQ(r.Row, 2);
        // Delete takes every descendant, at any depth.
        ASSERT_TRUE(g.Delete(2));
        EXPECT_EQ(Tree(), "1<0#1 マスター;6<1#2 労務費;7<1#3 機械経費;10<1#4 仮設;");
        ASSERT_TRUE(g.Delete(7));
        EXPECT_EQ(Tree(), "1<0#1 マスター;6<1#2 労務費;10<1#4 仮設;");
    }

    void CaseDeleteEndsOnACycle() {
        MakeSysfilter();
        // 20 and 21 are each other's parent, and 21 holds 22.
        Exec("INSERT INTO sysfilter VALUES (20, 21, 1, 'a', NULL, NULL, NULL)");
        Exec("INSERT INTO sysfilter VALUES (21, 20, 1, 'b', NULL, NULL, NULL)");
        Exec("INSERT INTO sysfilter VALUES (22, 21, 2, 'c', NULL, NULL, NULL)");
        Exec("INSERT INTO sysfilter VALUES (23, 23, 1, 'self', NULL, NULL, NULL)");
        TSysFilter g(db);
        ASSERT_TRUE(g.Delete(20));
        ASSERT_TRUE(g.Delete(23));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sysfilter WHERE id >= 20"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(g.NewId(), 10);
    }

    void CaseFirstGroupOfAnEmptyTable() {
        MakeSysfilter(false);
        TSysFilter g(db);
        EXPECT_EQ(g.NewId(), 1);
        int id = 0;
        ASSERT_TRUE(g.Add(TopGroupId, {"材料", "材料", "", ""}, id)) << g.LastError().toStdString();
        // Group 1, the window's top, comes first, so the group is never its own parent.
        EXPECT_EQ(id, 2);
        EXPECT_EQ(Tree(), "1<0#1 テーブル参照;2<1#1 材料;");
        ASSERT_TRUE(g.Add(TopGroupId, {"労務", "労務", "", ""}, id));
        EXPECT_EQ(id, 3);
        EXPECT_EQ(Tree(), "1<0#1 テーブル参照;2<1#1 材料;3<1#2 労務;");
    }

    // Runs every kind of edit inside the transaction, then ends it.
    void EditEverything(TSysFilter& g) {
        int id = 0, index = 0;
        ASSERT_TRUE(g.Add(1, {"a", "b", "c", "d"}, id)) << g.LastError().toStdString();
        ASSERT_TRUE(g.Add(3, {"e", "", "", ""}, id));
        ASSERT_TRUE(g.Insert(4, {"f", "", "", ""}, id, index));
        ASSERT_TRUE(g.Update(6, {"g", "h", "i", "j"}));
        ASSERT_TRUE(g.Delete(2));
    }

    void CaseCancelLeavesSysfilterAsItWas() {
        MakeSysfilter();
        const QString rows = Dump(), physical = untouched();
        {
            TSysFilter g(db);
            ASSERT_TRUE(g.BeginTrans()) << g.LastError().toStdString();
            EXPECT_TRUE(g.InTransaction());
            EditEverything(g);
            EXPECT_NE(Dump(), rows);
            ASSERT_TRUE(g.Rollback()) << g.LastError().toStdString();
            EXPECT_FALSE(g.InTransaction());
        }
        EXPECT_EQ(Dump(), rows);
        EXPECT_EQ(untouched(), physical);

        // OK keeps them.
        TSysFilter g(db);
        ASSERT_TRUE(g.BeginTrans());
        EditEverything(g);
        const QString edited = Dump();
        ASSERT_TRUE(g.CommitTrans()) << g.LastError().toStdString();
        EXPECT_FALSE(g.Rollback());  // nothing left to take back
        EXPECT_EQ(Dump(), edited);
        EXPECT_NE(edited, rows);
    }
};

}  // namespace tavix::testing
