// The preview command in the real frame with the environment the program
// gives it (no renderer of the test's own): the sample estimate previewed
// through the real LibreOffice, and the frame back as it was after closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "../document/mdichild_fixture.h"
#include "../qt_printers.h"
#include "../reference/reference_fixture.h"
#include "document/commands/commandtable.h"
#include "document/filedialogs.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "output/windows/reportpreview.h"
#include "shell/mdiform.h"

namespace tavix::testing {
namespace {

// The sample is loaded first, then the frame opens the estimate, shows the preview, turns one page
// and closes it again. The checks follow each step, and the Save action serves as the sign that
// commands go off with the preview and come back after it.
TEST(ReportInFrameWithLibreOffice, TheSampleEstimateIsPreviewedPageByPage) {
    SubstituteFonts();
    SampleCopy sample;
    QString error;
    ASSERT_TRUE(sample.Load(&error)) << error.toStdString();
    FormulaEngine engine(sample.Defs().Defs);
    Recalc recalc(engine);
    TablePrompt prompt;
    UndoStack undo;
    // Holds bare addresses of the locals above, so they must outlive the frame whose windows work
    // with this context.
    AppContext ctx{&sample.Settings(), &sample.Defs(), &engine, &recalc, &prompt, &undo, &sample.Dm().Db()};
    QStringList messages;
    // Every question gets No, and the texts are kept so that a failed check can print what the
    // program reported.
    SetMessageHandler([&](const MessageRequest& m) {
        messages << m.text;
        return MsgAnswer::No;
    });
    const QString folder = sample.Folder();
    SetFileDialogHandler([folder](const FileDialogRequest&) {
        return FileDialogAnswer{true, QDir(folder).filePath(QStringLiteral("見積書.xlsx")), 0};
    });
    {
        // The inner block destroys the frame while the handlers, the context and the sample still
        // exist.
        TMDIForm frame(sample.Settings());
        frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
        // As the program sets it.
        frame.SetReportEnvironment([&sample] {
            ReportEnvironment env;
            env.Defs = &sample.Defs().Defs;
            env.Settings = &sample.Settings();
            env.SystemDb = sample.Dm().Db().SystemDb();
            return env;
        });
        frame.resize(1000, 700);
        frame.show();
        frame.OpenPath(QDir(folder).filePath(QStringLiteral("事務所改修見積.rsf")));
        QApplication::processEvents();
        ASSERT_NE(frame.ActiveDocument(), nullptr) << messages.join('\n').toStdString();

        frame.Commands().Run(CommandId::Preview);
        // No events are processed after Run, so the preview must already be shown when the command
        // returns.
        TReportPreview* preview = frame.ShownPreview();
        ASSERT_NE(preview, nullptr) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // The number belongs to the sample estimate and its report workbook; changing either can
        // change it.
        EXPECT_EQ(preview->PageCount(), 6) << "covers and body pages of the sample";
        EXPECT_FALSE(preview->PageImage().isNull());
        preview->btnNextClick();
        EXPECT_EQ(preview->CurrentPage(), 2);
        EXPECT_FALSE(frame.Commands().Action("Save")->isEnabled());

        // Calls the button's handler directly. The frame must be restored before it returns, since
        // the checks below run without an event loop turn.
        preview->btnCloseClick();
        EXPECT_FALSE(frame.InPreviewMode());
        EXPECT_EQ(frame.centralWidget(), frame.MdiArea());
        EXPECT_TRUE(frame.menuWidget()->isVisible());
        EXPECT_TRUE(frame.statusBar()->isVisible());
        EXPECT_TRUE(frame.Commands().Action("Save")->isEnabled());
    }
    // The handler refers to the local message list, so it is replaced before that list goes.
    SetMessageHandler({});
    SetFileDialogHandler({});
}

}  // namespace
}  // namespace tavix::testing
