/*
 * Marks a document as being edited through a small text file beside it, and stamps files so that
 * changes on disk can be noticed. A DocumentLock derives the lock path, reads any lock there,
 * judges its owner by host, process id and start time, and writes its own lock unless another live
 * owner holds it. Locks within one process share a counted table guarded by one mutex, so the lock
 * file goes with the last of them.
 */
#include "engine/doclock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/safefile.h"

namespace tavix {

namespace {

constexpr const char* LockMagic = "TAVIX-LOCK 1";
constexpr long long MaxLockBytes = 4096;

// A value stays on its line.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

std::string UserName() {
    std::string buf(16384, '\0');
    passwd pw {}, *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name[0])
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && user[0]) return user;
    return "uid " + std::to_string(geteuid());
}

std::string HostName() {
    // One byte less than the buffer is offered, so a cut-off name still ends in a zero byte.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
    return host;
}

std::string LockText(const LockOwner& o) {
    std::string t = std::string(LockMagic) + "\n";
    t += "user=" + OneLine(o.User) + "\n";
    t += "host=" + OneLine(o.Host) + "\n";
    t += "pid=" + std::to_string(o.Pid) + "\n";
    t += "start=" + std::to_string(o.Start) + "\n";
    t += "time=" + std::to_string(static_cast<long long>(o.Time)) + "\n";
    return t;
}

// The first line must match exactly; after it the keys may come in any order, and unknown ones are
// skipped. Numbers that do not parse become 0, so "pid=abc" leaves Pid at 0 and the text is
// refused as a lock.
bool ParseLock(const std::string& text, LockOwner& o) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != LockMagic) return false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Split at the first "=", so a value may itself contain one.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "user") o.User = value;
        else if (key == "host") o.Host = value;
        else if (key == "pid") o.Pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "start") o.Start = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "time") o.Time = static_cast<std::time_t>(std::strtoll(value.c_str(), nullptr, 10));
    }
    return o.Pid > 0;
}

LockStatus ReadLockAt(const std::string& lockPath) {
    LockStatus s;
    std::string text;
    // A fresh status is returned because ParseLock may already have filled part of s.Owner before
    // refusing the text.
    if (!ReadBoundedFile(lockPath, MaxLockBytes, text) || !ParseLock(text, s.Owner)) return {};
    const LockOwner me = ThisProcessOwner();
    if (s.Owner.Host != me.Host) s.State = LockState::Held;  // its process cannot be looked at from here
    else if (s.Owner.Pid == me.Pid && s.Owner.Start == me.Start) s.State = LockState::Mine;
    else s.State = ProcessAlive(s.Owner.Pid, s.Owner.Start) ? LockState::Held : LockState::Stale;
    return s;
}

// The holds of this process, by lock file.
std::mutex& HoldsMutex() {
    static std::mutex m;
    return m;
}
// Number of live DocumentLock objects per lock path; read and changed with HoldsMutex held.
std::map<std::string, int>& Holds() {
    static std::map<std::string, int> holds;
    return holds;
}

// Writes a complete lock beside the document and puts it in place: as a new
// name where there is none (so that of two editors only one gets it), over a
// stale one otherwise.
bool WriteLock(const std::string& lockPath, bool replace) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep the names of processes and threads apart, as in ".4711-1.tmp"
    // and ".4711-2.tmp".
    const std::string temp = lockPath + "." + std::to_string(static_cast<long>(getpid())) + "-" +
                             std::to_string(++counter) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;  // a folder the user cannot write: no lock, and nothing to say
    const std::string text = LockText(ThisProcessOwner());
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close can report a write error that write itself did not, so both must succeed before the
    // file is put in place.
    if (close(fd) != 0 || !written) {
        unlink(temp.c_str());
        return false;
    }
    bool placed = false;
    if (!replace) {
        // link fails with EEXIST when the name is taken, whereas rename would silently replace
        // another editor's lock.
        placed = link(temp.c_str(), lockPath.c_str()) == 0;
        const int err = errno;
        // Where a file system has no hard links, a rename is the next best.
        if (!placed && err != EEXIST) placed = rename(temp.c_str(), lockPath.c_str()) == 0;
    } else {
        placed = rename(temp.c_str(), lockPath.c_str()) == 0;
    }
    // After link this drops the second name of the lock file; after a successful rename there is
    // nothing left to remove.
    unlink(temp.c_str());
    return placed;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = static_cast<unsigned long long>(st.st_dev);
    s.Inode = static_cast<unsigned long long>(st.st_ino);
    s.Size = static_cast<long long>(st.st_size);
    s.ModifiedSec = static_cast<long long>(st.st_mtim.tv_sec);
    s.ModifiedNsec = static_cast<long long>(st.st_mtim.tv_nsec);
    return s;
}

bool ChangedOnDisk(const FileStamp& before, const FileStamp& now) {
    // A file that has vanished, or cannot be looked at, does not count as changed.
    if (!now.Exists) return false;
    return !(before == now);
}

LockOwner ThisProcessOwner() {
    static const std::string user = UserName(), host = HostName();
    LockOwner o;
    o.User = user;
    o.Host = host;
    o.Pid = static_cast<long>(getpid());  // asked each time: a forked child is another process
    o.Start = ProcessStartTime(o.Pid);
    o.Time = std::time(nullptr);
    return o;
}

std::string LockPathOf(const std::string& document) {
    std::string target = ResolveSaveTarget(document);
    // Without a resolved target the given path is used. Folder "/d" and name "a.txt" give
    // "/d/.~lock.a.txt#".
    if (target.empty()) target = document;
    return PathFolder(target) + "/.~lock." + PathName(target) + "#";
}

LockStatus ReadLock(const std::string& document) { return ReadLockAt(LockPathOf(document)); }

std::string LockOwnerText(const LockOwner& owner) {
    std::string text = owner.User + " (" + owner.Host + "、プロセス " + std::to_string(owner.Pid);
    if (owner.Time > 0) {
        std::tm tm {};
        localtime_r(&owner.Time, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", &tm);
        text += std::string("、") + buf + " から";
    }
    return text + ")";
}

// The mutex is held throughout, so two threads opening the same document cannot both go on to
// write the lock. A return before held_ is set leaves the destructor nothing to release.
DocumentLock::DocumentLock(const std::string& document) : lockPath_(LockPathOf(document)) {
    std::lock_guard<std::mutex> guard(HoldsMutex());
    auto& holds = Holds();
    if (auto it = holds.find(lockPath_); it != holds.end()) {
        ++it->second;
        held_ = true;
        return;
    }
    LockStatus s = ReadLockAt(lockPath_);
    if (s.State == LockState::Held) return;
    if (s.State != LockState::Mine) {
        // None: a new name, unless something that is no lock of ours stands there.
        struct stat st {};
        // lstat also sees a symbolic link whose target is gone; link would fail on such a name, so
        // it has to be replaced.
        const bool present = lstat(lockPath_.c_str(), &st) == 0;
        if (!WriteLock(lockPath_, present)) return;
        // Of two editors that both found it free or stale, the one whose lock is there has it.
        s = ReadLockAt(lockPath_);
        if (s.State != LockState::Mine) return;
    }
    holds[lockPath_] = 1;
    held_ = true;
}

DocumentLock::~DocumentLock() {
    if (!held_) return;
    std::lock_guard<std::mutex> guard(HoldsMutex());
    auto& holds = Holds();
    auto it = holds.find(lockPath_);
    // With two holds the count falls from 2 to 1 and the file stays; at 0 the entry and the file
    // go.
    if (it == holds.end() || --it->second > 0) return;
    holds.erase(it);
    // Read again before removal: if another process has meanwhile put its own lock there, that one
    // must stay.
    if (ReadLockAt(lockPath_).State == LockState::Mine) unlink(lockPath_.c_str());
}

}  // namespace tavix
