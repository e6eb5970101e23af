// The command "HTML 形式で保存(&H)...": its save dialog, the name it writes,
// cancelling, and a failure reported through a message with the cursor back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QWidget>

#include <optional>

#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "output/htmlpage.h"
#include "output/windows/htmlsave.h"
#include "html_fixture.h"

namespace tavix {
namespace {

using testing::HtmlEstimate;
using testing::HtmlTempDir;
using testing::MakeHtmlEstimate;
using testing::ReadFileBytes;

// Answers the save dialog with a path (or cancels) and records what was asked
// and which messages came; both handlers are removed again at the end.
class Answers {
public:
    // Both handlers capture this object, so it must stay in place and outlive each command under
    // test. An empty path answers the dialog as cancelled. The Set functions return the handler
    // that was there before, which is kept for the destructor.
    explicit Answers(std::optional<QString> path) {
        oldDialog_ = SetFileDialogHandler([this, path](const FileDialogRequest& r) {
            requests.push_back(r);
            FileDialogAnswer a;
            a.accepted = path.has_value();
            if (path) a.path = *path;
            return a;
        });
        oldMessage_ = SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m);
            // The cursor has to be read while the message is up; after the command has returned it
            // would no longer show what the user saw. Without an override cursor Qt returns null,
            // which is recorded as the arrow.
            cursorAtMessage.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                                     : Qt::ArrowCursor);
            return MsgAnswer::Ok;
        });
    }
    // Hands the former handlers back. Where two of these objects overlap, the newer one has to go
    // first, or handlers pointing to a destroyed object would be installed again.
    ~Answers() {
        SetFileDialogHandler(oldDialog_);
        SetMessageHandler(oldMessage_);
    }
    std::vector<FileDialogRequest> requests;
    std::vector<MessageRequest> messages;
    // Runs in step with messages: the same index belongs to the same message.
    std::vector<Qt::CursorShape> cursorAtMessage;

private:
    FileDialogHandler oldDialog_;
    MessageHandler oldMessage_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(HtmlSave, AsksWithTheSaveDialogAndAppendsHtmlToANameWithoutDot) {
    const HtmlEstimate e = MakeHtmlEstimate();
    HtmlTempDir dir;
    QWidget parent;
    Answers answers(Q(dir.File("report")));
    const QString written = SaveAsHtml(&parent, QStringLiteral("/opt/tavix"), e.doc, e.view, e.defs);

    ASSERT_EQ(answers.requests.size(), 1u);
    const FileDialogRequest& r = answers.requests[0];
    EXPECT_TRUE(r.save);  // a save dialog asks before overwriting
    EXPECT_EQ(r.title, QStringLiteral("HTML 形式て保存"));
    EXPECT_EQ(r.folder, QStringLiteral("/opt/tavix"));
    EXPECT_EQ(r.filter, QStringLiteral("HTML ﾌｧｲﾙ (*.html)|*.html"));
    // The program's filter is a label and a pattern parted by "|". Qt takes the label alone, as it
    // reads the pattern from the brackets in it.
    EXPECT_EQ(QtFilters(r.filter), QStringList{QStringLiteral("HTML ﾌｧｲﾙ (*.html)")});

    EXPECT_EQ(written, Q(dir.File("report.html")));
    EXPECT_EQ(ReadFileBytes(dir.File("report.html")), HtmlPageBytes(e.doc, e.view, e.defs));
    // The bare name must not exist beside the page, not even as an empty file.
    EXPECT_FALSE(QFile::exists(Q(dir.File("report"))));
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(HtmlSave, AChosenExistingFileIsReplacedUnderItsName) {
    const HtmlEstimate e = MakeHtmlEstimate();
    HtmlTempDir dir;
    testing::WriteFileBytes(dir.File("report.html"), "old page");
    testing::WriteFileBytes(dir.File("見積.v2"), "old page");
    // Neither name may be extended. The ".v2" shows that any dot counts as an ending, so 見積.v2
    // does not become 見積.v2.html. Each round has its own Answers, whose handlers are gone before
    // the next.
    for (const std::string name : {"report.html", "見積.v2"}) {
        Answers answers(Q(dir.File(name)));
        EXPECT_EQ(SaveAsHtml(nullptr, {}, e.doc, e.view, e.defs), Q(dir.File(name)));
        EXPECT_EQ(ReadFileBytes(dir.File(name)), HtmlPageBytes(e.doc, e.view, e.defs)) << name;
        EXPECT_FALSE(QFile::exists(Q(dir.File(name + ".html"))));
    }
}

TEST(HtmlSave, CancelWritesNothing) {
    const HtmlEstimate e = MakeHtmlEstimate();
    HtmlTempDir dir;
    Answers answers(std::nullopt);
    // An empty path means that nothing was written. A failure returns the same, so the two differ
    // for the caller only by the message.
    EXPECT_TRUE(SaveAsHtml(nullptr, Q(dir.path()), e.doc, e.view, e.defs).isEmpty());
    // One request proves that the dialog was really shown and that the command did not stop before
    // it.
    EXPECT_EQ(answers.requests.size(), 1u);
    EXPECT_TRUE(answers.messages.empty());
    std::string listing;
    FILE* ls = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, ls)) listing += buf;
    pclose(ls);
    EXPECT_EQ(listing, "");
}

TEST(HtmlSave, AFailureIsAMessageNamingTheFileWithTheCursorBack) {
    const HtmlEstimate e = MakeHtmlEstimate();
    HtmlTempDir dir;
    // The name has no dot, so the message has to give the path that was tried, report.html, and
    // not the one typed.
    const std::string target = dir.File("no/such/report");
    Answers answers(Q(target));
    // A cursor set before the command is the one that comes back.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    const QString written = SaveAsHtml(nullptr, {}, e.doc, e.view, e.defs);
    const QCursor* after = QApplication::overrideCursor();
    // The shape is copied now because the pointer belongs to the cursor that the next line takes
    // off Qt's stack.
    const Qt::CursorShape afterShape = after ? after->shape() : Qt::ArrowCursor;
    // Takes off the cross set above, ahead of the checks, so that a failed ASSERT cannot leave it
    // to the tests that follow.
    QApplication::restoreOverrideCursor();

    EXPECT_TRUE(written.isEmpty());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(answers.messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(answers.messages[0].text.contains(Q(target + ".html"))) << answers.messages[0].text.toStdString();
    EXPECT_TRUE(answers.messages[0].text.contains(QStringLiteral("ファイルまたはフォルダーがありません"))) << answers.messages[0].text.toStdString();
    // The command's own cursor has to be off before the message opens, not just when the command
    // returns.
    EXPECT_EQ(answers.cursorAtMessage[0], Qt::CrossCursor);
    EXPECT_EQ(afterShape, Qt::CrossCursor);
    // With the test's cross gone the stack is empty, so the command has taken back as many cursors
    // as it set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tavix
