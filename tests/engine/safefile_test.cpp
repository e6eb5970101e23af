// Saving in every ordinary file-system situation: links, temporaries of
// killed saves, write protection, owner and permissions, hard links, long
// names and the backup copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/docfile.h"
#include "engine/encoding.h"
#include "engine/safefile.h"

using namespace tavix;

namespace {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tavix-safefile-XXXXXX";
        path_ = mkdtemp(tmpl);
        chmod(path_.c_str(), 0777);
    }
    ~TempDir() { std::system(("chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        DIR* d = opendir(path_.c_str());
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> t;
        for (const std::string& n : List())
            if (n.rfind(".tavix-", 0) == 0) t.push_back(n);
        return t;
    }

private:
    std::string path_;
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// A process id that was in use a moment ago and is not any more.
long DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The one-record document these tests save, with its text.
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
    WriteResult Save(const std::string& path, bool backup = false) const {
        return WriteDocument(doc, BuildDefaultHeader(def), def, path, SafeWriteOptions{backup});
    }
    std::string Bytes() const { return DocumentBytes(doc, BuildDefaultHeader(def), def); }
};

}  // namespace

// Saving through a symbolic link writes the file it points to, resolved at
// save time, and leaves the link a link.
TEST(SafeWrite, SymbolicLinksAreSavedToTheirTarget) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    WriteBytes(dir.File("real/見積.rsf"), "old");
    ASSERT_EQ(symlink("real/見積.rsf", dir.File("link.rsf").c_str()), 0);        // relative
    ASSERT_EQ(symlink(dir.File("link.rsf").c_str(), dir.File("chain.rsf").c_str()), 0);  // a link to a link
    ASSERT_EQ(symlink("real/new.rsf", dir.File("dangling.rsf").c_str()), 0);    // to a file not yet there
    const struct {
        const char* via;
        const char* target;
    } cases[] = {{"link.rsf", "real/見積.rsf"}, {"chain.rsf", "real/見積.rsf"}, {"dangling.rsf", "real/new.rsf"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.via);
        const Doc d("内容" + std::to_string(++n));
        const WriteResult w = d.Save(dir.File(c.via));
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_EQ(w.target.substr(w.target.size() - std::string(c.target).size()), c.target);
        struct stat st {};
        ASSERT_EQ(lstat(dir.File(c.via).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadBytes(dir.File(c.target)), d.Bytes());
    }
    EXPECT_EQ(dir.Temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(dir.Temporaries().empty());

    // A loop of links is refused, naming the file.
    ASSERT_EQ(symlink("loop2.rsf", dir.File("loop1.rsf").c_str()), 0);
    ASSERT_EQ(symlink("loop1.rsf", dir.File("loop2.rsf").c_str()), 0);
    const WriteResult w = Doc("x").Save(dir.File("loop1.rsf"));
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find("loop1.rsf"), std::string::npos) << w.error;
}

// A temporary names its process; a save killed while writing leaves it, and
// the next save or open of that document removes it. Temporaries of running
// processes and of other documents stay.
TEST(SafeWrite, TemporariesOfKilledSavesAreRemoved) {
    TempDir dir;
    const std::string file = dir.File("見積.rsf");
    WriteBytes(file, "previous");

    const pid_t child = fork();
    if (child == 0) {
        SafeWriteFile(file, [](SafeSink& sink) {
            sink.Write(std::string(3 << 20, 'x'));  // past the buffer: on disk
            raise(SIGKILL);
            return true;
        });
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(dir.Temporaries().size(), 1u);
    const std::string left = dir.Temporaries()[0];
    EXPECT_NE(left.find("-" + std::to_string(child) + "-"), std::string::npos) << left;
    EXPECT_EQ(left.substr(left.size() - 4), ".tmp");
    EXPECT_EQ(ReadBytes(file), "previous");

    // Others that must stay: this process's own, and another document's.
    const std::string key = TemporaryKey(file);
    const std::string mine = ".tavix-" + key + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(ProcessStartTime(getpid())) + "-99.tmp";
    const std::string other = ".tavix-" + TemporaryKey(dir.File("別.rsf")) + "-" + std::to_string(DeadPid()) + "-0-1.tmp";
    const std::string reused = ".tavix-" + key + "-" + std::to_string(getpid()) + "-1-2.tmp";  // our id, another start
    for (const std::string& n : {mine, other, reused}) WriteBytes(dir.File(n), "t");

    // Opening removes the killed save's temporary and the one of the reused id.
    Document doc;
    TRecordData header;
    ReadDocument(file, doc, header, TClassDef{});
    std::vector<std::string> want{mine, other};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir.Temporaries(), want);

    // A save does the same.
    const std::string again = ".tavix-" + key + "-" + std::to_string(DeadPid()) + "-0-3.tmp";
    WriteBytes(dir.File(again), "t");
    ASSERT_TRUE(Doc("新").Save(file).ok);
    EXPECT_EQ(dir.Temporaries(), want);

    EXPECT_TRUE(ProcessAlive(getpid(), ProcessStartTime(getpid())));
    EXPECT_FALSE(ProcessAlive(getpid(), ProcessStartTime(getpid()) + 1));
    EXPECT_FALSE(ProcessAlive(DeadPid(), 0));
}

// A killed editor its parent has not reaped yet (a zombie) is gone: its
// recovery copies and temporaries are left over, not another session's.
TEST(SafeWrite, AnUnreapedProcessCountsAsGone) {
    const pid_t pid = fork();
    if (pid == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    const unsigned long long start = ProcessStartTime(pid);
    EXPECT_NE(start, 0u);
    EXPECT_TRUE(ProcessAlive(pid, start));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Wait (without reaping) until the kernel shows it as a zombie.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessAlive(pid, start));
    EXPECT_FALSE(ProcessAlive(pid, 0));
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(ProcessAlive(pid, start));
}

// A file without write permission is refused with a message naming it, as it
// was; a folder that is a file name of the document is no file either.
TEST(SafeWrite, WriteProtectedFilesAreRefused) {
    TempDir dir;
    const std::string file = dir.File("保護.rsf");
    WriteBytes(file, "previous");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const WriteResult w = Doc("新しい内容").Save(file);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, "ファイル 「" + file + "」 は書き込みが禁止されているため保存できません。別の名前で保存してください。");
    EXPECT_EQ(ReadBytes(file), "previous");
    EXPECT_EQ(Stat(file).st_mode & 07777, 0444u);
    EXPECT_TRUE(dir.Temporaries().empty());
}

// Permissions stay, and so do owner and group: replaced where the saving user
// may set them, else saved in place.
TEST(SafeWrite, PermissionsOwnerAndGroupAreKept) {
    TempDir dir;
    const std::string file = dir.File("共有.rsf");
    WriteBytes(file, "previous");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    WriteResult w = Doc("一").Save(file);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_FALSE(w.inPlace);
    EXPECT_EQ(Stat(file).st_mode & 07777, 0640u);
    if (geteuid() != 0) GTEST_SKIP() << "owner and group need root to set up";

    // Root may give the new file any owner: it is replaced, owner and group kept.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    w = Doc("二").Save(file);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_FALSE(w.inPlace);
    EXPECT_EQ(Stat(file).st_uid, 65534u);
    EXPECT_EQ(Stat(file).st_gid, 65534u);
    EXPECT_EQ(ReadBytes(file), Doc("二").Bytes());

    // A user who may write the file but not give it away: saved in place.
    ASSERT_EQ(chown(file.c_str(), 0, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    const ino_t inode = Stat(file).st_ino;
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const WriteResult r = Doc("三").Save(file);
        _exit(r.ok && r.inPlace ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(file), Doc("三").Bytes());
    EXPECT_EQ(Stat(file).st_uid, 0u);
    EXPECT_EQ(Stat(file).st_gid, 65534u);
    EXPECT_EQ(Stat(file).st_mode & 07777, 0664u);
    EXPECT_EQ(Stat(file).st_ino, inode);
    EXPECT_TRUE(dir.Temporaries().empty());
}

// A file with several names is saved in place: every name sees the new
// content, with the backup made as a copy beforehand.
TEST(SafeWrite, HardLinkedFilesAreSavedInPlace) {
    TempDir dir;
    const std::string a = dir.File("a.rsf"), b = dir.File("b.rsf");
    WriteBytes(a, std::string(5000, 'o'));  // longer than the new content: the file is cut to it
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    const ino_t inode = Stat(a).st_ino;
    const WriteResult w = Doc("新しい内容").Save(a, true);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_TRUE(w.inPlace);
    EXPECT_EQ(w.warning, "");
    EXPECT_EQ(ReadBytes(a), Doc("新しい内容").Bytes());
    EXPECT_EQ(ReadBytes(b), Doc("新しい内容").Bytes());
    EXPECT_EQ(Stat(a).st_ino, inode);
    EXPECT_EQ(Stat(a).st_nlink, 2u);
    EXPECT_EQ(ReadBytes(a + ".bak"), std::string(5000, 'o'));
    EXPECT_TRUE(dir.Temporaries().empty());
}

// The complete copy of an interrupted save in place is the only whole new
// version: opening keeps it and says where it is; the next save, which
// makes the file whole again, removes it. A copy equal to the file goes.
TEST(SafeWrite, InterruptedSaveInPlaceLeavesACompleteCopy) {
    TempDir dir;
    const std::string file = dir.File("見積.rsf");
    WriteBytes(file, "torn");
    const std::string key = TemporaryKey(file);
    const std::string copy = ".tavix-" + key + "-" + std::to_string(DeadPid()) + "-0-0.new";
    const std::string same = ".tavix-" + key + "-" + std::to_string(DeadPid()) + "-0-1.new";
    WriteBytes(dir.File(copy), "whole new version");
    WriteBytes(dir.File(same), "torn");

    Document doc;
    TRecordData header;
    const ReadResult r = ReadDocument(file, doc, header, TClassDef{});
    EXPECT_EQ(r.warning, InterruptedSaveMessage(file, dir.File(copy)));
    EXPECT_EQ(dir.Temporaries(), std::vector<std::string>{copy});
    EXPECT_EQ(ReadBytes(dir.File(copy)), "whole new version");

    ASSERT_TRUE(Doc("保存").Save(file).ok);
    EXPECT_TRUE(dir.Temporaries().empty());
}

// Temporary names are of one length whatever the document's: a name of 255
// bytes saves (its backup name would be too long: a warning, not a failure).
TEST(SafeWrite, LongestNamesSave) {
    TempDir dir;
    for (size_t bytes : {248u, 251u, 252u, 255u}) {
        SCOPED_TRACE(bytes);
        std::string name;
        while (name.size() + 3 <= bytes - 4) name += "見";
        while (name.size() < bytes - 4) name += "x";
        name += ".rsf";
        ASSERT_EQ(name.size(), bytes);
        const std::string file = dir.File(name);
        ASSERT_TRUE(Doc("一").Save(file).ok);
        const WriteResult w = Doc("二").Save(file, true);
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_EQ(ReadBytes(file), Doc("二").Bytes());
        if (bytes + 4 > 255) {
            EXPECT_NE(w.warning.find("ファイル名が長すぎます"), std::string::npos) << w.warning;
        } else {
            EXPECT_EQ(w.warning, "");
            EXPECT_EQ(ReadBytes(file + ".bak"), Doc("一").Bytes());
        }
    }
    EXPECT_TRUE(dir.Temporaries().empty());
}

// With backups on, a save keeps the previous version as NAME.rsf.bak, one
// generation; off, there is none.
TEST(SafeWrite, BackupKeepsThePreviousVersion) {
    TempDir dir;
    const std::string file = dir.File("見積.rsf");
    ASSERT_TRUE(Doc("一").Save(file, true).ok);
    EXPECT_FALSE(std::ifstream(file + ".bak").good());  // nothing before the first version
    ASSERT_TRUE(Doc("二").Save(file, true).ok);
    EXPECT_EQ(ReadBytes(file + ".bak"), Doc("一").Bytes());
    ASSERT_TRUE(Doc("三").Save(file, true).ok);
    EXPECT_EQ(ReadBytes(file + ".bak"), Doc("二").Bytes());
    EXPECT_EQ(ReadBytes(file), Doc("三").Bytes());
    EXPECT_EQ(Stat(file + ".bak").st_nlink, 1u);
    EXPECT_EQ(Stat(file).st_nlink, 1u);

    const std::string other = dir.File("別.rsf");
    ASSERT_TRUE(Doc("一").Save(other).ok);
    ASSERT_TRUE(Doc("二").Save(other).ok);
    EXPECT_FALSE(std::ifstream(other + ".bak").good());

    // Through a link the backup lies beside the file itself.
    ASSERT_EQ(symlink("見積.rsf", dir.File("link.rsf").c_str()), 0);
    ASSERT_TRUE(Doc("四").Save(dir.File("link.rsf"), true).ok);
    EXPECT_EQ(ReadBytes(file + ".bak"), Doc("三").Bytes());
    EXPECT_FALSE(std::ifstream(dir.File("link.rsf.bak")).good());
    EXPECT_TRUE(dir.Temporaries().empty());
}

// The document and the HTML page are produced once for both the file and
// memory; what memory holds must be what the file gets, a restart included.
TEST(SafeWrite, ProducedBytesAreWhatTheFileGets) {
    TempDir dir;
    const std::string file = dir.File("page.html");
    for (bool restart : {false, true}) {
        const auto produce = [restart](SafeSink& sink) {
            if (!sink.Write("CP932 part ")) return false;
            if (restart && !sink.Restart()) return false;
            return sink.Write("UTF-8 part");
        };
        const std::string bytes = ProducedBytes(produce);
        EXPECT_EQ(bytes, restart ? "UTF-8 part" : "CP932 part UTF-8 part");
        ASSERT_TRUE(SafeWriteFile(file, produce).ok);
        EXPECT_EQ(ReadBytes(file), bytes);
    }
}
