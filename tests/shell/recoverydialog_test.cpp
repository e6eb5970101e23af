/*
 * Checks the recovery dialog against a real store in a temporary folder. Forked children save one
 * copy each and kill themselves, so the store finds what a dead session leaves behind. The tests
 * then build the dialog from Left(), or let OfferRecoveryCopies show it, drive its buttons and
 * compare the list, Restored() and the store. Questions go to a handler that records the text and
 * gives the answer preset by the test, so no message box blocks a run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "document/messagebox.h"
#include "shell/recoverydialog.h"

using namespace tavix;

namespace {

// Copies left by sessions that were killed, one per document.
class RecoveryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavix-recovery-dialog-XXXXXX";
        // mkdtemp writes the final name into its argument, so tmpl has to be a writable array.
        folder_ = mkdtemp(tmpl);
        // answer_ is read when a question comes, so a test can change it between two clicks.
        old_ = SetMessageHandler([this](const MessageRequest& r) {
            questions_ << r.text;
            return answer_;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so the previous one goes back before the fixture is
        // destroyed.
        SetMessageHandler(old_);
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    void Crash(const std::string& value, const RecoveryInfo& info) {
        const pid_t child = fork();
        if (child == 0) {
            RecoveryStore store(folder_);
            TClassDef def;
            def.Columns.resize(1);
            def.Columns[0].FieldName = "品名";
            Document doc;
            auto r = NewRecord(1);
            r->Seq = 1;
            r->SetValues(0, value);
            doc.Append(std::move(r));
            LinkRecords(doc);
            store.Save(store.NewId(), doc, BuildDefaultHeader(def), def, info);
            // SIGKILL runs no destructors or exit handlers: the copy stays as a crash would leave
            // it, and the child never returns into the test runner.
            raise(SIGKILL);
        }
        // Waiting ensures the copy is written before the test goes on, and reaps the child, whose
        // process id would otherwise still exist.
        waitpid(child, nullptr, 0);
    }

    QStringList Column(const TRecoveryDialog& d, int c) const {
        QStringList out;
        for (int i = 0; i < d.lstCopies()->topLevelItemCount(); ++i) out << d.lstCopies()->topLevelItem(i)->text(c);
        return out;
    }

    std::string folder_;
    MessageHandler old_;
    QStringList questions_;
    MsgAnswer answer_ = MsgAnswer::Yes;
};

}  // namespace

// One line per copy: the document, the time of the copy and where it lives;
// restore takes the chosen copy, and the dialog closes once none is left.
TEST_F(RecoveryDialogTest, RestoreTakesTheChosenCopies) {
    Crash("一", {"/work/見積.rsf", "見積", 0});
    Crash("二", {"", "ドキュメント1", 0});
    RecoveryStore store(folder_);
    const std::vector<RecoveryEntry> left = store.Left();
    ASSERT_EQ(left.size(), 2u);
    TRecoveryDialog d(store, left);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("文書の復元"));
    EXPECT_EQ(Column(d, 0), (QStringList{"見積", "ドキュメント1"}));
    EXPECT_EQ(Column(d, 1)[0], QString::fromStdString(RecoveryTimeText(left[0].Time)));
    EXPECT_EQ(Column(d, 2), (QStringList{"/work/見積.rsf", "（未保存）"}));

    // The second row is chosen on purpose: taking the first regardless would give left[0].Id
    // below.
    d.lstCopies()->setCurrentItem(d.lstCopies()->topLevelItem(1));
    QTest::mouseClick(d.btnRestore(), Qt::LeftButton);
    ASSERT_EQ(d.Restored().size(), 1u);
    EXPECT_EQ(d.Restored()[0].Id, left[1].Id);
    EXPECT_EQ(Column(d, 0), QStringList{"見積"});
    EXPECT_TRUE(d.isVisible());

    // No row is selected again here; the one remaining must already be current for the click to
    // take it.
    QTest::mouseClick(d.btnRestore(), Qt::LeftButton);
    ASSERT_EQ(d.Restored().size(), 2u);
    EXPECT_EQ(d.Restored()[1].Id, left[0].Id);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Restoring only chooses: the copies stay until the window takes them over.
    EXPECT_EQ(store.Left().size(), 2u);
    EXPECT_TRUE(questions_.isEmpty());
}

// Discard asks, then deletes the copy from the store; No keeps it. Closing
// keeps every copy still offered for the next start.
TEST_F(RecoveryDialogTest, DiscardDeletesAfterAskingAndCloseKeeps) {
    Crash("一", {"/work/a.rsf", "a", 0});
    Crash("二", {"/work/b.rst", "b.rst", 1});
    RecoveryStore store(folder_);
    TRecoveryDialog d(store, store.Left());
    d.show();

    answer_ = MsgAnswer::No;
    // Nothing was selected, so this also shows that the first row starts out current.
    QTest::mouseClick(d.btnDiscard(), Qt::LeftButton);
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].startsWith(QStringLiteral("'a' の復元用コピー ("))) << questions_[0].toStdString();
    EXPECT_TRUE(questions_[0].endsWith(QStringLiteral(") を破棄しますか？")));
    EXPECT_EQ(store.Left().size(), 2u);
    EXPECT_EQ(Column(d, 0), (QStringList{"a", "b.rst"}));

    answer_ = MsgAnswer::Yes;
    QTest::mouseClick(d.btnDiscard(), Qt::LeftButton);
    ASSERT_EQ(store.Left().size(), 1u);
    EXPECT_EQ(store.Left()[0].Info.DocName, "b.rst");
    EXPECT_EQ(Column(d, 0), QStringList{"b.rst"});

    QTest::mouseClick(d.btnClose(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Restored().empty());
    EXPECT_EQ(store.Left().size(), 1u);
}

// At start-up: no dialog without copies; with copies, the dialog, and what
// was chosen in it.
TEST_F(RecoveryDialogTest, OfferedAtStartUpOnlyWhenCopiesAreLeft) {
    RecoveryStore store(folder_);
    QTimer never;
    bool shown = false;
    // A modal dialog would block the call below; this timer runs inside its event loop and closes
    // it, so the test fails instead of hanging.
    QObject::connect(&never, &QTimer::timeout, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    never.start(5);
    EXPECT_TRUE(OfferRecoveryCopies(store, nullptr).empty());
    EXPECT_FALSE(shown);
    // Left running, it would close the dialog expected next.
    never.stop();

    Crash("値", {"/work/見積.rsf", "見積", 0});
    QTimer click;
    // OfferRecoveryCopies returns only after the dialog ends, so the keys must come from a timer.
    // Ticks before the dialog is up do nothing and the next one tries again.
    QObject::connect(&click, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TRecoveryDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        click.stop();
        QTest::keyClick(d->lstCopies(), Qt::Key_Return);  // the default button: restore
        // With one copy, a restore by Return already closes the dialog; the click is for when it
        // is still open, so the call can return.
        if (d->isVisible()) QTest::mouseClick(d->btnRestore(), Qt::LeftButton);
    });
    click.start(5);
    const std::vector<RecoveryEntry> chosen = OfferRecoveryCopies(store, nullptr);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].Info.OriginalPath, "/work/見積.rsf");
}
