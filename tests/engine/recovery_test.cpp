// The recovery store: copies of modified documents that outlive a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/recovery.h"

using namespace tavix;

namespace {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tavix-recovery-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct Doc {
    TClassDef def;
    Document doc;
    explicit Doc(const std::string& text) {
        TClass c;
        c.FieldName = "品名";
        def.Columns.push_back(c);
        auto r = NewRecord(1);
        r->Seq = 1;
        r->SetValues(0, text);
        doc.Append(std::move(r));
        LinkRecords(doc);
    }
    TRecordData Header() const { return BuildDefaultHeader(def); }
};

// Saves a copy from a child process that then dies as a crashed editor would.
RecoveryEntry CrashedSession(const std::string& folder, const std::string& text, const RecoveryInfo& info) {
    const pid_t child = fork();
    if (child == 0) {
        RecoveryStore store(folder);
        const std::string id = store.NewId();
        Doc d(text);
        if (!store.Save(id, d.doc, d.Header(), d.def, info).ok) _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    for (const RecoveryEntry& e : RecoveryStore(folder).All())
        if (e.Pid == child) return e;
    ADD_FAILURE() << "the crashed session left nothing";
    return {};
}

}  // namespace

TEST(RecoveryStore, DefaultFolderIsTheUsersStateFolder) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string keepState = oldState ? oldState : "";
    const std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/var/state/tavix/recovery");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as the basedir rules say
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/home/someone/.local/state/tavix/recovery");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/home/someone/.local/state/tavix/recovery");
    setenv("HOME", keepHome.c_str(), 1);
    if (oldState) setenv("XDG_STATE_HOME", keepState.c_str(), 1);
}

// A copy of this session is not offered; one left by a session that is gone
// is, with its original path, name, kind and time, and reads back as it was
// written. Discarding deletes it; a clean close removes this session's own.
TEST(RecoveryStore, CopiesOfCrashedSessionsAreOfferedRestoredAndDiscarded) {
    TempDir dir;
    const std::string folder = dir.File("state/tavix/recovery");
    RecoveryStore store(folder);
    const std::string mine = store.NewId();
    Doc d("打ちかけの値");
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(store.Save(mine, d.doc, d.Header(), d.def, {"/work/見積.rsf", "見積", 0}).ok);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // documents are the user's own business
    EXPECT_TRUE(store.Left().empty());
    ASSERT_EQ(store.All().size(), 1u);

    const RecoveryEntry left =
        CrashedSession(folder, "消えるはずだった値", {"/work/改\n行%名.rst", "改行%名", 1});
    ASSERT_FALSE(left.Id.empty());
    const std::vector<RecoveryEntry> offered = store.Left();
    ASSERT_EQ(offered.size(), 1u);
    const RecoveryEntry& e = offered[0];
    EXPECT_EQ(e.Id, left.Id);
    EXPECT_EQ(e.Info.OriginalPath, "/work/改\n行%名.rst");
    EXPECT_EQ(e.Info.DocName, "改行%名");
    EXPECT_EQ(e.Info.DocKind, 1);
    EXPECT_GE(e.Time, before);
    EXPECT_LE(e.Time, std::time(nullptr));

    Doc back("");
    Document restored;
    TRecordData header;
    ASSERT_TRUE(store.Restore(e, restored, header, back.def).ok);
    ASSERT_EQ(restored.DataList.size(), 1u);
    EXPECT_EQ(restored.DataList[0]->Values(0), "消えるはずだった値");

    EXPECT_TRUE(store.Discard(e));
    EXPECT_TRUE(store.Left().empty());
    EXPECT_FALSE(std::ifstream(e.CopyPath).good());
    EXPECT_TRUE(store.Remove(mine));
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(store.Remove(mine));  // removing what is gone is no failure
}

// A restored copy becomes this session's: no longer offered, kept under the
// id the window goes on saving to.
TEST(RecoveryStore, RestoredCopyIsAdoptedBySession) {
    TempDir dir;
    RecoveryStore store(dir.File("r"));
    const RecoveryEntry e = CrashedSession(dir.File("r"), "値", {"/a.rsf", "a", 0});
    ASSERT_EQ(store.Left().size(), 1u);
    const std::string id = store.Adopt(e);
    EXPECT_NE(id, e.Id);
    EXPECT_TRUE(store.Left().empty());
    const std::vector<RecoveryEntry> all = store.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Id, id);
    EXPECT_EQ(all[0].Info.OriginalPath, "/a.rsf");
    EXPECT_EQ(all[0].Time, e.Time);
    EXPECT_EQ(all[0].Pid, static_cast<long>(getpid()));
    Doc d("次の値");
    ASSERT_TRUE(store.Save(id, d.doc, d.Header(), d.def, all[0].Info).ok);
    EXPECT_EQ(store.All().size(), 1u);
    EXPECT_TRUE(store.Remove(id));
    EXPECT_TRUE(store.All().empty());
}

// Only complete entries count: an index without its copy, or one that is not
// an index, is never offered.
TEST(RecoveryStore, IncompleteEntriesAreNotOffered) {
    TempDir dir;
    const std::string folder = dir.File("r");
    RecoveryStore store(folder);
    const RecoveryEntry e = CrashedSession(folder, "値", {"/a.rsf", "a", 0});
    std::ofstream(folder + "/1-0-1.idx") << "TAVIX-RECOVERY 1\npath=/b.rsf\npid=1\n";  // no copy
    std::ofstream(folder + "/2-0-1.idx") << "garbage";
    std::ofstream(folder + "/2-0-1.rsf") << "HEADER\tDATA\tSEQ\r\n";
    const std::vector<RecoveryEntry> offered = store.Left();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].Id, e.Id);
    EXPECT_TRUE(RecoveryStore(dir.File("never made")).All().empty());
}

TEST(RecoveryStore, TimeAsTheDialogShowsIt) {
    std::tm tm {};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_isdst = -1;
    EXPECT_EQ(RecoveryTimeText(std::mktime(&tm)), "2025/01/02 09:05");
}
