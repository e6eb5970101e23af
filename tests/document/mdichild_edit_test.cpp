// Editing in the document window with real key and mouse events: the cell
// editor, row and sheet commands, the field editors and undo.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "../qt_printers.h"
#include "document/inputedit.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "mdichild_fixture.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Each test builds an Installation first and then its window, so the window goes before the
// settings, definitions and undo stack it works on, and the frame, a fixture member, outlives
// both. Grid cells are written as column, row: column 0 holds the row numbers, 1 the name, 2 数量
// and 3 金額, and data rows start at 1. RowAt counts from 0, so grid row 5 is RowAt(sheet, 4).
class MdiChildEditTest : public ::testing::Test {
protected:
    // The handler takes the place of the message box: it notes the text and answers at once, so a
    // refusal can be compared as a string and no test waits for a click.
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m.text);
            return MsgAnswer::Ok;
        });
    }
    // The handler holds this fixture's address, so it has to go before the fixture does. Clearing
    // it here also drops a handler that a test put in its place.
    void TearDown() override { SetMessageHandler({}); }

    // The caller's function writes doc.rsf, the frame is told the path, and only then is the
    // window created, since Create gets the frame and not a path. Returns null when Create fails,
    // which is why callers assert the result before using it.
    std::unique_ptr<TMDIChild> Open(Installation& inst, const std::function<bool(const QString&)>& write) {
        const QString path = dir.filePath("doc.rsf");
        EXPECT_TRUE(write(path));
        frame.Open(path);
        std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, inst.ctx));
        frame.active = w.get();
        if (!w) return w;
        w->resize(800, 600);
        // The window is really shown and activated because the tests look at keyboard focus, and
        // Qt gives no widget the focus while its window is inactive.
        w->show();
        QApplication::setActiveWindow(w.get());
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
        return w;
    }
    // Tests rely on this document's sheet 躯体 having two rows: 鉄筋 with 数量 2 and 金額 1200, then 型枠
    // with 数量 1. Its first blank line is therefore grid row 3.
    std::unique_ptr<TMDIChild> OpenEstimate(Installation& inst) {
        return Open(inst, [&inst](const QString& p) { return WriteEstimate(*inst.defs, p); });
    }
    // A breakdown "明細" under the summary with rows r1..rn; owners lists the
    // rows (1-based) that own a one-row sheet of their own.
    std::unique_ptr<TMDIChild> OpenRows(Installation& inst, int n, std::vector<int> owners = {}, int leveled = 1) {
        return Open(inst, [&, n, owners, leveled](const QString& p) {
            DocBuilder b;
            // The first two numbers are the record's own and its parent's, 0 standing for no
            // parent. A third argument of 1 puts the record among the parent's total rows, which
            // Names and CountRows leave out.
            b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
            TData* sheet = b.Add(2, 1, 0, {{Name, "明細"}});
            (void)sheet;
            b.Add(3, 2, 1, {{Name, "計"}});
            // Row i gets number 100 + i, its breakdown row 1000 + i and that breakdown's total
            // 2000 + i. With owners {2}, r2 is 102 and both 1002 and 2002 have 102 as parent. The
            // ranges stay apart as long as n is below 901.
            int seq = 100;
            for (int i = 1; i <= n; ++i) {
                TData* r = b.Add(seq + i, 2, 0, {{Name, "r" + std::to_string(i)}, {Qty, std::to_string(i)}}, i);
                // With 1 a row may have a breakdown of its own; tests pass 0 to get rows for which
                // making one is refused.
                r->Leveled = leveled;
                if (std::find(owners.begin(), owners.end(), i) != owners.end()) {
                    b.Add(1000 + i, seq + i, 0, {{Name, "sub" + std::to_string(i)}});
                    b.Add(2000 + i, seq + i, 1, {{Name, "小計"}});
                }
            }
            return b.Write(*inst.defs, p);
        });
    }

    // Walks the whole tree from the top and stops at the first item with this text, so a caption
    // used twice gives the upper one. Returns null when nothing matches.
    static TSheetNode* Node(TMDIChild& w, const QString& text) {
        for (QTreeWidgetItemIterator it(DocumentInspection(w).Tree()); *it; ++it)
            if ((*it)->text(0) == text) return dynamic_cast<TSheetNode*>(*it);
        return nullptr;
    }
    // Making the node current opens its sheet; the grid then gets the focus and the event loop is
    // run once, so that whatever the change queued is done before the test goes on.
    static void Select(TMDIChild& w, const QString& node) {
        DocumentInspection(w).Tree()->setCurrentItem(Node(w, node));
        DocumentInspection(w).Grid()->setFocus();
        QApplication::processEvents();
    }
    // Follows the Next chain, so the result is in stored row order and leaves out the total rows,
    // which hang on a chain of their own.
    static std::vector<std::string> Names(const TData* sheet) {
        std::vector<std::string> out;
        for (const TData* p = sheet->Rows; p; p = p->Next) out.push_back(p->Values(Name));
        return out;
    }
    // The numbers stored in the rows, read in chain order. After a change that renumbers correctly
    // this is 1, 2, 3 and so on without gaps.
    static std::vector<int> Serials(const TData* sheet) {
        std::vector<int> out;
        for (const TData* p = sheet->Rows; p; p = p->Next) out.push_back(p->Serial);
        return out;
    }
    // Sends press and release straight to the given widget, whether or not it has the focus. Tests
    // that care where the keyboard is must check the focus separately.
    static void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    // ASCII as key strokes; anything else as an input method commits it.
    static void Type(QWidget* w, const QString& text) { TypeText(text, w); }

    // Holds doc.rsf and is removed together with the fixture, so tests cannot see one another's
    // documents.
    QTemporaryDir dir;
    FakeFrame frame;
    // Texts in the order they were raised. Comparing the whole list also proves that no further
    // message came up earlier in the test.
    QStringList messages;
};

// Text on a blank line below the last row has to create the rows in between as well. The test
// checks that these fillers belong to the same undo step as the typed value, and that merely
// visiting a blank line creates nothing.
TEST_F(MdiChildEditTest, TypingOnTheThirdBlankLineMakesThreeRowsThatOneUndoRemoves) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    TData* sheet = Inspect(w).SelectedSheet();
    // Counts the records of the whole document, so a filler left behind by the undo would show
    // even if it no longer hung on the sheet.
    const size_t records = Inspect(w).Doc().DataList.size();
    ASSERT_EQ(CountRows(sheet), 2);

    // Opening and leaving a blank line without typing makes nothing.
    Inspect(w).Grid()->setCurrentCell(2, 4);
    Key(Inspect(w).Grid(), Qt::Key_F2);
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_TRUE(Inspect(w).CellEditor()->hasFocus());
    // Down leaves the editor through the same commit as after typing. The text is still empty, so
    // no row is made, nothing goes on the undo stack and the document stays unmodified.
    Key(Inspect(w).CellEditor(), Qt::Key_Down);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(CountRows(sheet), 2);
    EXPECT_EQ(inst.undo.Count(), 0);
    EXPECT_FALSE(Inspect(w).Modified());

    // A digit on the third blank line opens the editor with the digit in it.
    Inspect(w).Grid()->setCurrentCell(2, 5);
    Key(Inspect(w).Grid(), Qt::Key_5);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "5");
    // The cell's rectangle is in viewport coordinates while the editor is placed in the sheet
    // panel, so the corner is mapped across before comparing. The editor sits 2 pixels inside the
    // cell.
    EXPECT_EQ(Inspect(w).CellEditor()->geometry().topLeft(),
              Inspect(w).Grid()->viewport()->mapTo(Inspect(w).SheetPanel(), Inspect(w).Grid()->cellRect(2, 5).topLeft()) + QPoint(2, 2));
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    // Two rows were there and the text went to grid row 5, so rows 3 and 4 are made empty and row
    // 5 takes the "5": three new rows, one undo step.
    EXPECT_EQ(CountRows(sheet), 5);
    EXPECT_EQ(RowAt(sheet, 4)->Values(Qty), "5");
    EXPECT_EQ(RowAt(sheet, 2)->Values(Qty), "");
    EXPECT_EQ(Serials(sheet), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(inst.undo.Count(), 1);
    // Moving right is the default: the cell to the right of the edited one.
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(3, 5));

    // Undo has to remove the three rows together and leave the same sheet selected, not one
    // rebuilt under a new address.
    Inspect(w).Command(CommandId::Undo)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"鉄筋", "型枠"}));
    EXPECT_EQ(Inspect(w).Doc().DataList.size(), records);
    EXPECT_EQ(inst.undo.Count(), 0);
    EXPECT_EQ(Inspect(w).SelectedSheet(), sheet);
}

// Down from the cell editor never leaves the cell on a row that the band of
// total rows covers: the row comes out above the band.
TEST_F(MdiChildEditTest, MovesFromTheEditorBringARowCoveredByTheBandIntoView) {
    Installation inst;
    auto w = OpenRows(inst, 60);
    ASSERT_TRUE(w);
    Select(*w, "明細");
    SheetGrid* grid = Inspect(w).Grid();
    TData* sheet = Inspect(w).SelectedSheet();
    // The band covers the lowest visible line. If 20 rows are visible from row 1, the band lies on
    // row 20 and this is 19, so the first Down has to scroll to show row 20 above the band.
    const int above = grid->visibleRowCount() - 1;  // the last row above the one-row band
    ASSERT_GT(above, 2);
    // Both rows the cursor moves to must hold real records; on blank lines the record comparisons
    // below would mean nothing.
    ASSERT_LT(above + 2, 60);
    grid->setCurrentCell(2, above);
    Type(grid, "7");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Key(Inspect(w).CellEditor(), Qt::Key_Down);
    // The typed text must land in the row it was typed on, index above - 1, and not in the row
    // that comes into view after the move.
    EXPECT_EQ(RowAt(sheet, above - 1)->Values(Qty), "7");
    EXPECT_EQ(grid->currentCell(), QPoint(2, above + 1));
    EXPECT_FALSE(grid->recordAt(above + 1).InBand);
    EXPECT_EQ(grid->recordAt(above + 1).Record, RowAt(sheet, above));
    Type(grid, "9");
    Key(Inspect(w).CellEditor(), Qt::Key_Down);
    EXPECT_EQ(RowAt(sheet, above)->Values(Qty), "9");
    EXPECT_EQ(grid->recordAt(above + 2).Record, RowAt(sheet, above + 1));
    // A row hidden by the band could have its text written into the total row instead. The total
    // still being alone and without a quantity shows that did not happen.
    EXPECT_EQ(CountList(sheet->TotalRows), 1);
    EXPECT_EQ(sheet->TotalRows->Values(Qty), "");
}

// Esc works inside the editor: it brings back and selects the stored text but leaves the editor
// open. Leaving after that compares equal with the stored value, so it adds no undo step and does
// not mark the document as changed.
TEST_F(MdiChildEditTest, EscRestoresTheTextAndAnUnchangedCommitChangesNothing) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    Inspect(w).Grid()->setCurrentCell(1, 1);
    Type(Inspect(w).Grid(), "X");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "X");
    Key(Inspect(w).CellEditor(), Qt::Key_Escape);
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "鉄筋");
    EXPECT_EQ(Inspect(w).CellEditor()->selectedText(), "鉄筋");
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).SelectedSheet()->Rows->Values(Name), "鉄筋");
    EXPECT_EQ(inst.undo.Count(), 0);
    EXPECT_FALSE(Inspect(w).Modified());

    // A changed cell is one undo step of its own, and renames nothing else.
    Inspect(w).Grid()->setCurrentCell(2, 2);
    Type(Inspect(w).Grid(), "7");
    // Tab commits and moves one cell to the right, here from 数量 of row 2 to 金額.
    Key(Inspect(w).CellEditor(), Qt::Key_Tab);
    EXPECT_EQ(RowAt(Inspect(w).SelectedSheet(), 1)->Values(Qty), "7");
    EXPECT_EQ(inst.undo.Count(), 1);
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(3, 2));
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(RowAt(Inspect(w).SelectedSheet(), 1)->Values(Qty), "1");
}

// Covers two different locks: one on an existing record, which keeps the editor from opening, and
// one on the template for new rows, which must not stop text on a line that has no record yet.
TEST_F(MdiChildEditTest, LockedCellsRefuseTypingButBlankLinesTakeTextOverTheTemplatesLock) {
    Installation inst;
    inst.defs->Defs.RowDefs[0].Templates[0]->SetLocks(Qty, "1");
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    TData* first = Inspect(w).SelectedSheet()->Rows;
    // The lock is set on the loaded record itself, so it concerns this one cell; the name in
    // column 1 of the same row stays open.
    first->SetLocks(Qty, "1");
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Type(Inspect(w).Grid(), "9");
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(first->Values(Qty), "2");
    // A double click opens the editor on an open cell, never on a locked one.
    // (A real double click starts with a press, which QTest's double click leaves out.)
    const auto doubleClick = [&](int col, int row) {
        const QPoint at = Inspect(w).Grid()->cellRect(col, row).center();
        QTest::mousePress(Inspect(w).Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Inspect(w).Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Inspect(w).Grid()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    doubleClick(2, 1);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    doubleClick(1, 1);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    // Esc alone would leave the editor open, so Down follows to close it. The text is back to the
    // stored one by then and nothing is written.
    Key(Inspect(w).CellEditor(), Qt::Key_Escape);
    Key(Inspect(w).CellEditor(), Qt::Key_Down);
    EXPECT_FALSE(Inspect(w).EditorOpen());

    // The default row template locks 数量, yet a blank line has no record to lock it.
    Inspect(w).Grid()->setCurrentCell(2, 3);
    Type(Inspect(w).Grid(), "4");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    // Row 3 is the first blank line, so exactly one row is made. It takes the template's lock
    // along, yet the typed 4 is stored.
    ASSERT_EQ(CountRows(Inspect(w).SelectedSheet()), 3);
    EXPECT_EQ(RowAt(Inspect(w).SelectedSheet(), 2)->Values(Qty), "4");
    EXPECT_EQ(RowAt(Inspect(w).SelectedSheet(), 2)->Locks(Qty), "1");
    // Once made, the row's own lock holds.
    Inspect(w).Grid()->setCurrentCell(2, 3);
    Type(Inspect(w).Grid(), "5");
    EXPECT_FALSE(Inspect(w).EditorOpen());
}

// The four cases cross the direction setting with the place where Enter is pressed. The
// bottom-right cell is used because the two places differ only there.
TEST_F(MdiChildEditTest, EnterWrapsDifferentlyInTheGridAndInTheEditor) {
    // Enter at the bottom-right cell, moving right or down, in the grid or the editor.
    struct Case {
        bool right, inEditor;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    const int lastCol = 3;
    for (const Case& c : cases) {
        // A new installation per case, with the direction set before the window opens, keeps one
        // case's settings and undo steps out of the next.
        Installation inst;
        inst.settings.MoveRight = c.right;
        auto w = OpenEstimate(inst);
        ASSERT_TRUE(w);
        Select(*w, "躯体");
        const int lastRow = Inspect(w).Grid()->rowCount() - 1;
        // Moving down, both places go from the last row to row 1 of the same column. Moving right,
        // the editor wraps to the first cell (1, 1), while the grid stays where it is at the end.
        const QPoint to = !c.right ? QPoint(lastCol, 1) : c.inEditor ? QPoint(1, 1) : QPoint(lastCol, lastRow);
        Inspect(w).Grid()->setCurrentCell(lastCol, lastRow);
        ASSERT_EQ(Inspect(w).Grid()->currentCell(), QPoint(lastCol, lastRow));
        if (c.inEditor) {
            Key(Inspect(w).Grid(), Qt::Key_F2);
            ASSERT_TRUE(Inspect(w).EditorOpen());
            Key(Inspect(w).CellEditor(), Qt::Key_Return);
        } else {
            Key(Inspect(w).Grid(), Qt::Key_Return);
        }
        EXPECT_EQ(Inspect(w).Grid()->currentCell(), to) << "right " << c.right << " editor " << c.inEditor;
        EXPECT_FALSE(Inspect(w).EditorOpen());
        // In the middle of the sheet both move alike.
        Inspect(w).Grid()->setCurrentCell(1, 2);
        Key(Inspect(w).Grid(), Qt::Key_Return);
        EXPECT_EQ(Inspect(w).Grid()->currentCell(), c.right ? QPoint(2, 2) : QPoint(1, 3));
    }
}

// Inside the editor an arrow moves the caret as long as there is text to move through, and leaves
// the cell once the caret stands at the edge. F2 opens with the whole text selected, which takes
// one extra key to undo.
TEST_F(MdiChildEditTest, ArrowKeysInTheEditor) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    Inspect(w).Grid()->setCurrentCell(2, 1);  // 数量 "2"
    Key(Inspect(w).Grid(), Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->selectedText(), "2");
    // The first Left only puts the caret at the end.
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_FALSE(Inspect(w).CellEditor()->hasSelectedText());
    EXPECT_EQ(Inspect(w).CellEditor()->cursorPosition(), 1);
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->cursorPosition(), 0);
    // The text "2" has caret positions 1 and 0. The first Left went to 1, the second to 0, and
    // this third one has nowhere to go, so it commits and moves to the cell on the left.
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(1, 1));

    // With part of the text selected from its start, the caret counts as at position 0.
    Inspect(w).Grid()->setCurrentCell(3, 1);  // 金額 "1200"
    Key(Inspect(w).Grid(), Qt::Key_F2);
    // On "1200" the first Left puts the caret at 4 and the second at 3. Shift+Home then selects
    // from 0 to 3, which is "120", with the caret at the start, so one more Left leaves the cell.
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    Key(Inspect(w).CellEditor(), Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_EQ(Inspect(w).CellEditor()->selectedText(), "120");
    Key(Inspect(w).CellEditor(), Qt::Key_Left);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(2, 1));
    Inspect(w).Grid()->setCurrentCell(1, 1);

    // Right at the end of the text leaves to the next cell; Up from the first row wraps to the last.
    Key(Inspect(w).Grid(), Qt::Key_F2);
    Key(Inspect(w).CellEditor(), Qt::Key_End);
    Key(Inspect(w).CellEditor(), Qt::Key_Right);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(2, 1));
    Key(Inspect(w).Grid(), Qt::Key_F2);
    Key(Inspect(w).CellEditor(), Qt::Key_Up);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    // The last row of the grid counts the blank lines too, so Up from row 1 lands far below the
    // two data rows.
    EXPECT_EQ(Inspect(w).Grid()->currentCell(), QPoint(2, Inspect(w).Grid()->rowCount() - 1));

    // The keys the editor hands on to the grid keep their modifiers: Shift extends the selection.
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Key(Inspect(w).Grid(), Qt::Key_F2);
    Key(Inspect(w).CellEditor(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    // The selection still starts at row 1, where the editor was. Had Shift been lost on the way to
    // the grid, the cursor would have moved on alone and the top would have changed with it.
    EXPECT_EQ(Inspect(w).Grid()->selection().top(), 1);
    EXPECT_GT(Inspect(w).Grid()->selection().bottom(), 1);
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Key(Inspect(w).Grid(), Qt::Key_F2);
    Key(Inspect(w).CellEditor(), Qt::Key_End);
    Key(Inspect(w).CellEditor(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    // QRect built from two points includes both corners, so this is the edited cell and the one to
    // its right.
    EXPECT_EQ(Inspect(w).Grid()->selection(), QRect(QPoint(2, 1), QPoint(3, 1)));

    // Ctrl with any key does nothing in the grid.
    Inspect(w).Grid()->setCurrentCell(1, 1);
    Key(Inspect(w).Grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(Inspect(w).EditorOpen());
}

// Deleting acts on whole rows, that is a selection that begins in column 0. Rows 2, 3 and 5 own
// breakdowns, so two nodes have to go with their rows and the one for r5 has to stay.
TEST_F(MdiChildEditTest, DeletingRowsTwoAndThreeRenumbersAndRemovesTheirNodes) {
    Installation inst;
    auto w = OpenRows(inst, 5, {2, 3, 5});
    ASSERT_TRUE(w);
    Select(*w, "明細");
    TData* sheet = Inspect(w).SelectedSheet();
    EXPECT_EQ(NodeOf(sheet)->childCount(), 3);

    // A cell selection deletes nothing, yet the document counts as changed.
    Inspect(w).Grid()->setSelection(QRect(QPoint(1, 2), QPoint(2, 3)));
    Inspect(w).Command(CommandId::RowDelete)->trigger();
    EXPECT_EQ(CountRows(sheet), 5);
    EXPECT_EQ(inst.undo.Count(), 0);
    // The refused deletion marked the document as changed. Clearing the flag makes the later check
    // speak for the real deletion alone.
    Inspect(w).SetModified(false);

    // Whole rows through the row numbers: press on row 2, drag to row 3.
    const auto rowNumber = [&](int row) { return Inspect(w).Grid()->cellRect(0, row).center(); };
    QTest::mousePress(Inspect(w).Grid()->viewport(), Qt::LeftButton, {}, rowNumber(2));
    // The drag stays in the row-number column, which turns it into a selection of whole rows from
    // 2 to 3.
    QTest::mouseMove(Inspect(w).Grid()->viewport(), rowNumber(3));
    QTest::mouseRelease(Inspect(w).Grid()->viewport(), Qt::LeftButton, {}, rowNumber(3));
    EXPECT_EQ(Inspect(w).Grid()->selection().left(), 0);
    EXPECT_EQ(Inspect(w).Grid()->selection().top(), 2);
    EXPECT_EQ(Inspect(w).Grid()->selection().bottom(), 3);
    Inspect(w).Command(CommandId::RowDelete)->trigger();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r4", "r5"}));
    // r4 and r5 move up to 2 and 3, so their stored numbers must follow their new places.
    EXPECT_EQ(Serials(sheet), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(NodeOf(sheet)->childCount(), 1);
    EXPECT_EQ(NodeOf(sheet)->child(0)->text(0), "r5");
    // The current row stays where the selection began.
    EXPECT_EQ(Inspect(w).Grid()->currentCell().y(), 2);
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(inst.undo.Count(), 1);

    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5"}));
    // The undo must bring back the nodes as well as the rows, and in row order ahead of r5, not
    // appended after it.
    ASSERT_EQ(NodeOf(sheet)->childCount(), 3);
    EXPECT_EQ(NodeOf(sheet)->child(0)->text(0), "r2");
    EXPECT_EQ(NodeOf(sheet)->child(1)->text(0), "r3");
}

// Inserting works relative to the current line: before the row on it, or, on a blank line further
// down, after filling the gap. Rows offered by the shared sheet are inserted by the same rule.
TEST_F(MdiChildEditTest, InsertCommandsFillTheGapAndTheSharedMenusFollowTheSharedSheet) {
    Installation inst;
    auto w = OpenRows(inst, 3);
    ASSERT_TRUE(w);
    Select(*w, "明細");
    TData* sheet = Inspect(w).SelectedSheet();
    Inspect(w).Grid()->setCurrentCell(1, 6);
    Inspect(w).Trigger(CommandId::RowInsert, 0);
    EXPECT_EQ(CountRows(sheet), 6);
    EXPECT_EQ(Serials(sheet), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Inspect(w).Modified());
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(CountRows(sheet), 3);

    // Before the current row when it has one.
    Inspect(w).Grid()->setCurrentCell(1, 2);
    Inspect(w).TemplateItems("RowIns2").value(0)->trigger();
    // The inserted row has no name yet, so it shows as an empty string between r1 and r2.
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "", "r2", "r3"}));

    // This document has no second top sheet: the "共有" items stay empty.
    emit Inspect(w).Popup(1)->aboutToShow();
    EXPECT_TRUE(w->findChild<QMenu*>("NShare2")->actions().isEmpty());

    // The estimate's shared sheet offers its row; choosing it on row 8 of a 5-row sheet.
    Installation inst2;
    auto e = OpenEstimate(inst2);
    ASSERT_TRUE(e);
    Select(*e, "躯体");
    TData* body = Inspect(e).SelectedSheet();
    // Emitting the signal runs what opening the menu would run, without a popup that would wait
    // for input. The items are read only after this.
    emit Inspect(e).Popup(1)->aboutToShow();
    QMenu* share = e->findChild<QMenu*>("NShare2");
    ASSERT_EQ(share->actions().size(), 1);
    EXPECT_EQ(share->actions()[0]->text(), "足場 単管 挿入");
    // The submenu takes its title from the second top node of the tree, so renaming the shared
    // sheet must show here too.
    EXPECT_EQ(share->menuAction()->text(), Inspect(e).Tree()->TopNode(1)->text(0));
    Inspect(e).Grid()->setCurrentCell(1, 5);
    share->actions()[0]->trigger();
    EXPECT_EQ(Names(body), (std::vector<std::string>{"鉄筋", "型枠", "", "", "足場"}));
}

// A breakdown can be made for a row that allows one. Its node must stand where the row stands
// among its siblings, and a breakdown left empty does not survive leaving it.
TEST_F(MdiChildEditTest, SheetCreationPlacesTheNodeInRowOrderAndRefusesPlainRows) {
    Installation inst;
    auto w = OpenRows(inst, 8, {2, 8});
    ASSERT_TRUE(w);
    Select(*w, "明細");
    TData* sheet = Inspect(w).SelectedSheet();
    Inspect(w).SetModified(false);
    Inspect(w).Grid()->setCurrentCell(1, 5);
    QAction* item = nullptr;
    // Some of the template items may be hidden, so the first visible one is taken, as a user could
    // not choose the others.
    for (QAction* a : Inspect(w).TemplateItems("KN3"))
        if (a->isVisible()) item = item ? item : a;
    ASSERT_TRUE(item);
    item->trigger();
    TData* r5 = RowAt(sheet, 4);
    ASSERT_TRUE(NodeOf(r5));
    // Creating the sheet also opens it, and it starts with total rows although it has no data rows
    // yet.
    EXPECT_EQ(Inspect(w).SelectedSheet(), r5);
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_NE(r5->TotalRows, nullptr);
    QStringList order;
    for (int i = 0; i < NodeOf(sheet)->childCount(); ++i) order << NodeOf(sheet)->child(i)->text(0);
    // r5 was created last but lies between r2 and r8 in the sheet, so simply appending its node
    // would fail here.
    EXPECT_EQ(order, (QStringList{"r2", "r5", "r8"}));

    // Up again: the empty new sheet dissolves when it is left; the current
    // cell is on the row it belonged to.
    Inspect(w).Trigger(CommandId::UpperSheet);
    EXPECT_EQ(Inspect(w).SelectedSheet(), sheet);
    // The row r5 itself is still there; what went away is its node, since no data row was ever
    // entered below it.
    EXPECT_EQ(NodeOf(r5), nullptr);
    EXPECT_EQ(Inspect(w).Grid()->currentCell().y(), 5);
    // "下位シートに移動" opens an existing sheet.
    Inspect(w).Grid()->setCurrentCell(1, 2);
    Inspect(w).Trigger(CommandId::LowerSheet);
    EXPECT_EQ(Inspect(w).SelectedSheet(), RowAt(sheet, 1));

    Installation plain;
    // The last argument gives the rows LEVELED 0, so asking for the lower sheet of r1 has to end
    // in a message and leave r1 without a node.
    auto p = OpenRows(plain, 2, {}, 0);
    ASSERT_TRUE(p);
    Select(*p, "明細");
    Inspect(p).Grid()->setCurrentCell(1, 1);
    Inspect(p).Trigger(CommandId::LowerSheet);
    EXPECT_EQ(messages, QStringList{"'r1' は内訳を作成できません。\nこの行の種類 (LEVELED 0) は内訳を持てません。"
                                   "内訳を持てるのは LEVELED 1 の行です。"});
    EXPECT_EQ(NodeOf(Inspect(p).SelectedSheet()->Rows), nullptr);
    // Disabled on a blank line and in the band of total rows.
    Inspect(p).Grid()->setCurrentCell(1, 3);
    emit p->MergeMenus().at(3)->aboutToShow();
    // The state of the command is read after a menu has announced that it is about to open, once
    // through the window's own menu and below through the popup.
    EXPECT_FALSE(Inspect(p).Command(CommandId::LowerSheet)->isEnabled());
    // First visible row plus visible count minus 1 is the lowest line on screen, which is where
    // the band of totals lies.
    Inspect(p).Grid()->setCurrentCell(1, Inspect(p).Grid()->topRow() + Inspect(p).Grid()->visibleRowCount() - 1);
    emit Inspect(p).Popup(1)->aboutToShow();
    EXPECT_FALSE(Inspect(p).Command(CommandId::LowerSheet)->isEnabled());
    Inspect(p).Grid()->setCurrentCell(1, 1);
    emit Inspect(p).Popup(1)->aboutToShow();
    EXPECT_TRUE(Inspect(p).Command(CommandId::LowerSheet)->isEnabled());
}

// The command removes the breakdown of the current row, not the sheet being shown. The row itself
// stays and must work out its own amount again.
TEST_F(MdiChildEditTest, DeletingALowerSheetAndUndoingItBringsItsNodeBack) {
    Installation inst;
    auto w = OpenRows(inst, 3, {2});
    ASSERT_TRUE(w);
    Select(*w, "明細");
    TData* sheet = Inspect(w).SelectedSheet();
    TData* r2 = RowAt(sheet, 1);
    // The row's own amount is 数量 × 100 once no breakdown rolls up into it.
    r2->SetFormulas(Amount, "数量*100");
    // 777 stands for an amount that came from the breakdown. After the deletion the formula
    // applies again and r2 has 数量 2, so 2 × 100 = 200 must replace it.
    r2->SetValues(Amount, "777");
    Inspect(w).SetModified(false);
    Inspect(w).Grid()->setCurrentCell(1, 2);
    Inspect(w).Command(CommandId::SheetDelete)->trigger();
    EXPECT_EQ(r2->Values(Amount), "200");
    EXPECT_EQ(r2->Rows, nullptr);
    EXPECT_EQ(NodeOf(r2), nullptr);
    // Only the data rows of the breakdown go. The row keeps its total rows even though it no
    // longer has a node.
    EXPECT_NE(r2->TotalRows, nullptr);
    EXPECT_TRUE(Inspect(w).Modified());
    Inspect(w).Trigger(CommandId::Undo);
    ASSERT_TRUE(NodeOf(r2));
    EXPECT_EQ(Names(r2), (std::vector<std::string>{"sub2"}));
    // The sheet that held the restored rows is shown.
    EXPECT_EQ(Inspect(w).SelectedSheet(), r2);
}

// The undo stack has a fixed capacity and drops its oldest entry when full. One step more than it
// holds is pushed, so exactly the first deletion can no longer be taken back.
TEST_F(MdiChildEditTest, TheOldestOf122DeletionsAgesOut) {
    Installation inst;
    auto w = OpenRows(inst, 130);
    ASSERT_TRUE(w);
    Select(*w, "明細");
    TData* sheet = Inspect(w).SelectedSheet();
    for (int i = 0; i < 122; ++i) {
        // Selects row 1 from the row number to the last column. Because the rest moves up each
        // time, the loop deletes r1, r2 and so on up to r122.
        Inspect(w).Grid()->setSelection(QRect(QPoint(0, 1), QPoint(3, 1)));
        Inspect(w).Trigger(CommandId::RowDelete);
    }
    EXPECT_EQ(CountRows(sheet), 8);
    EXPECT_EQ(inst.undo.Count(), UndoStack::MaxEntries);
    // Asks for more undos than there are entries; those on an empty stack must do nothing.
    for (int i = 0; i < 130; ++i) Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(inst.undo.Count(), 0);
    const std::vector<std::string> names = Names(sheet);
    // 8 rows were left and each undo returns one, so 129 means that 121 deletions were still held.
    // The missing one is r1, which was deleted first.
    ASSERT_EQ(names.size(), 129u);
    EXPECT_EQ(names.front(), "r2");
    EXPECT_EQ(std::count(names.begin(), names.end(), "r1"), 0);
}

// One editor serves the whole summary form: it is laid over the field being visited, and its Tag
// property holds that field's index. Leaving a field commits it and records an undo step even if
// the text did not change.
TEST_F(MdiChildEditTest, SummaryFieldsWrapCommitOnEveryVisitAndUndoStepByStep) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    TData* summary = Inspect(w).SummarySheet();
    // Set before the editor reaches 金額, so that the centred alignment checked further down can
    // only come from this stored value.
    summary->SetAligns(Amount, "2");
    ASSERT_EQ(Inspect(w).FormFields().size(), 2u);
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Inspect(w).FormEditor()->hasFocus());
    // Taken after the click, so that opening the first field does not count among the steps
    // compared below.
    const int before = inst.undo.Count();
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "総括書");
    EXPECT_EQ(Inspect(w).FormEditor()->geometry(), Inspect(w).FormFields()[0]->geometry().adjusted(1, 1, -1, -1));
    Key(Inspect(w).FormEditor(), Qt::Key_End);
    Type(Inspect(w).FormEditor(), "A");
    Key(Inspect(w).FormEditor(), Qt::Key_Down);  // commits, to 金額
    EXPECT_EQ(summary->Values(Name), "総括書A");
    // The first top node shows the summary's name, so committing the field must rename the node at
    // once, and undoing must rename it back.
    EXPECT_EQ(Inspect(w).Tree()->TopNode(0)->text(0), "総括書A");
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), 1);
    EXPECT_TRUE(Inspect(w).FormFields()[1]->alignment() & Qt::AlignHCenter);
    Key(Inspect(w).FormEditor(), Qt::Key_Down);  // from the last field to the first
    EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), 0);
    Key(Inspect(w).FormEditor(), Qt::Key_Return);  // next
    EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), 1);
    Key(Inspect(w).FormEditor(), Qt::Key_Up);
    EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), 0);
    // Four moves, four visits: each is one undo step.
    EXPECT_EQ(inst.undo.Count(), before + 4);
    // The steps come off in reverse: Up, Return and the second Down changed no text, so the name
    // stays 総括書A until the fourth undo takes back the first Down.
    for (int i = 0; i < 3; ++i) Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(summary->Values(Name), "総括書A");
    EXPECT_EQ(inst.undo.Count(), before + 1);
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(summary->Values(Name), "総括書");
    EXPECT_EQ(Inspect(w).Tree()->TopNode(0)->text(0), "総括書");
}

// The same keys behave differently in the two places: the summary form goes round in a circle,
// while the title fields hand the keyboard to the grid once the last one is passed.
TEST_F(MdiChildEditTest, FieldNavigationByTabShiftTabUpAndEnter) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int field;  // -1: the grid took the focus
    };
    // Summary form: Tab and Shift+Tab wrap both ways.
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    int undo = inst.undo.Count();
    // With two fields, Tab goes 0, 1, 0, and Shift+Tab goes from 0 back to 1 and then to 0.
    const Step form[] = {{Qt::Key_Tab, {}, 1},
                         {Qt::Key_Tab, {}, 0},
                         {Qt::Key_Tab, Qt::ShiftModifier, 1},
                         {Qt::Key_Tab, Qt::ShiftModifier, 0}};
    for (const Step& s : form) {
        Key(Inspect(w).FormEditor(), s.key, s.mods);
        EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), s.field) << s.key << " " << s.mods;
        EXPECT_TRUE(Inspect(w).FormEditor()->hasFocus());
        EXPECT_EQ(inst.undo.Count(), ++undo);
    }
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "総括書");

    // Title fields (one here): Up and Shift+Tab wrap onto it, Enter and Tab hand over to the grid.
    Select(*w, "躯体");
    const Step title[] = {{Qt::Key_Up, {}, 0},
                          {Qt::Key_Tab, Qt::ShiftModifier, 0},
                          {Qt::Key_Return, {}, -1},
                          {Qt::Key_Tab, {}, -1}};
    for (const Step& s : title) {
        // Up and Shift+Tab leave the keyboard in the title editor, Return and Tab do not. The
        // field is clicked again only after one of the latter.
        if (!Inspect(w).TitleEditor()->hasFocus()) {
            QTest::mouseClick(Inspect(w).TitleFields()[0], Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(Inspect(w).TitleEditor()->hasFocus());
        }
        undo = inst.undo.Count();
        Key(Inspect(w).TitleEditor(), s.key, s.mods);
        EXPECT_EQ(Inspect(w).Grid()->hasFocus(), s.field < 0) << s.key << " " << s.mods;
        EXPECT_EQ(Inspect(w).TitleEditor()->hasFocus(), s.field >= 0);
        EXPECT_EQ(Inspect(w).TitleEditor()->text(), "躯体");
        // Wrapping onto the same field or handing over without a change still counts as a finished
        // visit, so one step is added either way.
        EXPECT_EQ(inst.undo.Count(), undo + 1);
    }
}

// While a drop-down list is registered, a press on another field must not move the editor, in the
// summary form as well as in the title.
TEST_F(MdiChildEditTest, AFieldPressWhileADropDownListIsOpenDoesNothing) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    const int undo = inst.undo.Count();
    const auto openList = [] {
        auto* list = new QLineEdit;
        list->show();
        TInputEdit::SetDropDownList(list);
        // A guarded pointer, because the list is deleted by the program in the first half of the
        // test; it turns null then instead of dangling.
        return QPointer<QLineEdit>(list);
    };
    QPointer<QLineEdit> list = openList();
    QTest::mouseClick(Inspect(w).FormFields()[1], Qt::LeftButton);
    EXPECT_EQ(Inspect(w).FormEditor()->property("Tag").toInt(), 0);
    EXPECT_TRUE(Inspect(w).FormEditor()->hasFocus());
    // The grid taking the focus closes the list.
    Select(*w, "躯体");
    // processEvents does not carry out deleteLater calls made outside a running event loop, so the
    // pending deletions are run explicitly before looking at the pointer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(TInputEdit::DropDownList(), nullptr);
    Inspect(w).PageTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).TitleEditor()->isVisible());
    list = openList();
    QTest::mouseClick(Inspect(w).TitleFields()[0], Qt::LeftButton);
    EXPECT_FALSE(Inspect(w).TitleEditor()->hasFocus());
    // Nothing took the focus this time, so the test removes the list itself. The registration is
    // static and has to be cleared too, or the next test's keys would go to a deleted widget.
    delete list.data();
    TInputEdit::SetDropDownList(nullptr);
    EXPECT_EQ(inst.undo.Count(), undo + 1);  // only the form's own focus loss
    // Without the list the press moves as usual.
    QApplication::setActiveWindow(w.get());
    // The list was a window of its own and may have taken the activation, without which the title
    // editor could not get the focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    QTest::mouseClick(Inspect(w).TitleFields()[0], Qt::LeftButton);
    EXPECT_TRUE(Inspect(w).TitleEditor()->hasFocus());
}

// Moving the focus to the tree is a commit of its own, without a key that moves on. The editor
// remains over the field, so it must be filled again with what was stored and not be left empty or
// outdated.
TEST_F(MdiChildEditTest, TheSummaryEditorShowsTheStoredValueAfterTheFocusLeavesTheForm) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    TData* summary = Inspect(w).SummarySheet();
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    const int before = inst.undo.Count();
    Key(Inspect(w).FormEditor(), Qt::Key_End);
    Type(Inspect(w).FormEditor(), "B");
    // Leaving the form commits the visit; the editor still covers the field and shows its value.
    Inspect(w).Tree()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(summary->Values(Name), "総括書B");
    EXPECT_EQ(inst.undo.Count(), before + 1);
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "総括書B");
    EXPECT_EQ(Inspect(w).FormFields()[0]->text(), "総括書B");
    // Going to the other page and back lays the editor out anew; it must again read the stored
    // text.
    Inspect(w).PageTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "総括書B");
}

// The sheet's name appears in the record, the tree and the window caption. A commit from the title
// field and its undo must change the three together.
TEST_F(MdiChildEditTest, TitleFieldCommitsAndHandsOverToTheGridAfterTheLastField) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    TData* sheet = Inspect(w).SelectedSheet();
    Inspect(w).SetModified(false);
    ASSERT_EQ(Inspect(w).TitleFields().size(), 1u);
    QTest::mouseClick(Inspect(w).TitleFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).TitleEditor()->hasFocus());
    EXPECT_EQ(Inspect(w).TitleEditor()->text(), "躯体");
    const QString caption = w->windowTitle();
    ASSERT_TRUE(caption.endsWith(QStringLiteral("/躯体")));
    Key(Inspect(w).TitleEditor(), Qt::Key_End);
    Type(Inspect(w).TitleEditor(), "工事");
    Key(Inspect(w).TitleEditor(), Qt::Key_Down);
    EXPECT_EQ(sheet->Values(Name), "躯体工事");
    EXPECT_EQ(NodeOf(sheet)->text(0), "躯体工事");
    // The caption ends with the sheet's name, so the text added to the name can be added to the
    // old caption to get the new one.
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral("工事"));
    EXPECT_TRUE(Inspect(w).Grid()->hasFocus());
    EXPECT_EQ(Inspect(w).TitleEditor()->text(), "躯体工事");  // prepared again for the same field
    EXPECT_TRUE(Inspect(w).Modified());
    // The click, the typing and the move to the grid together make a single step.
    EXPECT_EQ(inst.undo.Count(), 1);
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(sheet->Values(Name), "躯体");
    EXPECT_EQ(NodeOf(sheet)->text(0), "躯体");
    EXPECT_EQ(w->windowTitle(), caption);
}

// The undo stack belongs to the installation, not to the window, so entries that point into a
// closed window's document have to be taken out when it closes.
TEST_F(MdiChildEditTest, ClosingAWindowDropsItsEntries) {
    Installation inst;
    auto a = OpenRows(inst, 3);
    ASSERT_TRUE(a);
    Select(*a, "明細");
    Inspect(a).Grid()->setSelection(QRect(QPoint(0, 1), QPoint(3, 1)));
    Inspect(a).Trigger(CommandId::RowDelete);
    EXPECT_EQ(inst.undo.Count(), 1);
    // An unmodified document closes without the question about saving, which keeps this test about
    // the undo stack.
    Inspect(a).SetModified(false);
    a->close();
    EXPECT_EQ(inst.undo.Count(), 0);
}

// While a list is registered, key presses meant for the editor are passed to it and the editor's
// own press callback is skipped. Releases still arrive at the editor, which is what lets a
// released Tab move on.
TEST(InputEdit, AnOpenDropDownListTakesTheKeysButNotEsc) {
    QWidget top;
    TInputEdit edit(&top);
    QLineEdit list;
    list.show();
    TInputEdit::SetDropDownList(&list);
    int downs = 0;
    QList<int> ups;
    edit.OnKeyDown = [&](QKeyEvent*) {
        ++downs;
        // False leaves the key to the editor, as the "c" typed at the end shows.
        return false;
    };
    edit.OnKeyUp = [&](QKeyEvent* k) {
        ups << k->key();
        return false;
    };
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(list.text(), "ab");
    EXPECT_EQ(downs, 0);
    // Releases are the editor's own: a released Tab still moves on.
    QTest::keyClick(&edit, Qt::Key_Tab);
    // Four releases were seen although no press was, including the two letters that went into the
    // list and the Esc that did not.
    EXPECT_EQ(ups, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Escape, Qt::Key_Tab}));
    EXPECT_EQ(list.text(), "ab");
    // The list is a local object, so the static pointer must be cleared before the test ends. From
    // here on presses reach the editor again.
    TInputEdit::SetDropDownList(nullptr);
    QTest::keyClicks(&edit, "c");
    EXPECT_EQ(edit.text(), "c");
    EXPECT_EQ(downs, 1);
}

TEST(InputEdit, MasksBecomeQtInputMasks) {
    // A mask's third part is the blank character, "_" when missing; the middle part leaves no
    // trace in the result. 9 and 0 change places, because Qt writes 9 for a required digit and 0
    // for an optional one. A leading "!" is dropped, L becomes A, and literal letters that mean
    // something to Qt, such as N and X, get a backslash.
    struct Case {
        std::string mask;
        QString qt;
    } cases[] = {
        {"", ""},
        {"9999/99/99", "0000/00/00;_"},
        {"!000-0000;1;_", "999-9999;_"},
        {">LL;0;*", ">AA;*"},
        {"\\A99", "\\A00;_"},
        {"N-X", "\\N-\\X;_"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtInputMask(c.mask), c.qt) << c.mask;
}

}  // namespace

// A click on a tab does not pass through the editor's keys, so the commit has to come from leaving
// the sheet. The value must be stored before the view or page changes under it.
TEST_F(MdiChildEditTest, ClickingAViewTabOrThePageTabCommitsWhatWasTyped) {
    Installation inst;
    // A second view for the sheet's class and level, so the view tabs have two.
    inst.defs->Views.Views[2].Level = 0;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    Select(*w, "躯体");
    // Without two tabs there would be no other view to click, and the test would prove nothing.
    ASSERT_EQ(Inspect(w).ViewTabs()->count(), 2);
    TData* rebar = Inspect(w).SelectedSheet()->Rows;
    const auto clickTab = [](QTabBar* bar, int index) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    };

    // The view tab: the typed quantity is stored under the view it was typed in.
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Type(Inspect(w).Grid(), "4");
    // The 4 typed on the grid opened the editor; the 2 goes to the editor itself, which makes 42.
    Type(Inspect(w).CellEditor(), "2");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    clickTab(Inspect(w).ViewTabs(), 1);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(rebar->Values(Qty), "42");
    EXPECT_EQ(Inspect(w).ViewIndex(), 1);
    // Later keys reach the grid, not a hidden editor.
    EXPECT_EQ(QApplication::focusWidget(), Inspect(w).Grid());
    Type(Inspect(w).Grid(), "7");
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "7");
    Key(Inspect(w).CellEditor(), Qt::Key_Escape);
    // Esc brings back 42 and Down leaves with it, so this visit adds no step to the two undone at
    // the end.
    Key(Inspect(w).CellEditor(), Qt::Key_Down);

    // The 総括書 page tab commits as well.
    clickTab(Inspect(w).ViewTabs(), 0);
    Inspect(w).Grid()->setCurrentCell(2, 2);
    Type(Inspect(w).Grid(), "3");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    clickTab(Inspect(w).PageTabs(), 0);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(rebar->Next->Values(Qty), "3");
    EXPECT_EQ(Inspect(w).Pages()->currentIndex(), 0);
    // The keyboard in the summary form.
    EXPECT_EQ(QApplication::focusWidget(), Inspect(w).FormEditor());
    EXPECT_TRUE(Inspect(w).Modified());
    // Both are one undo step each.
    Inspect(w).Trigger(CommandId::Undo);
    // The newest step is undone first: 型枠 goes from 3 to its original 1, and then 鉄筋 from 42 to 2.
    EXPECT_EQ(rebar->Next->Values(Qty), "1");
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(rebar->Values(Qty), "2");
}

// Losing the focus because the whole window became inactive is not the same as leaving the cell.
// Unfinished text must stay in the open editor, uncommitted, until the user returns.
TEST_F(MdiChildEditTest, TypingSurvivesLeavingTheProgramAndComingBack) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    Select(*w, "躯体");
    TData* rebar = Inspect(w).SelectedSheet()->Rows;
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Type(Inspect(w).Grid(), "8");
    Type(Inspect(w).CellEditor(), "5");
    ASSERT_TRUE(Inspect(w).CellEditor()->hasFocus());

    // Another program's window takes the activation, then the user comes back.
    QWidget other;
    other.show();
    // Another top-level window of the test stands in for the other program; activating it takes
    // the focus from the cell editor.
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    EXPECT_TRUE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "85");
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    EXPECT_EQ(rebar->Values(Qty), "85");
}

// Ctrl+S and closing the window take what an open editor holds: a figure
// being typed in a cell, or a summary field's text, is saved and asked about.
TEST_F(MdiChildEditTest, SavingAndClosingTakeWhatAnOpenEditorHolds) {
    Installation inst;
    auto w = OpenEstimate(inst);
    ASSERT_TRUE(w);
    const QString path = dir.filePath("doc.rsf");
    // Reads the file anew on each call. If it cannot be opened the result is empty, so the check
    // that follows fails.
    const auto saved = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    Select(*w, "躯体");
    TData* rebar = Inspect(w).SelectedSheet()->Rows;
    Inspect(w).Grid()->setCurrentCell(2, 1);
    Type(Inspect(w).Grid(), "8");
    Type(Inspect(w).CellEditor(), "675");
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Inspect(w).Trigger(CommandId::Save);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(rebar->Values(Qty), "8675");
    EXPECT_FALSE(Inspect(w).Modified());
    // The tabs on both sides make this match the whole field, so a longer number that merely
    // contains 8675 would not do.
    EXPECT_TRUE(saved().contains("\t8675\t"));

    // A summary field keeps its editor after the save, and typing goes on there.
    TData* summary = Inspect(w).SummarySheet();
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    Key(Inspect(w).FormEditor(), Qt::Key_End);
    // Plain ASCII letters are added because they are the same bytes in the saved file, where the
    // Japanese text before them is encoded.
    Type(Inspect(w).FormEditor(), "Q7");
    Inspect(w).Trigger(CommandId::Save);
    EXPECT_EQ(summary->Values(Name), "総括書Q7");
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_TRUE(saved().contains("Q7\t"));
    EXPECT_TRUE(Inspect(w).FormEditor()->hasFocus());
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "総括書Q7");
    Type(Inspect(w).FormEditor(), "R");

    // Closing with the text still in the editor asks, and はい saves it.
    SetMessageHandler([this](const MessageRequest& m) {
        // The handler from SetUp answers Ok; this one answers はい, so that closing goes on to save.
        // TearDown clears it.
        messages.push_back(m.text);
        return MsgAnswer::Yes;
    });
    messages.clear();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("このまま 'doc' を保存しますか？")});
    // The R was typed after the save, so it was held by the editor alone. It must be committed
    // before the window decides whether there is anything to ask about.
    EXPECT_EQ(summary->Values(Name), "総括書Q7R");
    EXPECT_TRUE(saved().contains("Q7R\t"));
}

// A byte the file held undecoded shows in the cell and the tree as its own
// character; text typed around it is committed and saved with that very byte.
TEST_F(MdiChildEditTest, AnUndecodedByteSurvivesEditingAroundItAndSaving) {
    Installation inst;
    auto w = Open(inst, [&](const QString& p) {
        DocBuilder b;
        b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
        // A byte that could not be decoded is kept as the code point 0xDC00 plus the byte. 0x80
        // becomes U+DC80, whose three-byte form is ED B2 80.
        b.Add(2, 1, 0, {{Name, "明細\xED\xB2\x80"}});  // the byte 0x80
        b.Add(3, 2, 1, {{Name, "計"}});
        // The literal is split before the B because a hex escape takes as many hex digits as
        // follow, and \xBFB would be a different, oversized escape.
        b.Add(101, 2, 0, {{Name, "A\xED\xB3\xBF" "B"}, {Qty, "1"}}, 1);  // the byte 0xFF
        return b.Write(*inst.defs, p);
    });
    ASSERT_TRUE(w);
    const QString path = dir.filePath("doc.rsf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Makes sure the starting file really has the raw bytes; otherwise the comparison after
        // saving could succeed for the wrong reason.
        ASSERT_TRUE(bytes.contains(QByteArray("A\xFF" "B\t")));  // CP932 with the bytes as they are
        ASSERT_TRUE(bytes.contains(QByteArray("\x96\xBE\x8D\xD7\x80\t")));
    }
    const QString sheetCaption = QStringLiteral("明細") + QChar(0xDC80);
    ASSERT_TRUE(Node(*w, sheetCaption));
    Select(*w, sheetCaption);
    Inspect(w).Grid()->setCurrentCell(1, 1);
    Key(Inspect(w).Grid(), Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    // The same code point reaches the editor as a single QChar, a lone low surrogate, so the caret
    // can pass it and text can be added on both sides.
    EXPECT_EQ(Inspect(w).CellEditor()->text(), QStringLiteral("A") + QChar(0xDCFF) + QStringLiteral("B"));
    Key(Inspect(w).CellEditor(), Qt::Key_End);
    // 数 takes two bytes in CP932, so the save has to encode real characters next to a byte it
    // passes through as it is.
    Type(Inspect(w).CellEditor(), QStringLiteral("Z数"));
    Key(Inspect(w).CellEditor(), Qt::Key_Home);
    Type(Inspect(w).CellEditor(), QStringLiteral("Y"));
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    ASSERT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Inspect(w).SelectedSheet()->Rows->Values(Name), "YA\xED\xB3\xBF" "BZ数");
    EXPECT_EQ(inst.undo.Count(), 1);

    ASSERT_TRUE(Inspect(w).Save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Expected are Y, A, the byte FF, B, Z and then 90 94 for 数. A replacement character or the
    // three-byte form in place of FF would mean the byte was lost.
    EXPECT_TRUE(bytes.contains(QByteArray("YA\xFF" "BZ\x90\x94\t"))) << bytes.toHex(' ').toStdString();
    EXPECT_TRUE(bytes.contains(QByteArray("\x96\xBE\x8D\xD7\x80\t")));
    EXPECT_FALSE(bytes.startsWith(QByteArray("\xEF\xBB\xBF")));  // still CP932
}
