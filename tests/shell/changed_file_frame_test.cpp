// A document's file and other programs, in the real frame: a save over a
// file another program changed asks first, and a document another editor
// has open says who has it before it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../document/mdichild_fixture.h"
#include "../engine/other_editor.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "engine/doclock.h"
#include "shell/mdiform.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

const QString Overwrite = QStringLiteral("'a' は他のプログラムによって変更されています。上書きしますか？");

class ChangedFileInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        tavix::testing::SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        inst.settings.ProgramFolder = dir.path();
        frame = std::make_unique<TMDIForm>(inst.settings);
        frame->resize(1000, 700);
        frame->show();
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
        SetMessageHandler([this](const MessageRequest& m) {
            messages << m;
            return answer(m);
        });
    }
    void TearDown() override {
        answer = [](const MessageRequest&) { return MsgAnswer::No; };
        frame.reset();
        SetMessageHandler({});
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    std::string Local(const char* name) const { return QFile::encodeName(Path(name)).toStdString(); }
    TMDIChild* Open(const char* name) {
        frame->OpenPath(Path(name));
        QApplication::processEvents();
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    static void Close(TMDIChild* w) {
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QApplication::processEvents();
    }
    void CtrlS() {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(to, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // 鉄筋's name as the file holds it.
    std::string RebarInFile() const {
        Document doc;
        TRecordData header;
        if (!ReadDocument(Local("a.rsf"), doc, header, inst.defs->Defs.ClassDef).ok) return "(unreadable)";
        for (auto& r : doc.DataList)
            if (r->Seq == 7) return r->Values(Name);
        return "(missing)";
    }
    static void RenameRebar(TMDIChild* w, const std::string& name) {
        for (auto& r : Inspect(w).Doc().DataList)
            if (r->Seq == 7) r->SetValues(Name, name);
        Inspect(w).SetModified(true);
    }
    QByteArray Bytes(const char* name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList Texts() const {
        QStringList t;
        for (const MessageRequest& m : messages) t << m.text;
        return t;
    }

    QTemporaryDir dir;
    Installation inst;
    std::unique_ptr<TMDIForm> frame;
    QList<MessageRequest> messages;
    std::function<MsgAnswer(const MessageRequest&)> answer = [](const MessageRequest&) { return MsgAnswer::No; };
};

// Another program's version, made in the ways one is made.
void Grown(const std::string& file) { std::system(("printf 'x' >> '" + file + "'").c_str()); }
void Touched(const std::string& file) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 60, st.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}
void Replaced(const std::string& file) {
    // Same size and time, another file: as an editor that saves by renaming does.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const std::string other = file + ".other";
    ASSERT_EQ(std::system(("cp '" + file + "' '" + other + "'").c_str()), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
}


}  // namespace

// Ctrl+S over a file another program changed since it was read: asked, and
// "いいえ" leaves the file and the window as they are; "はい" saves, and the
// next save of an unchanged file asks nothing.
TEST_F(ChangedFileInFrame, SavingOverAFileChangedOnDiskAsksFirst) {
    const struct {
        const char* what;
        void (*change)(const std::string&);
    } cases[] = {{"grown", Grown}, {"touched", Touched}, {"replaced", Replaced}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteEstimate(*inst.defs, Path("a.rsf")));
        TMDIChild* w = Open("a.rsf");
        ASSERT_TRUE(w);
        RenameRebar(w, "この窓の鉄筋");
        c.change(Local("a.rsf"));
        const QByteArray theirs = Bytes("a.rsf");
        messages.clear();

        answer = [](const MessageRequest&) { return MsgAnswer::No; };
        CtrlS();
        ASSERT_EQ(Texts(), QStringList{Overwrite});
        EXPECT_EQ(messages[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(Bytes("a.rsf"), theirs);
        EXPECT_TRUE(Inspect(w).Modified());
        EXPECT_EQ(frame->ActiveDocument(), w);

        messages.clear();
        answer = [](const MessageRequest&) { return MsgAnswer::Yes; };
        CtrlS();
        EXPECT_EQ(Texts(), QStringList{Overwrite});
        EXPECT_FALSE(Inspect(w).Modified());
        EXPECT_EQ(RebarInFile(), "この窓の鉄筋");

        // Its own save is no change made elsewhere.
        messages.clear();
        RenameRebar(w, "二度目の鉄筋");
        CtrlS();
        EXPECT_TRUE(messages.isEmpty()) << Texts().join('\n').toStdString();
        EXPECT_EQ(RebarInFile(), "二度目の鉄筋");
        Close(w);
        ASSERT_EQ(frame->DocumentWindowCount(), 0);
    }
}

// Closing with "save" over a changed file, then "いいえ" to the overwrite:
// nothing is written and the window stays open with its changes.
TEST_F(ChangedFileInFrame, ACloseWhoseSaveIsRefusedKeepsTheWindow) {
    ASSERT_TRUE(WriteEstimate(*inst.defs, Path("a.rsf")));
    TMDIChild* w = Open("a.rsf");
    ASSERT_TRUE(w);
    RenameRebar(w, "この窓の鉄筋");
    Grown(Local("a.rsf"));
    const QByteArray theirs = Bytes("a.rsf");
    answer = [](const MessageRequest& m) { return m.text == Overwrite ? MsgAnswer::No : MsgAnswer::Yes; };
    Close(w);
    ASSERT_EQ(Texts().size(), 2);
    EXPECT_EQ(Texts()[1], Overwrite);
    EXPECT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(Bytes("a.rsf"), theirs);
    EXPECT_TRUE(Inspect(w).Modified());
}

// An open document has its lock beside it while the window is open. Another
// editor's lock is named when the document is opened: "いいえ" opens
// nothing, "はい" opens it and leaves their lock; once their process is gone
// the lock is stale and the next open takes it silently.
TEST_F(ChangedFileInFrame, ADocumentAnotherEditorHasOpenSaysWhoBeforeItOpens) {
    ASSERT_TRUE(WriteEstimate(*inst.defs, Path("a.rsf")));
    const QString lockFile = Path(".~lock.a.rsf#");

    TMDIChild* w = Open("a.rsf");
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(ReadLock(Local("a.rsf")).State, LockState::Mine);
    Close(w);
    EXPECT_FALSE(QFile::exists(lockFile)) << "the lock goes with the window";

    OtherEditor editor(Local("a.rsf"));
    ASSERT_TRUE(editor.Held());
    const pid_t other = editor.Pid();
    const QByteArray theirs = Bytes(".~lock.a.rsf#");
    const QString who = QString::fromStdString(ThisProcessOwner().User);

    answer = [](const MessageRequest&) { return MsgAnswer::No; };
    EXPECT_EQ(Open("a.rsf"), nullptr);
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    const QString warning = messages[0].text;
    EXPECT_TRUE(warning.startsWith(QStringLiteral("'a' は ") + who)) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("プロセス %1").arg(other))) << warning.toStdString();
    EXPECT_TRUE(warning.endsWith(QStringLiteral("が開いています。\nこのまま開きますか？"))) << warning.toStdString();
    EXPECT_EQ(messages[0].buttons, MsgButtons::YesNo);

    messages.clear();
    answer = [](const MessageRequest&) { return MsgAnswer::Yes; };
    w = Open("a.rsf");
    ASSERT_TRUE(w);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(Bytes(".~lock.a.rsf#"), theirs);
    Close(w);
    EXPECT_EQ(Bytes(".~lock.a.rsf#"), theirs) << "their lock is theirs to remove";

    editor.Kill();
    messages.clear();
    w = Open("a.rsf");
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(ReadLock(Local("a.rsf")).State, LockState::Mine);
    Close(w);
    EXPECT_FALSE(QFile::exists(lockFile));
}
