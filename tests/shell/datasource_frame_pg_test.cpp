// データソースの設定 from the real frame against the PostgreSQL server of
// scripts/pg-run (the test shell_postgresql): the data source chosen in the
// chooser by the keyboard, the password typed into the login prompt, the
// progress panel in the status bar while the tables are linked, the table
// reference window showing the server's groups and rows, and back to
// USER.db; a server that cannot be reached keeps the local database.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

#include "../qt_printers.h"
#include "definitions/database.h"
#include "document/statuspanels.h"
#include "settings_frame_fixture.h"
#include "shell/datasourcedialog.h"
#include "shell/foption.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;
using namespace tavix::testing;

namespace {

class FrameDataSourcePg : public SettingsFrame {
protected:
    void SetUp() override {
        driverConnect_ = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
        password_ = qEnvironmentVariable("TAVIX_DB_PASSWORD");
        if (qEnvironmentVariable("TAVIX_PG_DSN_CONNECT").isEmpty() || driverConnect_.isEmpty() || password_.isEmpty())
            GTEST_SKIP() << "needs the server of scripts/pg-test";
        SettingsFrame::SetUp();
    }
    // ツール → データソースの設定 with the check box set to connect, OK.
    void AskToConnect(bool connect) {
        WhenShown<TfrmOption>([connect](TfrmOption* o) {
            if (o->chkConnect->isChecked() != connect) {
                o->chkConnect->setFocus();
                Key(Qt::Key_Space);
            }
            EXPECT_EQ(o->chkConnect->isChecked(), connect);
            QTest::mouseClick(o->btnOk, Qt::LeftButton);
        });
    }
    // The login prompt answered with password, counted.
    void AnswerLogin(const QString& password) {
        WhenTitled(QStringLiteral("データソースへのログイン"), [this, password](QDialog* d) {
            ++logins_;
            QLineEdit* secret = nullptr;
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->echoMode() == QLineEdit::Password) secret = e;
            ASSERT_TRUE(secret);
            secret->setFocus();
            Type(password);
            Key(Qt::Key_Return);
        });
    }
    // Runs statements on the server, as its owner.
    void OnServer(const QStringList& statements) {
        QString error;
        ASSERT_TRUE(OpenOdbcDatabase("frame-pg-setup", driverConnect_, EnvironmentLoginPrompt(), &error))
            << error.toStdString();
        {
            QSqlQuery q(QSqlDatabase::database("frame-pg-setup", false));
            for (const QString& sql : statements) EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("frame-pg-setup");
    }
    static QStringList Sorted(QStringList l) {
        l.sort();
        return l;
    }

    QString driverConnect_, password_;
    int logins_ = 0;
};

TEST_F(FrameDataSourcePg, TheReferenceWindowShowsTheServersRowsAndUncheckingGoesBackToUserDb) {
    // A group under the server's top one, so that choosing it changes the
    // reference window's current group.
    OnServer({"DELETE FROM sysfilter WHERE id = 2",
              "INSERT INTO sysfilter VALUES (2, 1, 1, '全資材', '', '', 'SELECT * FROM master')"});
    ASSERT_TRUE(OpenSampleEstimate());
    const QStringList local = RecordsOf(QStringLiteral("マスター/労務"));
    ASSERT_FALSE(local.isEmpty());

    // What the progress panel shows whenever the bar moves.
    struct Step {
        int value, maximum;
        bool bar, panels;
    };
    std::vector<Step> steps;
    QProgressBar* bar = frame_->ProgressBar();
    QObject::connect(bar, &QProgressBar::valueChanged, frame_.get(), [&](int v) {
        steps.push_back({v, bar->maximum(), bar->isVisible(), frame_->Panels()->isVisible()});
    });

    AskToConnect(true);
    WhenShown<TDataSourceDialog>([&](TDataSourceDialog* d) {
        d->lstSources->setFocus();
        Key(Qt::Key_Home);
        for (int i = 0; i < d->lstSources->topLevelItemCount() && d->lstSources->currentItem()->text(0) != "tavixpg"; ++i)
            Key(Qt::Key_Down);
        ASSERT_EQ(d->lstSources->currentItem()->text(0), "tavixpg");
        EXPECT_EQ(d->edtConnect->text(), "DSN=tavixpg");
        AnswerLogin(password_);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_EQ(frame_->DocumentWindowCount(), 0);
    EXPECT_EQ(logins_, 1);  // one login links the tables and opens them
    ASSERT_EQ(messages_.size(), 1) << Texts().join('\n').toStdString();
    EXPECT_EQ(messages_[0].text, "データ ソースを設定しました。");
    EXPECT_EQ(messages_[0].icon, MsgIcon::Information);
    EXPECT_EQ(Setting("SYSTEM", "CONNECT"), "true");
    TConnectFile link;
    ASSERT_TRUE(ReadConnectFile(Path("CONNECT.DLK"), link));
    EXPECT_FALSE(link.Connect.contains(password_));
    QStringList linked;
    for (const TLinkedTable& t : link.Tables) linked << t.Name;
    EXPECT_TRUE(linked.contains("master") && linked.contains("sysfilter")) << linked.join(", ").toStdString();
    ASSERT_TRUE(dm_.Db().UsingDataSource());

    // The bar stood in the panels' place from nothing to every table linked.
    ASSERT_FALSE(steps.empty());
    for (const Step& s : steps) {
        EXPECT_TRUE(s.bar);
        EXPECT_FALSE(s.panels);
        EXPECT_EQ(s.maximum, linked.size());
    }
    EXPECT_EQ(steps.back().value, linked.size());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(frame_->Panels()->isVisible());
    EXPECT_TRUE(frame_->statusBar()->isVisible());

    // The reference window reads the server's groups and records.
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(TopGroups(), QStringList{"資材"});
    EXPECT_EQ(Sorted(RecordsOf(QStringLiteral("資材/全資材"))), (QStringList{"A001", "A002", "A003"}))
        << master_->StatusText().toStdString();
    EXPECT_TRUE(Shown(1).contains("コンクリート")) << Shown(1).join(", ").toStdString();
    EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();

    // Unchecking goes back to USER.db.
    messages_.clear();
    AskToConnect(false);
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(logins_, 1);
    EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
    EXPECT_EQ(Setting("SYSTEM", "CONNECT"), "false");
    EXPECT_FALSE(dm_.Db().UsingDataSource());
    EXPECT_EQ(TopGroups(), QStringList{"マスター"});
    EXPECT_EQ(RecordsOf(QStringLiteral("マスター/労務")), local);
    EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();
}

TEST_F(FrameDataSourcePg, AServerThatCannotBeReachedKeepsTheLocalDatabase) {
    QString closed = driverConnect_;
    closed.replace(QRegularExpression("PORT=[0-9]+"), "PORT=1");
    closed.remove(QRegularExpression("^ODBC;"));
    ASSERT_NE(closed, driverConnect_);
    const QStringList local = RecordsOf(QStringLiteral("マスター/労務"));
    ASSERT_FALSE(local.isEmpty());

    AskToConnect(true);
    WhenShown<TDataSourceDialog>([&](TDataSourceDialog* d) {
        d->edtConnect->setFocus();
        d->edtConnect->selectAll();
        Key(Qt::Key_Delete);
        Type(closed);
        AnswerLogin(password_);
        Key(Qt::Key_Return);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_EQ(logins_, 1);
    ASSERT_EQ(messages_.size(), 1) << Texts().join('\n').toStdString();
    // The reason follows on a second line.
    EXPECT_TRUE(messages_[0].text.startsWith("データ ソースの設定に失敗しました。\n")) << messages_[0].text.toStdString();
    EXPECT_GT(messages_[0].text.trimmed().count('\n'), 0);
    EXPECT_EQ(messages_[0].icon, MsgIcon::Warning);
    EXPECT_EQ(Setting("SYSTEM", "CONNECT"), "false");
    EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
    EXPECT_FALSE(dm_.Db().UsingDataSource());
    EXPECT_EQ(TopGroups(), QStringList{"マスター"});
    EXPECT_EQ(RecordsOf(QStringLiteral("マスター/労務")), local);
    EXPECT_FALSE(frame_->ProgressBar()->isVisible());
    EXPECT_TRUE(frame_->Panels()->isVisible());
    EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();
}

}  // namespace

#endif  // TAVIX_SAMPLE_DIR
