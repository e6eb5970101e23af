// Cut, copy and paste in document windows through the real system
// clipboard: rows copied in one window and pasted in another, a block as a
// spreadsheet puts it on the clipboard, the editors' one-line rule, the
// keys and the commands' rule.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include "windows_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class ClipboardTest : public WindowsTest {
protected:
    static QString ClipText() { return QGuiApplication::clipboard()->text(); }
    static void SetClip(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    // Rows first..last selected through the row numbers, as the mouse does.
    static void SelectRows(TMDIChild* w, int first, int last) {
        QWidget* vp = Inspect(w).Grid()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, RowNumber(w, first));
        QTest::mouseMove(vp, RowNumber(w, last));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, RowNumber(w, last));
    }
    // The whole-row line of a record: its 60 values and CR.
    static QString WholeRow(const TData* r) {
        QStringList fields;
        for (int c = 0; c < 60; ++c) fields << QString::fromStdString(r->Values(c));
        return fields.join(QLatin1Char('\t')) + QLatin1Char('\r');
    }
};

TEST_F(ClipboardTest, RowsCopiedInOneWindowArePastedOverTheRowsOfAnother) {
    TMDIChild* x = OpenRows("x.rsf", 5, {}, "x");
    TMDIChild* y = OpenRows("y.rsf", 6, {5}, "y");
    ASSERT_TRUE(x && y);
    Activate(x);
    TData* xs = Select(x, "明細");
    SelectRows(x, 2, 3);
    Key(Inspect(x).Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), WholeRow(RowAt(xs, 1)) + WholeRow(RowAt(xs, 2)));
    EXPECT_FALSE(Inspect(x).Modified());

    Activate(y);
    TData* ys = Select(y, "明細");
    SelectRows(y, 5, 6);
    Key(Inspect(y).Grid(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "y3", "y4", "x2", "x3"}));
    EXPECT_EQ(RowAt(ys, 5)->Values(Qty), "3");
    // Row 5 owns a breakdown: its quantity is that breakdown's total again.
    EXPECT_EQ(RowAt(ys, 4)->Values(Qty), "");
    EXPECT_EQ(CountRows(ys), 6);  // whole rows overwrite, nothing is added
    EXPECT_EQ(NodeOf(RowAt(ys, 4))->text(0), "x2");  // the breakdown's node is renamed
    EXPECT_TRUE(Inspect(y).Modified());
    EXPECT_EQ(Names(xs), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5"}));

    // One undo step restores both rows and the node's caption.
    Inspect(y).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "y3", "y4", "y5", "y6"}));
    EXPECT_EQ(NodeOf(RowAt(ys, 4))->text(0), "y5");

    // Whole rows pasted on a single cell come in as new rows before it.
    Inspect(y).Grid()->setCurrentCell(1, 2);
    Inspect(y).Command(CommandId::Paste)->trigger();
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "x2", "x3", "y2", "y3", "y4", "y5", "y6"}));
    EXPECT_EQ(Serials(ys), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    Inspect(y).Trigger(CommandId::Undo);
    EXPECT_EQ(CountRows(ys), 6);

    // A single cell: its raw value, without a line end.
    RowAt(ys, 0)->SetValues(Amount, "1200");
    RowAt(ys, 0)->SetFormats(Amount, "#,##0");
    Inspect(y).Grid()->setCurrentCell(3, 1);
    Key(Inspect(y).Grid(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), "1200");
}

TEST_F(ClipboardTest, AThreeByTwoBlockFromASpreadsheetOnTheLastRowAppendsTwoRows) {
    TMDIChild* w = OpenRows("a.rsf", 5);
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    // What LibreOffice Calc puts on the clipboard for three rows of two cells.
    SetClip(QStringLiteral("石膏ボード\t12\r\n鋼製下地\t3.5\r\n\t40\r\n"));
    Inspect(w).Grid()->setCurrentCell(1, 5);
    Key(Inspect(w).Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3", "r4", "石膏ボード", "鋼製下地", ""}));
    EXPECT_EQ(RowAt(sheet, 4)->Values(Qty), "12");
    EXPECT_EQ(RowAt(sheet, 5)->Values(Qty), "3.5");
    EXPECT_EQ(RowAt(sheet, 6)->Values(Qty), "40");
    EXPECT_EQ(Serials(sheet), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(Inspect(w).Modified());

    // One undo step takes the two rows away and gives row 5 back.
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5"}));
    EXPECT_EQ(RowAt(sheet, 4)->Values(Qty), "5");
    EXPECT_TRUE(inst.undo.Empty());

    // A 2 x 2 block selected takes only its part of the same text.
    Inspect(w).Grid()->setSelection(QRect(QPoint(1, 1), QPoint(2, 2)));
    Inspect(w).Command(CommandId::Paste)->trigger();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"石膏ボード", "鋼製下地", "r3", "r4", "r5"}));
    EXPECT_EQ(RowAt(sheet, 2)->Values(Qty), "3");
}

TEST_F(ClipboardTest, CutClearsTheBlockAsOneUndoStepAndRecalculates) {
    TMDIChild* w = OpenRows("a.rsf", 3);
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    Inspect(w).Grid()->setSelection(QRect(QPoint(1, 1), QPoint(2, 2)));
    Key(Inspect(w).Grid(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(ClipText(), "r1\t1\rr2\t2\r");
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"", "", "r3"}));
    EXPECT_EQ(RowAt(sheet, 1)->Values(Qty), "");
    EXPECT_TRUE(Inspect(w).Modified());
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(RowAt(sheet, 1)->Values(Qty), "2");
    // Ctrl+X on the tool bar's command does the same.
    Inspect(w).Grid()->setSelection(QRect(QPoint(1, 3), QPoint(1, 3)));
    Key(Inspect(w).Grid(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), "r3");
    EXPECT_EQ(RowAt(sheet, 2)->Values(Name), "");
}

TEST_F(ClipboardTest, EditorsPasteOneLineTextOnlyAndKeepWhatTheyHoldUntilTheirCommit) {
    TMDIChild* w = OpenRows("a.rsf", 3);
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");

    // The open cell editor pastes into its text; the commit stores it.
    Inspect(w).Grid()->setCurrentCell(1, 2);
    Key(Inspect(w).Grid(), Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    Inspect(w).CellEditor()->setText(QString());
    SetClip(QStringLiteral("貼付"));
    Key(Inspect(w).CellEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "貼付");
    EXPECT_TRUE(Inspect(w).Modified());
    // Text with a TAB or a line end does not go into a one-line editor.
    SetClip(QStringLiteral("a\tb"));
    Key(Inspect(w).CellEditor(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "貼付");
    SetClip(QStringLiteral("a\r\nb"));
    Inspect(w).Command(CommandId::Paste)->trigger();
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "貼付");
    EXPECT_EQ(CountRows(sheet), 3);
    Key(Inspect(w).CellEditor(), Qt::Key_Return);
    EXPECT_EQ(RowAt(sheet, 1)->Values(Name), "貼付");

    // The summary form's editor keeps the pasted text over the refresh until it is committed.
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    Inspect(w).FormEditor()->selectAll();
    Key(Inspect(w).FormEditor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), "総括書");
    Inspect(w).FormEditor()->selectAll();
    SetClip(QStringLiteral("新しい件名"));
    Key(Inspect(w).FormEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "新しい件名");
    Key(Inspect(w).FormEditor(), Qt::Key_Return);
    EXPECT_EQ(Inspect(w).SummarySheet()->Values(Name), "新しい件名");
    // Cut in an editor is the editor's own: the field changes at its commit.
    QTest::mouseClick(Inspect(w).FormFields()[0], Qt::LeftButton);
    ASSERT_EQ(Inspect(w).FormEditor()->text(), "新しい件名");
    Inspect(w).FormEditor()->setSelection(0, 2);
    Key(Inspect(w).FormEditor(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), "新し");
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "い件名");
    EXPECT_EQ(Inspect(w).SummarySheet()->Values(Name), "新しい件名");
}

TEST_F(ClipboardTest, ALockedFieldIsCopiedButNeitherCutNorPastedInto) {
    inst.defs->Layout.FormCtrls[2].Locked = 1;  // the summary's 金額
    TMDIChild* w = OpenRows("a.rsf", 1);
    ASSERT_TRUE(w);
    Inspect(w).SummarySheet()->SetValues(Amount, "5000");
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QTest::mouseClick(Inspect(w).FormFields()[1], Qt::LeftButton);
    ASSERT_TRUE(Inspect(w).FormEditor()->isReadOnly());
    ASSERT_EQ(Inspect(w).FormEditor()->text(), "5000");
    Inspect(w).FormEditor()->selectAll();
    Key(Inspect(w).FormEditor(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipText(), "5000");
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "5000");
    SetClip(QStringLiteral("1"));
    Key(Inspect(w).FormEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Inspect(w).FormEditor()->text(), "5000");
    EXPECT_FALSE(Inspect(w).Modified());
}

TEST_F(ClipboardTest, TheCommandsActWhereTheFocusIsOnTheGridOrAnEditor) {
    TMDIChild* w = OpenRows("a.rsf", 3);
    ASSERT_TRUE(w);
    Select(w, "明細");
    for (const char* c : {"Cut", "Copy", "Paste"}) EXPECT_TRUE(frame.Enabled(c)) << c;
    EXPECT_EQ(Inspect(w).Command(CommandId::Copy)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(Inspect(w).Command(CommandId::Cut)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(Inspect(w).Command(CommandId::Paste)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    // On the tree there is nothing to cut, copy or paste.
    Inspect(w).Tree()->setFocus();
    QApplication::processEvents();
    for (const char* c : {"Cut", "Copy", "Paste"}) EXPECT_FALSE(frame.Enabled(c)) << c;
    SetClip(QStringLiteral("x"));
    Inspect(w).Trigger(CommandId::Paste);
    EXPECT_FALSE(Inspect(w).Modified());
    // Other Ctrl keys still do nothing in the grid.
    Inspect(w).Grid()->setFocus();
    Inspect(w).Grid()->setCurrentCell(1, 1);
    Key(Inspect(w).Grid(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_FALSE(Inspect(w).Modified());
}

}  // namespace
