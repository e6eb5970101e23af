// Numbers typed and pasted into numeric columns of the real window, as the
// input method and spreadsheets hand them over, and the mark of a value that
// formulas read as 0.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "windows_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class NumbersTest : public WindowsTest {
protected:
    // 総括書 over 明細 (r1 数量 1, r2 数量 2); both sheets total 数量, and
    // the summary's 金額 field holds text another program wrote.
    TMDIChild* OpenSums() {
        TMDIChild* w = Open("n.rsf", [this](const QString& p) {
            DocBuilder b;
            b.Add(1, 0, 0, {{Name, "総括書"}, {Amount, "1,650"}}, 1);
            b.Add(2, 1, 0, {{Name, "明細"}}, 1);
            b.Add(3, 1, 1, {{Name, "総合計"}})->SetFormulas(Qty, "$SUM(数量)");
            b.Add(4, 2, 1, {{Name, "計"}})->SetFormulas(Qty, "$SUM(数量)");
            b.Add(5, 2, 0, {{Name, "r1"}, {Qty, "1"}}, 1);
            b.Add(6, 2, 0, {{Name, "r2"}, {Qty, "2"}}, 2);
            for (auto& r : b.doc.DataList) r->Add = 1;  // every row counts in the sums
            return b.Write(*inst.defs, p);
        });
        // The frame's status bar follows the window that becomes active.
        if (w) w->FormActivate();
        return w;
    }
    static void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    // Types text into the grid cell (col, row) and commits it with Enter.
    void Enter(TMDIChild* w, int col, int row, const QString& text) {
        Inspect(w).Grid()->setCurrentCell(col, row);
        Key(Inspect(w).Grid(), Qt::Key_F2);
        EXPECT_TRUE(Inspect(w).EditorOpen());
        Inspect(w).CellEditor()->clear();
        TypeText(text);
        Key(Inspect(w).CellEditor(), Qt::Key_Return);
        EXPECT_FALSE(Inspect(w).EditorOpen());
    }
    // Whether the top right corner of a grid cell is painted red.
    static bool Marked(TMDIChild* w, int col, int row) {
        const QRect cell = Inspect(w).Grid()->cellRect(col, row);
        const QImage shot = Inspect(w).Grid()->viewport()->grab().toImage();
        const QColor c = shot.pixelColor(cell.right() - 1, cell.top() + 1);
        return c.red() > 180 && c.green() < 80 && c.blue() < 80;
    }
    std::string Total(const TData* sheet) { return LastTotal(sheet)->Values(Qty); }
    static const TData* LastTotal(const TData* sheet) {
        const TData* t = sheet->TotalRows;
        while (t && t->Next) t = t->Next;
        return t;
    }
};

TEST_F(NumbersTest, FullWidthDigitsAndGroupCommasTypedInTheGridAreNumbers) {
    TMDIChild* w = OpenSums();
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    ASSERT_TRUE(sheet);
    const TData* summary = Inspect(w).SummarySheet();
    Enter(w, 2, 1, QStringLiteral("１２"));
    EXPECT_EQ(RowAt(sheet, 0)->Values(Qty), "12");
    Enter(w, 2, 2, QStringLiteral("1,650"));
    EXPECT_EQ(RowAt(sheet, 1)->Values(Qty), "1650");
    EXPECT_EQ(Total(sheet), "1662");
    EXPECT_EQ(RowAt(summary, 0)->Values(Qty), "1662");  // the owning row
    EXPECT_EQ(Total(summary), "1662");
    EXPECT_FALSE(Marked(w, 2, 1));
    EXPECT_EQ(frame.panels.MessageText(), QString());

    // What does not read as a number stays as typed, marked, and said while current.
    Enter(w, 2, 1, QStringLiteral("1２ab"));
    EXPECT_EQ(RowAt(sheet, 0)->Values(Qty), "1２ab");
    EXPECT_EQ(Total(summary), "1650");
    Inspect(w).Grid()->setCurrentCell(2, 1);
    QApplication::processEvents();
    EXPECT_TRUE(Marked(w, 2, 1));
    EXPECT_FALSE(Marked(w, 2, 2));
    EXPECT_FALSE(Marked(w, 1, 1));
    EXPECT_EQ(frame.panels.MessageText(), QStringLiteral("数値ではありません: '1２ab'"));
    Inspect(w).Grid()->setCurrentCell(2, 2);
    EXPECT_EQ(frame.panels.MessageText(), QString());
    // An empty cell is no such value.
    EXPECT_FALSE(Marked(w, 2, 5));
}

TEST_F(NumbersTest, SpreadsheetValuesPastedIntoNumericColumnsAreNumbers) {
    TMDIChild* w = OpenSums();
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    ASSERT_TRUE(sheet);
    // What a spreadsheet puts on the clipboard for formatted cells: 名称 and 数量.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,000\t¥1,650\r\n▲50\t▲50,000\r\n"));
    Inspect(w).Grid()->setCurrentCell(1, 1);
    Key(Inspect(w).Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(RowAt(sheet, 0)->Values(Name), "1,000");  // a text column keeps it
    EXPECT_EQ(RowAt(sheet, 0)->Values(Qty), "1650");
    EXPECT_EQ(RowAt(sheet, 1)->Values(Name), "▲50");
    EXPECT_EQ(RowAt(sheet, 1)->Values(Qty), "-50000");
    EXPECT_EQ(Total(Inspect(w).SummarySheet()), "-48350");
    // One undo gives both rows back.
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(RowAt(sheet, 1)->Values(Qty), "2");
}

TEST_F(NumbersTest, FormFieldsMarkTextInNumericColumnsAndTakeTypedNumbers) {
    TMDIChild* w = OpenSums();
    ASSERT_TRUE(w);
    const std::vector<TFieldText*>& fields = Inspect(w).FormFields();
    ASSERT_EQ(fields.size(), 2u);  // 名称, 金額
    EXPECT_FALSE(fields[0]->MarkedNoNumber());
    EXPECT_TRUE(fields[1]->MarkedNoNumber());  // read from the file: kept, but marked
    EXPECT_EQ(Inspect(w).SummarySheet()->Values(Amount), "1,650");

    // The summary page: a press on 金額 opens its editor; Enter stores.
    Inspect(w).PageTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(fields[1], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    Inspect(w).FormEditor()->selectAll();
    TypeText(QStringLiteral("￥２，０００"));
    Key(Inspect(w).FormEditor(), Qt::Key_Return);
    EXPECT_EQ(Inspect(w).SummarySheet()->Values(Amount), "2000");
    EXPECT_FALSE(fields[1]->MarkedNoNumber());
}

}  // namespace
