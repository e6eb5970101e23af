// The editor's start-up on the sample installation: the real frame, the
// splash, the loading and the drop-down menus, then a document opened from
// the command line's way in.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "../qt_printers.h"
#include "document/appcontext.h"
#include "engine/encoding.h"
#include "engine/formula.h"
#include "definitions/loader.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "engine/undo.h"
#include "shell/mdiform.h"
#include "reference/master.h"
#include "document/messagebox.h"
#include "engine/recalc.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "document/statuspanels.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;

namespace {

struct NoPrompt : ParameterPrompt {
    std::optional<std::string> Ask(const std::string&, bool) override { return std::nullopt; }
};

// What the splash window holds at the moment it is shown.
struct SplashWatch : QObject {
    int shown = 0;
    QString product;
    bool picture = false;
    SplashWatch() { qApp->installEventFilter(this); }
    ~SplashWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (auto* s = qobject_cast<TStart*>(o); s && e->type() == QEvent::Show) {
            ++shown;
            product = s->ProductLine();
            picture = s->HasPicture();
        }
        return false;
    }
};

void WriteCp932(const QString& path, const QString& text) {
    std::string out;
    Cp932Encoder().Encode(text.toStdString(), out);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out.data(), static_cast<qint64>(out.size()));
}

}  // namespace

TEST(StartUp, SampleInstallationGivesAReadyFrame) {
    QStringList messages;
    MessageHandler old = SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });
    TSettings settings;
    TDM dm;
    // What the windows use outlives the frame, as in the program.
    std::unique_ptr<FormulaEngine> engine;
    std::unique_ptr<Recalc> recalc;
    NoPrompt prompt;
    UndoStack undo;
    AppContext ctx;
    TMDIForm frame(settings);
    SplashWatch splash;
    ASSERT_TRUE(StartUp(frame, dm, settings, QStringLiteral(TAVIX_SAMPLE_DIR)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(settings.BaseName, "TAVIX");
    EXPECT_FALSE(settings.IsBranded());
    EXPECT_EQ(frame.windowTitle(), "Tavix for Windows Ver2.0");
    // The frame was made before the settings were read: the unbranded texts still hold.
    EXPECT_EQ(frame.Commands().Action(CommandId::HomePage)->text(), QStringLiteral("Tavix ホームページ"));
    EXPECT_EQ(splash.shown, 1);
    EXPECT_EQ(splash.product, "Tavix");
    EXPECT_FALSE(splash.picture);

    // The tool bar's drop-down menus list the row and sheet kinds in definition order.
    const TDefinitionSet& defs = dm.Defs();
    QList<QAction*> rows = frame.KindMenu(false)->actions();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(defs.Defs.RowDefs.size()));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0]->text(), QString::fromStdString(defs.Defs.RowDefs[0].Title));
    EXPECT_EQ(frame.KindMenu(true)->actions().size(), static_cast<qsizetype>(defs.Defs.SheetDefs.size()));

    // Windows come from the factory the program sets; the sample estimate opens on its sheet page.
    engine = std::make_unique<FormulaEngine>(defs.Defs);
    recalc = std::make_unique<Recalc>(*engine);
    ctx = AppContext{&settings, &defs, engine.get(), recalc.get(), &prompt, &undo, &dm.Db()};
    // The table reference window on the loaded user database, as the program makes it.
    auto* master = new TMaster(dm.Db(), &frame);
    frame.SetReferenceWindow(master);
    EXPECT_TRUE(frame.Commands().Action(CommandId::ReferenceGroups)->isEnabled());
    EXPECT_FALSE(frame.Button("RefBtn")->isEnabled());  // no document yet
    frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    frame.show();
    // A copy: another test process may hold the sample's own file open, and its lock with it.
    QTemporaryDir docs;
    const QString copy = docs.filePath(QStringLiteral("事務所改修見積.rsf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIX_SAMPLE_DIR) + QStringLiteral("/事務所改修見積.rsf"), copy));
    frame.OpenPath(copy);
    QApplication::processEvents();
    ASSERT_EQ(frame.DocumentWindowCount(), 1);
    auto* child = qobject_cast<TMDIChild*>(frame.ActiveDocument());
    ASSERT_TRUE(child);
    EXPECT_FALSE(Inspect(child).Modified());
    EXPECT_TRUE(frame.Button("Save")->isEnabled());
    EXPECT_TRUE(frame.Button("Print")->isEnabled());
    EXPECT_FALSE(frame.Button("Tmp")->isEnabled());  // row templates come later
    ASSERT_TRUE(frame.Button("RefBtn")->isEnabled());
    frame.Button("RefBtn")->click();
    EXPECT_TRUE(master->isVisible());
    ASSERT_EQ(master->trvFilter->topLevelItemCount(), 1);
    EXPECT_EQ(master->trvFilter->topLevelItem(0)->text(0), "マスター");
    EXPECT_EQ(master->trvFilter->topLevelItem(0)->childCount(), 3);
    // The status bar shows one panel per roll-up pair and one plain panel.
    EXPECT_EQ(frame.Panels()->PanelCount(), defs.Defs.SummaryMap.SummaryCount() + 1);
    // Closing the only window hides the window menu again and empties the status bar.
    EXPECT_TRUE(frame.CloseAllDocuments());
    QApplication::processEvents();
    EXPECT_EQ(frame.Panels()->PanelCount(), 0);
    EXPECT_FALSE(frame.Button("Save")->isEnabled());
    SetMessageHandler(old);
}

TEST(StartUp, BrandedInstallationNamesFrameHomePageAndSplash) {
    QTemporaryDir dir;
    const QDir sample(QStringLiteral(TAVIX_SAMPLE_DIR));
    for (const auto& [from, to] : {std::pair{"TAVIX.db", "Brand.db"}, {"TAVIX.PSF", "Brand.PSF"},
                                   {"USER.db", "USER.db"}, {"MASK.PSF", "MASK.PSF"}})
        ASSERT_TRUE(QFile::copy(sample.filePath(from), dir.filePath(to))) << from;
    WriteCp932(dir.filePath("TAVIX.INI"), "[SYSTEM]\r\nFILE=Brand\r\n");
    WriteCp932(dir.filePath("Brand.INI"), QStringLiteral("[SYSTEM]\r\nPRODUCT=見積名人\r\nCORPORATION=見積工房\r\n"
                                                         "URL=https://example.com/\r\nVERSION=Version 3.1\r\n"));
    QImage picture(354, 209, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("STARTUP.BMP"), "BMP"));

    MessageHandler old = SetMessageHandler([](const MessageRequest&) { return MsgAnswer::Ok; });
    TSettings settings;
    TDM dm;
    TMDIForm frame(settings);
    SplashWatch splash;
    EXPECT_TRUE(StartUp(frame, dm, settings, dir.path()));
    SetMessageHandler(old);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("見積名人"));
    EXPECT_EQ(frame.Commands().Action(CommandId::HomePage)->text(), QStringLiteral("見積工房 ホームページ"));
    EXPECT_EQ(splash.shown, 1);
    EXPECT_EQ(splash.product, QStringLiteral("見積名人"));
    EXPECT_TRUE(splash.picture);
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
