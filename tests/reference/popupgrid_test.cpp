// The drop-down list of a column with a reference query, opened over a
// small window with the editor it belongs to: its cells and place, a double
// click putting the text into the editor, the keys the editor hands it, and
// a press outside closing it.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "document/inputedit.h"
#include "reference/popupgrid.h"
#include "reference_fixture.h"
#include "shell/mdiform.h"

namespace tavix::testing {
namespace {

// What the frame's application hook does with a press while a list is open.
class OutsidePress : public QObject {
public:
    // Installed on the application, the filter sees the events of every widget. Qt drops it when
    // this object is destroyed, so a hook local to one test does not reach into the next.
    OutsidePress() { qApp->installEventFilter(this); }
    // Watches presses without consuming them: it returns false in every case, so the press still
    // reaches the widget it was meant for. Without a current list it does nothing. The watched
    // object can be a window rather than a widget; the cast then gives null and toList is false,
    // which leaves the decision to the position and the rectangle.
    bool eventFilter(QObject* watched, QEvent* event) override {
        TPopupGrid* list = TPopupGrid::Current();
        if (list && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress)) {
            auto* me = static_cast<QMouseEvent*>(event);
            auto* w = qobject_cast<QWidget*>(watched);
            const bool toList = w && (w == list || list->isAncestorOf(w));
            // In global coordinates, since the press is compared by its global position.
            const QRect rect(list->mapToGlobal(QPoint(0, 0)), list->size());
            if (me->button() == Qt::LeftButton && PressClosesDropDown(me->globalPosition().toPoint(), rect, toList))
                list->CloseFromOutside();
        }
        return false;
    }
};

// Builds a small active window with two editors and opens lists over it. An open list is known in
// two places, as the current TPopupGrid and as the list TInputEdit hands its keys to, and TearDown
// clears both so that no test starts with another's list.
class PopupGridTest : public ::testing::Test {
protected:
    // The window must be active and the editor focused before a list opens, because the tests
    // check that the focus stays there. A failed assertion here keeps the test body from running.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sample.Load(&error)) << error.toStdString();
        host = std::make_unique<QWidget>();
        host->setGeometry(50, 60, 400, 300);
        auto* box = new QVBoxLayout(host.get());
        editor = new TInputEdit(host.get());
        other = new QLineEdit(host.get());
        box->addWidget(editor);
        box->addWidget(other);
        box->addStretch(1);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
    }
    // Runs before the members are destroyed, so the list is closed while its window and the
    // database still exist. No event loop runs between tests, so deletions posted for later are
    // delivered by hand.
    void TearDown() override {
        TPopupGrid::CloseCurrent();
        TInputEdit::SetDropDownList(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The reference points into the sample's definitions and stays good only while they are
    // loaded. The index is used unchecked, so the name must be a column the sample defines.
    const TClass& Column(const char* name) {
        const Definitions& d = sample.Defs().Defs;
        return d.ClassDef.Columns[d.ColumnIndex(name)];
    }
    // The anchor is a global position. The new list is registered with TInputEdit so that keys
    // typed into the editor reach it; after a failed opening null is registered instead.
    TPopupGrid* OpenCell(const TClass& column, QPoint anchor = QPoint(120, 140)) {
        TPopupGrid* list = TPopupGrid::OpenForCell(sample.UserDb(), column, anchor, RowHeight, editor, host.get(), Sink());
        TInputEdit::SetDropDownList(list);
        return list;
    }
    // Takes no anchor: a field's list finds its place from the editor.
    TPopupGrid* OpenField(const TClass& column) {
        TPopupGrid* list = TPopupGrid::OpenForField(sample.UserDb(), column, RowHeight, editor, host.get(), Sink());
        TInputEdit::SetDropDownList(list);
        return list;
    }
    // Captures the fixture, so it must not be called after the test ends. Each message must carry
    // the error icon; the texts are collected for the tests to count.
    MessageSink Sink() {
        return [this](MsgIcon icon, const QString& text) {
            EXPECT_EQ(icon, MsgIcon::Error);
            messages << text;
        };
    }
    // Reads as many rows and columns as the layout names and joins each row with commas. Empty
    // cells stay visible that way: a last row with two values in four columns gives "kg,t,,".
    static QStringList Rows(const TPopupGrid* list) {
        QStringList rows;
        const DropDownLayout& l = list->Layout();
        for (int r = 0; r < l.RowCount; ++r) {
            QStringList cells;
            for (int c = 0; c < l.ColumnCount; ++c) cells << list->model()->index(r, c).data().toString();
            rows << cells.join(',');
        }
        return rows;
    }
    // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to the
    // list. The single click before must leave the list open. A failed assertion leaves only this
    // helper; the test itself goes on.
    static void DoubleClick(TPopupGrid* list, int row, int column) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Delivers pending deletions first, as a closed list may still be waiting for its own. Then
    // both must hold: the object is destroyed, which empties the QPointer, and no list is current.
    static bool Gone(QPointer<TPopupGrid>& list) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return list.isNull() && TPopupGrid::Current() == nullptr;
    }

    static constexpr int RowHeight = 18;
    // Declared before the window, so it is destroyed after it and the database outlives the
    // widgets.
    SampleCopy sample;
    std::unique_ptr<QWidget> host;
    // Both editors belong to the window; once host is reset these pointers must not be used.
    TInputEdit* editor = nullptr;
    QLineEdit* other = nullptr;
    QStringList messages;
};

// Ten values in four columns fill three rows, 4 + 4 + 2, and leave two cells blank. Row 1, column
// 2 is therefore 台, the seventh value.
TEST_F(PopupGridTest, ACellListFlowsItsValuesAndADoubleClickPutsTheTextIntoTheEditor) {
    // 単位: one field, four columns, ten values.
    QPointer<TPopupGrid> list = OpenCell(Column("単位"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TPopupGrid::Current(), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isWindow());
    EXPECT_TRUE(editor->hasFocus());  // the list takes no focus
    EXPECT_EQ(Rows(list), QStringList({"式,㎡,m,枚", "箇所,本,台,人工", "kg,t,,"}));
    EXPECT_EQ(list->pos(), QPoint(120, 140));
    // The height is that of ten rows, 10 * 18 = 180 plus the frame above and below, although only
    // three rows are filled.
    EXPECT_EQ(list->height(), 10 * RowHeight + 2 * list->frameWidth());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list->columnWidth(c), 14 * list->CharUnit());
    EXPECT_GE(list->width(), 4 * 14 * list->CharUnit());

    // Differs from the value chosen next, so the checks below can tell replaced text from text
    // left alone or added to.
    editor->setText("元");
    DoubleClick(list, 1, 2);
    EXPECT_EQ(editor->text(), "台");
    EXPECT_TRUE(editor->isModified());  // a field editor stores only changed text
    EXPECT_EQ(editor->selectedText(), "台");
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(Gone(list));
    EXPECT_TRUE(messages.isEmpty());
}

// One query of three fields serves both lists: the field's shows コード and 品名, the cell's leaves out
// the first and shows 品名 and 単価.
TEST_F(PopupGridTest, AFieldsListShowsTheFirstFieldsAndACellsListTheOthers) {
    TClass column;
    column.Reference = "SELECT コード, 品名, 単価 FROM 材料 ORDER BY コード";
    QPointer<TPopupGrid> list = OpenField(column);
    ASSERT_NE(list, nullptr);
    // Just under the editor: its lower left corner, moved one pixel left and one down.
    EXPECT_EQ(list->pos(), editor->mapToGlobal(QPoint(0, editor->height())) + QPoint(-1, 1));
    ASSERT_EQ(list->Layout().ColumnCount, 2);
    EXPECT_EQ(Rows(list).first(), "M-101,タイルカーペット");
    EXPECT_EQ(Rows(list).size(), 10);

    // The button pressed again: the cell's list replaces the field's.
    list = OpenCell(column);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list).first(), "タイルカーペット,4200");
    DoubleClick(list, 0, 1);  // the second column's text
    EXPECT_EQ(editor->text(), "4200");
    EXPECT_TRUE(Gone(list));
}

// The list has no focus, so every key goes to the editor, which passes it on.
TEST_F(PopupGridTest, KeysTypedIntoTheEditorMoveTheListsSelectionAndChooseNothing) {
    QPointer<TPopupGrid> list = OpenCell(Column("区分"));  // a view of one field, one column
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list), QStringList({"床", "壁", "天井", "建具", "共通", "諸経費"}));
    editor->setText("壁");
    // With all text selected, a letter that got through would replace 壁, and the check of the text
    // below would show it.
    editor->selectAll();
    // The selection starts on the first row, not on the editor's 壁 in row 1. Two Downs lead to row
    // 2, one Up back to row 1.
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Letters neither choose nor close, nor reach the editor.
    QTest::keyClick(editor, Qt::Key_A);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(editor->text(), "壁");
    EXPECT_EQ(list->currentIndex().row(), 1);
    // The grid taking the focus closes the list.
    TPopupGrid::CloseCurrent();
    EXPECT_TRUE(Gone(list));
    EXPECT_FALSE(TInputEdit::DropDownVisible());
}

// Each case opens a fresh list at row 0 and goes down twice to 天井 in row 2, so only the last key
// differs. The key is added to each failure to tell the cases apart.
TEST_F(PopupGridTest, EnterChoosesAsADoubleClickDoesAndEscClosesWithoutChange) {
    const struct {
        Qt::Key key;
        const char* text;  // the editor's afterwards
        bool chosen;
    } cases[] = {{Qt::Key_Return, "天井", true}, {Qt::Key_Enter, "天井", true}, {Qt::Key_Escape, "壁", false}};
    for (const auto& c : cases) {
        QPointer<TPopupGrid> list = OpenCell(Column("区分"));
        ASSERT_NE(list, nullptr);
        editor->setText("壁");
        // Cleared so that the flag checked afterwards comes from the closing key alone.
        editor->setModified(false);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, c.key);
        EXPECT_TRUE(Gone(list)) << c.key;
        EXPECT_FALSE(TInputEdit::DropDownVisible()) << c.key;
        EXPECT_EQ(editor->text(), c.text) << c.key;
        // Chosen counts as typed; Esc leaves the editor unchanged and open.
        EXPECT_EQ(editor->isModified(), c.chosen) << c.key;
        EXPECT_TRUE(editor->isVisible()) << c.key;
    }
}

TEST_F(PopupGridTest, APressOutsideClosesTheListAndGivesTheEditorTheFocus) {
    OutsidePress hook;
    // Lives on the stack although it has a parent: it is destroyed when the test body ends, before
    // the window, and so leaves its parent in time not to be deleted twice.
    QLineEdit plain(host.get());  // an editor that passes no press on
    host->layout()->addWidget(&plain);
    plain.show();
    plain.setFocus();
    // Opened directly, because OpenCell ties the list to the fixture's TInputEdit. This list is
    // not registered there, so the presses below reach it through the hook or by being sent to it.
    QPointer<TPopupGrid> list =
        TPopupGrid::OpenForCell(sample.UserDb(), Column("単位"), QPoint(200, 300), RowHeight, &plain, host.get(), Sink());
    ASSERT_NE(list, nullptr);
    // A press inside selects a cell and keeps the list.
    const QRect cell = list->visualRect(list->model()->index(1, 1));
    // The hook sees this press too, but the viewport lies inside the list, so toList is true.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentIndex(), list->model()->index(1, 1));
    // A press anywhere else closes it; the editor keeps its text and gets the focus.
    plain.setText("そのまま");
    // The hook lets the press go on to this editor, which accepts focus by click; the focus must
    // still end up in plain.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(Gone(list));
    EXPECT_TRUE(plain.hasFocus());
    EXPECT_EQ(plain.text(), "そのまま");

    // The press a focus loss hands on to the list, outside its rectangle, closes it too.
    list = TPopupGrid::OpenForCell(sample.UserDb(), Column("単位"), QPoint(200, 300), RowHeight, &plain, host.get(), Sink());
    ASSERT_NE(list, nullptr);
    // The global point (10, 10) in the list's own coordinates: for a list at (200, 300) that is
    // (-190, -290). The event below carries both forms, and they must name the same point.
    const QPoint outside = list->mapFromGlobal(QPoint(10, 10));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(outside), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent to the list itself, so the hook gets toList true although the point lies outside the
    // rectangle.
    QApplication::sendEvent(list, &press);
    EXPECT_TRUE(Gone(list));
}

// Fails once with a bare name and once with a SELECT, through both ways of opening. Each attempt
// must return null and add exactly one message.
TEST_F(PopupGridTest, AFailingReferenceShowsTheDatabasesMessageOnceAndNoList) {
    TClass column;
    column.Reference = "存在しない表";
    column.Cols = 3;
    EXPECT_EQ(OpenCell(column), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("no such table")) << messages[0].toStdString();
    column.Reference = "SELECT nothing FROM 材料";
    EXPECT_EQ(OpenField(column), nullptr);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(TPopupGrid::Current(), nullptr);
    // Finds a list that was created but neither returned nor made current.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TPopupGrid*>(w), nullptr);
}

// Destroying the window must take the list along and also clear the current list. The editors go
// with the window, so nothing after the reset may touch them.
TEST_F(PopupGridTest, TheListGoesWithItsWindow) {
    QPointer<TPopupGrid> list = OpenCell(Column("支払条件"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list).size(), 4);
    host.reset();
    EXPECT_TRUE(Gone(list));
}

}  // namespace
}  // namespace tavix::testing
