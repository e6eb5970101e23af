// Table reference in the editor: the frame on a copy of the sample
// installation with its reference window, new and opened estimates, and
// the user's keys and clicks: F8, the tool button and the menu items, the
// groups' records put into the sheet shown by double click and by Enter and
// taken back by undo, the group dialog from the frame's menu, and the
// drop-down lists of a cell and of a summary field.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "editor_on_sample.h"
#include "document/filedialogs.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/summaryform.h"
#include "reference/fgroup.h"
#include "reference/master.h"
#include "reference/popupgrid.h"
#include "shell/mdiform.h"
#include "shell/newdoc.h"

#ifdef TAVIX_SAMPLE_DIR

namespace tavix::testing {
namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

class ReferenceInFrame : public ::testing::Test, protected EditorOnSample {
protected:
    void SetUp() override {
        SubstituteFonts();
        StartEditor();
        if (HasFatalFailure()) return;
        prompt.answers["税率"] = std::string("10");
        SetMessageHandler([this](const MessageRequest& m) {
            messages << m.text;
            if (answers.empty()) return MsgAnswer::No;
            const MsgAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        master = new TMaster(sample.Dm().Db(), frame.get());
        frame->SetReferenceWindow(master);
        frame->resize(1100, 750);
        frame->show();
        ActivateFrame();
    }
    void TearDown() override {
        TPopupGrid::CloseCurrent();
        frame.reset();
        SetMessageHandler({});
        SetFileDialogHandler({});
    }
    void ActivateFrame() {
        QApplication::setActiveWindow(frame.get());
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 2000));
    }
    // The offscreen platform activates every window it shows; a window
    // manager leaves a drop-down list without the focus, as its flags ask.
    void LeaveListWithoutFocus() {
        TPopupGrid* list = TPopupGrid::Current();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(list->testAttribute(Qt::WA_ShowWithoutActivating));
        QApplication::processEvents();
        ActivateFrame();
    }
    // 新規: the blank estimate, saved as name in the installation's folder.
    TMDIChild* NewEstimate(const QString& name) {
        SetFileDialogHandler([this, name](const FileDialogRequest&) {
            return FileDialogAnswer{true, QDir(sample.Folder()).filePath(name), 0};
        });
        QTimer::singleShot(0, frame.get(), [this] { frame->NewDocDialog()->accept(); });
        frame->NewChild();
        QApplication::processEvents();
        ActivateFrame();
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    TMDIChild* OpenSampleEstimate() {
        frame->OpenPath(QDir(sample.Folder()).filePath(QStringLiteral("事務所改修見積.rsf")));
        QApplication::processEvents();
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    // A key as the user types it to whatever has the focus.
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : Focus();
        ASSERT_TRUE(to);
        QTest::keyClick(to, k, m);
        QApplication::processEvents();
    }
    QTreeWidgetItem* Group(const QString& path) {
        QTreeWidgetItem* n = nullptr;
        for (const QString& part : path.split(u'/')) {
            QTreeWidgetItem* next = nullptr;
            const int count = n ? n->childCount() : master->trvFilter->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = n ? n->child(i) : master->trvFilter->topLevelItem(i);
                if (c->text(0) == part) next = c;
            }
            if (!next) return nullptr;
            if (n) n->setExpanded(true);
            n = next;
        }
        return n;
    }
    void ClickGroup(const QString& path) {
        QTreeWidgetItem* n = Group(path);
        ASSERT_NE(n, nullptr) << path.toStdString();
        master->trvFilter->scrollToItem(n);
        QTest::mouseClick(master->trvFilter->viewport(), Qt::LeftButton, {},
                          master->trvFilter->visualItemRect(n).center());
        ASSERT_EQ(master->trvFilter->currentItem(), n);
    }
    QPoint MasterCell(int row, int column) {
        const QModelIndex i = master->grdMaster->model()->index(row, column);
        master->grdMaster->scrollTo(i);
        return master->grdMaster->visualRect(i).center();
    }
    const std::string& Cell(const TData* row, const char* column) const {
        return row->Values(sample.Defs().Defs.ColumnIndex(column));
    }
    // The grid column showing a catalogue column; -1 when the view has none.
    static int GridColumn(TMDIChild* w, int column) {
        const auto& cols = Inspect(w).Grid()->columns();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].Column == column) return static_cast<int>(i) + SheetGrid::FixedCols;
        return -1;
    }
    static QStringList RowTexts(const TData* sheet, int column) {
        QStringList out;
        for (const TData* r = sheet ? sheet->Rows : nullptr; r; r = r->Next)
            out << QString::fromStdString(r->Values(column));
        return out;
    }

    TMaster* master = nullptr;
    QStringList messages;
    std::vector<MsgAnswer> answers;
};

TEST_F(ReferenceInFrame, TheSampleGroupsFillANewEstimateByDoubleClickAndByEnter) {
    TMDIChild* w = NewEstimate(QStringLiteral("新規見積"));
    ASSERT_TRUE(w);
    TData* sheet = Inspect(w).SelectedSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(CountRows(sheet), 0);
    Inspect(w).SetModified(false);

    // The 明細書 tab, then F8 in the grid shows the reference window.
    QTabBar* pages = Inspect(w).PageTabs();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    ASSERT_EQ(pages->currentIndex(), 1);
    SheetGrid* grid = Inspect(w).Grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 1).center());
    ASSERT_EQ(Focus(), grid);
    EXPECT_TRUE(master->isHidden());
    Key(Qt::Key_F8);
    ASSERT_TRUE(master->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(master));

    const struct {
        const char* group;
        int row;
        bool doubleClick;
        const char *code, *name, *unit, *price;
    } cases[] = {
        {"マスター/材料", 0, true, "M-101", "タイルカーペット", "㎡", "4200"},
        {"マスター/材料/天井材", 1, false, "M-302", "天井下地", "㎡", "2100"},
        {"マスター/労務", 1, true, "L-02", "内装工", "人工", "26000"},
        {"マスター/労務", 4, false, "L-05", "普通作業員", "人工", "19800"},
        {"マスター/機械経費", 2, true, "K-03", "産業廃棄物処分", "台", "45000"},
        {"マスター/機械経費", 3, false, "K-04", "養生材", "㎡", "320"},
    };
    int rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ClickGroup(QString::fromUtf8(c.group));
        const QPoint at = MasterCell(c.row, 2);
        QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
        if (c.doubleClick) QTest::mouseDClick(master->grdMaster->viewport(), Qt::LeftButton, {}, at);
        else QTest::keyClick(master->grdMaster, Qt::Key_Return);
        ASSERT_EQ(CountRows(sheet), ++rows);
        TData* row = sheet->Rows;
        while (row->Next) row = row->Next;
        EXPECT_EQ(Cell(row, "コード"), c.code);
        EXPECT_EQ(Cell(row, "品名"), c.name);
        EXPECT_EQ(Cell(row, "単位"), c.unit);
        EXPECT_EQ(Cell(row, "単価"), c.price);
        // The grid of the sheet shown has the new row, above its pinned totals.
        EXPECT_EQ(Inspect(w).GetData(rows).Record, row);
        EXPECT_FALSE(Inspect(w).GetData(rows).InBand);
    }
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_EQ(undo.Count(), 6);  // one step each
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Back in the frame: one Ctrl+Z takes the last row back, 元に戻す the one before.
    ActivateFrame();
    Inspect(w).Grid()->setFocus();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CountRows(sheet), 5);
    EXPECT_EQ(undo.Count(), 5);
    Inspect(w).Command(CommandId::Undo)->trigger();
    EXPECT_EQ(CountRows(sheet), 4);
    const int code = sample.Defs().Defs.ColumnIndex("コード");
    EXPECT_EQ(RowTexts(sheet, code), QStringList({"M-101", "M-302", "L-02", "L-05"}));

    // Saved with Ctrl+S and read back: the rows are the estimate's own.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Inspect(w).Modified());
    Document saved;
    TRecordData header;
    const std::string path = QFile::encodeName(QDir(sample.Folder()).filePath("新規見積.rsf")).toStdString();
    ASSERT_TRUE(ReadDocument(path, saved, header, sample.Defs().Defs.ClassDef).ok);
    LinkRecords(saved);
    ASSERT_FALSE(saved.TopSheets().empty());
    const TData* top = saved.TopSheets().front();
    EXPECT_EQ(RowTexts(top, code), QStringList({"M-101", "M-302", "L-02", "L-05"}));
    EXPECT_EQ(Cell(top->Rows->Next->Next, "品名"), "内装工");
}

TEST_F(ReferenceInFrame, TheCommandNeedsADocumentWindowAndInsertsIntoTheCurrentOne) {
    // No document window: the tool button is off and F8 shows nothing; the groups can be edited.
    QToolButton* button = frame->Button("RefBtn");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(frame->Commands().Action(CommandId::ReferenceGroups)->isEnabled());
    frame->setFocus();
    Key(Qt::Key_F8);
    EXPECT_TRUE(master->isHidden());

    TMDIChild* a = OpenSampleEstimate();
    ASSERT_TRUE(a);
    QMdiSubWindow* subA = frame->MdiArea()->activeSubWindow();
    TMDIChild* b = NewEstimate(QStringLiteral("二件目"));
    ASSERT_TRUE(b);
    ASSERT_NE(a, b);
    EXPECT_TRUE(button->isEnabled());
    // The tool button, the edit menu's item and the grid menu's item are one command.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(master->isVisible());
    QTest::mouseClick(master->btnClose, Qt::LeftButton);
    EXPECT_TRUE(master->isHidden());
    QAction* k10 = Inspect(b).Command(CommandId::TableReference);
    ASSERT_TRUE(k10);
    EXPECT_EQ(Inspect(b).Command(CommandId::TableReference), k10);
    EXPECT_TRUE(Inspect(b).Popup(1)->actions().contains(k10));
    EXPECT_EQ(k10->text(), "テーブル参照");
    k10->trigger();
    EXPECT_TRUE(master->isVisible());

    // Enter goes to the current window, b, while the reference window is the active one.
    ClickGroup(QStringLiteral("マスター/労務"));
    QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, MasterCell(0, 0));
    QTest::keyClick(master->grdMaster, Qt::Key_Return);
    const int code = sample.Defs().Defs.ColumnIndex("コード");
    EXPECT_EQ(RowTexts(Inspect(b).SelectedSheet(), code), QStringList{"L-01"});
    const std::string aBefore = DocumentBytes(Inspect(a).Doc(), sample.Defs().DefaultHeader, sample.Defs().Defs.ClassDef);
    EXPECT_FALSE(Inspect(a).Modified());

    // In a: a breakdown selected and a cell being typed. The typed text is kept
    // as a step of its own, then the record is appended to that breakdown.
    frame->MdiArea()->setActiveSubWindow(subA);
    ActivateFrame();
    ASSERT_EQ(frame->ActiveDocument(), a);
    QTreeWidgetItem* floor = Inspect(a).Tree()->TopNode(0)->child(0);
    ASSERT_TRUE(floor);
    Inspect(a).Tree()->setCurrentItem(floor);
    TData* sheet = Inspect(a).SelectedSheet();
    ASSERT_EQ(Cell(sheet, "品名"), "床仕上工事");
    const int rows = CountRows(sheet);
    const int note = GridColumn(a, sample.Defs().Defs.ColumnIndex("備考"));
    ASSERT_GT(note, 0);
    SheetGrid* grid = Inspect(a).Grid();
    grid->setFocus();
    grid->setCurrentCell(note, 2);  // タイルカーペット
    QApplication::processEvents();
    QTest::keyClicks(grid, "x");
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(a).EditorOpen());
    ASSERT_EQ(Inspect(a).CellEditor()->text(), "x");
    const int steps = undo.Count();
    ClickGroup(QStringLiteral("マスター/材料/床材"));
    QTest::mouseClick(master->grdMaster->viewport(), Qt::LeftButton, {}, MasterCell(1, 0));
    QTest::keyClick(master->grdMaster, Qt::Key_Enter);
    EXPECT_FALSE(Inspect(a).EditorOpen());
    EXPECT_EQ(Cell(sheet->Rows->Next, "備考"), "x");
    ASSERT_EQ(CountRows(sheet), rows + 1);
    TData* last = sheet->Rows;
    while (last->Next) last = last->Next;
    EXPECT_EQ(Cell(last, "コード"), "M-102");
    EXPECT_EQ(undo.Count(), steps + 2);
    EXPECT_EQ(RowTexts(Inspect(b).SelectedSheet(), code), QStringList{"L-01"});  // b untouched

    // Undo in a takes the row back, then the typed text.
    Inspect(a).Trigger(CommandId::Undo);
    EXPECT_EQ(CountRows(sheet), rows);
    Inspect(a).Trigger(CommandId::Undo);
    EXPECT_EQ(DocumentBytes(Inspect(a).Doc(), sample.Defs().DefaultHeader, sample.Defs().Defs.ClassDef), aBefore);

    // The windows gone, the button is off again and the window inserts nowhere.
    answers = {MsgAnswer::No, MsgAnswer::No};
    ASSERT_TRUE(frame->CloseAllDocuments());
    QApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
    const int before = undo.Count();
    QTest::keyClick(master->grdMaster, Qt::Key_Return);
    EXPECT_EQ(undo.Count(), before);
}

// Types into a line edit as the input method commits Japanese text.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

TEST_F(ReferenceInFrame, TheGroupMenuClosesTheDocumentsEditsTheGroupsAndReloadsTheWindow) {
    // A save question answered キャンセル keeps the document and runs no dialog.
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_TRUE(w);
    Inspect(w).SetModified(true);
    bool dialogSeen = false;
    auto watch = [&dialogSeen](const std::function<void(TFGroup&)>& act) {
        QTimer::singleShot(0, [&dialogSeen, act] {
            if (auto* dialog = qobject_cast<TFGroup*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                act(*dialog);
            }
        });
    };
    answers = {MsgAnswer::Cancel};
    watch([](TFGroup& d) { d.reject(); });
    frame->Commands().Action(CommandId::ReferenceGroups)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(frame->DocumentWindowCount(), 1);
    ASSERT_EQ(messages.size(), 1);

    // Answered いいえ: the document closes, the dialog adds a group and OK keeps it.
    master->ShowWindow();
    ClickGroup(QStringLiteral("マスター/労務"));
    ASSERT_GT(master->grdMaster->model()->rowCount(), 0);
    answers = {MsgAnswer::No};
    watch([](TFGroup& d) {
        TypeInto(d.edtCaption, QStringLiteral("内装工"));
        TypeInto(d.edtTable, QStringLiteral("労務"));
        TypeInto(d.edtField, QStringLiteral("品名"));
        TypeInto(d.edtFilter, QStringLiteral("内装"));
        QTest::mouseClick(d.Button1, Qt::LeftButton);  // 追加: a top group under マスター
        QTest::mouseClick(d.Button2, Qt::LeftButton);  // OK
    });
    frame->Commands().Action(CommandId::ReferenceGroups)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
    // Reloaded: the tree has the group and the grid waits for a choice.
    EXPECT_EQ(master->grdMaster->model()->rowCount(), 0);
    ASSERT_TRUE(Group(QStringLiteral("マスター/内装工")));
    ClickGroup(QStringLiteral("マスター/内装工"));
    ASSERT_EQ(master->grdMaster->model()->rowCount(), 1);
    EXPECT_EQ(master->grdMaster->model()->index(0, 0).data().toString(), "L-02");

    // キャンセル leaves the groups as they were.
    dialogSeen = false;
    watch([](TFGroup& d) {
        d.Outline1->setCurrentItem(d.Outline1->topLevelItem(0));
        QTest::mouseClick(d.Button4, Qt::LeftButton);  // 削除
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    frame->Commands().Action(CommandId::ReferenceGroups)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(Group(QStringLiteral("マスター/材料")));
    EXPECT_TRUE(Group(QStringLiteral("マスター/内装工")));
}

// The sample estimate on the breakdown 床仕上工事, its grid current on column of
// row 2 (タイルカーペット).
TMDIChild* OnFloorSheet(TMDIChild* w, int column) {
    if (!w) return nullptr;
    QTreeWidgetItem* floor = Inspect(w).Tree()->TopNode(0)->child(0);
    Inspect(w).Tree()->setCurrentItem(floor);
    SheetGrid* grid = Inspect(w).Grid();
    grid->setFocus();
    const auto& cols = grid->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].Column == column) grid->setCurrentCell(static_cast<int>(i) + SheetGrid::FixedCols, 2);
    return w;
}

TEST_F(ReferenceInFrame, ACellsListPutsTheDoubleClickedTextIntoTheEditorAndAPressOutsideClosesIt) {
    const int unit = sample.Defs().Defs.ColumnIndex("単位");
    TMDIChild* w = OnFloorSheet(OpenSampleEstimate(), unit);
    ASSERT_TRUE(w);
    SheetGrid* grid = Inspect(w).Grid();
    ASSERT_EQ(grid->catalogueColumn(grid->currentCell().x()), unit);
    TData* row = Inspect(w).GetData(2).Record;
    ASSERT_TRUE(row);
    const std::string before = Cell(row, "単位");
    ASSERT_NE(before, "台");
    QToolButton* button = Inspect(w).CellListButton();

    // A column without a reference shows no button.
    const int name = GridColumn(w, sample.Defs().Defs.ColumnIndex("品名"));
    grid->setCurrentCell(name, 2);
    Key(Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());
    EXPECT_FALSE(button->isVisible());
    Key(Qt::Key_Escape);
    grid->setFocus();
    grid->setCurrentCell(GridColumn(w, unit), 2);

    auto open = [&]() -> TPopupGrid* {
        Key(Qt::Key_F2);
        EXPECT_TRUE(Inspect(w).EditorOpen());
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        TPopupGrid* list = TPopupGrid::Current();
        LeaveListWithoutFocus();
        EXPECT_TRUE(list && list->isVisible());
        EXPECT_EQ(Focus(), Inspect(w).CellEditor());  // the editor keeps the keys
        EXPECT_EQ(frame->DropDownList(), list);
        return list;
    };
    QPointer<TPopupGrid> list = open();
    ASSERT_TRUE(list);
    const QRect cell = grid->cellRect(grid->currentCell().x(), 2);
    EXPECT_EQ(list->pos(), grid->viewport()->mapToGlobal(QPoint(cell.left() - 1, cell.top() + cell.height())));
    EXPECT_EQ(list->model()->index(1, 2).data().toString(), "台");
    const QPoint at = list->visualRect(list->model()->index(1, 2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(Inspect(w).CellEditor()->text(), "台");
    EXPECT_EQ(Focus(), Inspect(w).CellEditor());
    // The editor's own commit stores it, one undo step.
    const int steps = undo.Count();
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(row, "単位"), "台");
    EXPECT_EQ(undo.Count(), steps + 1);

    // A press outside the list closes it and leaves the text as it was.
    grid->setCurrentCell(GridColumn(w, unit), 2);
    list = open();
    ASSERT_TRUE(list);
    QWidget* tree = Inspect(w).Tree()->viewport();
    QTest::mouseClick(tree, Qt::LeftButton, {}, QPoint(5, tree->height() - 5));
    EXPECT_FALSE(TInputEdit::DropDownVisible());  // hidden at once
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(TPopupGrid::Current(), nullptr);
    EXPECT_EQ(frame->DropDownList(), nullptr);
    // The tree took the focus; the editor closed with nothing to store.
    EXPECT_EQ(Focus(), Inspect(w).Tree());
    EXPECT_FALSE(Inspect(w).EditorOpen());
    EXPECT_EQ(Cell(row, "単位"), "台");
    EXPECT_EQ(undo.Count(), steps + 1);

    // The grid taking the focus closes an open list at once.
    grid->setFocus();
    grid->setCurrentCell(GridColumn(w, unit), 2);
    list = open();
    ASSERT_TRUE(list);
    grid->setFocus();
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    EXPECT_EQ(TPopupGrid::Current(), nullptr);
    EXPECT_FALSE(TInputEdit::DropDownVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ReferenceInFrame, ASummaryFieldsListFillsItsEditorAndAFailingQueryIsReportedOnce) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_TRUE(w);
    QTabBar* pages = Inspect(w).PageTabs();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    ASSERT_EQ(pages->currentIndex(), 0);
    TFieldText* terms = nullptr;
    TFieldText* other = nullptr;
    for (TFieldText* f : Inspect(w).FormFields()) {
        if (f->Tag->Field == "支払条件") terms = f;
        else if (!other && f->Tag->Field == "工事名") other = f;
    }
    ASSERT_TRUE(terms);
    ASSERT_TRUE(other);
    TInputEdit* editor = Inspect(w).FormEditor();
    QToolButton* button = Inspect(w).FieldListButton();
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_EQ(Focus(), editor);
    EXPECT_FALSE(button->isVisible());  // 工事名 has no reference
    QTest::mouseClick(terms, Qt::LeftButton);
    ASSERT_EQ(Focus(), editor);
    ASSERT_TRUE(button->isVisible());
    ASSERT_TRUE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<TPopupGrid> list = TPopupGrid::Current();
    ASSERT_TRUE(list);
    LeaveListWithoutFocus();
    EXPECT_EQ(Focus(), editor);
    EXPECT_EQ(frame->DropDownList(), list);
    EXPECT_EQ(list->pos(), editor->mapToGlobal(QPoint(0, editor->height())) + QPoint(-1, 1));
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "完成時一括払い");
    // A press outside first: the list goes, the editor keeps its text and the focus.
    const QString shown = editor->text();
    QWidget* foot = Inspect(w).FootPanel();
    QTest::mouseClick(foot, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(editor->text(), shown);
    EXPECT_EQ(Focus(), editor);

    QTest::mouseClick(button, Qt::LeftButton);
    list = TPopupGrid::Current();
    ASSERT_TRUE(list);
    LeaveListWithoutFocus();
    const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(editor->text(), "完成時一括払い");
    Key(Qt::Key_Return);  // commits and moves on
    EXPECT_EQ(Cell(Inspect(w).SummarySheet(), "支払条件"), "完成時一括払い");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The database refuses the reference: its message once, and no list.
    sample.Exec("DROP VIEW 支払条件");
    QTest::mouseClick(terms, Qt::LeftButton);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(TPopupGrid::Current(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("no such table")) << messages[0].toStdString();
}

}  // namespace
}  // namespace tavix::testing

#endif
