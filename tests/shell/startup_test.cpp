// The editor's start-up on the sample installation: the real frame, the
// splash, the loading and the drop-down menus, then a document opened from
// the command line's way in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "../qt_printers.h"
#include "appcontext.h"
#include "formula.h"
#include "loader.h"
#include "mdichild.h"
#include "mdiform.h"
#include "messagebox.h"
#include "recalc.h"
#include "splash.h"
#include "startup.h"
#include "statuspanels.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;

namespace {

struct NoPrompt : ParameterPrompt {
    std::optional<std::string> Ask(const std::string&, bool) override { return std::nullopt; }
};

}  // namespace

TEST(StartUp, SampleInstallationGivesAReadyFrame) {
    QStringList messages;
    MessageHandler old = SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });
    TSettings settings;
    TDM dm;
    TMDIForm frame(settings);
    ASSERT_TRUE(StartUp(frame, dm, settings, QStringLiteral(TAVIX_SAMPLE_DIR)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(settings.BaseName, "TAVIX");
    EXPECT_FALSE(settings.IsBranded());
    EXPECT_EQ(frame.windowTitle(), "Tavix for Windows Ver2.0");

    // The tool bar's drop-down menus list the row and sheet kinds in definition order.
    const TDefinitionSet& defs = dm.Defs();
    QList<QAction*> rows = frame.KindMenu(false)->actions();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(defs.Defs.RowDefs.size()));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0]->text(), QString::fromStdString(defs.Defs.RowDefs[0].Title));
    EXPECT_EQ(frame.KindMenu(true)->actions().size(), static_cast<qsizetype>(defs.Defs.SheetDefs.size()));

    // Windows come from the factory the program sets; the sample estimate opens on its sheet page.
    FormulaEngine engine(defs.Defs);
    Recalc recalc(engine);
    NoPrompt prompt;
    AppContext ctx{&settings, &defs, &engine, &recalc, &prompt};
    frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    frame.SetAvailable("Save", true);
    frame.show();
    frame.OpenPath(QStringLiteral(TAVIX_SAMPLE_DIR) + QStringLiteral("/事務所改修見積.rsf"));
    QApplication::processEvents();
    ASSERT_EQ(frame.DocumentWindowCount(), 1);
    auto* child = qobject_cast<TMDIChild*>(frame.ActiveDocument());
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->Modified);
    EXPECT_TRUE(frame.Button("Save")->isEnabled());
    EXPECT_FALSE(frame.Button("Print")->isEnabled());  // printing comes later
    // The status bar shows one panel per roll-up pair and one plain panel.
    EXPECT_EQ(frame.Panels()->PanelCount(), defs.Defs.SummaryMap.SummaryCount() + 1);
    // Closing the only window hides the window menu again and empties the status bar.
    EXPECT_TRUE(frame.CloseAllDocuments());
    QApplication::processEvents();
    EXPECT_EQ(frame.Panels()->PanelCount(), 0);
    EXPECT_FALSE(frame.Button("Save")->isEnabled());
    SetMessageHandler(old);
}

TEST(StartUp, MissingInstallationSaysWhatIsWrong) {
    QTemporaryDir empty;
    QStringList messages;
    MessageHandler old = SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::Ok;
    });
    TSettings settings;
    TDM dm;
    TMDIForm frame(settings);
    EXPECT_FALSE(StartUp(frame, dm, settings, empty.path()));
    ASSERT_FALSE(messages.isEmpty());
    // The settings file is named, and so is the database that could not be opened.
    EXPECT_TRUE(messages.join('\n').contains("TAVIX.INI")) << messages.join('\n').toStdString();
    EXPECT_TRUE(frame.KindMenu(false)->actions().isEmpty());
    SetMessageHandler(old);
}

TEST(AboutBox, BrandingDecidesTheGuideButton) {
    TSettings plain;
    plain.BaseName = "TAVIX";
    TAboutBox about(plain);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_FALSE(about.GuideButton()->isHidden());
    TSettings branded;
    branded.BaseName = "tavix";  // another spelling is a branded product
    branded.ProductName = "見積名人";
    TAboutBox brandedAbout(branded);
    EXPECT_TRUE(brandedAbout.GuideButton()->isHidden());
}

#endif
