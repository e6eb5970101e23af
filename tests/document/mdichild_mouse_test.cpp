// The mouse on the grid's row numbers, header and corner: selections that
// follow the held button and scroll by themselves, the right-button menus,
// row moves by the right edge of the row numbers, and the double click
// into a row's breakdown. Real mouse events on an offscreen window.
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "windows_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class MouseTest : public WindowsTest {
protected:
    QWidget* Viewport(TMDIChild* w) { return Inspect(w).Grid()->viewport(); }
    // The pointer over the grid with no button held.
    static void Hover(QWidget* viewport, const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // Waits until cond holds (the auto-scroll timer runs meanwhile).
    static bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return QTest::qWaitFor(cond, ms); }
};

TEST_F(MouseTest, ARowSelectionFollowsTheButtonAndScrollsByItselfUpToTheLastRow) {
    TMDIChild* w = OpenRows("a.rsf", 40);
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    const int v = grid->visibleRowCount();
    const int last = grid->columnCount() - 1;
    ASSERT_LT(v, 30);  // the sheet is longer than the window

    // A press on row number 3 selects row 3 across all columns.
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 3));
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 3), QPoint(last, 3)));
    EXPECT_EQ(Inspect(w).MouseState(), 1);
    EXPECT_TRUE(Inspect(w).ScrollTimer()->isActive());
    // Dragging down to row 6 with the button held: rows 3-6.
    QTest::mouseMove(Viewport(w), RowNumber(w, 6));
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 3), QPoint(last, 6)));
    EXPECT_EQ(Inspect(w).SelRect(), grid->selection());
    // Over the band of total rows (its last visible row) nothing changes.
    QTest::mouseMove(Viewport(w), QPoint(RowNumber(w, 6).x(), grid->cellRect(0, grid->lastVisibleRow()).center().y()));
    EXPECT_EQ(grid->selection().bottom(), 6);

    // Below the visible rows: one row per tick, the rows scrolling under it.
    const QPoint below(RowNumber(w, 6).x(), Viewport(w)->height() + 30);
    QTest::mouseMove(Viewport(w), below);
    ASSERT_TRUE(WaitFor([&] { return grid->topRow() >= 4; }));
    const int t = grid->topRow();
    const QRect mid = grid->selection();
    // The last row above the band is selected, the one behind the band next.
    EXPECT_EQ(mid.bottom(), t + v - 2);
    EXPECT_EQ(mid.top(), 3);
    // Until the last row: then the selection stops there and the grid stops scrolling.
    ASSERT_TRUE(WaitFor([&] { return grid->selection().bottom() == 40; }));
    const int stopped = grid->topRow();
    QTest::qWait(200);
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 3), QPoint(last, 40)));
    EXPECT_EQ(grid->topRow(), stopped);
    EXPECT_FALSE(grid->recordAt(grid->selection().bottom()).InBand);
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, below);
    EXPECT_FALSE(Inspect(w).ScrollTimer()->isActive());
    EXPECT_EQ(Inspect(w).MouseState(), 1);  // armed for a drag, a move or a double click
    // The current row stays where the selection began.
    EXPECT_EQ(grid->currentCell().y(), 3);

    // Upwards: above the first row shown the grid scrolls back, the selection
    // spanning from the pressed row to the row on top.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 1, grid->topRow()));
    const int pressed = grid->topRow() + 2;
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, RowNumber(w, pressed));
    QTest::mouseMove(Viewport(w), QPoint(RowNumber(w, pressed).x(), -20));
    ASSERT_TRUE(WaitFor([&] { return grid->topRow() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return grid->selection().top() == 1; }));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(RowNumber(w, pressed).x(), -20));
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 1), QPoint(last, pressed)));
    EXPECT_EQ(grid->currentCell().y(), pressed);

    // A click on a normal cell selects it and disarms the mouse state.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 2, 4));
    EXPECT_EQ(grid->selection(), QRect(QPoint(2, 4), QPoint(2, 4)));
    EXPECT_EQ(Inspect(w).MouseState(), 0);
    EXPECT_EQ(CountRows(sheet), 40);
    EXPECT_FALSE(Inspect(w).Modified());
}

TEST_F(MouseTest, HeaderSelectsColumnsTheCornerAllRowsAndBlankRowNumbersNothing) {
    TMDIChild* w = OpenRows("a.rsf", 5);
    ASSERT_TRUE(w);
    Select(w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    const int last = grid->columnCount() - 1;
    ASSERT_EQ(last, 3);

    // Header from column 1 to column 2: both columns from the header row to the last row.
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 1, 0));
    QTest::mouseMove(Viewport(w), CellCentre(w, 2, 0));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 2, 0));
    EXPECT_EQ(grid->selection(), QRect(QPoint(1, 0), QPoint(2, 5)));
    EXPECT_EQ(Inspect(w).MouseState(), 1);
    // Moving over the row numbers leaves the columns as they are.
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 3, 0));
    QTest::mouseMove(Viewport(w), RowNumber(w, 2));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 2));
    EXPECT_EQ(grid->selection(), QRect(QPoint(3, 0), QPoint(3, 5)));

    // The corner: every row of the sheet over every column.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 0, 0));
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 1), QPoint(last, 5)));

    // A row number without a row selects nothing.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 8));
    EXPECT_EQ(grid->selection(), QRect(QPoint(0, 1), QPoint(last, 5)));

    // A column border of the header still sizes the column.
    const QRect h1 = grid->cellRect(1, 0);
    const QPoint border(h1.right() + 1, h1.center().y());
    const int width = grid->columnWidth(1);
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, border);
    QTest::mouseMove(Viewport(w), border + QPoint(25, 0));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, border + QPoint(25, 0));
    EXPECT_EQ(grid->columnWidth(1), width + 25);
    EXPECT_EQ(Inspect(w).MouseState(), 0);
}

TEST_F(MouseTest, AColumnSelectionPastTheRightEdgeScrollsOneColumnAtATime) {
    TMDIChild* w = OpenRows("a.rsf", 3);
    ASSERT_TRUE(w);
    Select(w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    // Columns wide enough that only one fits.
    for (int c = 1; c <= 3; ++c) grid->setColumnWidth(c, 300);
    QApplication::processEvents();
    ASSERT_EQ(grid->visibleColCount(), 1);
    ASSERT_LT(grid->leftCol() + grid->visibleColCount(), grid->columnCount());

    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 1, 0));
    const QPoint right(Viewport(w)->width() + 20, CellCentre(w, 1, 0).y());
    QTest::mouseMove(Viewport(w), right);
    ASSERT_TRUE(WaitFor([&] { return grid->selection().right() == 3; }));
    EXPECT_GT(grid->leftCol(), 1);
    EXPECT_EQ(grid->selection().left(), 1);
    EXPECT_EQ(grid->selection().top(), 0);
    // Back over the row numbers the grid scrolls left, the selection shrinking with it.
    QTest::mouseMove(Viewport(w), QPoint(2, CellCentre(w, 1, 0).y()));
    ASSERT_TRUE(WaitFor([&] { return grid->leftCol() == 1; }));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(2, 5));
    EXPECT_EQ(grid->selection(), QRect(QPoint(1, 0), QPoint(1, 3)));
}

TEST_F(MouseTest, RightButtonOpensTheRowOrColumnMenu) {
    TMDIChild* w = OpenRows("a.rsf", 5);
    ASSERT_TRUE(w);
    Select(w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    QMenu* rows = Inspect(w).Popup(1);
    QMenu* cols = Inspect(w).Popup(2);
    auto rightClick = [&](const QPoint& at) {
        QTest::mouseClick(Viewport(w), Qt::RightButton, {}, at);
        QApplication::processEvents();
    };

    // On a single cell the current cell moves there before the row menu opens.
    grid->setCurrentCell(1, 1);
    rightClick(CellCentre(w, 2, 4));
    EXPECT_EQ(grid->currentCell(), QPoint(2, 4));
    EXPECT_TRUE(rows->isVisible());
    rows->hide();
    // A block stays selected.
    grid->setSelection(QRect(QPoint(1, 1), QPoint(2, 3)));
    rightClick(CellCentre(w, 3, 5));
    EXPECT_EQ(grid->selection(), QRect(QPoint(1, 1), QPoint(2, 3)));
    EXPECT_TRUE(rows->isVisible());
    rows->hide();
    // With a whole column selected the column menu opens instead.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 2, 0));
    rightClick(CellCentre(w, 1, 2));
    EXPECT_TRUE(cols->isVisible());
    EXPECT_FALSE(rows->isVisible());
    cols->hide();
    EXPECT_EQ(grid->selection().top(), 0);
}

TEST_F(MouseTest, RowsGrabbedByTheEdgeOfTheRowNumbersMoveAsABlock) {
    TMDIChild* w = OpenRows("a.rsf", 6, {2, 3, 5});
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    const int edge = Inspect(w).RowNumberEdge();
    ASSERT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6"}));
    auto children = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < NodeOf(sheet)->childCount(); ++i) out.push_back(NodeOf(sheet)->child(i)->text(0).toStdString());
        return out;
    };
    ASSERT_EQ(children(), (std::vector<std::string>{"r2", "r3", "r5"}));

    // Rows 2-3 selected, then the edge shows the row-moving cursor.
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 2));
    QTest::mouseMove(Viewport(w), RowNumber(w, 3));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 3));
    Hover(Viewport(w), QPoint(edge, RowNumber(w, 2).y()));
    EXPECT_EQ(Viewport(w)->cursor().shape(), Qt::SplitVCursor);
    Hover(Viewport(w), QPoint(edge - 4, RowNumber(w, 2).y()));
    EXPECT_NE(Viewport(w)->cursor().shape(), Qt::SplitVCursor);

    // Grabbed at the edge and let go on row 6: they become rows 5 and 6.
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 2).y()));
    EXPECT_TRUE(grid->rowMoving());
    QTest::mouseMove(Viewport(w), QPoint(edge, RowNumber(w, 4).y()));
    QTest::mouseMove(Viewport(w), QPoint(edge, RowNumber(w, 6).y()));
    EXPECT_EQ(grid->rowMoveTarget(), 6);
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 6).y()));
    EXPECT_FALSE(grid->rowMoving());
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r4", "r5", "r6", "r2", "r3"}));
    EXPECT_EQ(Serials(sheet), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(children(), (std::vector<std::string>{"r5", "r2", "r3"}));
    EXPECT_EQ(Names(RowAt(sheet, 4)), (std::vector<std::string>{"sub2"}));  // the breakdown came along
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).MouseState(), 0);
    EXPECT_EQ(grid->selection().width(), 1);  // back to the cell it started from
    EXPECT_EQ(inst.undo.Count(), 2);           // one step: the block relocated

    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_EQ(children(), (std::vector<std::string>{"r2", "r3", "r5"}));

    // Upwards: row 5 grabbed and let go on row 1 becomes the first row.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 5));
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 5).y()));
    QTest::mouseMove(Viewport(w), QPoint(edge, RowNumber(w, 1).y()));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 1).y()));
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r5", "r1", "r2", "r3", "r4", "r6"}));

    // Let go below the last row: nothing changes.
    const int entries = inst.undo.Count();
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, RowNumber(w, 2));
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 2).y()));
    QTest::mouseMove(Viewport(w), QPoint(edge, RowNumber(w, 10).y()));
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 10).y()));
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r5", "r1", "r2", "r3", "r4", "r6"}));
    EXPECT_EQ(inst.undo.Count(), entries);

    // Without a row selection the edge is only the row numbers.
    QTest::mouseClick(Viewport(w), Qt::LeftButton, {}, CellCentre(w, 1, 1));
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 3).y()));
    EXPECT_FALSE(grid->rowMoving());
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, QPoint(edge, RowNumber(w, 3).y()));
    EXPECT_EQ(grid->selection().top(), 3);
}

TEST_F(MouseTest, DoubleClickOnASelectedRowNumberGoesIntoItsBreakdown) {
    TMDIChild* w = OpenRows("a.rsf", 4, {2});
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    TData* r2 = RowAt(sheet, 1);
    // A real double click: press, release, press, double click, release.
    const QPoint at = RowNumber(w, 2);
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, at);
    QTest::mousePress(Viewport(w), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Viewport(w), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Viewport(w), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(Inspect(w).SelectedSheet(), r2);
    EXPECT_EQ(Names(r2), (std::vector<std::string>{"sub2"}));
    EXPECT_EQ(Inspect(w).MouseState(), 0);
    EXPECT_FALSE(Inspect(w).EditorOpen());
}

}  // namespace
