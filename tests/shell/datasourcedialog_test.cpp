// The data source chooser and the data source command on a copy of the
// sample installation (the switch to a real server is tested in
// tests/definitions against PostgreSQL).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVariant>

#include "../qt_printers.h"
#include "definitions/profile.h"
#include "sample_installation.h"
#include "shell/datasourcecommand.h"
#include "shell/datasourcedialog.h"
#include "shell/foption.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Adds two probes of what a command leaves behind, the stored CONNECT setting and the open user
// database, so a test can check that the file and the live connection agree.
class DataSourceDialogs : public SampleInstallation {
protected:
    // The fallback "<absent>" differs from both "true" and "false", so a missing key cannot pass
    // for a written value.
    QString Connect() const { return ReadProfileString(Path("TAVIX.INI"), "SYSTEM", "CONNECT", "<absent>"); }
    // The flag alone would not show that the database is open, so a query must also run; an empty
    // 材料 counts as failure.
    bool LocalUserDb() const {
        QSqlQuery q(dm_.Db().UserDb());
        return !dm_.Db().UsingDataSource() && q.exec("SELECT COUNT(*) FROM 材料") && q.next() &&
               q.value(0).toInt() > 0;
    }
};

TEST_F(DataSourceDialogs, ChooserListsTheSourcesAndTakesAConnectText) {
    const QList<TOdbcDataSource> sources = {{"sales", "PostgreSQL Unicode", false}, {"共有", "SQLite3", true}};
    TDataSourceDialog d(sources, nullptr);
    Show(&d);
    ASSERT_EQ(d.lstSources->topLevelItemCount(), 2);
    EXPECT_EQ(d.lstSources->topLevelItem(0)->text(1), "ユーザー");
    EXPECT_EQ(d.lstSources->topLevelItem(1)->text(0), "共有");
    EXPECT_EQ(d.lstSources->topLevelItem(1)->text(1), "システム");
    EXPECT_EQ(d.lstSources->topLevelItem(1)->text(2), "SQLite3");
    // The first source is already chosen when the dialog appears, before any key is pressed.
    EXPECT_EQ(d.edtConnect->text(), "DSN=sales");
    d.lstSources->setFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(d.edtConnect->text(), "DSN=共有");
    // Options typed after the chosen source stay in the text.
    d.edtConnect->setFocus();
    // End moves the cursor behind "DSN=共有", so the typing appends instead of replacing.
    Key(Qt::Key_End);
    Type(";DATABASE=est");
    Key(Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The edit shows the text without its prefix; ConnectText() puts "ODBC;" in front.
    EXPECT_EQ(d.ConnectText(), "ODBC;DSN=共有;DATABASE=est");
}

TEST_F(DataSourceDialogs, ChooserRefusesATextNamingNoSource) {
    TDataSourceDialog d(QList<TOdbcDataSource>{}, nullptr);
    Show(&d);
    EXPECT_EQ(QApplication::focusWidget(), d.edtConnect);
    // The empty text has to come first, while the edit is still empty: typing nothing over a
    // selection would leave the old text there.
    for (const char* text : {"", "SERVER=db;DATABASE=x"}) {
        messages_.clear();
        d.edtConnect->selectAll();
        Type(text);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0].text, QString::fromUtf8(NoDataSourceMessage));
    }
    // The refused text is still in the edit, so it is selected for the typing to replace it. A
    // DRIVER entry is enough without a DSN.
    d.edtConnect->selectAll();
    Type("DRIVER={PostgreSQL Unicode};SERVER=db");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ConnectText(), "ODBC;DRIVER={PostgreSQL Unicode};SERVER=db");
}

TEST_F(DataSourceDialogs, CommandUncheckedDeletesTheLinkFileAndReopensTheLocalDatabase) {
    // Link file, stored setting and settings field all say "connected", though no data source is
    // open; the option dialog therefore starts checked.
    ASSERT_TRUE(WriteConnectFile(Path("CONNECT.DLK"), TConnectFile{"ODBC;DSN=old;", {{"t", "t"}}}));
    ASSERT_TRUE(settings_.WriteSetting("SYSTEM", "CONNECT", "true"));
    settings_.UseDataSource = true;
    // Registered before the command runs, because the command does not return until its dialog has
    // been answered.
    WhenShown<TfrmOption>([&](TfrmOption* o) {
        EXPECT_EQ(o->windowTitle(), "データソースの設定");
        EXPECT_TRUE(o->chkConnect->isChecked());
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        QTest::mouseClick(o->btnOk, Qt::LeftButton);
    });
    const DataSourceCommandResult r = RunDataSourceCommand(nullptr, settings_, dm_.Defs().Defs, dm_.Db());
    // Accepted reports the answer to the dialog, Switch.Connected whether a data source ended up
    // in use; unchecking with OK gives true and false.
    EXPECT_TRUE(r.Accepted);
    EXPECT_FALSE(r.Switch.Connected);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
    EXPECT_EQ(Connect(), "false");
    EXPECT_TRUE(LocalUserDb());
}

TEST_F(DataSourceDialogs, CommandCancelledChangesNothing) {
    ASSERT_TRUE(WriteConnectFile(Path("CONNECT.DLK"), TConnectFile{"ODBC;DSN=old;", {{"t", "t"}}}));
    const QByteArray ini = Bytes("TAVIX.INI"), dlk = Bytes("CONNECT.DLK");
    WhenShown<TfrmOption>([&](TfrmOption* o) {
        o->chkConnect->setFocus();
        // The box is toggled first so that Escape has a change to discard.
        Key(Qt::Key_Space);
        Key(Qt::Key_Escape);
    });
    const DataSourceCommandResult r = RunDataSourceCommand(nullptr, settings_, dm_.Defs().Defs, dm_.Db());
    EXPECT_FALSE(r.Accepted);
    EXPECT_EQ(Bytes("TAVIX.INI"), ini);
    EXPECT_EQ(Bytes("CONNECT.DLK"), dlk);
    EXPECT_TRUE(LocalUserDb());
}

TEST_F(DataSourceDialogs, CommandWithASourceThatCannotBeReachedKeepsTheLocalDatabase) {
    // The hooks stand in for the option dialog, the chooser and the login prompt, so no window has
    // to be driven.
    DataSourceCommandHooks hooks;
    hooks.AskConnect = [](QWidget*, bool& connect) {
        // The argument brings in the current setting and takes back the answer; returning true
        // means OK.
        EXPECT_FALSE(connect);
        connect = true;
        return true;
    };
    int chosen = 0;
    hooks.ChooseSource = [&](QWidget*, QString& connect) {
        ++chosen;
        connect = "ODBC;DSN=tavix-no-such-source";
        return true;
    };
    int logins = 0;
    // The comma expression counts the call and then returns false, declining the login; the count
    // of 1 below shows that it is not asked again.
    hooks.Login = [&](const QString&, const QString&, TLogin&) { return ++logins, false; };
    const DataSourceCommandResult r = RunDataSourceCommand(nullptr, settings_, dm_.Defs().Defs, dm_.Db(), hooks);
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(r.Switch.Connected);
    ASSERT_EQ(messages_.size(), 1);
    // The reason follows on a second line.
    EXPECT_TRUE(messages_[0].text.startsWith("データ ソースの設定に失敗しました。\n")) << messages_[0].text.toStdString();
    // Trimming first keeps a bare trailing line break from counting as a reason.
    EXPECT_GT(messages_[0].text.trimmed().count('\n'), 0);
    EXPECT_EQ(messages_[0].icon, MsgIcon::Warning);
    // The hook answered true, yet the failed switch must leave "false" stored.
    EXPECT_EQ(Connect(), "false");
    EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
    EXPECT_TRUE(LocalUserDb());
}

}  // namespace
