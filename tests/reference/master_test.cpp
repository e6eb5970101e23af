// The table reference window on the sample installation: its group tree,
// the grid of the selected group, and inserting a record with Enter and by
// double click into the sheet shown.
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "../accessible_walk.h"
#include "reference/dragpayload.h"
#include "reference/master.h"
#include "reference_fixture.h"

namespace tavix::testing {
namespace {

// Clicks and types in the window and checks what reaches a test target that plays the open sheet.
// Open gives the window a provider, which returns that target or null as targetShown says. Node
// and Click choose a group in the tree, the window fills the grid through its model, and Enter or
// a double click on a record passes it to the target as one undo step. Tests that change sysfilter
// do so before Open or FormInit, because the groups are read then. A fatal assertion in a helper
// such as Click ends the helper, not the test.
class MasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sample.Load(&error)) << error.toStdString();
        target = std::make_unique<TestTarget>(sample.Defs());
    }
    void Open() {
        master = std::make_unique<TMaster>(sample.Dm().Db());
        // targetShown is looked at when the provider is called, so a test can take the target away
        // without destroying it.
        master->SetTargetProvider([this]() -> ReferenceTarget* { return targetShown ? target.get() : nullptr; });
        master->ShowWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(master.get()));
    }
    QTreeWidgetItem* Node(const QString& path) {
        QTreeWidgetItem* n = nullptr;
        for (const QString& part : path.split(u'/')) {
            QTreeWidgetItem* next = nullptr;
            const int count = n ? n->childCount() : master->trvFilter->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = n ? n->child(i) : master->trvFilter->topLevelItem(i);
                if (c->text(0) == part) next = c;
            }
            if (!next) {
                ADD_FAILURE() << "no node " << path.toStdString();
                return nullptr;
            }
            // Expanding the parent makes the child visible for a click and loads the level below
            // it. Paths start at マスター, which this tree shows as its top node.
            if (n) n->setExpanded(true);
            n = next;
        }
        return n;
    }
    // A click on the node, as the user selects a group.
    void Click(const QString& path) {
        QTreeWidgetItem* n = Node(path);
        ASSERT_NE(n, nullptr);
        // The node must be in view before its rectangle is asked for, since that is in viewport
        // coordinates.
        master->trvFilter->scrollToItem(n);
        const QRect r = master->trvFilter->visualItemRect(n);
        QTest::mouseClick(master->trvFilter->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(master->trvFilter->currentItem(), n);
    }
    QPoint CellCenter(int row, int column) {
        const QModelIndex i = master->grdMaster->model()->index(row, column);
        // The point returned holds only until the grid scrolls again, because it is measured in
        // the viewport.
        master->grdMaster->scrollTo(i);
        return master->grdMaster->visualRect(i).center();
    }
    QString Cell(int row, int column) {
        // Asks the model and not the view, so the cell need not be on screen.
        return master->grdMaster->model()->index(row, column).data().toString();
    }
    QStringList Headers() {
        QStringList h;
        auto* m = master->grdMaster->model();
        for (int c = 0; c < m->columnCount(); ++c) h << m->headerData(c, Qt::Horizontal).toString();
        return h;
    }

    SampleCopy sample;
    std::unique_ptr<TestTarget> target;
    bool targetShown = true;
    // Declared last and so destroyed first, while the database and the target it refers to still
    // exist.
    std::unique_ptr<TMaster> master;
};

TEST_F(MasterTest, FormInitLoadsTheTreeOneLevelAheadAndLeavesTheGridEmpty) {
    Open();
    EXPECT_EQ(master->windowTitle(), "テーブル参照");
    ASSERT_EQ(master->trvFilter->topLevelItemCount(), 1);
    QTreeWidgetItem* top = master->trvFilter->topLevelItem(0);
    EXPECT_EQ(top->text(0), "マスター");
    EXPECT_EQ(master->trvFilter->currentItem(), top);
    EXPECT_TRUE(top->isExpanded());
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(0)->text(0), "材料");
    EXPECT_EQ(top->child(2)->text(0), "機械経費");
    // Expanding the top loaded its children's children, so 材料 can expand.
    EXPECT_EQ(top->child(0)->childCount(), 3);
    EXPECT_EQ(top->child(0)->child(1)->text(0), "壁材");
    EXPECT_EQ(master->grdMaster->model()->rowCount(), 0);
    EXPECT_EQ(master->grdMaster->model()->columnCount(), 0);
    // The node carries what its grid is filled from: the table 材料, narrowed to 壁 in the column 区分.
    const TRefClass wall = TMaster::RefOf(top->child(0)->child(1));
    EXPECT_EQ(wall.Id, 4);
    EXPECT_EQ(wall.QueryText, "材料");
    EXPECT_EQ(wall.FilterColumn, "区分");
    EXPECT_EQ(wall.FilterValue, "壁");
}

// A screen reader finds every control by name, the status line too, also
// while it says why a query failed.
TEST_F(MasterTest, EveryReachableControlHasAName) {
    Open();
    // Fills the grid, so that the walk does not meet an empty one.
    Click("マスター/材料");
    ASSERT_GT(master->grdMaster->model()->rowCount(), 0);
    // Comparing the joined list with an empty string makes a failure print the controls it found.
    EXPECT_EQ(UnnamedControls(master.get()).join(QStringLiteral("; ")).toStdString(), "");
    auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    EXPECT_EQ(name(master->trvFilter), QStringLiteral("グループ"));
    EXPECT_EQ(name(master->grdMaster), QStringLiteral("レコード"));
    EXPECT_EQ(name(master->lblStatus), QStringLiteral("状態"));
}

TEST_F(MasterTest, SelectingAGroupFillsTheGrid) {
    Open();
    Click("マスター/材料");
    EXPECT_EQ(master->QueryText(), "材料");
    // Rows and columns count from 0, so Cell(9, 2) below is the name in the last of these ten
    // records.
    ASSERT_EQ(master->grdMaster->model()->rowCount(), 10);
    EXPECT_EQ(Headers(), QStringList({"コード", "区分", "品名", "規格", "単位", "単価"}));
    EXPECT_EQ(Cell(0, 0), "M-101");
    EXPECT_EQ(Cell(9, 2), "天井下地");
    EXPECT_EQ(Cell(9, 5), "2100");
    // SQLite gives no field sizes: every column is 14 characters wide.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(master->grdMaster->columnWidth(c), 14 * master->CharUnit()) << c;
    EXPECT_TRUE(master->StatusText().isEmpty());

    // A filtered group: its prefix, ordered by the filter column.
    Click("マスター/材料/壁材");
    ASSERT_EQ(master->grdMaster->model()->rowCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(r, 1), "壁");
    EXPECT_EQ(Cell(0, 2), "石膏ボード");

    // A group whose query is a statement of its own.
    Click("マスター/機械経費");
    ASSERT_EQ(master->grdMaster->model()->rowCount(), 4);
    EXPECT_EQ(Cell(3, 0), "K-04");

    // A group without a query empties the grid.
    Click("マスター");
    EXPECT_EQ(master->grdMaster->model()->rowCount(), 0);
    // The columns go too, so no headers of the previous group remain.
    EXPECT_EQ(master->grdMaster->model()->columnCount(), 0);
}

// The first group is current but not shown after loading: choosing it with
// the mouse or Enter shows it, as any other group would be.
TEST_F(MasterTest, TheFirstGroupShowsWhenChosenThoughAlreadyCurrent) {
    // Gives the top group a query; in the sample it has none, and choosing it would show nothing.
    sample.Exec("UPDATE sysfilter SET querystring = '材料' WHERE parent = 0");
    for (const bool byKey : {false, true}) {
        // Each way needs a new window, because the first pass leaves the grid filled.
        Open();
        ASSERT_EQ(master->grdMaster->model()->rowCount(), 0);
        if (byKey) {
            master->trvFilter->setFocus();
            QTest::keyClick(master->trvFilter, Qt::Key_Return);
        } else {
            // The current item does not change here, so Qt emits no currentItemChanged; the grid
            // must fill from the click itself.
            Click("マスター");
        }
        EXPECT_EQ(master->grdMaster->model()->rowCount(), 10) << byKey;
        EXPECT_EQ(master->QueryText(), "材料") << byKey;
    }
}

TEST_F(MasterTest, EnterInsertsIntoTheSheetShownAndOneUndoRemovesTheRow) {
    Open();
    // Taken before anything is inserted; the undos at the end must bring back exactly these bytes.
    const std::string before = target->Bytes();
    const int rowsBefore = CountRows(target->Sheet);
    Click("マスター/材料");
    // The column clicked does not matter: all six fields of row 2, the third record, go into the
    // sheet.
    QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, CellCenter(2, 1));
    ASSERT_EQ(master->SelectedRow(), 2);
    QTest::keyClick(master->grdMaster, Qt::Key_Return);

    EXPECT_EQ(target->Calls, 1);
    ASSERT_EQ(CountRows(target->Sheet), rowsBefore + 1);
    const TData* row = target->LastRow();
    EXPECT_EQ(target->Cell(row, "コード"), "M-103");
    EXPECT_EQ(target->Cell(row, "区分"), "床");
    EXPECT_EQ(target->Cell(row, "品名"), "フリーアクセスフロア");
    EXPECT_EQ(target->Cell(row, "規格"), "OAフロア H=100");
    EXPECT_EQ(target->Cell(row, "単位"), "㎡");
    EXPECT_EQ(target->Cell(row, "単価"), "8600");
    EXPECT_TRUE(target->Modified);
    EXPECT_EQ(target->Undo.Count(), 1);
    // The key was consumed: the grid's selection did not move on.
    EXPECT_EQ(master->SelectedRow(), 2);

    QTest::keyClick(master->grdMaster, Qt::Key_Enter);  // the keypad's Enter too
    // The same record goes in a second time, as a row and an undo step of its own.
    EXPECT_EQ(target->Calls, 2);
    EXPECT_EQ(target->Undo.Count(), 2);
    target->UndoLast();
    target->UndoLast();
    EXPECT_EQ(CountRows(target->Sheet), rowsBefore);
    EXPECT_EQ(target->Bytes(), before);
}

TEST_F(MasterTest, TheSampleGroupsFillANewEstimateByDoubleClickAndByEnter) {
    Open();
    const struct {
        const char* group;
        // The row within the group's own grid: 天井下地 is row 1 under 天井材 but row 9 under 材料.
        int row;
        bool doubleClick;
        const char *code, *name, *price;
    } cases[] = {
        {"マスター/材料", 0, true, "M-101", "タイルカーペット", "4200"},
        {"マスター/材料/天井材", 1, false, "M-302", "天井下地", "2100"},
        {"マスター/労務", 1, true, "L-02", "内装工", "26000"},
        {"マスター/労務", 4, false, "L-05", "普通作業員", "19800"},
        {"マスター/機械経費", 2, true, "K-03", "産業廃棄物処分", "45000"},
        {"マスター/機械経費", 3, false, "K-04", "養生材", "320"},
    };
    // Counts on from the rows the sheet starts with, since one sheet takes all six records.
    int rows = CountRows(target->Sheet);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Click(QString::fromUtf8(c.group));
        const QPoint at = CellCenter(c.row, 2);
        if (c.doubleClick) {
            // The single click selects the record first, as the first half of a real double click
            // does.
            QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
            QTest::keyClick(master->grdMaster, Qt::Key_Return);
        }
        ASSERT_EQ(CountRows(target->Sheet), ++rows);
        const TData* row = target->LastRow();
        EXPECT_EQ(target->Cell(row, "コード"), c.code);
        EXPECT_EQ(target->Cell(row, "品名"), c.name);
        EXPECT_EQ(target->Cell(row, "単価"), c.price);
        // The new row is the last one, so its serial number equals the number of rows.
        EXPECT_EQ(row->Serial, rows);
    }
    EXPECT_EQ(target->Undo.Count(), 6);  // one step each
}

TEST_F(MasterTest, ARecordPressedAndDraggedAwayCarriesItsFields) {
    Open();
    std::unique_ptr<QMimeData> dragged;
    Qt::DropActions offered;
    struct RunnerScope {
        // Clears the runner when the test leaves, also through a failed ASSERT, so it does not
        // stay set for later tests. Being declared after dragged and offered, it goes before them,
        // while the runner's references to them are still valid.
        ~RunnerScope() { SetDragRunner({}); }
    } scope;
    // Runs in place of a real drag, which would wait in a loop of its own for the drop.
    SetDragRunner([&](QDrag& drag, Qt::DropActions actions, Qt::DropAction) {
        dragged = std::make_unique<QMimeData>();
        // The QDrag owns its mime data, so a copy is kept for the checks that follow the drag.
        for (const QString& f : drag.mimeData()->formats()) dragged->setData(f, drag.mimeData()->data(f));
        offered = actions;
        return Qt::CopyAction;
    });
    Click("マスター/材料");
    QWidget* vp = master->grdMaster->viewport();
    const QPoint at = CellCenter(3, 2);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    // Two pixels across and one down is too short a way to start a drag.
    QTest::mouseMove(vp, at + QPoint(2, 1));
    EXPECT_FALSE(dragged);  // not yet away from the press
    // Three row heights down puts the pointer over another record, so a selection that followed it
    // would show as row 6 instead of 3.
    const QPoint away = at + QPoint(0, 3 * master->grdMaster->rowHeight(0));
    QTest::mouseMove(vp, away);
    ASSERT_TRUE(dragged);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, away);
    // The pressed record is the dragged one; the selection did not follow the pointer.
    EXPECT_EQ(master->SelectedRow(), 3);
    // Only copying is offered, so a drop cannot ask for the record to be moved out of the table.
    EXPECT_EQ(offered, Qt::CopyAction);
    const std::optional<DragPayload> p = ReadDragData(dragged.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Kind, DragKind::Master);
    EXPECT_EQ(p->Doc, nullptr);
    const MasterRecord expected = master->Model()->Record(3);
    // Fatal, because the loop below indexes both records with one counter.
    ASSERT_EQ(p->Record.size(), expected.size());
    QStringList values;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p->Record[i].Name, expected[i].Name);
        EXPECT_EQ(p->Record[i].Text, expected[i].Text);
        EXPECT_EQ(p->Record[i].Null, expected[i].Null);
        // A NULL field leaves an empty place in the line, so the later values keep their
        // positions.
        values << QString::fromStdString(expected[i].Null ? std::string() : expected[i].Text);
    }
    EXPECT_EQ(p->Record[0].Text, Cell(3, 0).toStdString());
    // Other programs get the values as one line.
    EXPECT_EQ(dragged->text(), values.join(QLatin1Char('\t')));

    // A click and a double click without moving insert, as always, and drag nothing.
    dragged.reset();
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCenter(1, 2));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, CellCenter(1, 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, CellCenter(1, 2));
    EXPECT_FALSE(dragged);
    // The one call is the double click's: neither the drag nor the single click inserted anything.
    EXPECT_EQ(target->Calls, 1);
}

TEST_F(MasterTest, WithoutADocumentWindowNothingIsInserted) {
    // The target itself still exists, so its call counter can show that nothing reached it.
    targetShown = false;
    Open();
    Click("マスター/労務");
    const QPoint at = CellCenter(0, 0);
    QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(master->grdMaster, Qt::Key_Return);
    EXPECT_EQ(target->Calls, 0);
    EXPECT_TRUE(target->Undo.Empty());
}

TEST_F(MasterTest, AFailingQueryLeavesTheGridEmptyWithTheDatabasesMessage) {
    // The two groups fail in different ways: the first names a missing table, the second filters
    // an existing one by a missing column.
    sample.Exec("INSERT INTO sysfilter VALUES (20, 1, 4, '壊れた', NULL, NULL, 'no_such_table')");
    sample.Exec("INSERT INTO sysfilter VALUES (21, 1, 5, '列なし', 'no_column', 'x', '材料')");
    Open();
    for (const char* group : {"マスター/壊れた", "マスター/列なし"}) {
        SCOPED_TRACE(group);
        // A working group comes first, so an empty grid afterwards is the result of the failure
        // and not the state before it.
        Click("マスター/材料");
        ASSERT_GT(master->grdMaster->model()->rowCount(), 0);
        Click(QString::fromUtf8(group));
        EXPECT_EQ(master->grdMaster->model()->rowCount(), 0);
        EXPECT_EQ(master->grdMaster->model()->columnCount(), 0);
        EXPECT_TRUE(master->StatusText().contains("no such", Qt::CaseInsensitive)) << master->StatusText().toStdString();
        QTest::keyClick(master->grdMaster, Qt::Key_Return);
        EXPECT_EQ(target->Calls, 0);
    }
    // The next query that works clears the message.
    Click("マスター/労務");
    EXPECT_TRUE(master->StatusText().isEmpty());
}

TEST_F(MasterTest, ALargeTableIsReadInBlocksAsTheGridShowsIt) {
    sample.Exec("CREATE TABLE big (コード TEXT, 品名 TEXT)");
    // Numbers run from B00001 to B05000, so row r of the grid holds number r + 1: row 4998 is
    // B04999.
    sample.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO big SELECT printf('B%05d', i), '品' || i FROM n");
    sample.Exec("INSERT INTO sysfilter VALUES (30, 1, 4, '大', NULL, NULL, 'big')");
    Open();
    // A small window of fixed size keeps the rows painted, and with them the rows read, well below
    // the limit checked.
    master->resize(700, 400);
    Click("マスター/大");
    const TMasterModel* model = master->Model();
    EXPECT_EQ(model->rowCount(), 5000);  // counted, not read
    EXPECT_LT(model->RowsRead(), 1000);
    master->grdMaster->scrollToBottom();
    // repaint paints at once and not on a later turn of the event loop, so the rows it needs are
    // read before the checks.
    master->grdMaster->viewport()->repaint();
    EXPECT_EQ(Cell(4999, 0), "B05000");
    // Showing the last row has read all the rows before it as well, not just the last block.
    EXPECT_EQ(model->RowsRead(), 5000);
    // The rows read stay: going back to the top reads nothing again.
    master->grdMaster->scrollToTop();
    master->grdMaster->viewport()->repaint();
    EXPECT_EQ(Cell(0, 1), "品1");
    const QPoint at = CellCenter(4998, 0);
    QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(master->grdMaster, Qt::Key_Return);
    EXPECT_EQ(target->Cell(target->LastRow(), "コード"), "B04999");
}

TEST_F(MasterTest, ClosingHidesTheWindowAndFormInitReloadsTheGroups) {
    Open();
    Click("マスター/労務");
    QTest::mouseClick(master->btnClose, Qt::LeftButton);
    EXPECT_TRUE(master->isHidden());
    // Kept while hidden: the query and the grid are still there.
    EXPECT_EQ(master->grdMaster->model()->rowCount(), 5);
    sample.Exec("UPDATE sysfilter SET groupname = '労務単価' WHERE id = 6");
    // Reading the groups again also empties the grid, so a group must be chosen anew.
    master->FormInit();
    EXPECT_EQ(master->grdMaster->model()->rowCount(), 0);
    master->ShowWindow();
    // Found by its place as the second child, because its name is what changed.
    EXPECT_EQ(Node("マスター")->child(1)->text(0), "労務単価");
}

}  // namespace
}  // namespace tavix::testing
