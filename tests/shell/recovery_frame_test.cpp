// Recovery copies in the real frame: the autosave timer of each document
// window, the copy going away on a save and on a clean close, and the copies
// a killed session left coming back at start-up, modified, under their names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../document/mdichild_fixture.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "engine/recovery.h"
#include "shell/mdiform.h"
#include "shell/recoverydialog.h"
#include "shell/startup.h"


using namespace tavix;
using namespace tavix::testing;

namespace {

class RecoveryInFrame : public ::testing::Test {
protected:
    void SetUp() override {
        tavix::testing::SubstituteFonts();
        ASSERT_TRUE(dir.isValid() && state.isValid());
        store = std::make_unique<RecoveryStore>(QFile::encodeName(state.path()).toStdString());
        inst.settings.ProgramFolder = dir.path();
        inst.settings.AutosaveMinutes = 5;
        inst.ctx.Recovery = store.get();
        frame = std::make_unique<TMDIForm>(inst.settings);
        frame->resize(1000, 700);
        frame->show();
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, inst.ctx); });
        SetMessageHandler([this](const MessageRequest& m) {
            messages << m.text;
            return answer;
        });
    }
    void TearDown() override {
        answer = MsgAnswer::No;
        frame.reset();
        SetMessageHandler({});
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    TMDIChild* Open(const char* name) {
        EXPECT_TRUE(WriteEstimate(*inst.defs, Path(name)));
        frame->OpenPath(Path(name));
        QApplication::processEvents();
        return qobject_cast<TMDIChild*>(frame->ActiveDocument());
    }
    static void Close(TMDIChild* w) {
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QApplication::processEvents();
    }
    static QTimer* AutosaveTimer(TMDIChild* w) { return w->findChild<QTimer*>("AutosaveTimer"); }
    // The timer fires as it would after its minutes, only sooner.
    bool LetAutosaveFire(TMDIChild* w, size_t copies) {
        AutosaveTimer(w)->start(1);
        return QTest::qWaitFor([&] { return store->All().size() == copies; }, 2000);
    }
    // The value of 鉄筋's name in a document file or copy.
    std::string RebarName(const std::string& path) const {
        Document doc;
        TRecordData header;
        if (!ReadDocument(path, doc, header, inst.defs->Defs.ClassDef).ok) return "(unreadable)";
        for (auto& r : doc.DataList)
            if (r->Seq == 7) return r->Values(Name);
        return "(missing)";
    }
    static TData* Rebar(TMDIChild* w) {
        for (auto& r : Inspect(w).Doc().DataList)
            if (r->Seq == 7) return r.get();
        return nullptr;
    }
    // A session that wrote a copy of `file` with 鉄筋 renamed, then was killed.
    void CopyLeftByACrash(const QString& file, const RecoveryInfo& info, const std::string& rebar) {
        const pid_t child = fork();
        if (child == 0) {
            RecoveryStore crashed(store->Folder());
            Document doc;
            TRecordData header;
            ReadDocument(QFile::encodeName(file).toStdString(), doc, header, inst.defs->Defs.ClassDef);
            LinkRecords(doc);
            for (auto& r : doc.DataList)
                if (r->Seq == 7) r->SetValues(Name, rebar);
            crashed.Save(crashed.NewId(), doc, inst.defs->DefaultHeader, inst.defs->Defs.ClassDef, info);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    QTemporaryDir dir, state;
    Installation inst;
    std::unique_ptr<RecoveryStore> store;
    std::unique_ptr<TMDIForm> frame;
    QStringList messages;
    MsgAnswer answer = MsgAnswer::No;
};

TEST_F(RecoveryInFrame, TimerIntervalFollowsTheSettingAndNoneWithoutAStoreOrWhenOff) {
    const struct {
        int minutes;
        bool withStore;
        int interval;  // 0: no timer
    } cases[] = {{5, true, 300000}, {1, true, 60000}, {0, true, 0}, {5, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        SCOPED_TRACE(c.withStore);
        inst.settings.AutosaveMinutes = c.minutes;
        inst.ctx.Recovery = c.withStore ? store.get() : nullptr;
        TMDIChild* w = Open("a.rsf");
        ASSERT_TRUE(w);
        QTimer* t = AutosaveTimer(w);
        if (c.interval == 0) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->isActive());
            EXPECT_EQ(t->interval(), c.interval);
        }
        Close(w);
        ASSERT_EQ(frame->DocumentWindowCount(), 0);
    }
}

// The folder is checked once at start-up: one that is not the user's alone
// turns autosave off with one message (none when autosave is off anyway).
TEST_F(RecoveryInFrame, AFolderOthersCanEnterTurnsAutosaveOffWithOneMessage) {
    const std::string open = QFile::encodeName(Path("open")).toStdString();
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);  // whatever the umask
    const struct {
        std::string folder;
        int minutes;
        bool usable;
        int messages;
    } cases[] = {
        {open, 5, false, 1},
        {open, 0, false, 0},
        {"", 5, false, 1},  // no HOME and no XDG_RUNTIME_DIR
        {store->Folder(), 5, true, 0},
        {QFile::encodeName(Path("new/recovery")).toStdString(), 5, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        SCOPED_TRACE(c.minutes);
        messages.clear();
        inst.settings.AutosaveMinutes = c.minutes;
        RecoveryStore s(c.folder);
        EXPECT_EQ(PrepareRecovery(*frame, s, inst.settings), c.usable);
        ASSERT_EQ(messages.size(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(messages[0].endsWith(QStringLiteral("自動保存は行いません。"))) << messages[0].toStdString();
        }
        if (c.messages && !c.folder.empty()) {
            EXPECT_TRUE(messages[0].contains(QFile::decodeName(QByteArray::fromStdString(c.folder))));
        }
    }
    struct stat st {};
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // refused, not changed behind the user's back
}

TEST_F(RecoveryInFrame, OnlyAModifiedDocumentIsCopiedAndSaveOrACleanCloseRemovesTheCopy) {
    TMDIChild* w = Open("a.rsf");
    ASSERT_TRUE(w);
    // Unchanged: the timer fires and writes nothing.
    AutosaveTimer(w)->start(1);
    QTest::qWait(30);
    EXPECT_TRUE(store->All().empty());

    Rebar(w)->SetValues(Name, "鉄筋改");
    Inspect(w).SetModified(true);
    ASSERT_TRUE(LetAutosaveFire(w, 1));
    const RecoveryEntry copy = store->All()[0];
    EXPECT_EQ(copy.Info.OriginalPath, QFile::encodeName(Path("a.rsf")).toStdString());
    EXPECT_EQ(copy.Info.DocName, "a");
    EXPECT_EQ(RebarName(copy.CopyPath), "鉄筋改");
    EXPECT_EQ(RebarName(QFile::encodeName(Path("a.rsf")).toStdString()), "鉄筋");  // the file is not touched
    // Written again under the same id: one copy per window.
    Rebar(w)->SetValues(Name, "鉄筋改二");
    AutosaveTimer(w)->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RebarName(copy.CopyPath) == "鉄筋改二"; }, 2000));
    EXPECT_EQ(store->All().size(), 1u);

    // Saved: the file has it, the copy is gone, and nothing is written until the next change.
    frame->Button("Save")->click();
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_TRUE(store->All().empty());
    EXPECT_EQ(RebarName(QFile::encodeName(Path("a.rsf")).toStdString()), "鉄筋改二");
    AutosaveTimer(w)->start(1);
    QTest::qWait(30);
    EXPECT_TRUE(store->All().empty());

    // Changed again, then closed without saving ("No"): a deliberate end, no copy left.
    Inspect(w).SetModified(true);
    ASSERT_TRUE(LetAutosaveFire(w, 1));
    answer = MsgAnswer::No;
    Close(w);
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
    EXPECT_TRUE(store->All().empty());

    // Cancelled close: the window and its copy stay.
    w = Open("b.rsf");
    ASSERT_TRUE(w);
    Inspect(w).SetModified(true);
    ASSERT_TRUE(LetAutosaveFire(w, 1));
    answer = MsgAnswer::Cancel;
    Close(w);
    EXPECT_EQ(frame->DocumentWindowCount(), 1);
    EXPECT_EQ(store->All().size(), 1u);
}

TEST_F(RecoveryInFrame, ACopyThatCannotBeWrittenIsReportedOnceUntilOneIsWritten) {
    // A store whose folder cannot be made: a plain file stands where it would go.
    const QString blocker = Path("blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    RecoveryStore blocked(QFile::encodeName(blocker + "/recovery").toStdString());
    inst.ctx.Recovery = &blocked;
    TMDIChild* w = Open("a.rsf");
    ASSERT_TRUE(w);
    Inspect(w).SetModified(true);
    AutosaveTimer(w)->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 2000));
    QTest::qWait(30);  // the timer fired again meanwhile: said once
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("'a' の復元用コピーを保存できません。"))) << messages[0].toStdString();
    EXPECT_TRUE(Inspect(w).Modified());
    // The folder can be made again: copies go on, and a later failure is said again.
    QFile::remove(blocker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked.All().size() == 1; }, 2000));
    QFile::remove(QString::fromStdString(blocked.All()[0].CopyPath));
    QDir(blocker).removeRecursively();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 2000));
    // (Closed while the store it writes to still exists.)
    answer = MsgAnswer::No;
    Close(w);
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
}

TEST_F(RecoveryInFrame, CopiesOfAKilledSessionReopenModifiedUnderTheirNamesAndSaveWhereTheyCameFrom) {
    ASSERT_TRUE(WriteEstimate(*inst.defs, Path("見積.rsf")));
    ASSERT_TRUE(WriteEstimate(*inst.defs, Path("other.rsf")));
    const std::string original = QFile::encodeName(Path("見積.rsf")).toStdString();
    CopyLeftByACrash(Path("見積.rsf"), {original, "見積", 0}, "復元した鉄筋");
    ASSERT_EQ(store->Left().size(), 1u);
    ASSERT_EQ(RebarName(store->Left()[0].CopyPath), "復元した鉄筋");

    // The dialog comes up at start-up; restore takes the copy.
    QTimer click;
    QObject::connect(&click, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TRecoveryDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        click.stop();
        QTest::mouseClick(d->btnRestore(), Qt::LeftButton);
    });
    click.start(5);
    EXPECT_EQ(RestoreRecoveryCopies(*frame, *store), 1);
    ASSERT_EQ(frame->DocumentWindowCount(), 1);
    auto* w = qobject_cast<TMDIChild*>(frame->ActiveDocument());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("見積"));
    EXPECT_TRUE(Inspect(w).Modified());
    ASSERT_TRUE(Rebar(w));
    EXPECT_EQ(Rebar(w)->Values(Name), "復元した鉄筋");
    // Taken over: not offered again, and the window's copies replace it.
    EXPECT_TRUE(store->Left().empty());
    ASSERT_EQ(store->All().size(), 1u);
    const std::string adopted = store->All()[0].Id;
    ASSERT_TRUE(LetAutosaveFire(w, 1));
    EXPECT_EQ(store->All()[0].Id, adopted);

    // The original file is still the one that was saved; it counts as open.
    EXPECT_EQ(RebarName(original), "鉄筋");
    frame->OpenPath(Path("見積.rsf"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("編集中です。")});
    // Another document opened now reads its own file.
    frame->OpenPath(Path("other.rsf"));
    QApplication::processEvents();
    ASSERT_EQ(frame->DocumentWindowCount(), 2);
    auto* other = qobject_cast<TMDIChild*>(frame->ActiveDocument());
    ASSERT_TRUE(other && Rebar(other));
    EXPECT_EQ(Rebar(other)->Values(Name), "鉄筋");
    EXPECT_FALSE(Inspect(other).Modified());

    // Saved: back in the original file, the copy removed.
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    frame->Button("Save")->click();
    EXPECT_FALSE(Inspect(w).Modified());
    EXPECT_EQ(RebarName(original), "復元した鉄筋");
    EXPECT_TRUE(store->All().empty());
}

TEST_F(RecoveryInFrame, NothingLeftMeansNoDialogAndNoWindow) {
    QTimer watch;
    bool dialog = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            dialog = true;
            m->close();
        }
    });
    watch.start(5);
    EXPECT_EQ(RestoreRecoveryCopies(*frame, *store), 0);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(frame->DocumentWindowCount(), 0);
}

// Building a report can take more memory than there is: whatever was typed
// is in a recovery copy before any of it is read.
TEST_F(RecoveryInFrame, EveryModifiedDocumentIsCopiedOnceTheTemplateIsChosen) {
    QString answer;
    SetFileDialogHandler([&](const FileDialogRequest&) { return FileDialogAnswer{!answer.isEmpty(), answer, 0}; });
    frame->SetReportEnvironment([this] {
        ReportEnvironment env;
        env.Defs = &inst.defs->Defs;
        env.Settings = &inst.settings;
        env.CacheFolder = dir.filePath("cache");
        return env;
    });
    TMDIChild* a = Open("a.rsf");
    TMDIChild* b = Open("b.rsf");
    ASSERT_TRUE(a && b && Open("c.rsf"));
    for (TMDIChild* w : {a, b}) {
        Rebar(w)->SetValues(Name, "鉄筋改");
        Inspect(w).SetModified(true);
    }
    // Cancelled in the template dialog: nothing is built, nothing written.
    frame->Commands().Run(CommandId::Preview);
    EXPECT_TRUE(store->All().empty());

    answer = Path("ない.xlsx");
    for (CommandId command : {CommandId::Preview, CommandId::Print}) {
        SCOPED_TRACE(RowOf(command).Name);
        for (const RecoveryEntry& e : store->All()) store->Remove(e.Id);
        messages.clear();
        frame->Commands().Run(command);
        EXPECT_FALSE(frame->InPreviewMode());
        EXPECT_EQ(messages.size(), 1) << "the report itself is refused";
        std::vector<RecoveryEntry> copies = store->All();
        ASSERT_EQ(copies.size(), 2u) << "a and b, not the unmodified c";
        std::set<std::string> names;
        for (const RecoveryEntry& e : copies) {
            names.insert(e.Info.DocName);
            EXPECT_EQ(RebarName(e.CopyPath), "鉄筋改");
        }
        EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
    }
    SetFileDialogHandler({});
}

}  // namespace
