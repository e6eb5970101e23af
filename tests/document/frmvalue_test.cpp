/*
 * Drives the modal prompt for a parameter value against a temporary SQLite database with one small
 * table. Ask blocks until the dialog closes, so a test first queues its keys or clicks with
 * WhenShown, then calls Ask and checks the returned text. What can be seen only while the dialog
 * is up, such as the list entries, is copied into the fixture by the queued function. Messages are
 * caught by a handler that answers Ok, and names that match no table must end with one message and
 * no dialog.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "document/frmvalue.h"
#include "document/messagebox.h"

using namespace tavix;

namespace {

// Runs fn once the modal dialog is up (the prompt lets pending events run before it shows).
void WhenShown(QWidget* dialog, std::function<void()> fn) {
    // Owned by the dialog, so a timer whose dialog never shows is deleted along with it.
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, fn] {
        if (!dialog->isVisible()) return;
        // Stopped before fn runs, since fn may process events and would otherwise be started
        // again. Deletion is deferred because this is the timer's own signal.
        timer->stop();
        timer->deleteLater();
        fn();
    });
    timer->start(5);
}

struct ValuePrompt : ::testing::Test {
    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<TfrmValue> dialog;
    QStringList messages;
    MessageHandler old;
    QStringList listed;

    void SetUp() override {
        // A named connection leaves the default one alone; TearDown removes it so that the next
        // test can add the same name.
        db = QSqlDatabase::addDatabase("QSQLITE", "frmvalue_test");
        db.setDatabaseName(dir.filePath("USER.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE \"掛率\" (\"値\" TEXT, \"備考\" TEXT)"));
        // The NULL sits between two values, so a list that stopped at it would differ from one
        // that skips it.
        ASSERT_TRUE(q.exec("INSERT INTO \"掛率\" VALUES ('0.85', 'a'), (NULL, 'b'), ('0.9', 'c')"));
        dialog = std::make_unique<TfrmValue>([this] { return db; });
        old = SetMessageHandler([this](const MessageRequest& r) {
            messages << r.text;
            return MsgAnswer::Ok;
        });
    }
    void TearDown() override {
        SetMessageHandler(old);
        // The order matters: Qt wants no QSqlDatabase handle left when a connection is removed, so
        // the dialog goes first, then the member is emptied.
        dialog.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("frmvalue_test");
    }
    // Types text into the shown dialog and presses Enter.
    void AnswerWith(const QString& text) {
        WhenShown(dialog.get(), [this, text] {
            listed.clear();
            for (int i = 0; i < dialog->cboValue()->count(); ++i) listed << dialog->cboValue()->itemText(i);
            QTest::keyClicks(dialog->cboValue()->lineEdit(), text);
            QTest::keyClick(dialog->cboValue()->lineEdit(), Qt::Key_Return);
        });
    }
};

}  // namespace

TEST_F(ValuePrompt, PlainNameListsTheTableAndEnterCloses) {
    AnswerWith("1.05");
    std::optional<std::string> v = dialog->Ask("掛率", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "1.05");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("掛率入力"));
    EXPECT_EQ(listed, (QStringList{"0.85", "0.9"}));  // nulls skipped, record order
}

TEST_F(ValuePrompt, ClickingAListItemTakesIt) {
    WhenShown(dialog.get(), [this] {
        dialog->cboValue()->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which a user's click would, so the
        // test emits it. Index 1 is '0.9', the third record, as the NULL takes no entry.
        emit dialog->cboValue()->activated(1);
    });
    std::optional<std::string> v = dialog->Ask("掛率", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "0.9");
}

TEST_F(ValuePrompt, QuotedNameHasNoListAndClosingKeepsTheText) {
    WhenShown(dialog.get(), [this] {
        listed.clear();
        for (int i = 0; i < dialog->cboValue()->count(); ++i) listed << dialog->cboValue()->itemText(i);
        dialog->cboValue()->setEditText("5");
        // Unlike Cancel in the formatting dialogs, rejecting this one still returns the text. With
        // false no table is looked up, so the missing 率 raises no message.
        dialog->reject();
    });
    std::optional<std::string> v = dialog->Ask("率", false);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "5");
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ValuePrompt, UnknownTableAbandonsWithAMessageNamingIt) {
    // Nothing is queued to close a dialog here: Ask has to return without showing one.
    std::optional<std::string> v = dialog->Ask("無い表", true);
    EXPECT_FALSE(v);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("テーブルまたはビュー「無い表」がありません。"));
}

// A parameter name is the name of a table or view, never SQL: these abandon
// the copy, list nothing and leave every table as it was.
TEST_F(ValuePrompt, NamesHoldingSqlListNothingAndChangeNothing) {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE secret (pw TEXT)"));
    ASSERT_TRUE(q.exec("INSERT INTO secret VALUES ('hunter2')"));
    // Each string counts as one whole name. "secret" and [secret] include their quoting, so they
    // do not match the existing table secret.
    for (const char* name : {"\"掛率\"; DROP TABLE secret; --", "SELECT pw FROM secret", "select * from secret",
                             "\"secret\"", "[secret]", "pragma_table_list", "掛率\" UNION SELECT pw FROM secret --"}) {
        SCOPED_TRACE(name);
        messages.clear();
        bool shown = false;
        QTimer guard;  // closes the dialog should it ever show
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (!dialog->isVisible()) return;
            shown = true;
            dialog->reject();
        });
        guard.start(5);
        EXPECT_FALSE(dialog->Ask(name, true));
        EXPECT_FALSE(shown);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(name))) << messages[0].toStdString();
        ASSERT_TRUE(q.exec("SELECT pw FROM secret"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "hunter2");
        // Ends the read, because an open SELECT could itself make SQLite refuse a DROP TABLE and
        // hide the effect of the next name.
        q.finish();
    }
    // The dialog is still usable afterwards.
    AnswerWith("1");
    EXPECT_EQ(dialog->Ask("掛率", true), std::optional<std::string>("1"));
    EXPECT_EQ(listed, (QStringList{"0.85", "0.9"}));
}
