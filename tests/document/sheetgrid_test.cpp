/*
 * Builds sheets of linked records, shows them in a real SheetGrid and checks the result mostly by
 * reading pixels grabbed from its viewport. The fixture chains data rows and total rows under one
 * sheet record, and Show() then creates a grid sized to an exact number of full rows, from which
 * the expected row numbers follow. Rows are therefore added before Show(), or followed by
 * refresh(). Input tests send Qt key and mouse events and compare the current cell, the selection,
 * the top row and the emitted signals. A few tests without the fixture cover the font metrics, the
 * colour conversion and the painting of the summary panel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "document/sheetgrid.h"
#include "document/statuspanel.h"
#include "document/wincolor.h"

using namespace tavix;

namespace {

// Counts record columns. Grid column 0 holds the row numbers, so record column c is shown in grid
// column c + 1 and the last one is grid column ColumnsShown.
constexpr int ColumnsShown = 5;
// The low byte is red and the third byte is blue, so 0x000000FF is red. Red and cyan are exact
// inverses, which the selection test relies on.
constexpr int32_t Red = 0x000000FF, Cyan = 0x00FFFF00, White = 0x00FFFFFF;
const QColor WindowColour(200, 255, 200);  // distinct from the white of blank cells

// Records just need a non-null node to count as being in the tree, so captions are ignored.
struct Node : TreeNodeRef {
    void SetCaption(const std::string&) override {}
};

QColor At(const QImage& img, QPoint p) { return QColor(img.pixel(p)); }
// A point inside a cell, away from its text, and inside a partly visible row.
QPoint Inside(const QRect& r) { return r.topLeft() + QPoint(1, 3); }

// Bounding box of the dark pixels of a rectangle of the image.
QRect Ink(const QImage& img, const QRect& area, int threshold = 110) {
    // Clipping keeps pixel() inside the image. Callers should pass light backgrounds: qGray of
    // pure red is 255 * 11 / 32 = 87, below the threshold of 110, so a red cell would count as ink
    // from edge to edge.
    const QRect r = area & img.rect();
    // Uniting with a null rectangle yields the other one, so the first dark pixel starts the box,
    // and an area without ink returns a null rectangle.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < threshold) box |= QRect(x, y, 1, 1);
    return box;
}

class SheetGridTest : public ::testing::Test {
protected:
    Document doc;
    TData* sheet = nullptr;
    // Declared after doc so that it is destroyed first, while the records it shows still exist.
    std::unique_ptr<SheetGrid> grid;

    void SetUp() override {
        // The substitution is registered before a grid is created, so that the text is measured
        // and drawn with IPAGothic where the named font is not installed.
        QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
        sheet = doc.Append(NewRecord(ColumnsShown));
    }

    // The new record knows its owner but is in no chain yet; the caller has to pass it to Link().
    TData* NewRow(int kind, int32_t back, const std::string& value) {
        TData* r = doc.Append(NewRecord(ColumnsShown));
        r->Kind = kind;
        r->Owner = sheet;
        for (int c = 0; c < ColumnsShown; ++c) {
            r->SetBackColors(c, back);
            r->SetValues(c, value);
        }
        return r;
    }
    // Appends to the end of a chain. Walking the address of each Next pointer lets an empty chain
    // need no special case: the loop does not run, *head is set and Prev becomes null.
    static void Link(TData** head, TData* r) {
        TData** at = head;
        TData* prev = nullptr;
        while (*at) {
            prev = *at;
            at = &(*at)->Next;
        }
        *at = r;
        r->Prev = prev;
    }
    void AddRows(int n, int32_t back = Red) {
        // Names continue from the rows already linked, so after three rows the next call starts
        // with r4.
        for (int i = 0; i < n; ++i) Link(&sheet->Rows, NewRow(0, back, "r" + std::to_string(CountRows(sheet) + 1)));
    }
    void AddTotals(int n, int32_t back = Cyan) {
        // Totals differ from data rows by Kind 1 and by hanging in a chain of their own, so
        // CountRows and the row names are not affected by them.
        for (int i = 0; i < n; ++i) Link(&sheet->TotalRows, NewRow(1, back, "T"));
    }

    // A grid showing `rows` full rows and `partial` pixels of the next one.
    void Show(int rows, int partial = 8, int width = 420, std::vector<GridColumn> cols = {}) {
        grid = std::make_unique<SheetGrid>();
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Base, WindowColour);
        grid->setPalette(pal);
        if (cols.empty())
            for (int c = 0; c < ColumnsShown; ++c) cols.push_back({QString("列%1").arg(c), 60, c});
        // By default record column c gets a heading and a width of 60; tests on column widths
        // count on that number.
        grid->setColumns(cols);
        grid->setSheet(sheet);
        // A row takes its height plus one grid line. The header is one more row, so 20 visible
        // rows need 21 steps and the partial pixels on top.
        const int step = grid->defaultRowHeight() + SheetGrid::GridLineWidth;
        grid->resize(width, (rows + 1) * step + partial);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        // Room for a horizontal scroll bar, when there is one.
        for (int i = 0; i < 2; ++i)
            grid->resize(width, (rows + 1) * step + partial + grid->height() - grid->viewport()->height());
        // The row arithmetic in the tests holds just for this count. Note that a failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(grid->visibleRowCount(), rows);
    }
    // Grabs the viewport and not the whole widget, so the coordinates of cellRect() apply to the
    // image without an offset. The image is a copy: after a change a new one has to be taken.
    QImage Shot() { return grid->viewport()->grab().toImage(); }
    QColor CellColour(const QImage& img, int col, int row) {
        QRect r = grid->cellRect(col, row);
        EXPECT_FALSE(r.isNull()) << col << "," << row;
        return At(img, Inside(r));
    }
    bool RowNumberShown(const QImage& img, int row) {
        QRect r = grid->cellRect(0, row).adjusted(13, 1, -1, -1);  // right of any image
        return !Ink(img, r).isNull();
    }
    // Focus is given after activation, and the wait is needed because the window system activates
    // windows asynchronously.
    void Focus() {
        grid->activateWindow();
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        ASSERT_TRUE(grid->hasFocus());
    }
};

}  // namespace

TEST(GridFontMetrics, UnitRowHeightAndRowNumberColumnFromFontHeight) {
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPixelSize(13);
    // The second argument is a lower limit for the row height. 14 is below the 17 that the font
    // needs and changes nothing, while 21 below takes over.
    GridMetrics m = GridFontMetrics(f, 14);
    EXPECT_EQ(m.Unit, 9);
    EXPECT_EQ(m.RowHeight, 17);
    EXPECT_EQ(m.RowNumberWidth, 26);
    EXPECT_EQ(GridFontMetrics(f, 21).RowHeight, 21);  // never thinner than a scroll bar
}

TEST(WinColor, PlainAndSystemColours) {
    // Each role gets a colour of its own, so a value mapped to the wrong role cannot pass by
    // chance.
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Base, QColor(4, 5, 6));
    pal.setColor(QPalette::Text, QColor(7, 8, 9));
    pal.setColor(QPalette::Dark, QColor(10, 11, 12));
    pal.setColor(QPalette::Highlight, QColor(13, 14, 15));
    const struct {
        // Kept unsigned because values such as 0x8000000F do not fit int32_t and a braced
        // initialiser would reject the narrowing. The cast in the loop makes them negative, as the
        // function receives them.
        uint32_t value;
        QColor expected;
    } cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},   {0x0000FF00u, QColor(0, 255, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},   {0x00123456u, QColor(0x56, 0x34, 0x12)},
        {0x8000000Fu, QColor(1, 2, 3)},     {0xFF00000Fu, QColor(1, 2, 3)},
        {0x80000005u, QColor(4, 5, 6)},     {0x80000008u, QColor(7, 8, 9)},
        {0x80000010u, QColor(10, 11, 12)},  {0x8000000Du, QColor(13, 14, 15)},
    };
    // With the top bit clear the value is a plain colour with red lowest: 0x00123456 is red 0x56,
    // green 0x34, blue 0x12. With it set the low byte picks a palette role, so 0x8000000F and
    // 0xFF00000F both give the button colour.
    for (const auto& c : cases)
        EXPECT_EQ(WinColor(static_cast<int32_t>(c.value), pal), c.expected) << std::hex << c.value;
    EXPECT_EQ(WinColorValue(QColor(0x56, 0x34, 0x12)), 0x00123456);
    EXPECT_EQ(WinColor(WinColorValue(QColor(9, 99, 199)), pal), QColor(9, 99, 199));
}

TEST_F(SheetGridTest, ThreeRowsAndTwoTotalsInTwentyVisibleRows) {
    AddRows(3);
    AddTotals(2);
    Show(20);
    QImage img = Shot();
    // Rows 1 to 3 are records, 4 to 18 are blank white lines and 19 and 20 are the totals. Row 21
    // is the partly visible one: it shows the window colour but still counts as part of the band.
    for (int row = 1; row <= 21; ++row) {
        GridRowRef ref = grid->recordAt(row);
        QColor expect = row <= 3 ? QColor(255, 0, 0) : row <= 18 ? QColor(Qt::white)
                        : row <= 20 ? QColor(0, 255, 255) : WindowColour;
        EXPECT_EQ(CellColour(img, 2, row), expect) << "row " << row;
        EXPECT_EQ(RowNumberShown(img, row), row <= 3) << "row " << row;
        EXPECT_EQ(ref.InBand, row >= 19) << "row " << row;
    }
    EXPECT_EQ(grid->recordAt(19).Record, sheet->TotalRows);
    EXPECT_EQ(grid->recordAt(20).Record, sheet->TotalRows->Next);
    EXPECT_EQ(grid->lastVisibleRow(), 20);

    // Scrolled down by five rows the totals stay in the last two visible rows.
    grid->verticalScrollBar()->setValue(6);
    EXPECT_EQ(grid->topRow(), 6);
    img = Shot();
    EXPECT_EQ(CellColour(img, 2, 23), QColor(Qt::white));
    EXPECT_EQ(CellColour(img, 2, 24), QColor(0, 255, 255));
    EXPECT_EQ(CellColour(img, 2, 25), QColor(0, 255, 255));
    EXPECT_EQ(CellColour(img, 2, 26), WindowColour);
    EXPECT_EQ(grid->recordAt(25).Record, sheet->TotalRows->Next);
    EXPECT_FALSE(RowNumberShown(img, 24));
    EXPECT_EQ(grid->lastVisibleRow(), 25);
}

TEST_F(SheetGridTest, RowsBehindTheBandComeOutByScrollingAndThePartlyVisibleRowIsBlanked) {
    AddRows(30);
    AddTotals(2);
    Show(20);
    QImage img = Shot();
    EXPECT_EQ(CellColour(img, 1, 18), QColor(255, 0, 0));
    EXPECT_EQ(CellColour(img, 1, 19), QColor(0, 255, 255));
    // Row 21 holds record 21 (red) but shows only the window colour, in every
    // column including the row numbers, down to the bottom of the grid.
    for (int col = 0; col <= ColumnsShown; ++col) EXPECT_EQ(CellColour(img, col, 21), WindowColour) << col;
    QRect partial = grid->cellRect(1, 21);
    EXPECT_EQ(At(img, QPoint(partial.left() + 5, grid->viewport()->height() - 1)), WindowColour);
    EXPECT_EQ(At(img, QPoint(partial.left() - 1, partial.top() + 3)), WindowColour);  // grid line covered

    // Rows 11 to 30 are now in full view and the band has moved to 29 and 30. Row 19, hidden
    // behind the totals before, shows its record, and record 28 is the last one above the band.
    grid->setTopRow(11);
    img = Shot();
    EXPECT_EQ(CellColour(img, 1, 19), QColor(255, 0, 0));
    EXPECT_TRUE(RowNumberShown(img, 19));
    EXPECT_EQ(grid->recordAt(28).Record, RowAt(sheet, 27));
    EXPECT_EQ(CellColour(img, 1, 29), QColor(0, 255, 255));
    EXPECT_EQ(CellColour(img, 1, 30), QColor(0, 255, 255));
}

// Keys bring a row the band covers out above it; below the last row and
// under the mouse the band keeps its total rows.
TEST_F(SheetGridTest, KeysNeverLandOnARowTheBandCovers) {
    AddRows(30);
    AddTotals(2);
    Show(20);
    // With 20 visible rows and two totals, row 18 is the last uncovered one. Moving down to 19
    // therefore needs a scroll to top row 2, which puts the band on 20 and 21.
    grid->setCurrentCell(1, 18);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->currentCell(), QPoint(1, 19));
    EXPECT_EQ(grid->topRow(), 2);
    EXPECT_FALSE(grid->recordAt(19).InBand);
    EXPECT_EQ(grid->recordAt(19).Record, RowAt(sheet, 18));
    // Each step keeps the current row just above the band, so the top row is the current row minus
    // 17: 30 - 17 = 13 at the end.
    for (int row = 20; row <= 30; ++row) {
        QTest::keyClick(grid.get(), Qt::Key_Down);
        EXPECT_EQ(grid->recordAt(row).Record, RowAt(sheet, row - 1)) << row;
    }
    EXPECT_EQ(grid->topRow(), 13);
    // The line below the last row is the first total row's place.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->currentCell(), QPoint(1, 31));
    EXPECT_EQ(grid->topRow(), 13);
    EXPECT_TRUE(grid->recordAt(31).InBand);
    EXPECT_EQ(grid->recordAt(31).Record, sheet->TotalRows);

    // The cell editor's moves step the same way.
    grid->setTopRow(1);
    // Row 25 has to be the 18th visible one, so the top row becomes 25 - 17 = 8.
    grid->stepCurrentCell(2, 25);
    EXPECT_EQ(grid->topRow(), 8);
    EXPECT_EQ(grid->recordAt(25).Record, RowAt(sheet, 24));

    // A click on the band, and a cell set for it, choose the total row shown there.
    grid->setTopRow(1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(1, 19).center());
    EXPECT_EQ(grid->currentCell(), QPoint(1, 19));
    EXPECT_EQ(grid->topRow(), 1);
    EXPECT_TRUE(grid->recordAt(19).InBand);
    // Unlike the key moves, setting a cell directly accepts a covered row and does not scroll.
    grid->setCurrentCell(2, 20);
    EXPECT_EQ(grid->topRow(), 1);
    EXPECT_TRUE(grid->recordAt(20).InBand);
}

TEST_F(SheetGridTest, GrowsBeyond99RowsSoEveryRowAndOneBlankLineCanBeReached) {
    AddRows(150, White);
    AddTotals(2);
    Show(20);
    // The header, 150 records, one blank line and two places for the totals: 154 rows, the last
    // being row 153.
    EXPECT_EQ(grid->rowCount(), 1 + 150 + 1 + 2);
    grid->setTopRow(100000);
    EXPECT_EQ(grid->topRow(), grid->rowCount() - 20);
    QImage img = Shot();
    EXPECT_EQ(grid->recordAt(150).Record, RowAt(sheet, 149));
    EXPECT_FALSE(grid->recordAt(150).InBand);
    EXPECT_TRUE(RowNumberShown(img, 150));
    EXPECT_FALSE(grid->recordAt(151).InBand);  // the blank line for typing
    EXPECT_EQ(grid->recordAt(151).Record, nullptr);
    EXPECT_EQ(grid->recordAt(grid->lastVisibleRow()).Record, sheet->TotalRows->Next);

    // The keyboard reaches the last grid row too.
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentCell(), QPoint(ColumnsShown, grid->rowCount() - 1));

    // A short sheet keeps 99 rows; rows added later grow the grid on refresh.
    Document other;
    TData* small = other.Append(NewRecord(1));
    grid->setSheet(small);
    EXPECT_EQ(grid->rowCount(), 100);
    // The current cell was on row 153, which the short sheet does not have, so changing sheets has
    // to pull it back into range.
    EXPECT_LE(grid->currentCell().y(), 99);
    grid->setSheet(sheet);
    AddRows(10, White);
    // AddRows links records without telling the grid; refresh() makes it count them again.
    grid->refresh();
    EXPECT_EQ(grid->rowCount(), 1 + 160 + 1 + 2);
}

TEST_F(SheetGridTest, RowImagesForSheetsAndLinks) {
    AddRows(4, White);
    Node n1, n2, childNode;
    TData* withChildren = RowAt(sheet, 0);
    withChildren->TreeNode = &n1;
    TData* child = doc.Append(NewRecord(ColumnsShown));
    child->Owner = withChildren;
    child->TreeNode = &childNode;
    withChildren->Rows = child;
    TData* childless = RowAt(sheet, 1);
    childless->TreeNode = &n2;
    // This row owns a record too, but one without a tree node. That does not count as a child, so
    // the row gets image 6 and not 4.
    childless->Rows = doc.Append(NewRecord(ColumnsShown));
    RowAt(sheet, 2)->LinkTarget = RowAt(sheet, 3);
    Show(10);
    QImage img = Shot();
    const QColor face = WinSystemColor(WinBtnFace, grid->palette());
    // Compares the grabbed pixels with the image drawn over the button face, which shows through
    // where the image is transparent. The image sits at the left edge, three pixels down. Counting
    // x from 1 leaves out the white raised edge of the cell.
    auto drawn = [&](int row, int image) {
        QRect r = grid->cellRect(0, row);
        QImage expect(12, 12, QImage::Format_RGB32);
        expect.fill(face);
        QPainter(&expect).drawPixmap(0, 0, SheetGrid::RowImage(image));
        for (int y = 1; y < 12; ++y)
            for (int x = 1; x < 12; ++x)
                if (img.pixel(r.left() + x, r.top() + 3 + y) != expect.pixel(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(drawn(1, 4));
    EXPECT_TRUE(drawn(2, 6));
    EXPECT_TRUE(drawn(3, 7));
    // Row 4 has neither a node nor a link. Together with the next check this also proves that
    // drawn() can fail and tells the images apart.
    EXPECT_FALSE(drawn(4, 4) || drawn(4, 6) || drawn(4, 7));
    EXPECT_FALSE(drawn(1, 6));

    // The window may answer the child question from its tree.
    grid->setChildNodeTest([](const TData*) { return false; });
    grid->repaintBody();
    img = Shot();
    EXPECT_TRUE(drawn(1, 6));
}

TEST_F(SheetGridTest, HeaderAndRowNumbersAreRaisedButtonFaceCells) {
    AddRows(1, Red);
    Show(5);
    QImage img = Shot();
    const QColor face = WinSystemColor(WinBtnFace, grid->palette());
    const QColor shadow = WinSystemColor(WinBtnShadow, grid->palette());
    // The corner, a column heading and a row-number cell beside a line without a record are drawn
    // alike. The white edge lies inside the cell, while the shadow lies one pixel past right() and
    // bottom(), on the grid line.
    for (QPoint cell : {QPoint(0, 0), QPoint(2, 0), QPoint(0, 3)}) {
        QRect r = grid->cellRect(cell.x(), cell.y());
        EXPECT_EQ(At(img, r.topLeft() + QPoint(3, 3)), face);
        EXPECT_EQ(At(img, QPoint(r.left(), r.top() + 5)), QColor(Qt::white));
        EXPECT_EQ(At(img, QPoint(r.left() + 5, r.top())), QColor(Qt::white));
        EXPECT_EQ(At(img, QPoint(r.left() + 5, r.bottom() + 1)), shadow);
        EXPECT_EQ(At(img, QPoint(r.right() + 1, r.top() + 5)), shadow);
    }
    // Header text centred, shown only for columns given a width.
    QRect h = grid->cellRect(2, 0);
    // The cell is shrunk by a pixel on each side to keep its edges out of the measurement.
    QRect ink = Ink(img, h.adjusted(1, 1, -1, -1));
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.center().x(), h.center().x(), 3);
    grid->setColumns({{"見えない", 0, 0}, {"幅あり", 60, 1}});
    // Widening the column afterwards gives the title room, yet it stays hidden because the column
    // was defined with width 0.
    grid->setColumnWidth(1, 60);
    img = Shot();
    EXPECT_TRUE(Ink(img, grid->cellRect(1, 0).adjusted(1, 1, -1, -1)).isNull());
    EXPECT_FALSE(Ink(img, grid->cellRect(2, 0).adjusted(1, 1, -1, -1)).isNull());
}

TEST_F(SheetGridTest, ValuesAreFormattedAlignedAndColoured) {
    AddRows(5, White);
    // 0 aligns left, 1 right and 2 centres; 7 stands for a value outside these and is expected to
    // be centred as well.
    const char* aligns[] = {"0", "1", "2", "7", "0"};
    for (int i = 0; i < 4; ++i) {
        TData* r = RowAt(sheet, i);
        r->SetValues(0, "123");
        r->SetAligns(0, aligns[i]);
    }
    TData* formatted = RowAt(sheet, 4);
    formatted->SetValues(0, "1234567");
    // Turns 1234567 into 1,234,567.
    formatted->SetFormats(0, "#,##0.");
    formatted->SetFontColors(1, 0x00FF0000);  // blue
    // Solid squares give large filled areas, so the scan through the middle of the cell finds pure
    // blue and not just blended edge pixels.
    formatted->SetValues(1, "■■");
    Show(8, 8, 600, {{"a", 150, 0}, {"b", 150, 1}});
    QImage img = Shot();
    auto inkOf = [&](int row) {
        QRect r = grid->cellRect(1, row);
        return std::make_pair(r, Ink(img, r));
    };
    auto [left, leftInk] = inkOf(1);
    // The small allowance covers the cell's text margin and the blank space within the glyphs.
    EXPECT_LE(leftInk.left() - left.left(), 4);
    auto [right, rightInk] = inkOf(2);
    EXPECT_LE(right.right() - rightInk.right(), 4);
    for (int row : {3, 4}) {
        auto [c, cInk] = inkOf(row);
        EXPECT_NEAR(cInk.center().x(), c.center().x(), 2) << "align " << aligns[row - 1];
    }
    const QFontMetrics fm(grid->font());
    auto [f, fInk] = inkOf(5);
    EXPECT_GT(fInk.width(), fm.horizontalAdvance("1234567"));  // the thousands separators
    QRect blue = grid->cellRect(2, 5);
    bool anyBlue = false;
    for (int x = blue.left(); x <= blue.right(); ++x)
        anyBlue |= At(img, QPoint(x, blue.center().y())) == QColor(0, 0, 255);
    EXPECT_TRUE(anyBlue);
}

TEST_F(SheetGridTest, FocusFramesOnTheSingleSelectedCellOnlyWhileFocused) {
    AddRows(3, Red);
    Show(6);
    grid->setCurrentCell(2, 2);
    const QColor frame = WinSystemColor(WinWindowFrame, grid->palette());
    Focus();
    QImage img = Shot();
    QRect r = grid->cellRect(2, 2);
    // The frame is two pixels thick: the points lie on its outer and inner ring, and the one at
    // offset (2, 2) already shows the cell's own red. The neighbouring cell must stay untouched.
    for (QPoint p : {r.topLeft(), r.topLeft() + QPoint(1, 1), r.bottomRight(), r.bottomRight() - QPoint(1, 1),
                     QPoint(r.center().x(), r.top()), QPoint(r.left() + 1, r.center().y())})
        EXPECT_EQ(At(img, p), frame) << p.x() << "," << p.y();
    EXPECT_EQ(At(img, r.topLeft() + QPoint(2, 2)), QColor(255, 0, 0));
    EXPECT_EQ(At(img, grid->cellRect(3, 2).topLeft()), QColor(255, 0, 0));
    // The grid stays its window's focused control while another window is active.
    {
        QWidget other;
        other.resize(50, 50);
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // hasFocus() is false while another window is active, so painting cannot depend on it
        // alone; the frame has to stay here.
        ASSERT_FALSE(grid->hasFocus());
        img = Shot();
        EXPECT_EQ(At(img, r.topLeft()), frame);
        EXPECT_EQ(At(img, r.topLeft() + QPoint(1, 1)), frame);
    }
    // The grid takes the focus back first, so that the missing frame below is the effect of
    // clearFocus() and not of the inactive window.
    Focus();
    grid->clearFocus();
    img = Shot();
    EXPECT_EQ(At(img, r.topLeft()), QColor(255, 0, 0));
    EXPECT_EQ(At(img, r.topLeft() + QPoint(1, 1)), QColor(255, 0, 0));

    // Another control of the same window taking the focus removes the frames.
    QWidget window;
    auto* inner = new SheetGrid(&window);
    auto* edit = new QLineEdit(&window);
    inner->setColumns({{"a", 60, 0}});
    inner->setSheet(sheet);
    inner->setGeometry(0, 0, 200, 100);
    edit->setGeometry(0, 110, 100, 20);
    window.resize(220, 140);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    inner->setCurrentCell(1, 1);
    const QRect ir = inner->cellRect(1, 1);
    inner->setFocus();
    EXPECT_EQ(At(inner->viewport()->grab().toImage(), ir.topLeft()), frame);
    // The same pixel that carried the frame a moment ago shows the cell's red again.
    edit->setFocus();
    EXPECT_EQ(At(inner->viewport()->grab().toImage(), ir.topLeft()), QColor(255, 0, 0));
}

TEST_F(SheetGridTest, MultiCellSelectionIsInverted) {
    AddRows(3, Red);
    Show(6);
    // Both corners are inclusive, so this covers columns 2 and 3 in rows 1 and 2. The current cell
    // becomes the second corner.
    grid->setSelection(QRect(QPoint(2, 1), QPoint(3, 2)));
    EXPECT_EQ(grid->currentCell(), QPoint(3, 2));
    QImage img = Shot();
    // Red (255, 0, 0) inverts to (0, 255, 255).
    EXPECT_EQ(CellColour(img, 2, 1), QColor(0, 255, 255));
    EXPECT_EQ(CellColour(img, 3, 2), QColor(0, 255, 255));
    EXPECT_EQ(CellColour(img, 4, 2), QColor(255, 0, 0));
    EXPECT_EQ(CellColour(img, 2, 3), QColor(255, 0, 0));
    // Whole rows, row-number column included.
    grid->setSelection(QRect(QPoint(0, 3), QPoint(ColumnsShown, 3)));
    img = Shot();
    const QColor face = WinSystemColor(WinBtnFace, grid->palette());
    EXPECT_EQ(At(img, grid->cellRect(0, 3).topLeft() + QPoint(3, 3)),
              QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
}

TEST_F(SheetGridTest, KeysMoveTheCurrentCellAndShiftExtendsTheSelection) {
    AddRows(40, White);
    Show(10);
    std::vector<std::pair<QPoint, QPoint>> selecting;  // (to, current at that moment)
    // Records the current cell during the signal as well, to prove that SelectCell is sent while
    // the old cell is still current.
    QObject::connect(grid.get(), &SheetGrid::SelectCell, [&](int c, int r) {
        selecting.push_back({QPoint(c, r), grid->currentCell()});
    });
    grid->setCurrentCell(1, 1);
    // Drops whatever the positioning call may have sent, so that just the two key presses are
    // counted.
    selecting.clear();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->currentCell(), QPoint(2, 2));
    ASSERT_EQ(selecting.size(), 2u);
    EXPECT_EQ(selecting[0], std::make_pair(QPoint(1, 2), QPoint(1, 1)));  // before the move
    EXPECT_EQ(selecting[1], std::make_pair(QPoint(2, 2), QPoint(1, 2)));

    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
    // (2, 2) stays as the anchor while the other corner moves to (3, 3). With keys the moving
    // corner is the current cell, so the plain Left below goes from (3, 3) to (2, 3) and drops the
    // range.
    EXPECT_EQ(grid->selection(), QRect(QPoint(2, 2), QPoint(3, 3)));
    QTest::keyClick(grid.get(), Qt::Key_Left);
    EXPECT_EQ(grid->selection(), QRect(QPoint(2, 3), QPoint(2, 3)));

    QTest::keyClick(grid.get(), Qt::Key_Up);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QTest::keyClick(grid.get(), Qt::Key_Up);  // stops at the first data row
    EXPECT_EQ(grid->currentCell(), QPoint(2, 1));
    QTest::keyClick(grid.get(), Qt::Key_End);
    EXPECT_EQ(grid->currentCell(), QPoint(ColumnsShown, 1));
    QTest::keyClick(grid.get(), Qt::Key_Home);
    EXPECT_EQ(grid->currentCell(), QPoint(1, 1));

    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    // A page is the number of visible rows: 1 + 10 = 11, and the view moves by the same amount.
    EXPECT_EQ(grid->currentCell(), QPoint(1, 11));
    EXPECT_EQ(grid->topRow(), 11);
    QTest::keyClick(grid.get(), Qt::Key_PageUp);
    EXPECT_EQ(grid->currentCell(), QPoint(1, 1));
    EXPECT_EQ(grid->topRow(), 1);

    // Moving below the view scrolls by whole rows.
    for (int i = 0; i < 12; ++i) QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->topRow(), 4);
    EXPECT_EQ(grid->lastVisibleRow(), 13);

    // Tab walks the row and wraps to the next one.
    grid->setCurrentCell(ColumnsShown - 1, 5);
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    QTest::keyClick(grid.get(), Qt::Key_Tab);
    EXPECT_EQ(grid->currentCell(), QPoint(1, 6));
    QTest::keyClick(grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentCell(), QPoint(ColumnsShown, 5));
}

TEST_F(SheetGridTest, InputHookTakesKeysFirst) {
    AddRows(3, White);
    Show(6);
    grid->setCurrentCell(1, 1);
    std::vector<int> seen;
    // Returning true swallows the event, so Down never reaches the grid and the row stays 1. Right
    // is seen by the hook too, but false lets it through. Other kinds of event also arrive here,
    // hence the type check before the cast.
    grid->setInputHook([&](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        seen.push_back(static_cast<QKeyEvent*>(e)->key());
        return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down;
    });
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->currentCell(), QPoint(2, 1));
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Down, Qt::Key_Right}));
}

TEST_F(SheetGridTest, MouseSelectsCellsAndRanges) {
    AddRows(10, White);
    Show(8);
    QWidget* vp = grid->viewport();
    QSignalSpy selects(grid.get(), &SheetGrid::SelectCell);
    QTest::mouseClick(vp, Qt::LeftButton, {}, grid->cellRect(2, 3).center());
    EXPECT_EQ(grid->currentCell(), QPoint(2, 3));
    EXPECT_EQ(selects.count(), 1);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, grid->cellRect(4, 5).center());
    EXPECT_EQ(grid->selection(), QRect(QPoint(2, 3), QPoint(4, 5)));
    // Differs from Shift with the arrow keys, where the current cell moves along with the range.
    EXPECT_EQ(grid->currentCell(), QPoint(2, 3));  // the anchor moved, not the cell
    // Dragging with the button held spans a range as well.
    QTest::mousePress(vp, Qt::LeftButton, {}, grid->cellRect(1, 1).center());
    QTest::mouseMove(vp, grid->cellRect(3, 2).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grid->cellRect(3, 2).center());
    EXPECT_EQ(grid->selection(), QRect(QPoint(1, 1), QPoint(3, 2)));
    // Fixed cells select nothing.
    QTest::mouseClick(vp, Qt::LeftButton, {}, grid->cellRect(0, 4).center());
    QTest::mouseClick(vp, Qt::LeftButton, {}, grid->cellRect(3, 0).center());
    // The cell where the drag began is still current, neither the drag's end (3, 2) nor one of the
    // two fixed cells just clicked.
    EXPECT_EQ(grid->currentCell(), QPoint(1, 1));
}

TEST_F(SheetGridTest, DraggingAHeaderBorderResizesTheColumn) {
    AddRows(1, White);
    Show(5);
    QWidget* vp = grid->viewport();
    QRect h = grid->cellRect(1, 0);
    // The border is the grid line one pixel right of the cell. Moving it by 30 turns the default
    // width of 60 into 90, and the next column starts one line further on.
    QPoint border(h.right() + 1, h.center().y());
    QTest::mousePress(vp, Qt::LeftButton, {}, border);
    QTest::mouseMove(vp, border + QPoint(30, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, border + QPoint(30, 0));
    EXPECT_EQ(grid->columnWidth(1), 90);
    EXPECT_EQ(grid->cellRect(2, 1).left(), h.left() + 90 + 1);
}

TEST_F(SheetGridTest, DoubleClickOnHeaderBorderFitsTheSelectedColumns) {
    AddRows(3, White);
    AddTotals(1);
    const QFontMetrics probe([] {
        QFont f(QStringLiteral("ＭＳ ゴシック"));
        f.setPixelSize(13);
        return f;
    }());
    // The widest value per record column, placed in the second row so that measuring has to look
    // beyond the first. Column 0 is left empty in all three rows.
    const std::vector<std::string> longest = {"", "x", "品名の長い値", "1234567", "yy"};
    for (int c = 0; c < ColumnsShown; ++c) {
        RowAt(sheet, 0)->SetValues(c, c == 0 ? "" : "a");
        RowAt(sheet, 1)->SetValues(c, longest[c]);
        RowAt(sheet, 2)->SetValues(c, "");
        // A format on an empty value must not add to the width, whatever it would print for it.
        RowAt(sheet, 2)->SetFormats(c, "#,##0.");
    }
    sheet->TotalRows->SetValues(2, std::string(40, 'W'));  // totals are not measured
    RowAt(sheet, 0)->SetValues(0, "");
    RowAt(sheet, 1)->SetValues(0, "");
    Show(8, 8, 700);
    const QFontMetrics fm(grid->font());
    // The expected width is the widest non-empty value with "11" appended as padding, plus one
    // pixel. For a column without values it would give 1, but there the grid is expected to leave
    // the width alone.
    auto fitted = [&](int c) {
        int w = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string& v = RowAt(sheet, i)->Values(c);
            if (!v.empty()) w = std::max(w, fm.horizontalAdvance(QString::fromStdString(v) + "11"));
        }
        return w + 1;
    };
    // The selection spans grid columns 2 to 4, so a double click on the border of column 2 fits
    // these three, which show record columns 1 to 3. Columns 1 and 5 keep their 60.
    grid->setSelection(QRect(QPoint(2, 1), QPoint(4, 1)));
    QRect h2 = grid->cellRect(2, 0);
    // A point two pixels inside the cell still counts as its border.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(h2.right() - 2, h2.center().y()));
    EXPECT_EQ(grid->columnWidth(1), 60);
    EXPECT_EQ(grid->columnWidth(2), fitted(1));
    EXPECT_EQ(grid->columnWidth(3), fitted(2));
    EXPECT_EQ(grid->columnWidth(4), fitted(3));
    EXPECT_EQ(grid->columnWidth(5), 60);
    EXPECT_LT(grid->columnWidth(3), fm.horizontalAdvance(QString(40, 'W')));

    // Outside the selection only that column; a column of empty values keeps its width.
    QRect h5 = grid->cellRect(5, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(h5.right() - 1, h5.center().y()));
    EXPECT_EQ(grid->columnWidth(5), fitted(4));
    EXPECT_EQ(grid->columnWidth(2), fitted(1));
    QRect h1 = grid->cellRect(1, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(h1.right() - 1, h1.center().y()));
    EXPECT_EQ(grid->columnWidth(1), 60);
}

TEST_F(SheetGridTest, DoubleClickOnACellAsksForTheEditorUnlessLocked) {
    AddRows(2, White);
    // Record column 1 of the second row, which is grid cell (2, 2).
    RowAt(sheet, 1)->SetLocks(1, "1");
    Show(6);
    QSignalSpy editor(grid.get(), &SheetGrid::EditorRequested);
    // Clicks first, as a real double click does, so the cell is already current when the editor is
    // asked for. takeLast() removes the signal again, which keeps the count at zero between calls,
    // and its argument tells whether the cell may be edited.
    auto dclick = [&](int col, int row) {
        QPoint p = grid->cellRect(col, row).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
        EXPECT_EQ(grid->currentCell(), QPoint(col, row));
        return editor.takeLast().at(0).toBool();
    };
    EXPECT_TRUE(dclick(2, 1));   // unlocked record
    EXPECT_FALSE(dclick(2, 2));  // locked cell
    EXPECT_TRUE(dclick(1, 2));   // other column of the same record
    EXPECT_TRUE(dclick(2, 4));   // blank line: typing there appends rows
    QRect h = grid->cellRect(3, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(h.left() + 3, h.center().y()));
    // The current cell is still (2, 4) on the blank line, so the answer is true as it was there.
    EXPECT_EQ(editor.count(), 1);  // away from a border: the current cell's editor
    EXPECT_TRUE(editor.takeLast().at(0).toBool());
}

TEST_F(SheetGridTest, HorizontalScrollingByWholeColumnsKeepsTheRowNumbers) {
    AddRows(2, Red);
    std::vector<GridColumn> cols;
    // Twelve grid columns share the five record columns, since several may show the same one. At
    // 80 pixels plus a line each, three of them take 243 of the 300 pixels and a fourth would need
    // 324, so column 5 cannot be seen without scrolling.
    for (int c = 0; c < 12; ++c) cols.push_back({QString::number(c), 80, c % ColumnsShown});
    Show(6, 8, 300, cols);
    const int firstX = grid->columnWidth(0) + SheetGrid::GridLineWidth;
    EXPECT_EQ(grid->cellRect(1, 1).left(), firstX);
    grid->setCurrentCell(1, 1);
    for (int i = 0; i < 4; ++i) QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->currentCell(), QPoint(5, 1));
    EXPECT_GT(grid->leftCol(), 1);
    QRect cur = grid->cellRect(5, 1);
    ASSERT_FALSE(cur.isNull());
    EXPECT_LE(cur.right(), grid->viewport()->width() - 1);
    // A column scrolled out of view has a null rectangle, even though the fixed column 0 stays in
    // place.
    EXPECT_TRUE(grid->cellRect(1, 1).isNull());
    EXPECT_EQ(grid->cellRect(grid->leftCol(), 1).left(), firstX);
    EXPECT_EQ(grid->cellRect(0, 1).left(), 0);
    // As far right as it goes, the last column is fully shown.
    grid->setLeftCol(100);
    QRect last = grid->cellRect(12, 1);
    ASSERT_FALSE(last.isNull());
    EXPECT_LE(last.right(), grid->viewport()->width() - 1);
    EXPECT_TRUE(grid->cellRect(grid->leftCol() - 1, 1).isNull());
    QImage img = Shot();
    EXPECT_TRUE(RowNumberShown(img, 1));
    EXPECT_EQ(CellColour(img, 12, 1), QColor(255, 0, 0));
}

TEST(PaintSummaryPanel, TitleLeftAndTotalRightOrTitleRightWithoutTotals) {
    // Repeated here because this test does not use the fixture that registers it.
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(13);
    TSmfPair pair;
    pair.Title = "合計";
    // Selects which value of the total row is printed, independent of the title.
    pair.ChildCol = 2;
    auto last = NewRecord(4);
    last->SetValues(2, "1234567");
    last->SetFormats(2, "#,##0.");
    const QRect rect(0, 0, 200, 20);
    // Paints onto a fresh white image with a fixed font and pen. The expected images go through
    // the same steps, so the comparison can demand equal pixels without a tolerance.
    auto render = [&](auto paint) {
        QImage img(200, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        paint(p);
        return img;
    };
    QImage withTotal = render([&](QPainter& p) { PaintSummaryPanel(p, rect, pair, last.get()); });
    QImage expected = render([&](QPainter& p) {
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "合計");
        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, "1,234,567");
    });
    EXPECT_EQ(withTotal, expected);
    // Without a total row the title takes the right side, where the total would have been.
    QImage titleOnly = render([&](QPainter& p) { PaintSummaryPanel(p, rect, pair, nullptr); });
    QImage expectedTitle = render([&](QPainter& p) {
        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, "合計");
    });
    EXPECT_EQ(titleOnly, expectedTitle);
    // The short title ends up within the right half, so ink on the left would mean it was also
    // drawn in its usual place.
    EXPECT_TRUE(Ink(titleOnly, QRect(0, 0, 100, 20)).isNull());

    // The last total row of a sheet, none without totals.
    Document doc;
    TData* s = doc.Append(NewRecord(1));
    EXPECT_EQ(LastTotalRow(s), nullptr);
    TData* t1 = doc.Append(NewRecord(1));
    TData* t2 = doc.Append(NewRecord(1));
    s->TotalRows = t1;
    t1->Next = t2;
    t2->Prev = t1;
    // The sheet points just to the first total row; the last one is found by following Next.
    EXPECT_EQ(LastTotalRow(s), t2);
}
