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
#include "document/inspection.h"
#include "document/mdichild.h"
#include "engine/undo.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;
using namespace tavix::testing;

namespace {

// Runs one sample estimate through a document window and back to disk. The test loads the
// definitions from the sample folder, builds the engine objects on them and hands the window
// pointers to all of these in one context. It opens a temporary copy, checks tree, grid and form
// against the definitions, selects each sheet in turn, then saves elsewhere and compares bytes.
// The helper yields an empty array when a file cannot be opened.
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
    UndoStack undo;
    // Holds plain pointers to the locals above; the window is declared later, so it is destroyed
    // before them.
    AppContext ctx{&settings, &defs, &engine, &recalc, &prompt, &undo};

    QStringList messages;
    SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });
    FakeFrame frame;
    const QString source = folder + QStringLiteral("/事務所改修見積.rsf");
    // A copy: another test process may hold the sample's own file open, and its lock with it.
    QTemporaryDir opened;
    const QString copy = opened.filePath(QStringLiteral("事務所改修見積.rsf"));
    ASSERT_TRUE(QFile::copy(source, copy));
    frame.Open(copy);
    std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, ctx));
    frame.active = w.get();
    // Creation can yield null; the collected message texts then explain the failure.
    ASSERT_TRUE(w) << messages.join('\n').toStdString();
    w->resize(900, 650);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Inspect(w).DocName(), QStringLiteral("事務所改修見積"));
    EXPECT_EQ(Inspect(w).Doc().TopSheets().size(), static_cast<size_t>(defs.Defs.TreeClassCount()));
    EXPECT_GE(Inspect(w).Tree()->NodeCount(), 3);
    EXPECT_GT(Inspect(w).Tree()->TopNode(0)->childCount(), 0);
    EXPECT_GT(Inspect(w).ViewTabs()->count(), 0);
    EXPECT_GT(Inspect(w).Grid()->columnCount(), 1);
    int edits = 0;
    // The comparison adds 1 for a control of kind '1' and 0 for others; the form shows at most
    // MaxFormTexts of them.
    for (const TCtrl& c : defs.FormCtrls()) edits += c.Kind == '1';
    EXPECT_EQ(static_cast<int>(Inspect(w).FormFields().size()), std::min(edits, MaxFormTexts));
    EXPECT_NE(Inspect(w).GetData(1).Record, nullptr);

    // Every sheet of the tree can be visited; the grid shows each one's first row.
    for (QTreeWidgetItemIterator it(Inspect(w).Tree()); *it; ++it) {
        auto* node = dynamic_cast<TSheetNode*>(*it);
        Inspect(w).Tree()->setCurrentItem(node);
        EXPECT_EQ(Inspect(w).Grid()->sheet(), node->Data());
        // Row 1 must be the head of the sheet's row list, so a sheet without rows expects null
        // here.
        EXPECT_EQ(Inspect(w).GetData(1).Record, node->Data()->Rows);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Redirects the save, so the opened copy is not the file written.
    Inspect(w).SetSavePath(dir.filePath("copy.rsf"));
    ASSERT_TRUE(Inspect(w).Save());
    EXPECT_EQ(Bytes(dir.filePath("copy.rsf")), Bytes(source));
    // The handler refers to the local message list, so it is removed before that list goes away.
    SetMessageHandler({});
}

}  // namespace

#endif
