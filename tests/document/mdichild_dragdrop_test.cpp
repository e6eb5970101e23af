// Drag and drop between document windows and from the table reference
// window: drags start from real mouse events (the drag's own event loop is
// caught), drops are the drag events a drop sends, carrying what the drag
// carried.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>

#include "windows_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

class DragDropTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        SetDragRunner([this](QDrag& drag, Qt::DropActions actions, Qt::DropAction) {
            dragged = std::make_unique<QMimeData>();
            for (const QString& f : drag.mimeData()->formats()) dragged->setData(f, drag.mimeData()->data(f));
            offered = actions;
            return Qt::IgnoreAction;
        });
    }

    // Rows first..last selected through the row numbers, then grabbed again and dragged.
    void DragRows(TMDIChild* w, int first, int last) {
        QWidget* vp = Inspect(w).Grid()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, RowNumber(w, first));
        QTest::mouseMove(vp, RowNumber(w, last));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, RowNumber(w, last));
        dragged.reset();
        QTest::mousePress(vp, Qt::LeftButton, {}, RowNumber(w, first));
        QTest::mouseMove(vp, RowNumber(w, first) + QPoint(0, 2));
        EXPECT_FALSE(dragged) << "a drag before the pointer moved away";
        QTest::mouseMove(vp, RowNumber(w, first) + QPoint(30, 10));
        ASSERT_TRUE(dragged);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, RowNumber(w, first) + QPoint(30, 10));
    }
    // Where a node is shown, its parents expanded.
    static QPoint NodeCentre(TMDIChild* w, const QString& node) {
        TSheetNode* n = Node(w, node);
        EXPECT_TRUE(n) << node.toStdString();
        if (!n) return {};
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
        Inspect(w).Tree()->scrollToItem(n);
        return Inspect(w).Tree()->visualItemRect(n).center();
    }
    // A node pressed and dragged away.
    void DragNode(TMDIChild* w, const QString& node) {
        QTreeWidget* tree = Inspect(w).Tree();
        const QPoint at = NodeCentre(w, node);
        dragged.reset();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(tree->viewport(), at + QPoint(40, 30));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at + QPoint(40, 30));
        ASSERT_TRUE(dragged);
        ASSERT_EQ(Inspect(w).Tree()->currentItem(), Node(w, node));
    }
    // What a drop at pos sends; the action the target chose, IgnoreAction when refused.
    static Qt::DropAction Drop(QWidget* viewport, const QPoint& pos, const QMimeData* data,
                               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted()) return Qt::IgnoreAction;
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport, &move);
        if (!move.isAccepted()) return Qt::IgnoreAction;
        QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport, &drop);
        QApplication::processEvents();
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    static Qt::DropAction DropOnNode(TMDIChild* w, const QString& node, const QMimeData* data,
                                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return Drop(Inspect(w).Tree()->viewport(), NodeCentre(w, node), data, mods);
    }
    static Qt::DropAction DropOnRow(TMDIChild* w, int row, const QMimeData* data) {
        return Drop(Inspect(w).Grid()->viewport(), CellCentre(w, 2, row), data);
    }

    std::unique_ptr<QMimeData> dragged;
    Qt::DropActions offered;
};

TEST_F(DragDropTest, RowsDraggedOntoAnotherWindowsTreeAreCopiedWithTheirBreakdowns) {
    TMDIChild* x = OpenRows("x.rsf", 4, {2}, "x");
    TMDIChild* y = OpenRows("y.rsf", 2, {}, "y");
    ASSERT_TRUE(x && y);
    Activate(x);
    TData* xs = Select(x, "明細");
    DragRows(x, 2, 3);
    // Our own type names the window; spreadsheets get the whole-row lines.
    const std::optional<DragPayload> payload = ReadDragData(dragged.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->Kind, DragKind::Grid);
    EXPECT_EQ(payload->Doc, &Inspect(x).Doc());
    const QStringList lines = dragged->text().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 60);
    EXPECT_TRUE(lines[1].startsWith("x3\t\t3\t"));
    EXPECT_TRUE(offered & Qt::LinkAction);
    EXPECT_EQ(Inspect(x).MouseState(), 0);

    // Onto the other window's sheet: copies at its end, with or without Ctrl.
    Activate(y);
    TData* ys = Select(y, "明細");
    EXPECT_EQ(DropOnNode(y, "明細", dragged.get()), Qt::CopyAction);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "x2", "x3"}));
    TData* copy = RowAt(ys, 2);
    EXPECT_NE(copy, RowAt(xs, 1));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"sub2"}));  // the breakdown came along
    ASSERT_TRUE(NodeOf(copy));
    EXPECT_EQ(NodeOf(copy)->parent(), NodeOf(ys));
    EXPECT_EQ(copy->LinkTarget, nullptr);
    EXPECT_TRUE(Inspect(y).Modified());
    EXPECT_EQ(DropOnNode(y, "明細", dragged.get(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "x2", "x3", "x2", "x3"}));
    EXPECT_EQ(Serials(ys), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Names(xs), (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
    EXPECT_FALSE(Inspect(x).Modified());
    // Each drop is one undo step.
    Inspect(y).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "x2", "x3"}));
    Inspect(y).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2"}));
    EXPECT_EQ(NodeOf(ys)->childCount(), 0);
}

TEST_F(DragDropTest, RowsOnTheirOwnTreeLinkWithoutCtrlCopyWithItAndRefuseTheirOwnSheetAndCycles) {
    TMDIChild* x = OpenRows("x.rsf", 4, {2}, "x");
    ASSERT_TRUE(x);
    TData* xs = Select(x, "明細");
    DragRows(x, 2, 3);
    TData* other = Node(x, "別表")->Data();
    TData* x2 = RowAt(xs, 1);

    // While the rows are over a node it is marked as where they would go.
    {
        QWidget* vp = Inspect(x).Tree()->viewport();
        const QPoint at = NodeCentre(x, "別表");
        const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        EXPECT_EQ(Node(x, "別表")->background(0), Inspect(x).Tree()->palette().brush(QPalette::Highlight));
        QDragLeaveEvent leave;
        QApplication::sendEvent(vp, &leave);
        EXPECT_EQ(Node(x, "別表")->background(0), QBrush());
        EXPECT_EQ(CountRows(other), 1);
    }
    // Without Ctrl: linked rows mirroring the dragged ones (image 7 in the grid).
    EXPECT_EQ(DropOnNode(x, "別表", dragged.get()), Qt::LinkAction);
    EXPECT_EQ(Node(x, "別表")->background(0), QBrush());
    ASSERT_EQ(CountRows(other), 3);
    TData* link = RowAt(other, 1);
    EXPECT_EQ(link->LinkTarget, x2);
    EXPECT_EQ(link->Link, x2->Seq);
    EXPECT_EQ(link->Values(Name), "x2");
    EXPECT_EQ(NodeOf(link), nullptr);
    EXPECT_EQ(RowAt(other, 2)->LinkTarget, RowAt(xs, 2));
    EXPECT_TRUE(Inspect(x).Modified());
    // The grid marks them with image 7, the green arrow.
    Select(x, "別表");
    const QImage shown = Inspect(x).Grid()->viewport()->grab().toImage();
    for (int row : {2, 3}) {
        const QRect r = Inspect(x).Grid()->cellRect(0, row);
        EXPECT_EQ(shown.pixelColor(r.left() + 3, r.top() + 3 + 6), QColor(0, 128, 0)) << row;
    }
    EXPECT_NE(shown.pixelColor(Inspect(x).Grid()->cellRect(0, 1).left() + 3, Inspect(x).Grid()->cellRect(0, 1).top() + 9),
              QColor(0, 128, 0));
    Select(x, "明細");
    DragRows(x, 2, 3);
    // With Ctrl: copies, the breakdown copied too.
    EXPECT_EQ(DropOnNode(x, "別表", dragged.get(), Qt::ControlModifier), Qt::CopyAction);
    ASSERT_EQ(CountRows(other), 5);
    EXPECT_EQ(RowAt(other, 3)->LinkTarget, nullptr);
    EXPECT_EQ(Names(RowAt(other, 3)), (std::vector<std::string>{"sub2"}));
    EXPECT_TRUE(NodeOf(RowAt(other, 3)));

    // On their own sheet, and into a sheet below one of them: refused with the reason.
    const size_t records = Inspect(x).Doc().DataList.size();
    messages.clear();
    icons.clear();
    DropOnNode(x, "明細", dragged.get());
    DropOnNode(x, "x2", dragged.get(), Qt::ControlModifier);
    EXPECT_EQ(messages, (QStringList{"x2を書き込みできません。送り側と受け側の親が同じです。",
                                     "x2を書き込みできません。送り側と受け側が循環しています。"}));
    EXPECT_EQ(icons, (std::vector<MsgIcon>{MsgIcon::Error, MsgIcon::Error}));
    EXPECT_EQ(Inspect(x).Doc().DataList.size(), records);

    // Rows of this grid dropped on this grid do nothing: no drop is offered.
    EXPECT_EQ(DropOnRow(x, 1, dragged.get()), Qt::IgnoreAction);
    EXPECT_EQ(CountRows(xs), 4);
}

TEST_F(DragDropTest, SheetsMoveInsideTheirTreeAndCopyIntoAnotherWindowsGrid) {
    TMDIChild* x = OpenRows("x.rsf", 3, {2}, "x");
    TMDIChild* y = OpenRows("y.rsf", 5, {}, "y");
    ASSERT_TRUE(x && y);
    Activate(x);
    TData* xs = Select(x, "明細");

    // The breakdown of x2 dragged onto its own parent, and 明細 into its own breakdown: refused.
    DragNode(x, "x2");
    EXPECT_EQ(ReadDragData(dragged.get())->Kind, DragKind::Tree);
    messages.clear();
    DropOnNode(x, "明細", dragged.get());
    DragNode(x, "明細");
    std::unique_ptr<QMimeData> sheetDrag = std::move(dragged);
    DropOnNode(x, "x2", sheetDrag.get());
    EXPECT_EQ(messages, (QStringList{"x2を移動できません。送り側と受け側の親が同じです。",
                                     "明細を移動できません。受け側の親は、送り側の内訳です。"}));
    // A node of this tree on this window's grid: no drop.
    EXPECT_EQ(DropOnRow(x, 1, sheetDrag.get()), Qt::IgnoreAction);

    // Onto a sibling: the sheet moves under it as its last row.
    DragNode(x, "x2");
    EXPECT_EQ(DropOnNode(x, "別表", dragged.get()), Qt::MoveAction);
    TData* other = Node(x, "別表")->Data();
    EXPECT_EQ(Names(other), (std::vector<std::string>{"別表行", "x2"}));
    EXPECT_EQ(Names(xs), (std::vector<std::string>{"x1", "x3"}));
    EXPECT_EQ(NodeOf(RowAt(other, 1))->parent(), NodeOf(other));
    EXPECT_EQ(Names(RowAt(other, 1)), (std::vector<std::string>{"sub2"}));
    Inspect(x).Trigger(CommandId::Undo);
    EXPECT_EQ(Names(xs), (std::vector<std::string>{"x1", "x2", "x3"}));
    EXPECT_EQ(Names(other), (std::vector<std::string>{"別表行"}));

    // Another window's sheet dropped on grid row 2: a copy with its breakdown before y2.
    DragNode(x, "x2");
    Activate(y);
    TData* ys = Select(y, "明細");
    EXPECT_EQ(DropOnRow(y, 2, dragged.get()), Qt::CopyAction);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "x2", "y2", "y3", "y4", "y5"}));
    EXPECT_EQ(Names(RowAt(ys, 1)), (std::vector<std::string>{"sub2"}));
    EXPECT_EQ(NodeOf(RowAt(ys, 1))->parent(), NodeOf(ys));
    EXPECT_EQ(Inspect(y).Grid()->currentCell().y(), 2);
    Inspect(y).Trigger(CommandId::Undo);
    EXPECT_EQ(CountRows(ys), 5);

    // Rows of another window's grid dropped on row 8 of its 5-row sheet: blank rows 6 and 7 first.
    Activate(x);
    Select(x, "明細");
    DragRows(x, 1, 2);
    Activate(y);
    Select(y, "明細");
    EXPECT_EQ(DropOnRow(y, 8, dragged.get()), Qt::CopyAction);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "y2", "y3", "y4", "y5", "", "", "x1", "x2"}));
    // And on row 2: inserted there in their order.
    EXPECT_EQ(DropOnRow(y, 2, dragged.get()), Qt::CopyAction);
    EXPECT_EQ(Names(ys), (std::vector<std::string>{"y1", "x1", "x2", "y2", "y3", "y4", "y5", "", "", "x1", "x2"}));
    EXPECT_EQ(Inspect(y).Grid()->currentCell().y(), 4);  // the row that was there, below them
}

TEST_F(DragDropTest, AReferenceRecordDroppedBelowTheLastRowBecomesTheNextRow) {
    TMDIChild* w = OpenRows("a.rsf", 5);
    ASSERT_TRUE(w);
    TData* sheet = Select(w, "明細");
    // What the table reference window's drag carries: a record of the master table.
    DragPayload record;
    record.Kind = DragKind::Master;
    record.Record = {{"コード", "M-101", false}, {"名称", "石膏ボード", false}, {"規格", "9.5mm", false},
                     {"単価", "800", false}, {"備考", "", true}};
    std::unique_ptr<QMimeData> data(DragData(record));

    EXPECT_EQ(DropOnRow(w, 12, data.get()), Qt::CopyAction);
    ASSERT_EQ(CountRows(sheet), 6);
    TData* row = RowAt(sheet, 5);
    EXPECT_EQ(row->Values(Name), "石膏ボード");
    EXPECT_EQ(row->Values(Standard), "9.5mm");
    EXPECT_EQ(row->Values(Price), "800");
    EXPECT_EQ(row->Values(Note), "");  // a null field writes nothing
    EXPECT_EQ(Inspect(w).Grid()->currentCell().y(), 12);
    EXPECT_TRUE(Inspect(w).Modified());
    Inspect(w).Trigger(CommandId::Undo);
    EXPECT_EQ(CountRows(sheet), 5);

    // On a row: inserted before it. On a tree node: at the end of its sheet.
    EXPECT_EQ(DropOnRow(w, 2, data.get()), Qt::CopyAction);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"r1", "石膏ボード", "r2", "r3", "r4", "r5"}));
    EXPECT_EQ(DropOnNode(w, "別表", data.get()), Qt::CopyAction);
    EXPECT_EQ(Names(Node(w, "別表")->Data()), (std::vector<std::string>{"別表行", "石膏ボード"}));

    // Foreign or damaged data is no drop.
    QMimeData text;
    text.setText("石膏ボード\t800");
    EXPECT_EQ(DropOnRow(w, 2, &text), Qt::IgnoreAction);
    QMimeData broken;
    broken.setData(QString::fromLatin1(DragMimeType), QByteArray("\x00\x00\x00\x01garbage", 11));
    EXPECT_EQ(DropOnRow(w, 2, &broken), Qt::IgnoreAction);
    EXPECT_EQ(CountRows(sheet), 6);
}

TEST_F(DragDropTest, ADropFromAWindowThatIsGoneDoesNothing) {
    TMDIChild* x = OpenRows("x.rsf", 3, {}, "x");
    TMDIChild* y = OpenRows("y.rsf", 3, {}, "y");
    ASSERT_TRUE(x && y);
    Activate(x);
    Select(x, "明細");
    DragRows(x, 1, 1);
    // The first window closes; its drag names a document no window holds.
    Inspect(x).SetModified(false);
    windows.erase(windows.begin());
    frame.others.erase(frame.others.begin());
    Activate(y);
    TData* ys = Select(y, "明細");
    EXPECT_EQ(DropOnRow(y, 1, dragged.get()), Qt::IgnoreAction);
    EXPECT_EQ(DropOnNode(y, "明細", dragged.get()), Qt::IgnoreAction);
    EXPECT_EQ(CountRows(ys), 3);
    EXPECT_FALSE(Inspect(y).Modified());
}

}  // namespace
