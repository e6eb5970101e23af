// The frame as a screen reader walks it: with a document open, every control
// a person can reach by the keyboard has a name, in the frame and in the
// search and replace dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "../accessible_walk.h"
#include "../document/mdichild_fixture.h"
#include "document/accessibility.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "shell/mdiform.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Opens a written estimate in a real frame and collects the controls without a name, first in the
// frame, then in each dialog while it is shown.
TEST(AccessibleFrame, EveryReachableControlHasAName) {
    InstallAccessibleFactories();
    SubstituteFonts();
    QTemporaryDir dir;
    Installation inst;
    inst.settings.ProgramFolder = dir.path();
    inst.settings.BaseName = "TAVIX";
    // Answers every message with No, so no message box can stop the test.
    SetMessageHandler([](const MessageRequest&) { return MsgAnswer::No; });
    auto frame = std::make_unique<TMDIForm>(inst.settings);
    frame->resize(1000, 700);
    // Holds inst by reference; the frame is destroyed before inst goes.
    frame->SetWindowFactory([&inst](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
    // The frame is the parent of both dialogs and deletes them.
    auto* search = new TSearch(frame.get());
    auto* replace = new TReplace(frame.get());
    search->SetCatalogue(&inst.defs->Defs.ClassDef);
    replace->SetCatalogue(&inst.defs->Defs.ClassDef);
    frame->SetSearchDialogs(search, replace);
    frame->show();
    const QString path = dir.filePath("e.rsf");
    ASSERT_TRUE(WriteEstimate(*inst.defs, path));
    frame->OpenPath(path);
    QApplication::processEvents();
    ASSERT_TRUE(qobject_cast<TMDIChild*>(frame->ActiveDocument()));

    // Joined into one text, so a failure prints the controls concerned.
    EXPECT_EQ(UnnamedControls(frame.get()).join(QStringLiteral("; ")).toStdString(), "");
    for (QWidget* dialog : std::initializer_list<QWidget*>{search, replace}) {
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(UnnamedControls(dialog).join(QStringLiteral("; ")).toStdString(), "")
            << dialog->windowTitle().toStdString();
        dialog->hide();
    }
    // Unmodified documents give the frame no changes to ask about when it goes.
    for (DocumentWindow* d : frame->DocumentWindows())
        if (auto* c = qobject_cast<TMDIChild*>(d)) Inspect(c).SetModified(false);
    // Destroyed while the handler still answers; only then is the handler removed, so it does not
    // stay for other tests.
    frame.reset();
    SetMessageHandler({});
}

}  // namespace
