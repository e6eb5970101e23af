// The preview and print commands in the real frame on a copy of the sample
// installation, with a renderer that draws a page per report sheet: the
// frame's preview mode (menus, bars and every command away, shortcuts
// included, all back after "閉じる(&C)"), printing at once to a file
// printer, and nothing without an active document window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "../output/sheetpage_renderer.h"
#include "../qt_printers.h"
#include "editor_on_sample.h"
#include "document/commands/command.h"
#include "document/commands/commandtable.h"
#include "document/filedialogs.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/inputedit.h"
#include "document/sheetgrid.h"
#include "output/windows/reportpreview.h"
#include "shell/mdiform.h"

#ifdef TAVIX_SAMPLE_DIR

namespace tavix::testing {
namespace {

class ReportInFrame : public ::testing::Test, protected EditorOnSample {
protected:
    // Waits up to two seconds for the activation. A failed ASSERT leaves only this helper, and the
    // caller goes on.
    void Activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 2000));
    }
    void SetUp() override {
        SubstituteFonts();
        StartEditor();
        // A fatal failure inside StartEditor ends only that function, so SetUp has to stop by
        // itself before it uses the frame.
        if (HasFatalFailure()) return;
        SetMessageHandler([this](const MessageRequest& m) {
            messages << m.text;
            return MsgAnswer::No;
        });
        SetFileDialogHandler([this](const FileDialogRequest& r) {
            asked << r.title;
            // The first field is true only while answer holds a path; with answer empty the dialog
            // reports false.
            return FileDialogAnswer{!answer.isEmpty(), answer, 0};
        });
        answer = QDir(sample.Folder()).filePath(QStringLiteral("見積書.xlsx"));
        printed = QDir(sample.Folder()).filePath(QStringLiteral("printed.pdf"));
        frame->SetReportEnvironment([this] {
            ReportEnvironment env;
            env.Defs = &sample.Defs().Defs;
            env.Settings = &sample.Settings();
            env.SystemDb = sample.Dm().Db().SystemDb();
            env.Renderer = &renderer;
            // Kept inside the sample's folder so that it does not mix with a cache used elsewhere.
            env.CacheFolder = QDir(sample.Folder()).filePath(QStringLiteral("cache"));
            // With filePrinter off, MakePrinter stays unset and the program has to find a printer
            // itself, which is what PrintWithoutAPrinterSaysSo needs.
            if (filePrinter)
                env.MakePrinter = [this] {
                    // Qt's PDF output needs no installed printer, and the file's pages can be
                    // counted afterwards.
                    auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
                    p->setOutputFormat(QPrinter::PdfFormat);
                    p->setOutputFileName(printed);
                    return p;
                };
            return env;
        });
        frame->resize(1000, 700);
        frame->show();
        Activate(frame.get());
    }
    void TearDown() override {
        // The frame goes first, so that a message it raises while closing still meets the test's
        // handler.
        frame.reset();
        SetMessageHandler({});
        SetFileDialogHandler({});
    }
    TMDIChild* OpenSampleEstimate() {
        frame->OpenPath(estimate());
        QApplication::processEvents();
        // Makes the frame active again after loading, so that Key finds a focus widget in it.
        Activate(frame.get());
        // Null when no window is active or it is of another type, so callers assert the result
        // before using it.
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    QString estimate() const { return QDir(sample.Folder()).filePath(QStringLiteral("事務所改修見積.rsf")); }
    // Lists names in the order of the command table, so a list taken before a command and one
    // taken after it can be compared directly.
    QStringList EnabledCommands() const {
        QStringList on;
        for (const CommandRow& row : CommandRows())
            if (frame->Commands().Action(row.Name)->isEnabled()) on << row.Name;
        return on;
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // With no focus widget the key goes to the frame itself, so a shortcut is still tried.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(to, k, m);
        QApplication::processEvents();
    }

    // The environment holds this object's address. LastSheets gives the expected page count, and
    // Calls shows whether rendering was started at all.
    SheetPageRenderer renderer;
    bool filePrinter = true;
    QString answer;
    QString printed;
    // Dialog titles in the order asked; the size tells how many times the program asked for a
    // file.
    QStringList asked;
    QStringList messages;
};

TEST_F(ReportInFrame, PreviewTakesTheFrameOverAndClosingGivesEverythingBack) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_NE(w, nullptr) << messages.join('\n').toStdString();
    // A breakdown sheet selected: its tree is the one reported.
    QTreeWidgetItem* top = Inspect(w).Tree()->TopNode(0);
    ASSERT_GT(top->childCount(), 0);
    Inspect(w).Tree()->setCurrentItem(top->child(0));
    QApplication::processEvents();
    // Taken after the tree selection and before the preview, as the state that closing must
    // restore exactly, including commands that were off.
    const QStringList before = EnabledCommands();
    ASSERT_TRUE(before.contains("Save"));
    ASSERT_TRUE(before.contains("Preview"));

    frame->Button(QStringLiteral("Preview"))->click();
    QApplication::processEvents();
    TReportPreview* preview = frame->ShownPreview();
    ASSERT_NE(preview, nullptr) << messages.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙを開く")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(frame->InPreviewMode());
    EXPECT_EQ(frame->centralWidget(), preview);
    EXPECT_GT(preview->PageCount(), 0);
    EXPECT_EQ(preview->PageCount(), static_cast<int>(renderer.LastSheets.size()));
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_FALSE(frame->menuWidget()->isVisible());
    EXPECT_FALSE(frame->findChild<QToolBar*>("CoolBar1")->isVisible());
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_EQ(EnabledCommands(), QStringList()) << "every command is off in preview mode";
    // The tool bar's check mark is what comes back, not the hidden bar.
    EXPECT_TRUE(frame->ToolBarVisible());

    // Shortcuts and the table itself are inert: Save writes nothing, a
    // second preview asks for nothing.
    ASSERT_TRUE(QFile::remove(estimate()));
    Key(Qt::Key_S, Qt::ControlModifier);
    frame->Commands().Run(CommandId::Save);
    frame->Commands().Run(CommandId::Preview);
    // The estimate was removed above, so its absence proves that neither Ctrl+S nor the direct Run
    // wrote it.
    EXPECT_FALSE(QFile::exists(estimate()));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(frame->ShownPreview(), preview);

    // A QPointer becomes null when its object is deleted, so the deletion can be checked without
    // touching a dead pointer.
    QPointer<TReportPreview> gone(preview);
    QTest::mouseClick(preview->btnClose, Qt::LeftButton);
    QApplication::processEvents();
    // processEvents() does not deliver DeferredDelete events, so an object passed to deleteLater()
    // would still exist without this call.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the preview is deleted";
    EXPECT_FALSE(frame->InPreviewMode());
    EXPECT_EQ(frame->centralWidget(), frame->MdiArea());
    EXPECT_TRUE(frame->menuWidget()->isVisible());
    EXPECT_TRUE(frame->menuWidget()->isEnabled());
    EXPECT_TRUE(frame->findChild<QToolBar*>("CoolBar1")->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_EQ(frame->ActiveDocument(), w);
    EXPECT_EQ(EnabledCommands(), before);
    // The document window has the keys again.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(estimate())) << "Ctrl+S saves again";
}

// The cell editor opened with F2 must survive the preview. Nothing reactivates the window after
// closing, so the focus has to be put back by the program.
TEST_F(ReportInFrame, TheCellEditorOpenBeforeThePreviewHasTheKeysAfterIt) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_NE(w, nullptr);
    QTabBar* pages = Inspect(w).PageTabs();
    pages->setCurrentIndex(pages->count() - 1);
    SheetGrid* grid = Inspect(w).Grid();
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    Key(Qt::Key_F2);
    ASSERT_TRUE(Inspect(w).EditorOpen());

    frame->Commands().Run(CommandId::Preview);
    ASSERT_NE(frame->ShownPreview(), nullptr);
    frame->ShownPreview()->btnCloseClick();
    QApplication::processEvents();
    EXPECT_TRUE(Inspect(w).EditorOpen());
    // An open editor is not enough: it must be the widget that receives the keys.
    EXPECT_EQ(QApplication::focusWidget(), Inspect(w).CellEditor());
    EXPECT_EQ(grid->currentCell(), QPoint(1, 1));
}

TEST_F(ReportInFrame, AToolBarHiddenBeforeThePreviewStaysHiddenAfterIt) {
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    // The command toggles the bar, which is shown at first, so one run hides it.
    frame->Commands().Run(CommandId::ToolBar);
    ASSERT_FALSE(frame->ToolBarVisible());
    frame->Commands().Run(CommandId::Preview);
    TReportPreview* preview = frame->ShownPreview();
    ASSERT_NE(preview, nullptr);
    // Reports the user's choice rather than what is on screen: in the first preview test it stays
    // true while the bar is hidden.
    EXPECT_FALSE(frame->ToolBarVisible());
    preview->btnCloseClick();
    EXPECT_FALSE(frame->findChild<QToolBar*>("CoolBar1")->isVisible());
    EXPECT_FALSE(frame->Commands().Action("ToolBar")->isChecked());
    EXPECT_TRUE(frame->statusBar()->isVisible());
}

TEST_F(ReportInFrame, PrintReachesThePrinterAtOnceWithoutPreviewMode) {
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    frame->Button(QStringLiteral("Print"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙを開く")});
    EXPECT_FALSE(frame->InPreviewMode());
    QPdfDocument pdf;
    // Loading succeeds only on a finished PDF, so printing must be complete by now.
    ASSERT_EQ(pdf.load(printed), QPdfDocument::Error::None);
    EXPECT_GT(pdf.pageCount(), 0);
    EXPECT_EQ(pdf.pageCount(), static_cast<int>(renderer.LastSheets.size()));
    EXPECT_TRUE(frame->Commands().Action("Save")->isEnabled());
}

// The same renderer error is tried through both commands. Comparing the whole list shows that the
// text arrives unchanged and exactly once.
TEST_F(ReportInFrame, FailuresAreToldAndLeaveTheFrameAsItWas) {
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    const QStringList before = EnabledCommands();
    renderer.Fail = QStringLiteral("LibreOffice が変換できませんでした: 壊れています");
    frame->Commands().Run(CommandId::Preview);
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList{renderer.Fail});
    EXPECT_FALSE(frame->InPreviewMode());
    EXPECT_EQ(frame->centralWidget(), frame->MdiArea());
    EXPECT_TRUE(frame->menuWidget()->isVisible());
    EXPECT_EQ(EnabledCommands(), before);

    // Emptied so that the next comparison sees only what Print reports.
    messages.clear();
    frame->Commands().Run(CommandId::Print);
    EXPECT_EQ(messages, QStringList{renderer.Fail});
    // No file means that the failure came before anything was painted on the printer.
    EXPECT_FALSE(QFile::exists(printed));
}

TEST_F(ReportInFrame, PrintWithoutAPrinterSaysSo) {
    // With a real printer present the expected message would not come, so the test can run only
    // where there is none.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    filePrinter = false;
    frame->Commands().Run(CommandId::Print);
    EXPECT_EQ(messages, QStringList{QStringLiteral("プリンタがありません。")});
}

TEST_F(ReportInFrame, ClosingTheFrameInPreviewModeEndsTheReportFirst) {
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    frame->Commands().Run(CommandId::Preview);
    QPointer<TReportPreview> preview(frame->ShownPreview());
    ASSERT_FALSE(preview.isNull());
    // close() returns true only if the frame accepted it, so an open preview must not hold it
    // back.
    EXPECT_TRUE(frame->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    EXPECT_FALSE(frame->InPreviewMode());
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
}

TEST_F(ReportInFrame, WithoutAnActiveDocumentWindowNothingHappens) {
    // Run is called although the action is disabled, because the command itself must do nothing
    // too. The text in when tells which of the two passes failed.
    auto runBoth = [this](const char* when) {
        for (CommandId command : {CommandId::Preview, CommandId::Print}) {
            EXPECT_FALSE(frame->Commands().Action(command)->isEnabled()) << RowOf(command).Name << " " << when;
            frame->Commands().Run(command);
        }
    };
    runBoth("before any window");
    ASSERT_NE(OpenSampleEstimate(), nullptr);
    // Shows that the commands do come on with a document, so being off in the two passes is not
    // simply their constant state.
    EXPECT_TRUE(frame->Commands().Action("Preview")->isEnabled());
    frame->Commands().Run(CommandId::Close);
    QApplication::processEvents();
    ASSERT_EQ(frame->ActiveDocument(), nullptr);
    runBoth("after the last window closed");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // Zero calls show that the commands stopped before rendering, not merely before showing or
    // printing a result.
    EXPECT_EQ(renderer.Calls, 0);
    EXPECT_FALSE(frame->InPreviewMode());
    EXPECT_FALSE(QFile::exists(printed));
}

}  // namespace
}  // namespace tavix::testing

#endif
