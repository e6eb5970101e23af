/*
 * Saves files in a way meant to keep a whole version on disk when a save is interrupted.
 * SafeWriteFile lets a producer fill a temporary beside the target, syncs it and renames it over
 * the target; where a rename would split hard links or lose the owner, it overwrites the target
 * from a complete copy instead. Temporary names carry a key for the target, the process id and its
 * start time, so a later sweep can tell leftovers of dead processes from work in progress.
 * ReadBoundedFile stands apart: it reads a regular file up to a size cap.
 */
#include "engine/safefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/errortext.h"

namespace tavix {

namespace {

constexpr const char* Prefix = ".tavix-";
// Bounds the walk in ResolveSaveTarget, so links that point at each other end in ELOOP instead of
// an endless loop.
constexpr int MaxLinks = 40;

// Shared by all threads, so two saves of one file at the same time get different temporary names.
std::atomic<unsigned> counter{0};

std::string Quoted(const std::string& path) { return "「" + path + "」"; }

std::string Errno(int e) { return SystemErrorText(e); }

// A rename or unlink is a change to the folder, which the file's own fsync does not cover. Best
// effort: a folder that can't be opened or synced does not fail the save.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// write may take fewer bytes than asked, so the loop goes on from off until all are out. EINTR is
// retried; another failure puts errno in err, which is otherwise left alone.
bool WriteAll(int fd, const char* data, size_t size, int& err) {
    size_t off = 0;
    while (off < size) {
        const ssize_t n = ::write(fd, data + off, size - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

// Copies the whole of from (read from its start) into to at its start.
bool CopyFd(int from, int to, int& err) {
    // Nothing here shortens the destination: when the new content is smaller, the caller has to
    // cut off the rest.
    if (lseek(from, 0, SEEK_SET) != 0 || lseek(to, 0, SEEK_SET) != 0) {
        err = errno;
        return false;
    }
    std::string buf(1 << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(to, buf.data(), static_cast<size_t>(n), err)) return false;
    }
}

// A file that can't be opened or read counts as different, so Clean keeps a copy it could not
// compare.
bool SameContent(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    std::string ba(1 << 16, '\0'), bb(1 << 16, '\0');
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = false;
        if (na < ba.size()) break;
    }
    if (same && (std::ferror(fa) || std::ferror(fb))) same = false;
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// A temporary of this process for target: unique, of fixed length whatever
// the target's name.
std::string TemporaryName(const std::string& dir, const std::string& key, const char* suffix) {
    // Not cached across fork: a child's temporaries carry its own id.
    static thread_local long cachedPid = 0;
    static thread_local unsigned long long start = 0;
    const long pid = static_cast<long>(getpid());
    if (pid != cachedPid) {
        cachedPid = pid;
        start = ProcessStartTime(pid);
    }
    return dir + "/" + Prefix + key + "-" + std::to_string(pid) + "-" + std::to_string(start) + "-" +
           std::to_string(counter.fetch_add(1)) + suffix;
}

// Parses "<key>-<pid>-<start>-<n><suffix>" after the prefix.
bool ParseTemporary(const std::string& name, const std::string& key, long& pid, unsigned long long& start,
                    std::string& suffix) {
    // After the prefix and key, "812-5500-3.new" gives pid 812, start 5500 and suffix ".new"; the
    // 3 is checked but not returned. A name of another form is refused, so the sweep leaves it
    // alone.
    const std::string head = std::string(Prefix) + key + "-";
    if (name.compare(0, head.size(), head) != 0) return false;
    const char* p = name.c_str() + head.size();
    char* end = nullptr;
    errno = 0;
    pid = std::strtol(p, &end, 10);
    if (end == p || *end != '-' || errno) return false;
    p = end + 1;
    start = std::strtoull(p, &end, 10);
    if (end == p || *end != '-' || errno) return false;
    p = end + 1;
    std::strtoul(p, &end, 10);
    if (end == p || errno) return false;
    suffix = end;
    return suffix == ".tmp" || suffix == ".new";
}

// Gathers output in a 1 MiB buffer and writes it out when full. The first error stays in err_ and
// makes later calls fail, so a producer that ignores a failed Write still can't end in a
// successful save. The descriptor is borrowed: the caller closes it, and must call Flush for the
// last part.
class FdSink : public SafeSink {
public:
    explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(1 << 20); }
    bool Write(std::string_view bytes) override {
        if (err_) return false;
        buffer_.append(bytes);
        return buffer_.size() < (1 << 20) || Flush();
    }
    // Earlier output may already be in the file, so emptying the buffer is not enough. The offset
    // must go back too, or the next write would leave a run of zeros at the start.
    bool Restart() override {
        if (err_) return false;
        buffer_.clear();
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) err_ = errno;
        return !err_;
    }
    bool Flush() {
        if (err_) return false;
        if (!WriteAll(fd_, buffer_.data(), buffer_.size(), err_)) return false;
        buffer_.clear();
        return true;
    }
    int Error() const { return err_; }

private:
    int fd_;
    std::string buffer_;
    int err_ = 0;
};

// Whether the saving user may not write target (root writes anything, so a
// file without any write permission counts as protected for root).
bool WriteProtected(const std::string& target, const struct stat& st) {
    if (geteuid() == 0) return (st.st_mode & 0222) == 0;
    // Replacing by rename needs rights on the folder, not on the file, so without this test a
    // read-only file would be replaced. Failures other than EACCES are left for the later steps to
    // report.
    return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The previous version as backup: a second name of the same file when the
// file is about to be replaced (byLink) and the file system allows it, else a
// copy.
std::string MakeBackup(const std::string& target, const std::string& dir, const std::string& key, bool byLink) {
    const std::string bak = target + ".bak";
    // The limit counts bytes: a name of 251 bytes plus ".bak" just fits, one of 252 does not.
    if (PathName(bak).size() > 255)
        return "バックアップ " + Quoted(bak) + " を作れません: ファイル名が長すぎます。";
    const std::string linkName = TemporaryName(dir, key, ".tmp");
    // link refuses a name that exists, so the link is made under a temporary name and rename then
    // replaces an older backup in one step.
    if (byLink && link(target.c_str(), linkName.c_str()) == 0) {
        if (rename(linkName.c_str(), bak.c_str()) == 0) return {};
        const int e = errno;
        unlink(linkName.c_str());
        return "バックアップ " + Quoted(bak) + " を作れません: " + Errno(e);
    }
    // When the target is about to be overwritten in place, a second name would show the new
    // content too, so the bytes themselves are copied.
    const int from = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return "バックアップ " + Quoted(bak) + " を作れません: " + Errno(errno);
    int err = 0;
    SafeWriteResult r = SafeWriteFile(bak, [&](SafeSink& sink) {
        std::string buf(1 << 20, '\0');
        for (;;) {
            const ssize_t n = ::read(from, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                return false;
            }
            if (n == 0) return true;
            if (!sink.Write(std::string_view(buf.data(), static_cast<size_t>(n)))) return false;
        }
    });
    close(from);
    if (r.ok) return {};
    // err is set when reading the target failed; for other failures SafeWriteFile's own message
    // says more.
    return err ? "バックアップ " + Quoted(bak) + " を作れません: " + Errno(err) : r.error;
}

}  // namespace

// The folder is left out of the key because temporaries sit beside their target and the sweep
// looks in that one folder.
std::string TemporaryKey(const std::string& target) {
    // FNV-1a of the file's name: which file a temporary belongs to.
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : PathName(target)) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    // Sixteen zero-padded hex digits and the terminator fill buf exactly.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

namespace {

// The fields of /proc/PID/stat after the command name: the state (third
// field) and the start time (22nd). False when the process is not there.
bool ReadProcessStat(long pid, char& state, unsigned long long& startTime) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "rb");
    if (!f) return false;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name may hold anything, up to the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    ++p;
    while (*p == ' ') ++p;
    state = *p;
    // p stands at field 3. Nineteen rounds, each over one field, bring it to the space before
    // field 22, which strtoull skips.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
        if (!*p) return false;
    }
    startTime = std::strtoull(p, nullptr, 10);
    return true;
}

}  // namespace

unsigned long long ProcessStartTime(long pid) {
    char state = 0;
    unsigned long long start = 0;
    return ReadProcessStat(pid, state, start) ? start : 0;
}

bool ProcessAlive(long pid, unsigned long long startTime) {
    if (pid <= 0) return false;
    // Signal 0 tests for the process without sending anything. ESRCH means there is none; a
    // refusal such as EPERM shows that it exists.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    char state = 0;
    unsigned long long now = 0;
    if (!ReadProcessStat(pid, state, now)) return true;  // no /proc: the signal test is all there is
    // A killed process its parent has not yet reaped writes nothing more.
    if (state == 'Z' || state == 'X') return false;
    // TemporaryName writes 0 when the start time could not be read, so the id alone has to decide.
    if (startTime == 0) return true;
    return now == 0 || now == startTime;  // another start time: the id was reused
}

// Follows links in the last part of the path, so that a save replaces the file and not the link to
// it. An empty result means failure, explained in *error when error is given.
std::string ResolveSaveTarget(const std::string& path, std::string* error) {
    std::string p = path;
    for (int i = 0; i < MaxLinks; ++i) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) return p;  // not there yet: a new file (or a folder missing, said later)
        if (!S_ISLNK(st.st_mode)) return p;
        // One byte more than lstat reported: a result that fills the buffer may be cut short and
        // is refused.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(p.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            if (error) *error = Quoted(path) + " のリンク先を読めません: " + Errno(n < 0 ? errno : ENAMETOOLONG);
            return {};
        }
        link.resize(static_cast<size_t>(n));
        // A relative link counts from the folder it lies in: /a/b pointing to c/d becomes /a/c/d.
        p = link.front() == '/' ? link : PathFolder(p) + "/" + link;
    }
    if (error) *error = Quoted(path) + " のリンク先を読めません: " + Errno(ELOOP);
    return {};
}

namespace {

// After a save the file is whole and newer than any interrupted copy.
StaleCleanup Clean(const std::string& path, bool afterSave) {
    StaleCleanup out;
    const std::string target = ResolveSaveTarget(path);
    if (target.empty()) return out;
    const std::string dir = PathFolder(target), key = TemporaryKey(target);
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    // Names are gathered first, so that nothing is unlinked while readdir walks the folder.
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, Prefix, std::strlen(Prefix)) == 0) names.emplace_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : names) {
        long pid = 0;
        unsigned long long start = 0;
        std::string suffix;
        // This process counts as alive, so temporaries of other saves running in it stay
        // untouched.
        if (!ParseTemporary(name, key, pid, start, suffix) || ProcessAlive(pid, start)) continue;
        const std::string full = dir + "/" + name;
        // An interrupted in-place save may have left the target half overwritten and this copy as
        // the one whole new version, so a copy that differs is reported, not removed.
        if (suffix == ".new" && !afterSave && !SameContent(full, target)) {
            out.interruptedCopies.push_back(full);
            continue;
        }
        if (unlink(full.c_str()) == 0) ++out.removed;
    }
    return out;
}

}  // namespace

StaleCleanup CleanStaleTemporaries(const std::string& path) { return Clean(path, false); }

bool ReadBoundedFile(const std::string& path, long long cap, std::string& out, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // O_NOFOLLOW refuses a link as the last path part. O_NONBLOCK keeps open from waiting on a
    // pipe without a writer, which the S_ISREG test then turns away.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(Errno(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail("通常のファイルではありません。");
    }
    if (st.st_size > cap) {
        close(fd);
        return fail("大きすぎます (" + std::to_string(st.st_size) + " バイト)。");
    }
    // The extra byte lets a file of unchanged size reach its end without growing the buffer.
    out.assign(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        // The file may grow after fstat: one byte more than the cap tells.
        if (got == out.size()) {
            if (static_cast<long long>(out.size()) > cap) break;
            // With a cap of 100 and 10 bytes at first, the buffer grows 11, 22, 44, 88, 101;
            // filling all 101 shows that the file is over the cap.
            out.resize(std::min<size_t>(out.size() * 2, static_cast<size_t>(cap) + 1));
        }
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            return fail(Errno(err));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (static_cast<long long>(got) > cap) return fail("大きすぎます。");
    out.resize(got);
    return true;
}

std::string InterruptedSaveMessage(const std::string& file, const std::string& copy) {
    return Quoted(file) + " の前回の保存は途中で終わりました。保存しようとした内容は " + Quoted(copy) + " にあります。";
}

// Until the rename or the in-place copy the target's content is untouched, so a failure before
// that point just discards the temporary. A failed backup becomes a warning and does not stop the
// save.
SafeWriteResult SafeWriteFile(const std::string& path, const std::function<bool(SafeSink&)>& produce,
                              const SafeWriteOptions& options) {
    SafeWriteResult result;
    auto fail = [&](const std::string& what, int err) {
        result.ok = false;
        result.error = "ファイル " + Quoted(path) + " を保存できません: " + what + (err ? ": " + Errno(err) : "");
        return result;
    };
    std::string resolveError;
    const std::string target = ResolveSaveTarget(path, &resolveError);
    if (target.empty()) return fail(resolveError, 0);
    result.target = target;
    const std::string dir = PathFolder(target), key = TemporaryKey(target);

    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return fail("通常のファイルではありません", 0);
    if (exists && WriteProtected(target, st)) {
        result.error = "ファイル " + Quoted(target) + " は書き込みが禁止されているため保存できません。" +
                       "別の名前で保存してください。";
        return result;
    }
    CleanStaleTemporaries(target);

    std::string tmp;
    int fd = -1;
    // A name already taken is the one failure worth another try, since the counter gives a new
    // name each time. Mode 0600 keeps the unfinished content to this user until the final mode is
    // set.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        tmp = TemporaryName(dir, key, ".tmp");
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("一時ファイルを作成できません (" + dir + ")", errno);
    // tmp is captured by reference: once it is set to the ".new" copy below, abandoning removes
    // that copy.
    auto abandon = [&](const std::string& what, int err) {
        close(fd);
        unlink(tmp.c_str());
        return fail(what, err);
    };

    FdSink sink(fd);
    // A producer that fails for reasons of its own leaves no error in the sink, so EIO is reported
    // for it.
    if (!produce(sink)) return abandon("書き込みに失敗しました", sink.Error() ? sink.Error() : EIO);
    if (!sink.Flush()) return abandon("書き込みに失敗しました", sink.Error());

    // Owner and group first (changing them may clear mode bits), then the mode.
    bool ownerKept = true;
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        if (st.st_uid != geteuid() || st.st_gid != getegid())
            ownerKept = fchown(fd, st.st_uid, st.st_gid) == 0;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        // With a umask of 022 a new file gets 0644, as if it had been created directly and not as
        // a 0600 temporary.
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) { /* permissions are a nicety; the data matters */ }
    if (fsync(fd) != 0) return abandon("ディスクへの書き込みに失敗しました", errno);

    // A rename over a file with several hard links would leave the other names on the old content,
    // and one without the owner kept would hand the file to the saving user. Both cases write into
    // the existing file instead.
    const bool inPlace = exists && (st.st_nlink > 1 || !ownerKept);
    if (!inPlace) {
        // Some file systems report a write error only at close, so the result is checked before
        // the target is replaced.
        if (close(fd) != 0) {
            const int e = errno;
            unlink(tmp.c_str());
            return fail("書き込みに失敗しました", e);
        }
        // The backup has to come before the rename, after which the old content may have no name
        // left to link to.
        if (exists && options.Backup) result.warning = MakeBackup(target, dir, key, true);
        if (rename(tmp.c_str(), target.c_str()) != 0) {
            const int e = errno;
            unlink(tmp.c_str());
            return fail("ファイルを置き換えられません", e);
        }
        SyncDirectory(dir);
        Clean(target, true);
        result.ok = true;
        return result;
    }

    // In place: the complete new content lies beside the file under a name
    // that says so before the file is touched.
    const std::string copy = TemporaryName(dir, key, ".new");
    if (rename(tmp.c_str(), copy.c_str()) != 0) return abandon("一時ファイルの名前を変えられません", errno);
    SyncDirectory(dir);
    tmp = copy;
    if (options.Backup) result.warning = MakeBackup(target, dir, key, false);
    // No O_TRUNC: the old content has to stay until room for the new one is reserved.
    const int out = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) return abandon("ファイルを開けません", errno);
    const off_t size = lseek(fd, 0, SEEK_END);
    // Room for the whole content first, so running out of space leaves the file untouched.
    if (size > st.st_size) {
        const int e = posix_fallocate(out, 0, size);
        if (e != 0 && e != EOPNOTSUPP && e != EINVAL) {
            close(out);
            return abandon("ディスクの空きが足りません", e);
        }
    }
    // fd was opened write-only; read the copy back through its own descriptor.
    const int in = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    // ftruncate cuts the old tail when the new content is shorter: 300 bytes written over 500
    // would otherwise leave 200 behind.
    const bool copied = in >= 0 && CopyFd(in, out, err) && ftruncate(out, size) == 0 && fsync(out) == 0;
    // Taken before the closes below, which may change errno. CopyFd has already put its own error
    // in err.
    if (!err && !copied) err = errno;
    if (in >= 0) close(in);
    close(out);
    close(fd);
    if (!copied) {
        // The file may be partly overwritten: the copy is the whole new version.
        result.error = "ファイル " + Quoted(target) + " の保存が途中で失敗しました (" + Errno(err) +
                       ")。保存しようとした内容は " + Quoted(copy) + " にあります。";
        return result;
    }
    // The copy may go now that fsync on the target has succeeded; before that it was the version
    // to fall back on.
    unlink(copy.c_str());
    SyncDirectory(dir);
    Clean(target, true);
    result.ok = true;
    result.inPlace = true;
    return result;
}

SafeWriteResult SafeWriteBytes(const std::string& path, std::string_view bytes, const SafeWriteOptions& options) {
    // The producer runs within this call, so bytes need not outlive it.
    return SafeWriteFile(path, [bytes](SafeSink& sink) { return sink.Write(bytes); }, options);
}

// Runs a producer against memory, giving the bytes it would write to a file. Restart empties the
// string as FdSink empties its file, so a producer that starts over gives the same content either
// way.
std::string ProducedBytes(const std::function<bool(SafeSink&)>& produce) {
    class Memory : public SafeSink {
    public:
        bool Write(std::string_view bytes) override {
            bytes_.append(bytes);
            return true;
        }
        bool Restart() override {
            bytes_.clear();
            return true;
        }
        std::string bytes_;
    } memory;
    produce(memory);
    return std::move(memory.bytes_);
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x". The result is never empty, so
// adding "/" and a name can't turn a relative path into one at the root.
std::string PathFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string PathName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tavix
