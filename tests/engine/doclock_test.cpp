// Documents changed by other programs and opened by other editors: file
// stamps, and the lock file beside an open document.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/doclock.h"
#include "other_editor.h"

using namespace tavix;
using tavix::testing::OtherEditor;

namespace {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tavix-doclock-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void SetModified(const std::string& path, long long sec, long long nsec) {
    const timespec times[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}


}  // namespace

// A save asks only when the file is not the one read or last saved: another
// size, modification time or identity, or a file where there was none.
TEST(FileStamp, ChangedBySizeTimeOrIdentity) {
    const struct {
        const char* what;
        std::function<void(const std::string& file, const std::string& dir)> change;
        bool changed;
    } cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, false},
        {"read again by someone", [](const std::string& f, const std::string&) { (void)Read(f); }, false},
        {"same bytes written in place, time kept",
         [](const std::string& f, const std::string&) {
             Write(f, "HEADER\r\n");
             SetModified(f, 1700000000, 5);
         },
         false},
        {"other bytes of the same size, time kept",
         [](const std::string& f, const std::string&) {
             Write(f, "HEADEX\r\n");
             SetModified(f, 1700000000, 5);
         },
         false},  // what a stamp cannot see: no size, time or identity changed
        {"touched", [](const std::string& f, const std::string&) { SetModified(f, 1700000000, 6); }, true},
        {"grown",
         [](const std::string& f, const std::string&) {
             std::ofstream(f, std::ios::app) << "x";
             SetModified(f, 1700000000, 5);
         },
         true},
        {"replaced by another file of the same size and time",
         [](const std::string& f, const std::string& dir) {
             const std::string other = dir + "/other";
             Write(other, "HEADER\r\n");
             SetModified(other, 1700000000, 5);
             ASSERT_EQ(std::rename(other.c_str(), f.c_str()), 0);
         },
         true},
        {"removed", [](const std::string& f, const std::string&) { ASSERT_EQ(unlink(f.c_str()), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.File("見積.rsf");
        Write(file, "HEADER\r\n");
        SetModified(file, 1700000000, 5);
        const FileStamp before = StampOf(file);
        ASSERT_TRUE(before.Exists);
        c.change(file, dir.File(""));
        EXPECT_EQ(ChangedOnDisk(before, StampOf(file)), c.changed);
    }
}

TEST(FileStamp, AFileWhereNoneWasIsAChangeAndALinkStandsForItsTarget) {
    TempDir dir;
    const std::string file = dir.File("new.rsf");
    const FileStamp none = StampOf(file);
    EXPECT_FALSE(none.Exists);
    EXPECT_FALSE(ChangedOnDisk(none, StampOf(file)));
    Write(file, "made by another program");
    EXPECT_TRUE(ChangedOnDisk(none, StampOf(file)));
    ASSERT_EQ(symlink(file.c_str(), dir.File("link.rsf").c_str()), 0);
    EXPECT_EQ(StampOf(dir.File("link.rsf")), StampOf(file));
}

// The lock beside a document names this user, host and process; every hold
// of this process shares it, through any spelling of the path, and the last
// one lets it go.
TEST(DocumentLock, TakenSharedInTheProcessAndRemovedByTheLastHold) {
    TempDir dir;
    const std::string doc = dir.File("見積.rsf");
    Write(doc, "HEADER\r\n");
    ASSERT_EQ(symlink(doc.c_str(), dir.File("link.rsf").c_str()), 0);
    EXPECT_EQ(LockPathOf(doc), dir.File(".~lock.見積.rsf#"));
    EXPECT_EQ(LockPathOf(dir.File("link.rsf")), dir.File(".~lock.見積.rsf#"));
    EXPECT_EQ(ReadLock(doc).State, LockState::None);

    auto first = std::make_unique<DocumentLock>(doc);
    ASSERT_TRUE(first->Held());
    const LockStatus s = ReadLock(doc);
    EXPECT_EQ(s.State, LockState::Mine);
    const LockOwner me = ThisProcessOwner();
    EXPECT_EQ(s.Owner.User, me.User);
    EXPECT_EQ(s.Owner.Host, me.Host);
    EXPECT_EQ(s.Owner.Pid, static_cast<long>(getpid()));
    EXPECT_GT(s.Owner.Time, 0);
    EXPECT_FALSE(me.User.empty());

    auto second = std::make_unique<DocumentLock>(dir.File("link.rsf"));
    EXPECT_TRUE(second->Held());
    first.reset();
    EXPECT_TRUE(Exists(LockPathOf(doc)));  // the other window still has the document
    second.reset();
    EXPECT_FALSE(Exists(LockPathOf(doc)));
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.File("") + "' | wc -l) -eq 2").c_str()), 0)
        << "something of the locking was left beside the document";
}

// Another editor's lock is reported and left alone while it runs; once its
// process is gone the lock is stale and the next editor takes it over.
TEST(DocumentLock, AnotherEditorsLockIsHeldUntilItsProcessIsGone) {
    TempDir dir;
    const std::string doc = dir.File("a.rsf");
    Write(doc, "HEADER\r\n");
    OtherEditor other(doc);
    ASSERT_TRUE(other.Held());
    const std::string theirs = Read(LockPathOf(doc));

    LockStatus s = ReadLock(doc);
    EXPECT_EQ(s.State, LockState::Held);
    EXPECT_EQ(s.Owner.Pid, static_cast<long>(other.Pid()));
    EXPECT_EQ(s.Owner.Host, ThisProcessOwner().Host);
    const std::string text = LockOwnerText(s.Owner);
    EXPECT_NE(text.find(s.Owner.User), std::string::npos) << text;
    EXPECT_NE(text.find("プロセス " + std::to_string(other.Pid())), std::string::npos) << text;
    {
        DocumentLock mine(doc);  // opened anyway
        EXPECT_FALSE(mine.Held());
    }
    EXPECT_EQ(Read(LockPathOf(doc)), theirs);  // neither replaced nor removed

    other.Kill();
    EXPECT_EQ(ReadLock(doc).State, LockState::Stale);
    DocumentLock mine(doc);
    EXPECT_TRUE(mine.Held());
    s = ReadLock(doc);
    EXPECT_EQ(s.State, LockState::Mine);
    EXPECT_EQ(s.Owner.Pid, static_cast<long>(getpid()));
}

// What stands under the lock's name decides nothing unless it is a lock: a
// lock from another host counts as held (its process cannot be looked at);
// anything else is replaced, never written through.
TEST(DocumentLock, WhatIsFoundUnderTheLockName) {
    const struct {
        const char* what;
        std::function<void(const std::string& lock, const std::string& victim)> plant;
        LockState state;
        bool taken;
    } cases[] = {
        {"a lock of another host",
         [](const std::string& l, const std::string&) {
             Write(l, "TAVIX-LOCK 1\nuser=suzuki\nhost=another-host\npid=1\nstart=1\ntime=1700000000\n");
         },
         LockState::Held, false},
        {"a lock of a process id that no process has",
         [](const std::string& l, const std::string&) {
             Write(l, "TAVIX-LOCK 1\nuser=suzuki\nhost=" + ThisProcessOwner().Host + "\npid=999999999\nstart=1\n");
         },
         LockState::Stale, true},
        {"not a lock", [](const std::string& l, const std::string&) { Write(l, "something else\n"); }, LockState::None,
         true},
        {"a link to another file",
         [](const std::string& l, const std::string& v) { ASSERT_EQ(symlink(v.c_str(), l.c_str()), 0); },
         LockState::None, true},
        {"a FIFO", [](const std::string& l, const std::string&) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); },
         LockState::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string doc = dir.File("a.rsf"), victim = dir.File("victim");
        Write(doc, "HEADER\r\n");
        Write(victim, "untouched");
        c.plant(LockPathOf(doc), victim);
        alarm(30);  // a FIFO that hangs the reading ends the test program
        EXPECT_EQ(ReadLock(doc).State, c.state);
        DocumentLock lock(doc);
        alarm(0);
        EXPECT_EQ(lock.Held(), c.taken);
        if (c.taken) {
            EXPECT_EQ(ReadLock(doc).State, LockState::Mine);
        }
        EXPECT_EQ(Read(victim), "untouched");
    }
    const LockOwner far{"suzuki", "another-host", 42, 0, 0};
    EXPECT_EQ(LockOwnerText(far), "suzuki (another-host、プロセス 42)");
}
