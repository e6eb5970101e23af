// tavix: the estimate editor.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

#include "document/accessibility.h"
#include "document/appcontext.h"
#include "document/commands/commandtable.h"
#include "engine/formula.h"
#include "document/frmvalue.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "shell/frameplacer.h"
#include "shell/mdiform.h"
#include "engine/recalc.h"
#include "output/officeserver.h"
#include "reference/master.h"
#include "definitions/settings.h"
#include "shell/startup.h"
#include "shell/toolbaricons.h"
#include "definitions/translations.h"
#include "app/testdrive.h"
#include "engine/recovery.h"
#include "engine/undo.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"

using namespace tavix;

namespace {

// Saves pictures of the frame with the first document on its sheet page and
// on its summary page, then quits (for the documentation's screenshots).
void GrabAndQuit(TMDIForm& frame, const QString& prefix) {
    QTimer::singleShot(300, &frame, [&frame, prefix] {
        frame.grab().save(prefix + "-sheet.png");
        if (DocumentWindow* doc = frame.ActiveDocument()) {
            if (auto* tabs = doc->findChild<QTabBar*>("tabHead")) tabs->setCurrentIndex(0);
        }
        QTimer::singleShot(300, &frame, [&frame, prefix] {
            frame.grab().save(prefix + "-summary.png");
            // Then the open dialog, once its folder has been read.
            QTimer::singleShot(1000, &frame, [prefix] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dialog->grab().save(prefix + "-open.png");
                    dialog->reject();
                }
            });
            frame.Commands().Run(CommandId::Open);
            QApplication::quit();
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    JapaneseSystemLocale japanese;
    QApplication app(argc, argv);
    japanese.Restore();
    app.setApplicationName("Tavix");
    if (const QtTranslations qt = InstallQtTranslations(app); !qt.Translator)
        std::fprintf(stderr, "tavix: %s\n", qPrintable(qt.Problem));
    ChooseIconTheme();
    SubstituteFonts();
    InstallAccessibleFactories();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    app.setFont(font);

    QStringList files;
    QString grabPrefix, testSteps;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--grab" && i + 1 < args.size()) grabPrefix = args[++i];
        else if (args[i] == "--test-drive" && i + 1 < args.size()) testSteps = args[++i];
        else files << QFileInfo(args[i]).absoluteFilePath();
    }

    // The data module first, then the frame, which runs the loading.
    TSettings settings;
    TDM dataModule;
    // The journal outlives every document window (the frame closes them last).
    UndoStack journal;
    // One LibreOffice kept running between previews (started when the first
    // template dialog opens, ended with the program or after a long idle).
    OfficeServerRenderer office;
    // Copies of modified documents a crash would otherwise cost ($XDG_STATE_HOME/tavix/recovery).
    RecoveryStore recovery;
    TMDIForm frame(settings);
    if (!testSteps.isEmpty()) StartTestDrive(frame, testSteps);
    StartUp(frame, dataModule, settings, QDir::currentPath());

    FormulaEngine engine(dataModule.Defs().Defs);
    Recalc recalc(engine);
    TfrmValue frmValue([&dataModule] { return dataModule.Db().UserDb(); }, &frame);
    AppContext ctx;
    ctx.Settings = &settings;
    ctx.Defs = &dataModule.Defs();
    ctx.Engine = &engine;
    ctx.Recalculation = &recalc;
    ctx.Prompt = &frmValue;
    ctx.Undo = &journal;
    ctx.Db = &dataModule.Db();
    // A folder that is not the user's alone gets no copies: said once, autosave off.
    ctx.Recovery = PrepareRecovery(frame, recovery, settings) ? &recovery : nullptr;
    // The table reference window lives as long as the frame, hidden while closed.
    frame.SetReferenceWindow(new TMaster(dataModule.Db(), &frame));
    frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    // The settings dialogs: options, column sets, data source, user information.
    frame.SetDataModule(&dataModule);

    // The long-lived dialogs: search and replace, owned by the frame.
    auto* search = new TSearch(&frame);
    auto* replace = new TReplace(&frame);
    search->SetCatalogue(&dataModule.Defs().Defs.ClassDef);
    replace->SetCatalogue(&dataModule.Defs().Defs.ClassDef);
    frame.SetSearchDialogs(search, replace);

    // The preview and print commands read INFO from the system database.
    frame.SetReportEnvironment([&dataModule, &settings, &office] {
        ReportEnvironment env;
        env.Defs = &dataModule.Defs().Defs;
        env.Settings = &settings;
        env.SystemDb = dataModule.Db().SystemDb();
        env.Renderer = &office;
        return env;
    });

    frame.show();
    // The first document window fills the client area the window manager's frame leaves.
    FramePlacer::Settle(&frame);
    // What a crash left comes back first, under its own names.
    if (ctx.Recovery) RestoreRecoveryCopies(frame, recovery);
    for (const QString& f : files) frame.OpenPath(f);
    if (!grabPrefix.isEmpty()) GrabAndQuit(frame, grabPrefix);
    const int rc = app.exec();
    // Its query goes before the databases close.
    if (TMaster* master = frame.ReferenceWindow()) master->CloseQuery();
    dataModule.DataModule1Destroy();
    return rc;
}
