// The recovery store: copies of modified documents that outlive a crash.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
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
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keepRuntime = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as the basedir rules say
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/home/someone/.local/state/tavix/recovery");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/home/someone/.local/state/tavix/recovery");
    // Without a home the runtime folder, never a folder others share.
    unsetenv("HOME");
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "/run/user/1000/tavix/recovery");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RecoveryStore::DefaultFolder(), "");
    std::string problem;
    EXPECT_FALSE(RecoveryStore(RecoveryStore::DefaultFolder()).Prepare(&problem));
    EXPECT_NE(problem.find("自動保存は行いません"), std::string::npos) << problem;
    setenv("HOME", keepHome.c_str(), 1);
    if (oldState) setenv("XDG_STATE_HOME", keepState.c_str(), 1);
    if (oldRuntime) setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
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

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A session's store with one good copy, so that whatever is planted beside
// it can be seen not to stop the listing.
struct StoreWithOneCopy {
    TempDir dir;
    std::string folder = dir.File("r");
    RecoveryStore store{folder};
    RecoveryEntry good = CrashedSession(folder, "値", {"/a.rsf", "a", 0});
    std::string Plant(const std::string& id, const std::string& ext) const { return folder + "/" + id + ext; }
};

}  // namespace

// A folder that is not the user's alone is neither written nor read: the
// store says why, once, naming the folder, and offers nothing it holds.
TEST(RecoveryStore, FolderNotTheUsersAloneIsRefused) {
    const struct {
        const char* what;
        std::function<bool(const std::string& folder, const std::string& outside)> spoil;
        const char* says;
    } cases[] = {
        {"open to the group and others", [](const std::string& f, const std::string&) { return chmod(f.c_str(), 0755) == 0; },
         "0755"},
        {"writable by everyone", [](const std::string& f, const std::string&) { return chmod(f.c_str(), 01777) == 0; },
         "1777"},
        {"a link to a private folder",
         [](const std::string& f, const std::string& outside) {
             return std::rename(f.c_str(), outside.c_str()) == 0 && symlink(outside.c_str(), f.c_str()) == 0;
         },
         "シンボリックリンク"},
        {"a plain file",
         [](const std::string& f, const std::string&) {
             return std::system(("rm -rf '" + f + "' && touch '" + f + "'").c_str()) == 0;
         },
         "フォルダではありません"},
        {"another user's",
         [](const std::string& f, const std::string&) { return geteuid() == 0 && chown(f.c_str(), 65534, 65534) == 0; },
         "他のユーザー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreWithOneCopy s;
        ASSERT_EQ(s.store.Left().size(), 1u);
        if (!c.spoil(s.folder, s.dir.File("elsewhere"))) {
            ASSERT_STREQ(c.what, "another user's") << "could not set the case up";
            continue;  // only root can give a folder away
        }
        std::string problem;
        EXPECT_FALSE(s.store.Prepare(&problem));
        EXPECT_NE(problem.find(s.folder), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        EXPECT_NE(problem.find("自動保存は行いません"), std::string::npos) << problem;
        EXPECT_TRUE(s.store.All().empty());
        EXPECT_TRUE(s.store.Left().empty());
        Doc d("書かれてはならない値");
        const WriteResult w = s.store.Save(s.store.NewId(), d.doc, d.Header(), d.def, {"/b.rsf", "b", 0});
        EXPECT_FALSE(w.ok);
        EXPECT_NE(w.error.find(c.says), std::string::npos) << w.error;
    }
}

// A missing folder is made with its parents, private; one that is fine is
// taken as it is.
TEST(RecoveryStore, FolderIsMadePrivateWhenMissing) {
    TempDir dir;
    const std::string folder = dir.File("state/tavix/recovery");
    RecoveryStore store(folder);
    std::string problem;
    ASSERT_TRUE(store.Prepare(&problem)) << problem;
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_TRUE(store.Prepare(&problem)) << problem;
}

// Whatever stands in the folder under an entry's names is read only when it
// is a regular file of bounded size, and without hanging or reading on: the
// good copy beside it is still offered.
TEST(RecoveryStore, OnlyRegularFilesOfBoundedSizeAreRead) {
    const struct {
        const char* what;
        std::function<bool(const std::string& index, const std::string& copy)> plant;
    } cases[] = {
        {"a FIFO named as an index",
         [](const std::string& ix, const std::string& copy) {
             return mkfifo(ix.c_str(), 0600) == 0 && (std::ofstream(copy) << "HEADER\r\n").good();
         }},
        {"an index linked to /dev/zero",
         [](const std::string& ix, const std::string& copy) {
             return symlink("/dev/zero", ix.c_str()) == 0 && (std::ofstream(copy) << "HEADER\r\n").good();
         }},
        {"a copy linked to /dev/zero",
         [](const std::string& ix, const std::string& copy) {
             return (std::ofstream(ix) << "TAVIX-RECOVERY 1\npath=/z.rsf\npid=1\n").good() &&
                    symlink("/dev/zero", copy.c_str()) == 0;
         }},
        {"an index larger than an index can be",
         [](const std::string& ix, const std::string& copy) {
             return (std::ofstream(ix) << "TAVIX-RECOVERY 1\npath=/z.rsf\npid=1\n").good() &&
                    truncate(ix.c_str(), RecoveryStore::MaxIndexBytes + 1) == 0 &&
                    (std::ofstream(copy) << "HEADER\r\n").good();
         }},
        {"a copy larger than a copy can be",
         [](const std::string& ix, const std::string& copy) {
             return (std::ofstream(ix) << "TAVIX-RECOVERY 1\npath=/z.rsf\npid=1\n").good() &&
                    (std::ofstream(copy) << "HEADER\r\n").good() &&
                    truncate(copy.c_str(), RecoveryStore::MaxCopyBytes + 1) == 0;  // sparse: nothing written
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreWithOneCopy s;
        ASSERT_TRUE(c.plant(s.Plant("9-planted", ".idx"), s.Plant("9-planted", ".rsf")));
        alarm(30);  // a listing that hangs ends the test program instead of the run
        const std::vector<RecoveryEntry> offered = s.store.Left();
        alarm(0);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].Id, s.good.Id);
    }
}

// Restoring reads the copy the same way: a copy that was swapped for a link
// or a FIFO after the listing is refused with a message naming it.
TEST(RecoveryStore, RestoreRefusesWhatIsNotARegularFile) {
    for (const char* what : {"link", "fifo"}) {
        SCOPED_TRACE(what);
        StoreWithOneCopy s;
        ASSERT_EQ(unlink(s.good.CopyPath.c_str()), 0);
        if (std::string(what) == "link") ASSERT_EQ(symlink("/dev/zero", s.good.CopyPath.c_str()), 0);
        else ASSERT_EQ(mkfifo(s.good.CopyPath.c_str(), 0600), 0);
        Doc d("");
        Document doc;
        TRecordData header;
        alarm(30);
        const ReadResult r = s.store.Restore(s.good, doc, header, d.def);
        alarm(0);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(s.good.CopyPath), std::string::npos) << r.error;
        EXPECT_TRUE(doc.DataList.empty());
    }
}

// A link planted under a copy's or an index's name is replaced, never
// written through; names are not to be guessed, and what is written is the
// user's alone.
TEST(RecoveryStore, PlantedLinksAreNotWrittenThrough) {
    TempDir dir;
    const std::string folder = dir.File("r");
    RecoveryStore store(folder);
    std::string problem;
    ASSERT_TRUE(store.Prepare(&problem)) << problem;
    const std::string victim = dir.File("victim");
    std::ofstream(victim) << "untouched";

    const std::string id = store.NewId();
    EXPECT_NE(store.NewId(), id);
    EXPECT_GE(id.size(), 32u);
    const std::string index = folder + "/" + id + ".idx";
    ASSERT_EQ(symlink(victim.c_str(), store.CopyPathOf(id).c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), index.c_str()), 0);
    Doc d("本当の値");
    const WriteResult w = store.Save(id, d.doc, d.Header(), d.def, {"/a.rsf", "a", 0});
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(ReadAll(victim), "untouched");
    EXPECT_FALSE(IsLink(store.CopyPathOf(id)));
    EXPECT_FALSE(IsLink(index));
    for (const std::string& f : {store.CopyPathOf(id), index}) {
        struct stat st {};
        ASSERT_EQ(lstat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << f;
    }
    const std::vector<RecoveryEntry> all = store.All();
    ASSERT_EQ(all.size(), 1u);
    Document back;
    TRecordData header;
    ASSERT_TRUE(store.Restore(all[0], back, header, d.def).ok);
    ASSERT_EQ(back.DataList.size(), 1u);
    EXPECT_EQ(back.DataList[0]->Values(0), "本当の値");
    // Nothing of the writing is left beside the entry.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 2").c_str()), 0);
}

// A file a killed session was writing is removed at the next start; one of a
// session that runs stays.
TEST(RecoveryStore, PartsOfSessionsThatAreGoneAreRemoved) {
    TempDir dir;
    const std::string folder = dir.File("r");
    RecoveryStore store(folder);
    ASSERT_TRUE(store.Prepare(nullptr));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string dead = folder + "/.part-" + std::to_string(child) + "-0-0011223344556677";
    const std::string alive = folder + "/.part-" + std::to_string(getpid()) + "-" +
                              std::to_string(ProcessStartTime(getpid())) + "-8899aabbccddeeff";
    std::ofstream(dead) << "half";
    std::ofstream(alive) << "half";
    EXPECT_TRUE(store.Left().empty());
    EXPECT_FALSE(std::ifstream(dead).good());
    EXPECT_TRUE(std::ifstream(alive).good());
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
