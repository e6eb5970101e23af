// The sample estimate extended with the keyboard alone: new rows typed into
// a breakdown, a new breakdown made from the row menu and filled, back up to
// the summary, the totals rolled up to the summary and the status bar, saved
// and read back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "../document/mdichild_fixture.h"
#include "../qt_printers.h"
#include "definitions/loader.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "engine/numbertext.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/statuspanel.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;
using namespace tavix::testing;

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : Focus();
    ASSERT_TRUE(to);
    QTest::keyClick(to, k, m);
    QApplication::processEvents();
}

void Keys(Qt::Key k, int times) {
    for (int i = 0; i < times; ++i) Key(k);
}

// Latin text as key strokes, Japanese as an input method commits it, each to
// whatever has the focus at that moment.
void Type(const QString& text) { ASSERT_TRUE(TypeText(text)) << "nothing has the focus"; }

// Walks the open pop-up menu with Down until target is active, then opens
// it (a sub-menu) or chooses it.
void Choose(QAction* target) {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu open";
    for (int i = 0; i < 40 && menu->activeAction() != target; ++i) Key(Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), target) << target->text().toStdString();
    Key(target->menu() ? Qt::Key_Right : Qt::Key_Return);
}

QImage Render(const std::function<void(QPainter&)>& paint) {
    QImage img(300, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(QFont(QStringLiteral("IPAGothic"), 9));
    p.setPen(Qt::black);
    paint(p);
    return img;
}

TEST(MdiChildSampleEdit, TheSampleEstimateIsExtendedWithTheKeyboardAlone) {
    SubstituteFonts();
    const QString folder = QStringLiteral(TAVIX_SAMPLE_DIR);
    TSettings settings;
    settings.ReadAtStartup(folder);
    TDM dm;
    ASSERT_TRUE(dm.DataModule1Init(settings)) << dm.Report().ErrorText().toStdString();
    const TDefinitionSet& defs = dm.Defs();
    const Definitions& d = defs.Defs;
    FormulaEngine engine(d);
    Recalc recalc(engine);
    TablePrompt prompt;
    prompt.answers["税率"] = std::string("10");
    UndoStack undo;
    AppContext ctx{&settings, &defs, &engine, &recalc, &prompt, &undo};
    QStringList messages;
    SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("事務所改修見積.rsf"));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/事務所改修見積.rsf"), path));
    FakeFrame frame;
    frame.Open(path);
    std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, ctx));
    frame.active = w.get();
    ASSERT_TRUE(w);
    w->resize(1000, 700);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    ASSERT_EQ(Focus(), Inspect(w).Tree());

    const int name = d.ColumnIndex("品名"), qty = d.ColumnIndex("数量"), price = d.ColumnIndex("単価"),
              amount = d.ColumnIndex("金額");
    TData* summary = Inspect(w).SummarySheet();
    TData* floor = summary->Rows;  // 床仕上工事
    const TData* grand = LastTotalRow(summary);
    const double grandBefore = ToNumber(grand->Values(amount));
    const double floorBefore = ToNumber(floor->Values(amount));

    // The tree: down to 床仕上工事, then Tab into its grid.
    Key(Qt::Key_Down);
    ASSERT_EQ(Inspect(w).SelectedSheet(), floor);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), Inspect(w).Grid());
    const int rows = CountRows(floor);
    auto gridCol = [&](int column) {
        const auto& cols = Inspect(w).Grid()->columns();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].Column == column) return static_cast<int>(i) + 1;
        return -1;
    };
    ASSERT_GT(gridCol(name), 0);
    ASSERT_LT(gridCol(name), gridCol(qty));
    ASSERT_LT(gridCol(qty), gridCol(price));

    // One row: 品名, Tab on to 数量, Tab on to 単価, Enter.
    auto typeRow = [&](const QString& item, const QString& q, const QString& p) {
        Key(Qt::Key_Home);
        Keys(Qt::Key_Right, gridCol(name) - 1);
        Type(item);
        ASSERT_TRUE(Inspect(w).EditorOpen());
        Key(Qt::Key_Tab);  // commits, one cell right
        Keys(Qt::Key_Tab, gridCol(qty) - gridCol(name) - 1);
        Type(q);
        Key(Qt::Key_Tab);
        Keys(Qt::Key_Tab, gridCol(price) - gridCol(qty) - 1);
        Type(p);
        Key(Qt::Key_Return);
        ASSERT_FALSE(Inspect(w).EditorOpen());
        Key(Qt::Key_Down);
    };
    Keys(Qt::Key_Down, rows);  // the first blank line
    typeRow(QStringLiteral("タイル補修"), "10", "1500");
    typeRow(QStringLiteral("巾木補修"), "5", "800");
    ASSERT_EQ(CountRows(floor), rows + 2);
    TData* tile = RowAt(floor, rows);
    EXPECT_EQ(tile->Values(name), "タイル補修");
    EXPECT_EQ(tile->Values(qty), "10");
    EXPECT_EQ(ToNumber(tile->Values(amount)), 15000);
    EXPECT_EQ(ToNumber(RowAt(floor, rows + 1)->Values(amount)), 4000);

    // A 工種 row from the row menu on the next blank line, named, then its breakdown.
    int kind = -1;
    for (int i = 0; i < static_cast<int>(d.RowDefs.size()); ++i)
        if (d.RowDefs[i].Title == "工種") kind = i;
    ASSERT_GE(kind, 0);
    Key(Qt::Key_Menu);
    Choose(Inspect(w).MenuItem("RowIns2"));
    Choose(Inspect(w).TemplateItems("RowIns2").value(kind));
    ASSERT_EQ(CountRows(floor), rows + 3);
    TData* extra = RowAt(floor, rows + 2);
    EXPECT_EQ(extra->Leveled, 1);
    Key(Qt::Key_Home);
    Keys(Qt::Key_Right, gridCol(name) - 1);
    Type(QStringLiteral("追加工事"));
    Key(Qt::Key_Return);
    EXPECT_EQ(extra->Values(name), "追加工事");

    Key(Qt::Key_Menu);
    Choose(Inspect(w).MenuItem("KN3"));
    QAction* first = nullptr;
    for (QAction* a : Inspect(w).TemplateItems("KN3"))
        if (!first && a->isVisible()) first = a;
    ASSERT_TRUE(first);
    Choose(first);
    ASSERT_EQ(Inspect(w).SelectedSheet(), extra);
    ASSERT_NE(NodeOf(extra), nullptr);
    ASSERT_EQ(Focus(), Inspect(w).Grid());
    Keys(Qt::Key_PageUp, 3);
    ASSERT_EQ(Inspect(w).Grid()->currentCell().y(), 1);
    typeRow(QStringLiteral("材料費"), "2", "3000");
    typeRow(QStringLiteral("手間"), "1", "4000");
    ASSERT_EQ(CountRows(extra), 2);
    EXPECT_EQ(ToNumber(extra->Values(amount)), 10000);

    // Back up twice through the row menu: the breakdown stays, the totals rolled up.
    Key(Qt::Key_Menu);
    Choose(Inspect(w).Command(CommandId::UpperSheet));
    EXPECT_EQ(Inspect(w).SelectedSheet(), floor);
    EXPECT_NE(NodeOf(extra), nullptr);
    Key(Qt::Key_Menu);
    Choose(Inspect(w).Command(CommandId::UpperSheet));
    EXPECT_EQ(Inspect(w).SelectedSheet(), summary);
    EXPECT_EQ(ToNumber(floor->Values(amount)), floorBefore + 29000);
    // 合計 7,373,800 + 29,000, with 10 % tax.
    EXPECT_EQ(grandBefore, 8111180);
    EXPECT_EQ(ToNumber(grand->Values(amount)), 8143080);
    EXPECT_TRUE(Inspect(w).Modified());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(prompt.asked.empty());

    // The status bar's grand total panel shows the new figure.
    const auto& pairs = d.SummaryMap.Pairs;
    int panel = -1;
    for (int i = 0; i < static_cast<int>(pairs.size()); ++i)
        if (pairs[i].ChildCol == amount) panel = i;
    ASSERT_GE(panel, 0);
    const QString total = QString::fromStdString(FormatValue(grand->Formats(amount), grand->Values(amount)));
    EXPECT_EQ(total, "8,143,080");
    const QRect rect(0, 0, 300, 20);
    QImage shown = Render([&](QPainter& p) { Inspect(w).PaintStatusPanel(p, panel, rect); });
    QImage expected = Render([&](QPainter& p) {
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(pairs[panel].Title));
        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, total);
    });
    EXPECT_EQ(shown, expected);

    // Saved and read back: the same rows and totals.
    ASSERT_TRUE(Inspect(w).Save());
    EXPECT_FALSE(Inspect(w).Modified());
    Document again;
    TRecordData header;
    ASSERT_TRUE(ReadDocument(QFile::encodeName(path).toStdString(), again, header, d.ClassDef).ok);
    LinkRecords(again);
    const TData* top = again.TopSheets().front();
    const TData* floor2 = top->Rows;
    ASSERT_EQ(CountRows(floor2), rows + 3);
    const TData* extra2 = RowAt(floor2, rows + 2);
    EXPECT_EQ(extra2->Values(name), "追加工事");
    ASSERT_EQ(CountRows(extra2), 2);
    EXPECT_EQ(RowAt(extra2, 1)->Values(name), "手間");
    EXPECT_EQ(ToNumber(LastTotalRow(top)->Values(amount)), ToNumber(grand->Values(amount)));
    SetMessageHandler({});
}

}  // namespace

#endif
