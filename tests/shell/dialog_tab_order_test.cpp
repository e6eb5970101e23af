// Every dialog of the editor: Tab walks its controls top to bottom, left to
// right, and comes round once (one step back up to the start, no other).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "../tab_chain.h"
#include "document/dialogs/frmcond.h"
#include "document/dialogs/frmfunc.h"
#include "document/dialogs/frmreplace.h"
#include "document/dialogs/frmwidth.h"
#include "document/frmvalue.h"
#include "editor_on_sample.h"
#include "output/windows/frmprint.h"
#include "reference/fgroup.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "shell/datasourcedialog.h"
#include "shell/fcol.h"
#include "shell/fcolitem.h"
#include "shell/finfo.h"
#include "shell/fmask.h"
#include "shell/foption.h"
#include "shell/newdoc.h"

#ifdef TAVIX_SAMPLE_DIR

namespace tavix::testing {
namespace {

// The steps of the cycle that go back up or to the left; a cycle in reading
// order has exactly one, from its last control back to its first.
std::vector<std::string> BackSteps(const std::vector<QWidget*>& chain) {
    std::vector<std::string> back;
    for (size_t i = 0; i < chain.size(); ++i) {
        const std::string step = OutOfReadingOrder({chain[i], chain[(i + 1) % chain.size()]});
        if (!step.empty()) back.push_back(step);
    }
    return back;
}

class DialogTabOrder : public ::testing::Test, protected EditorOnSample {
protected:
    void SetUp() override {
        SubstituteFonts();
        StartEditor();
    }
    void Check(QWidget* dialog, const char* name) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000)) << name;
        // From the first control that takes Tab (a cell editor a grid opens comes and goes).
        QWidget* first = nullptr;
        for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog && !first; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(dialog) && w->isEnabled())
                first = w;
        ASSERT_TRUE(first) << name;
        const std::vector<QWidget*> chain = TabChain(first);
        const std::vector<std::string> back = BackSteps(chain);
        EXPECT_LE(back.size(), 1u) << name << ": " << ::testing::PrintToString(back);
        dialog->hide();
    }
};

TEST_F(DialogTabOrder, EveryDialogRunsTopToBottomLeftToRight) {
    if (HasFatalFailure()) return;
    const Definitions& defs = sample.Defs().Defs;
    const QSqlDatabase system = sample.Dm().Db().SystemDb();
    TSearch search;
    search.SetCatalogue(&defs.ClassDef);
    Check(&search, "検索");
    TReplace replace;
    replace.SetCatalogue(&defs.ClassDef);
    Check(&replace, "置換");
    TNewDoc newDoc;
    Check(&newDoc, "TNewDoc");
    TfrmValue value([this] { return sample.UserDb(); });
    Check(&value, "TfrmValue");
    TfrmCond cond([](const std::string&) { return true; });
    Check(&cond, "TfrmCond");
    TfrmFunc func;
    Check(&func, "TfrmFunc");
    TfrmReplace columnReplace;
    Check(&columnReplace, "TfrmReplace");
    TfrmWidth width;
    Check(&width, "TfrmWidth");
    TfrmPrint print;
    print.Setup(5, 1);
    Check(&print, "TfrmPrint");
    TDataSourceDialog sources({{QStringLiteral("見積"), QStringLiteral("SQLite3"), false}}, nullptr);
    Check(&sources, "TDataSourceDialog");
    TfrmMask mask(defs);
    Check(&mask, "TfrmMask");
    TfrmOption options(sample.Settings(), defs);
    Check(&options, "TfrmOption");
    TCol columns(system, defs.ClassDef);
    Check(&columns, "TCol");
    TColItem columnItem(system, defs.ClassDef);
    Check(&columnItem, "TColItem");
    TfrmInfo info(system);
    Check(&info, "TfrmInfo");
    TFGroup groups(sample.UserDb(), [](MsgIcon, const QString&) {});
    Check(&groups, "TFGroup");
}

}  // namespace
}  // namespace tavix::testing

#endif
