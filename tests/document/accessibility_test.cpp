// The document window as a screen reader reads it: the sheet grid as a
// table of what it paints, its events, the status bar's panels, and a name
// for every control a person can reach.
#include <QAccessible>
#include <QKeyEvent>
#include <QToolButton>

#include "../accessible_events.h"
#include "../accessible_walk.h"
#include "document/accessibility.h"
#include "windows_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// The tests here act on a real window through its widgets and read the outcome back through
// QAccessible, so each one checks the widget and its accessible interface against each other.
class AccessibilityTest : public WindowsTest {
protected:
    // The factories go in before the base fixture sets up. Qt keeps the interface it first makes
    // for an object, so a widget queried before its factory is installed would stay with the
    // generic one.
    void SetUp() override {
        InstallAccessibleFactories();
        WindowsTest::SetUp();
    }
    // Returns null when the window could not be opened, so callers assert on the result before
    // using it.
    TMDIChild* OpenEstimateWindow() {
        TMDIChild* w = Open("e.rsf", [this](const QString& p) { return WriteEstimate(*inst.defs, p); });
        if (w) w->FormActivate();
        return w;
    }
    static QAccessibleInterface* Of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
    static QAccessibleTableInterface* Table(TMDIChild* w) {
        QAccessibleInterface* iface = Of(Inspect(w).Grid());
        return iface ? iface->tableInterface() : nullptr;
    }
};

TEST_F(AccessibilityTest, TheGridIsATableOfWhatItPaints) {
    TMDIChild* w = OpenEstimateWindow();
    ASSERT_TRUE(w);
    Select(w, "総括書");
    SheetGrid* grid = Inspect(w).Grid();
    QAccessibleInterface* iface = Of(grid);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("総括書"));
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 3);
    // The grid's row 0 and column 0 hold the headings and row numbers, which the table leaves out
    // of its counts. Grid cell (column 1, row 1) is therefore table cell (0, 0).
    EXPECT_EQ(table->rowCount(), grid->rowCount() - 1);
    EXPECT_EQ(iface->childCount(), table->rowCount() * table->columnCount());
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("名称"));
    EXPECT_EQ(table->columnDescription(2), QStringLiteral("金額"));

    // Every visible cell reads as the grid paints it, the band's formatted total included.
    bool sawTotal = false;
    // Runs only over the rows in view, since the comparison is with what is painted. Note the
    // argument order: cellAt takes the row first, cellText the column.
    for (int row = 1; row <= grid->lastVisibleRow(); ++row)
        for (int col = 1; col < grid->columnCount(); ++col) {
            QAccessibleInterface* cell = table->cellAt(row - 1, col - 1);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name), grid->cellText(col, row)) << row << "," << col;
            // Remembers that the total turned up at all; the comparison above would also hold if
            // it were never painted.
            sawTotal = sawTotal || cell->text(QAccessible::Name) == QStringLiteral("1,234,567");
            // Children are numbered row by row over the three columns: grid row 2, column 1 gives
            // (2 - 1) * 3 + 0 = 3.
            EXPECT_EQ(iface->indexOfChild(cell), (row - 1) * 3 + (col - 1));
        }
    EXPECT_TRUE(sawTotal);
    QAccessibleInterface* first = table->cellAt(0, 0);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("建築工事"));
    QAccessibleTableCellInterface* cell = first->tableCellInterface();
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("名称"));
    EXPECT_EQ(cell->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    ASSERT_EQ(cell->rowHeaderCells().size(), 1);
    EXPECT_EQ(cell->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("1"));
    EXPECT_EQ(table->rowDescription(0), QStringLiteral("1"));
    // The last visible row belongs to the band, so it is described by a caption instead of a
    // number.
    EXPECT_EQ(table->rowDescription(grid->lastVisibleRow() - 1), QStringLiteral("合計行"));
    EXPECT_EQ(cell->table(), iface);

    // The current cell is the focused child; a point finds its cell.
    grid->setFocus();
    // The column comes first here: column 2, row 1 of the grid, hence column index 1 in the table.
    grid->setCurrentCell(2, 1);
    QAccessibleInterface* focused = iface->focusChild();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->tableCellInterface()->columnIndex(), 1);
    EXPECT_TRUE(focused->state().focused);
    const QRect r = focused->rect();
    // Accessible rectangles are in screen coordinates, as childAt expects, so the centre needs no
    // mapping.
    EXPECT_EQ(iface->childAt(r.center().x(), r.center().y()), focused);
    // Whole rows selected through the row numbers.
    grid->setSelection(QRect(QPoint(0, 2), QPoint(3, 3)));
    EXPECT_EQ(table->selectedRows(), (QList<int>{1, 2}));
    EXPECT_TRUE(table->cellAt(1, 0)->state().selected);
}

TEST_F(AccessibilityTest, MovesAndChangesAreAnnounced) {
    TMDIChild* w = OpenEstimateWindow();
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "躯体");
    ASSERT_TRUE(sheet);
    SheetGrid* grid = Inspect(w).Grid();
    grid->setCurrentCell(1, 1);
    // Created after the current cell is placed, so that the focus event looked for below comes
    // from the key press.
    AccessibleEvents events;
    QTest::keyClick(grid, Qt::Key_Down);
    // The loop checks the child index only on events it finds; this flag makes a missing event
    // fail too.
    bool focus = false;
    for (const auto& e : events.Events())
        if (e.Type == QAccessible::Focus && e.Object == grid) {
            focus = true;
            EXPECT_EQ(e.Child, 1 * 3 + 0);  // row 2, column 1
        }
    EXPECT_TRUE(focus);

    // A typed value changes the table; the open editor is the text inside its cell.
    events.Clear();
    // Column 2, row 1 of the grid is the cell read below as table cell (0, 1).
    grid->setCurrentCell(2, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    QAccessibleInterface* cell = Table(w)->cellAt(0, 1);
    ASSERT_EQ(cell->childCount(), 1);
    EXPECT_EQ(cell->child(0)->object(), Inspect(w).CellEditor());
    EXPECT_EQ(cell->child(0)->role(), QAccessible::EditableText);
    EXPECT_TRUE(cell->child(0)->state().focused);
    EXPECT_EQ(cell->indexOfChild(cell->child(0)), 0);
    Inspect(w).CellEditor()->setText(QStringLiteral("7"));
    // Return commits the text: the record behind the row takes the value, the table reports a
    // change, and the cell loses its editor child.
    QTest::keyClick(Inspect(w).CellEditor(), Qt::Key_Return);
    EXPECT_EQ(RowAt(sheet, 0)->Values(Qty), "7");
    bool changed = false;
    for (const auto& e : events.Events())
        changed = changed || (e.Type == QAccessible::TableModelChanged && e.Object == grid);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Table(w)->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("7"));
    EXPECT_EQ(Table(w)->cellAt(0, 1)->childCount(), 0);
}

TEST_F(AccessibilityTest, StatusPanelsSayTheirCaptionAndValue) {
    TMDIChild* w = OpenEstimateWindow();
    ASSERT_TRUE(w);
    frame.panels.show();
    QAccessibleInterface* bar = Of(&frame.panels);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    // The panel without a message still counts as a child, so the positions of the panels do not
    // depend on what they show.
    ASSERT_EQ(bar->childCount(), 3);
    // The name is the caption, a space and the value as displayed, with the thousands separators.
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("金額 1,234,567"));
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), QStringLiteral("数量 3"));
    EXPECT_EQ(bar->child(2)->text(QAccessible::Name), QString());  // no message
    EXPECT_EQ(bar->indexOfChild(bar->child(1)), 1);
    EXPECT_EQ(bar->child(1)->parent(), bar);
}

TEST_F(AccessibilityTest, EveryReachableControlOfTheWindowHasAName) {
    TMDIChild* w = OpenEstimateWindow();
    ASSERT_TRUE(w);
    // A tab page that is not current is hidden, so each page is brought to the front and its
    // events are processed before its controls are walked.
    for (int page : {0, 1}) {
        Inspect(w).PageTabs()->setCurrentIndex(page);
        QApplication::processEvents();
        // Comparing the joined list with an empty string, not just its size with zero, makes a
        // failure print the controls that lack a name.
        EXPECT_EQ(UnnamedControls(w).join(QStringLiteral("; ")).toStdString(), "") << "page " << page;
    }
    EXPECT_EQ(Of(Inspect(w).Tree())->text(QAccessible::Name), QStringLiteral("シート"));
    EXPECT_EQ(Of(Inspect(w).CellListButton())->text(QAccessible::Name), QStringLiteral("一覧を開く"));
    EXPECT_EQ(Of(Inspect(w).FieldListButton())->text(QAccessible::Name), QStringLiteral("一覧を開く"));

    // The summary form's fields are labelled by the layout's labels.
    const std::vector<TFieldText*>& fields = Inspect(w).FormFields();
    // Stops the test here if the form has a different number of fields, because both are indexed
    // below.
    ASSERT_EQ(fields.size(), 2u);
    const auto labels = Of(fields[0])->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("件名"));
    EXPECT_EQ(fields[0]->LabelText(), QStringLiteral("件名"));
    EXPECT_TRUE(Of(fields[1])->relations(QAccessible::Label).isEmpty());  // no label beside it
    // The caption is known even without a label widget, so a field's LabelText does not rest on
    // the label relation alone.
    EXPECT_EQ(fields[1]->LabelText(), QStringLiteral("金額"));
    // The field editor is named after the field it is on.
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QTest::mouseClick(fields[0], Qt::LeftButton);
    EXPECT_EQ(Of(Inspect(w).FormEditor())->text(QAccessible::Name), QStringLiteral("件名"));
}

}  // namespace
