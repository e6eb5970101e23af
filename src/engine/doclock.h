// A document that other programs may change, and other editors open, while a
// window has it.
//
// A FileStamp is what the file system says of a file: its identity (device
// and inode), size and modification time. A window stamps its file when it
// reads it and after each save; a save that finds another stamp asks first,
// so that another program's version is not overwritten unseen.
//
// A lock file ".~lock.NAME#" beside an open document says who has it open:
// user, host, process id (with the process's start time, so that a reused id
// is told apart) and since when, as office suites do. An editor that finds
// another's lock warns before opening; a lock of a process on this host that
// no longer runs is stale, ignored and replaced. The lock goes when the last
// window of this process that holds it lets it go.
#pragma once

#include <ctime>
#include <string>

namespace tavix {

struct FileStamp {
    bool Exists = false;
    unsigned long long Device = 0, Inode = 0;
    long long Size = 0;
    long long ModifiedSec = 0, ModifiedNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file path names, links followed (the file a save writes).
FileStamp StampOf(const std::string& path);
// Whether now is another file than before: another identity, size or time,
// or a file where there was none. A file that has gone is no change (a save
// only makes it again).
bool ChangedOnDisk(const FileStamp& before, const FileStamp& now);

struct LockOwner {
    std::string User, Host;
    long Pid = 0;
    unsigned long long Start = 0;  // the process's start time as the kernel counts it
    std::time_t Time = 0;          // when the lock was taken
};

// This process as a lock names it.
LockOwner ThisProcessOwner();

// ".~lock.NAME#" in the folder of the file document names (links followed,
// so that every way to the file finds the same lock).
std::string LockPathOf(const std::string& document);

enum class LockState {
    None,   // no lock, or one that is not a lock of this program
    Mine,   // this process holds it
    Held,   // another editor that runs (or may run: another host) holds it
    Stale,  // a process of this host that no longer runs left it
};

struct LockStatus {
    LockState State = LockState::None;
    LockOwner Owner;  // who, unless None
};

LockStatus ReadLock(const std::string& document);

// "USER (HOST、プロセス PID、yyyy/mm/dd hh:mm から)" for the warning.
std::string LockOwnerText(const LockOwner& owner);

// This process's hold on a document's lock. Taking it writes the lock when
// there is none or a stale one; another editor's lock is left as it is (Held()
// is then false). Every hold of this process on one document shares one lock
// file, removed when the last hold is let go, and only while it still names
// this process.
class DocumentLock {
public:
    explicit DocumentLock(const std::string& document);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    bool Held() const { return held_; }
    const std::string& LockPath() const { return lockPath_; }

private:
    std::string lockPath_;
    bool held_ = false;
};

}  // namespace tavix
