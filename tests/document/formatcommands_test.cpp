// The formatting commands in a real document window: what the focus and the
// grid selection make them reach, the dialogs they open, what they redraw
// and recalculate, and an open cell editor that keeps them from anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "../qt_printers.h"
#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/dialogs/frmreplace.h"
#include "document/dialogs/frmwidth.h"
#include "document/inspection.h"
#include "document/messagebox.h"
#include "mdichild_fixture.h"
#include "when_shown.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Runs fn on the next modal dialog of type T once it is up; a dialog that
// never comes leaves the timer to die with owner.
template <class T>
void AnswerDialog(QObject* owner, std::function<void(T*)> fn) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        fn(d);
    });
    timer->start(5);
}

// Everything a formatting command may change, of every record.
std::vector<std::string> Picture(const Document& doc) {
    std::vector<std::string> out;
    for (const auto& r : doc.DataList)
        for (int c = 0; c < r->CellCount(); ++c) {
            const CellFormat& f = r->Cell(c);
            out.push_back(r->Values(c) + "|" + f.Formula + "|" + f.Align + "|" + f.Format + "|" + f.Round + "|" +
                          std::to_string(f.Decimals));
        }
    return out;
}

class FormatCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m);
            return MsgAnswer::Ok;
        });
        const QString path = dir.filePath("doc.rsf");
        ASSERT_TRUE(WriteEstimate(*inst.defs, path));
        frame.Open(path);
        w.reset(TMDIChild::Create(frame, inst.ctx));
        ASSERT_TRUE(w);
        frame.active = w.get();
        w->resize(800, 600);
        w->show();
        QApplication::setActiveWindow(w.get());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    }
    void TearDown() override {
        SetMessageHandler({});
        w.reset();
    }

    TSheetNode* Node(const QString& text) const {
        for (QTreeWidgetItemIterator it(Inspect(w).Tree()); *it; ++it)
            if ((*it)->text(0) == text) return dynamic_cast<TSheetNode*>(*it);
        return nullptr;
    }
    // The sheet of node shown, the grid focused with the selection from (l, t) to (r, b).
    void SelectBlock(const QString& node, int l, int t, int r, int b) {
        Activate();
        Inspect(w).Tree()->setCurrentItem(Node(node));
        Inspect(w).Grid()->setFocus();
        Inspect(w).Grid()->setSelection(QRect(QPoint(l, t), QPoint(r, b)));
        QApplication::processEvents();
        ASSERT_TRUE(Inspect(w).Grid()->hasFocus());
    }
    // A closed dialog leaves the window to be activated again.
    void Activate() {
        QApplication::setActiveWindow(w.get());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    }
    // The summary page with its editor on field i (0 名称, 1 金額).
    void FocusSummaryField(int i) {
        Activate();
        Inspect(w).PageTabs()->setCurrentIndex(0);
        QApplication::processEvents();
        QTest::mouseClick(Inspect(w).FormFields()[static_cast<size_t>(i)], Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(Inspect(w).FormEditor()->hasFocus());
    }
    TData* Row(const std::string& name) const {
        for (const auto& r : Inspect(w).Doc().DataList)
            if (r->Values(Name) == name) return r.get();
        return nullptr;
    }
    // The i-th total row of sheet.
    static TData* Total(TData* sheet, int i) {
        TData* p = sheet->TotalRows;
        while (p && i-- > 0) p = p->Next;
        return p;
    }
    // Clicks the command's menu item, as the user does.
    void Menu(CommandId command) {
        Activate();
        QAction* a = Inspect(w).Command(command);
        ASSERT_TRUE(a) << RowOf(command).Name;
        ASSERT_TRUE(a->isEnabled()) << RowOf(command).Name;
        a->trigger();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    Installation inst;
    FakeFrame frame;
    std::unique_ptr<TMDIChild> w;
    std::vector<MessageRequest> messages;
};

TEST_F(FormatCommandsTest, AttributeCommandsOnAGridBlockReachEveryCellOfIt) {
    // 躯体: 鉄筋 (数量 2, 金額 1200), 型枠 (1, 800); grid columns 名称 数量 金額.
    SelectBlock("躯体", 2, 1, 3, 2);
    TData* a = Row("鉄筋");
    TData* b = Row("型枠");
    ASSERT_TRUE(a && b);
    const std::string align = a->Aligns(Qty);
    struct Case {
        CommandId item;
        const char* format;
        const char* align;  // null: as it was
    } const cases[] = {
        {CommandId::DecimalsUp, "#,##0.0", nullptr},  // the first number "2" fixes one decimal for the block
        {CommandId::DecimalsUp, "#,##0.00", nullptr},
        {CommandId::DecimalsDown, "#,##0.0", nullptr},
        {CommandId::DecimalsDown, "#,##0.", nullptr},  // every decimal of the value
        {CommandId::AlignRight, "#,##0.", "1"},
        {CommandId::AlignCenter, "#,##0.", "2"},
        {CommandId::AlignLeft, "#,##0.", "0"},
    };
    for (const Case& c : cases) {
        Inspect(w).SetModified(false);
        Menu(c.item);
        for (TData* r : {a, b})
            for (int col : {Qty, Amount}) {
                EXPECT_EQ(r->Formats(col), c.format) << RowOf(c.item).Name << " " << r->Values(Name);
                EXPECT_EQ(r->Aligns(col), c.align ? c.align : align) << RowOf(c.item).Name << " " << r->Values(Name);
            }
        EXPECT_EQ(a->Formats(Name), "") << RowOf(c.item).Name;  // outside the block
        EXPECT_TRUE(Inspect(w).Modified()) << RowOf(c.item).Name;
    }
    EXPECT_TRUE(messages.empty());

    // The row-number column refuses quietly (a beep) and changes nothing.
    SelectBlock("躯体", 0, 1, 3, 1);
    const auto before = Picture(Inspect(w).Doc());
    Menu(CommandId::DecimalsUp);
    Menu(CommandId::AlignRight);
    EXPECT_EQ(Picture(Inspect(w).Doc()), before);
}

TEST_F(FormatCommandsTest, RoundingAsksAndRecalculatesTheSheet) {
    TData* sheet = Row("躯体");
    TData* a = Row("鉄筋");
    // 金額 = 数量 * 1234.5 on both rows, the sheet's 合計 sums them.
    for (TData* r : {a, Row("型枠")}) {
        r->SetFormulas(Amount, "数量*1234.5");
        r->Add = 1;  // counted by $SUM
    }
    Total(Row("躯体"), 1)->SetFormulas(Amount, "$SUM(金額)");
    SelectBlock("躯体", 3, 1, 3, 2);

    // Cancel: nothing.
    const auto before = Picture(Inspect(w).Doc());
    AnswerDialog<TfrmFunc>(w.get(), [](TfrmFunc* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    Menu(CommandId::Rounding);
    EXPECT_EQ(Picture(Inspect(w).Doc()), before);

    // 切り捨て at 1,000 on the block of 金額.
    AnswerDialog<TfrmFunc>(w.get(), [](TfrmFunc* d) {
        QTest::mouseClick(d->Round[1], Qt::LeftButton, {}, QPoint(6, d->Round[1]->height() / 2));
        d->cmbDec->setCurrentIndex(9);
        QTest::keyClick(d->cmbDec, Qt::Key_Return);
    });
    Menu(CommandId::Rounding);
    for (TData* r : {a, Row("型枠")}) {
        EXPECT_EQ(r->Rounds(Amount), "2");
        EXPECT_EQ(r->Decimals(Amount), -3);
    }
    // Recalculated: 2 * 1234.5 = 2469 down to 2000, 1234.5 to 1000.
    EXPECT_EQ(a->Values(Amount), "2000");
    EXPECT_EQ(Row("型枠")->Values(Amount), "1000");
    EXPECT_EQ(Total(Row("躯体"), 1)->Values(Amount), "3000");
    EXPECT_EQ(sheet->Values(Amount), "3000");
    EXPECT_TRUE(Inspect(w).Modified());
}

TEST_F(FormatCommandsTest, FormulaOfOneCellThroughItsDialogIsOneUndoStep) {
    TData* a = Row("鉄筋");
    SelectBlock("躯体", 3, 1, 3, 1);
    const int before = inst.undo.Count();
    QString shown;
    bool refusedBadText = false;
    AnswerDialog<TfrmCond>(w.get(), [&](TfrmCond* d) {
        shown = d->edtCond->text();
        // A formula that does not compile keeps the dialog open with the error.
        d->edtCond->setText("(数量");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        refusedBadText = d->isVisible() && !messages.empty() &&
                         messages.back().text == QStringLiteral("正しい計算式を入力して下さい。");
        d->edtCond->selectAll();
        TypeText(d->edtCond, QStringLiteral(" 数量*700 "));
        QTest::keyClick(d->edtCond, Qt::Key_Return);
    });
    Menu(CommandId::Formula);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(refusedBadText);
    EXPECT_EQ(a->Formulas(Amount), "数量*700");
    EXPECT_EQ(a->Values(Amount), "1400");
    EXPECT_EQ(inst.undo.Count(), before + 1);
    EXPECT_TRUE(Inspect(w).Modified());

    // A block of two cells beeps and opens no dialog.
    SelectBlock("躯体", 2, 1, 3, 1);
    Menu(CommandId::Formula);
    EXPECT_EQ(inst.undo.Count(), before + 1);

    SelectBlock("躯体", 3, 1, 3, 1);
    Menu(CommandId::Undo);
    EXPECT_EQ(a->Formulas(Amount), "");
    EXPECT_EQ(a->Values(Amount), "1200");
}

TEST_F(FormatCommandsTest, CommandsOnTheFocusedSummaryField) {
    TData* summary = Inspect(w).SummarySheet();
    summary->SetValues(Amount, "1234.5");
    Inspect(w).RecalcForm();
    FocusSummaryField(1);
    QLabel* amount = Inspect(w).FormFields()[1];

    // The field shows the value with the new format at once.
    Menu(CommandId::DecimalsUp);
    EXPECT_EQ(summary->Formats(Amount), "#,##0.00");
    EXPECT_EQ(amount->text(), "1,234.50");
    Menu(CommandId::DecimalsDown);
    EXPECT_EQ(summary->Formats(Amount), "#,##0.0");
    EXPECT_EQ(amount->text(), "1,234.5");
    Menu(CommandId::AlignRight);
    EXPECT_EQ(summary->Aligns(Amount), "1");
    AnswerDialog<TfrmFunc>(w.get(), [](TfrmFunc* d) { QTest::mouseClick(d->btnRelease, Qt::LeftButton); });
    Menu(CommandId::Rounding);
    EXPECT_EQ(summary->Rounds(Amount), "0");
    EXPECT_EQ(summary->Decimals(Amount), 0);
    EXPECT_TRUE(messages.empty());
    // Other cells of the summary record and every grid row stay as they were.
    EXPECT_EQ(summary->Formats(Name), "");
    EXPECT_EQ(Row("建築工事")->Formats(Amount), "");

    // The formula of the field: the dialog shows it, the document is recalculated.
    AnswerDialog<TfrmCond>(w.get(), [](TfrmCond* d) {
        d->edtCond->setText("2+3");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Menu(CommandId::Formula);
    EXPECT_EQ(summary->Formulas(Amount), "2+3");
    EXPECT_EQ(summary->Values(Amount), "5");
    EXPECT_EQ(amount->text(), "5.0");

    // A field that holds no number: the conversion error, with the error icon.
    FocusSummaryField(0);
    Menu(CommandId::DecimalsUp);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("'総括書' は数値ではありません。"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(summary->Formats(Name), "");
}

TEST_F(FormatCommandsTest, OnTheTitleFieldOnlyTheFormulaCommandActs) {
    Inspect(w).Tree()->setCurrentItem(Node("躯体"));
    Activate();
    QTest::mouseClick(Inspect(w).TitleFields()[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).TitleEditor()->hasFocus());
    TData* sheet = Row("躯体");
    const auto before = Picture(Inspect(w).Doc());
    using Id = CommandId;
    for (Id item : {Id::DecimalsUp, Id::DecimalsDown, Id::AlignLeft, Id::AlignCenter, Id::AlignRight}) Menu(item);
    EXPECT_EQ(Picture(Inspect(w).Doc()), before);
    QString shown = "-";
    AnswerDialog<TfrmCond>(w.get(), [&](TfrmCond* d) {
        shown = d->edtCond->text();
        d->edtCond->setText("'躯体 改'");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Menu(CommandId::Formula);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(sheet->Formulas(Name), "'躯体 改'");
    EXPECT_EQ(sheet->Values(Name), "躯体 改");
    EXPECT_EQ(Inspect(w).TitleFields()[0]->text(), "躯体 改");
}

TEST_F(FormatCommandsTest, AnOpenCellEditorKeepsEveryFormatCommandFromTheRecords) {
    SelectBlock("躯体", 3, 1, 3, 1);
    QTest::keyClick(Inspect(w).Grid(), Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_TRUE(Inspect(w).EditorOpen());
    QTest::keyClick(Inspect(w).CellEditor(), Qt::Key_5);
    const QString typed = Inspect(w).CellEditor()->text();
    const auto before = Picture(Inspect(w).Doc());
    const int undo = inst.undo.Count();
    std::vector<int> widths;
    for (int c = 0; c < Inspect(w).Grid()->columnCount(); ++c) widths.push_back(Inspect(w).Grid()->columnWidth(c));
    // Any dialog would be a fault: note it and close it.
    int dialogs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            ++dialogs;
            d->close();
        }
    });
    watch.start(5);
    using Id = CommandId;
    for (Id item : {Id::DecimalsUp, Id::DecimalsDown, Id::AlignLeft, Id::AlignCenter, Id::AlignRight, Id::Rounding,
                    Id::Formula, Id::ColumnReplace, Id::ColumnWidth, Id::HideColumn}) {
        Menu(item);
        EXPECT_TRUE(Inspect(w).EditorOpen()) << RowOf(item).Name;
        EXPECT_EQ(Inspect(w).CellEditor()->text(), typed) << RowOf(item).Name;
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Picture(Inspect(w).Doc()), before);
    EXPECT_EQ(inst.undo.Count(), undo);
    for (int c = 0; c < Inspect(w).Grid()->columnCount(); ++c)
        EXPECT_EQ(Inspect(w).Grid()->columnWidth(c), widths[static_cast<size_t>(c)]) << c;
    EXPECT_TRUE(messages.empty());
}

TEST_F(FormatCommandsTest, ColumnMenuReplacesWholeColumnsAndSizesThem) {
    TData* sheet = Row("躯体");
    for (TData* r : {Row("鉄筋"), Row("型枠")}) {
        r->SetFormulas(Amount, "数量*100");
        r->Add = 1;
    }
    Total(Row("躯体"), 1)->SetFormulas(Amount, "$SUM(金額)");
    // The header row in the selection: every row of 数量, never the total rows.
    SelectBlock("躯体", 2, 0, 2, 1);
    const int before = inst.undo.Count();
    QString caption;
    AnswerDialog<TfrmReplace>(w.get(), [&](TfrmReplace* d) {
        caption = d->lblColName->text();
        d->edtReplace->setText("7");
        QTest::keyClick(d->edtReplace, Qt::Key_Return);
    });
    Menu(CommandId::ColumnReplace);
    EXPECT_EQ(caption, QStringLiteral("'数量' の変更"));
    EXPECT_EQ(Row("鉄筋")->Values(Qty), "7");
    EXPECT_EQ(Row("型枠")->Values(Qty), "7");
    EXPECT_EQ(Total(Row("躯体"), 1)->Values(Qty), "");
    EXPECT_EQ(Total(Row("躯体"), 1)->Values(Amount), "1400");  // recalculated
    EXPECT_EQ(sheet->Values(Amount), "1400");
    EXPECT_EQ(inst.undo.Count(), before + 2);  // one entry per row, one group
    EXPECT_TRUE(Inspect(w).Modified());

    // The dialog is the same one next time: it still holds "7". Cancel changes nothing.
    QString kept;
    AnswerDialog<TfrmReplace>(w.get(), [&](TfrmReplace* d) {
        kept = d->edtReplace->text();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    Menu(CommandId::ColumnReplace);
    EXPECT_EQ(kept, "7");
    EXPECT_EQ(inst.undo.Count(), before + 2);

    // One undo takes the replacement back.
    Menu(CommandId::Undo);
    EXPECT_EQ(Row("鉄筋")->Values(Qty), "2");
    EXPECT_EQ(Row("型枠")->Values(Qty), "1");

    // Widths: whole columns 2..3 take the typed width; a text that is no number changes nothing.
    SheetGrid* grid = Inspect(w).Grid();
    SelectBlock("躯体", 2, 0, 3, 1);
    int shownWidth = -1;
    AnswerDialog<TfrmWidth>(w.get(), [&](TfrmWidth* d) {
        shownWidth = d->edtWidth->text().toInt();
        d->edtWidth->setText("120");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    const int width2 = grid->columnWidth(2);
    Menu(CommandId::ColumnWidth);
    EXPECT_EQ(shownWidth, width2);
    EXPECT_EQ(grid->columnWidth(2), 120);
    EXPECT_EQ(grid->columnWidth(3), 120);
    EXPECT_NE(grid->columnWidth(1), 120);
    AnswerDialog<TfrmWidth>(w.get(), [&](TfrmWidth* d) {
        d->edtWidth->setText("幅");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Menu(CommandId::ColumnWidth);
    EXPECT_EQ(grid->columnWidth(2), 120);
    Menu(CommandId::HideColumn);
    EXPECT_EQ(grid->columnWidth(2), 0);
    EXPECT_EQ(grid->columnWidth(3), 0);

    // Without the header row both beep without a dialog; widths stay.
    SelectBlock("躯体", 1, 1, 1, 2);
    const int width1 = grid->columnWidth(1);
    int dialogs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            ++dialogs;
            d->close();
        }
    });
    watch.start(5);
    Menu(CommandId::ColumnWidth);
    Menu(CommandId::HideColumn);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(grid->columnWidth(1), width1);
}

}  // namespace
