// The OK/キャンセル rows of the frame's dialogs: Enter presses the dialog's
// own button (OK or 保存) and a focused キャンセル takes Enter itself; in the
// column set item dialog, whose Enter moves between fields, no button does.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

#include <functional>
#include <memory>

#include "definitions/settings.h"
#include "document/messagebox.h"
#include "engine/catalogue.h"
#include "shell/datasourcedialog.h"
#include "shell/fcolitem.h"
#include "shell/finfo.h"
#include "shell/fmask.h"
#include "shell/foption.h"

using namespace tavix;

namespace {

struct Made {
    std::unique_ptr<QDialog> dialog;
    QPushButton* accept;
    QPushButton* cancel;
};

TEST(ButtonRows, EnterPressesTheDialogsButtonOrTheFocusedCancel) {
    const MessageHandler old = SetMessageHandler([](const MessageRequest&) { return MsgAnswer::Ok; });
    Definitions defs;
    TSettings settings;
    const struct {
        const char* what;
        std::function<Made()> make;
        bool buttonsTakeEnter;
    } cases[] = {
        {"data source", [] {
             auto* d = new TDataSourceDialog(QList<TOdbcDataSource>{}, nullptr);
             return Made{std::unique_ptr<QDialog>(d), d->btnOk, d->btnCancel};
         }, true},
        {"options", [&] {
             auto* d = new TfrmOption(settings, defs);
             return Made{std::unique_ptr<QDialog>(d), d->btnOk, d->btnCancel};
         }, true},
        {"mask", [&] {
             auto* d = new TfrmMask(defs);
             return Made{std::unique_ptr<QDialog>(d), d->btnOk, d->btnCancel};
         }, true},
        {"user information", [] {
             auto* d = new TfrmInfo(QSqlDatabase());
             return Made{std::unique_ptr<QDialog>(d), d->btnSave, d->btnCancel};
         }, true},
        {"column set item", [&] {
             auto* d = new TColItem(QSqlDatabase(), defs.ClassDef);
             return Made{std::unique_ptr<QDialog>(d), d->btnSave, d->btnCancel};
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made m = c.make();
        m.dialog->show();
        EXPECT_EQ(m.accept->isDefault(), c.buttonsTakeEnter);
        EXPECT_FALSE(m.cancel->isDefault());
        // Right of the other, at the row's right end.
        EXPECT_LT(m.accept->geometry().x(), m.cancel->geometry().x());
        QTest::keyClick(m.cancel, Qt::Key_Return);
        EXPECT_EQ(m.dialog->isVisible(), !c.buttonsTakeEnter);
        EXPECT_EQ(m.dialog->result(), QDialog::Rejected);
    }
    SetMessageHandler(old);
}

}  // namespace
