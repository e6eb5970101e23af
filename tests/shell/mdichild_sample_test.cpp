// The document window on the sample installation: its definitions loaded as
// at start-up, its estimate opened, and saved back unchanged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>

#include "../document/mdichild_fixture.h"
#include "../qt_printers.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;
using namespace tavix::testing;

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MdiChildSample, OpensTheSampleEstimateAndSavesItByteForByte) {
    SubstituteFonts();
    const QString folder = QStringLiteral(TAVIX_SAMPLE_DIR);
    TSettings settings;
    settings.ReadAtStartup(folder);
    TDM dm;
    ASSERT_TRUE(dm.DataModule1Init(settings)) << dm.Report().ErrorText().toStdString();
    const TDefinitionSet& defs = dm.Defs();
    FormulaEngine engine(defs.Defs);
    Recalc recalc(engine);
    TablePrompt prompt;
    AppContext ctx{&settings, &defs, &engine, &recalc, &prompt};

    QStringList messages;
    SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });
    FakeFrame frame;
    const QString source = folder + QStringLiteral("/事務所改修見積.rsf");
    frame.Open(source);
    std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, ctx));
    ASSERT_TRUE(w) << messages.join('\n').toStdString();
    w->resize(900, 650);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->DocName, QStringLiteral("事務所改修見積"));
    EXPECT_EQ(w->Doc.TopSheets().size(), static_cast<size_t>(defs.Defs.TreeClassCount()));
    EXPECT_GE(w->Outline1->NodeCount(), 3);
    EXPECT_GT(w->Outline1->TopNode(0)->childCount(), 0);
    EXPECT_GT(w->TabSet1->count(), 0);
    EXPECT_GT(w->Grid->columnCount(), 1);
    int edits = 0;
    for (const TCtrl& c : defs.FormCtrls()) edits += c.Kind == '1';
    EXPECT_EQ(static_cast<int>(w->FormTexts.size()), std::min(edits, MaxFormTexts));
    EXPECT_NE(w->GetData(1).Record, nullptr);

    // Every sheet of the tree can be visited; the grid shows each one's first row.
    for (QTreeWidgetItemIterator it(w->Outline1); *it; ++it) {
        auto* node = dynamic_cast<TSheetNode*>(*it);
        w->Outline1->setCurrentItem(node);
        EXPECT_EQ(w->Grid->sheet(), node->Data());
        EXPECT_EQ(w->GetData(1).Record, node->Data()->Rows);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    w->SavePath = dir.filePath("copy.rsf");
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(Bytes(dir.filePath("copy.rsf")), Bytes(source));
    SetMessageHandler({});
}

}  // namespace

#endif
