/*
 * Keeps crash copies of open documents as pairs of files in one private folder: an index of
 * key=value lines and the document's bytes. Save checks the folder, then writes index and copy
 * through WriteFile, which fills a hidden part file and renames it into place. At start-up Left
 * clears abandoned part files, lists the pairs through All and keeps those whose writing process
 * is gone. Restore then reads one back, and Adopt moves it to a new id owned by this process.
 */
#include "engine/recovery.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/errortext.h"
#include "engine/safefile.h"

namespace tavix {

namespace {

// Must be the whole first line of an index. ParseIndex compares it exactly, so changing this text
// makes the indexes already on disk unreadable, and All then leaves out their copies.
constexpr const char* IndexMagic = "TAVIX-RECOVERY 1";

// Values of the index stay on one line each.
std::string Escape(const std::string& s) {
    // The percent sign is escaped as well, so that a value which already contains the characters
    // %0A comes back unchanged: it is written as %250A, and Unescape turns only the %25 back.
    std::string out;
    for (char c : s) {
        if (c == '%') out += "%25";
        else if (c == '\n') out += "%0A";
        else if (c == '\r') out += "%0D";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A percent sign counts as an escape only with two hex digits after it, which also keeps
        // stoi from throwing. Anything else, such as a lone % at the end, is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The parents are made as needed; the folder itself must end up a real
// folder of this user that nobody else can enter.
bool CheckFolder(const std::string& path, bool make, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "復元用の保存先 「" + path + "」 は使えません: " + why;
        return false;
    };
    if (path.empty() || path[0] != '/') return fail("絶対パスではありません。");
    if (make) {
        // For /home/u/state the loop makes /home and /home/u, and the mkdir after it makes the
        // last part. A name that exists is accepted here whatever it is; the checks below judge
        // the final one.
        size_t pos = 0;
        while ((pos = path.find('/', pos + 1)) != std::string::npos) {
            const std::string at = path.substr(0, pos);
            if (mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::string("作れません: ") + SystemErrorText(errno));
        }
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::string("作れません: ") + SystemErrorText(errno));
    }
    struct stat st {};
    // lstat looks at the name itself. stat would follow a link and report the folder behind it, so
    // the link test below could never match.
    if (lstat(path.c_str(), &st) != 0) return fail(std::string("開けません: ") + SystemErrorText(errno));
    if (S_ISLNK(st.st_mode)) return fail("シンボリックリンクです。");
    if (!S_ISDIR(st.st_mode)) return fail("フォルダではありません。");
    if (st.st_uid != geteuid())
        return fail("他のユーザー (uid " + std::to_string(st.st_uid) + ") のフォルダです。");
    // An exact match, special bits included: 0755 is refused, but so is 02700. The mode of an
    // existing folder is reported, not repaired.
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return fail(std::string("アクセス権が ") + mode + " です (0700 でなければなりません)。");
    }
    return true;
}

bool ReadCapped(const std::string& path, long long cap, std::string& out, std::string* error) {
    std::string why;
    if (ReadBoundedFile(path, cap, out, &why)) return true;
    if (error) *error = "復元用コピー 「" + path + "」 を読めません: " + why;
    return false;
}

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes) {  // no getrandom: the library's source of randomness
        std::random_device rd;
        for (; got < bytes; ++got) raw[got] = static_cast<char>(rd());
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Files being written: ".part-<pid>-<start>-<random>", hidden from the
// listing, removed at the next start once their process is gone.
constexpr const char* PartPrefix = ".part-";

// Fills e from the index text and fails only on a wrong first line. Lines without an equals sign
// and unknown keys are passed over, an absent key leaves the field as it was, and a repeated key
// takes its last value.
bool ParseIndex(const std::string& text, RecoveryEntry& e) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != IndexMagic) return false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
        if (key == "path") e.Info.OriginalPath = value;
        else if (key == "name") e.Info.DocName = value;
        else if (key == "kind") e.Info.DocKind = std::atoi(value.c_str()) == 1 ? 1 : 0;
        else if (key == "time") e.Time = static_cast<std::time_t>(std::strtoll(value.c_str(), nullptr, 10));
        else if (key == "pid") e.Pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "start") e.Start = std::strtoull(value.c_str(), nullptr, 10);
    }
    return true;
}

}  // namespace

std::string RecoveryStore::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    const char* home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (state && state[0] == '/') base = state;
    else if (home && home[0] == '/') base = std::string(home) + "/.local/state";
    else if (runtime && runtime[0] == '/') base = runtime;
    else return {};
    return base + "/tavix/recovery";
}

RecoveryStore::RecoveryStore(std::string folder) : folder_(std::move(folder)) {}

std::string RecoveryStore::NewId() {
    // The process id only helps a person reading the folder; the rest makes
    // the name of the next copy impossible to plant a link under.
    return std::to_string(static_cast<long>(getpid())) + "-" + RandomHex(16);
}

std::string RecoveryStore::IndexPath(const std::string& id) const { return folder_ + "/" + id + ".idx"; }
std::string RecoveryStore::CopyPath(const std::string& id) const { return folder_ + "/" + id + ".rsf"; }

// Runs before each Save as well as in Prepare, so a folder deleted or opened to others during the
// session is made again or refused at the next copy.
bool RecoveryStore::EnsureFolder(std::string* error) const {
    if (!folder_.empty()) return CheckFolder(folder_, true, error);
    if (error) *error = "復元用の保存先がありません (HOME も XDG_RUNTIME_DIR も設定されていません)。";
    return false;
}

bool RecoveryStore::FolderIsPrivate() const { return !folder_.empty() && CheckFolder(folder_, false, nullptr); }

bool RecoveryStore::Prepare(std::string* problem) const {
    std::string error;
    if (EnsureFolder(&error)) return true;
    if (problem) *problem = error + "\n自動保存は行いません。";
    return false;
}

bool RecoveryStore::WriteFile(const std::string& path, const std::string& bytes, std::string* error) const {
    auto fail = [&](int err) {
        if (error) *error = "「" + path + "」 を書けません: " + SystemErrorText(err);
        return false;
    };
    const long pid = static_cast<long>(getpid());
    // The part file lies in the store's own folder so that the rename stays within one file
    // system, where it replaces the target in one step. The pid and start value in its name let
    // RemoveStaleParts tell whether its writer still runs.
    const std::string part = folder_ + "/" + PartPrefix + std::to_string(pid) + "-" +
                             std::to_string(ProcessStartTime(pid)) + "-" + RandomHex(8);
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is kept before the cleanup, because close and unlink may overwrite it. A write
            // that returns 0 sets no errno and is reported as EIO.
            const int err = n < 0 ? errno : EIO;
            close(fd);
            unlink(part.c_str());
            return fail(err);
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int err = errno;
        unlink(part.c_str());
        return fail(err);
    }
    // rename replaces whatever has the name, a link included, and never
    // writes through it.
    if (rename(part.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(part.c_str());
        return fail(err);
    }
    return true;
}

void RecoveryStore::RemoveStaleParts() const {
    DIR* d = opendir(folder_.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    const size_t prefix = std::strlen(PartPrefix);
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, PartPrefix, prefix) != 0) continue;
        char* end = nullptr;
        // For .part-1234-5678-ab the pid is 1234 and end stops at the dash before 5678. A name
        // without that dash was not built by WriteFile and is left alone.
        const long pid = std::strtol(e->d_name + prefix, &end, 10);
        if (*end != '-') continue;
        const unsigned long long start = std::strtoull(end + 1, nullptr, 10);
        if (!ProcessAlive(pid, start)) stale.emplace_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : stale) unlink((folder_ + "/" + name).c_str());
}

// The time is passed in because Adopt keeps that of the original copy, while pid and start come
// from this process and so claim the entry for it.
bool RecoveryStore::WriteIndex(const std::string& id, const RecoveryInfo& info, std::time_t time,
                               std::string* error) const {
    const long pid = static_cast<long>(getpid());
    std::string text = std::string(IndexMagic) + "\n";
    text += "path=" + Escape(info.OriginalPath) + "\n";
    text += "name=" + Escape(info.DocName) + "\n";
    text += "kind=" + std::to_string(info.DocKind) + "\n";
    text += "time=" + std::to_string(static_cast<long long>(time)) + "\n";
    text += "pid=" + std::to_string(pid) + "\n";
    text += "start=" + std::to_string(ProcessStartTime(pid)) + "\n";
    return WriteFile(IndexPath(id), text, error);
}

// r.ok is set only after both files have their names. If the copy fails, the index written before
// it stays; when id had no earlier copy, All skips that index.
WriteResult RecoveryStore::Save(const std::string& id, const Document& doc, const TRecordData& header,
                                const TClassDef& classDef, const RecoveryInfo& info) {
    WriteResult r;
    if (!EnsureFolder(&r.error)) return r;
    if (!WriteIndex(id, info, std::time(nullptr), &r.error)) return r;
    const std::string bytes = DocumentBytes(doc, header, classDef, &r.utf8);
    if (!WriteFile(CopyPath(id), bytes, &r.error)) return r;
    r.ok = true;
    r.target = CopyPath(id);
    return r;
}

bool RecoveryStore::Remove(const std::string& id) {
    // Both files are tried even when the first fails. A file already absent counts as removed, so
    // a second call, or one for an id that was not saved, succeeds.
    const bool a = unlink(CopyPath(id).c_str()) == 0 || errno == ENOENT;
    const bool b = unlink(IndexPath(id).c_str()) == 0 || errno == ENOENT;
    return a && b;
}

std::vector<RecoveryEntry> RecoveryStore::All() const {
    std::vector<RecoveryEntry> out;
    // What a folder that others can write holds is not the user's work.
    if (!FolderIsPrivate()) return out;
    DIR* d = opendir(folder_.c_str());
    if (!d) return out;
    std::vector<std::string> ids;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".idx") == 0 && name[0] != '.')
            ids.push_back(name.substr(0, name.size() - 4));
    }
    closedir(d);
    // Copies of the same second in the order their indexes were written.
    std::vector<std::pair<long long, RecoveryEntry>> found;
    for (const std::string& id : ids) {
        RecoveryEntry e;
        e.Id = id;
        e.CopyPath = CopyPath(id);
        struct stat st {}, ix {};
        // An index without its copy, or a copy that cannot be read back, is not offered.
        if (lstat(e.CopyPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxCopyBytes) continue;
        if (lstat(IndexPath(id).c_str(), &ix) != 0) continue;
        std::string index;
        if (!ReadCapped(IndexPath(id), MaxIndexBytes, index, nullptr) || !ParseIndex(index, e)) continue;
        // The index's modification time in nanoseconds, so 12 s and 5 ns become 12000000005. It is
        // needed as a tie-breaker because Time holds whole seconds.
        found.emplace_back(static_cast<long long>(ix.st_mtim.tv_sec) * 1000000000LL + ix.st_mtim.tv_nsec, std::move(e));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second.Time != b.second.Time) return a.second.Time < b.second.Time;
        return a.first != b.first ? a.first < b.first : a.second.Id < b.second.Id;
    });
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::vector<RecoveryEntry> RecoveryStore::Left() const {
    std::vector<RecoveryEntry> out;
    // Part files are cleared only after the folder passes the check, so nothing is unlinked in a
    // folder that All would refuse to list.
    if (FolderIsPrivate()) RemoveStaleParts();
    // The start value goes with the pid because the system reuses pids: an unrelated process with
    // the same number must not hide a copy that was left.
    for (RecoveryEntry& e : All())
        if (!ProcessAlive(e.Pid, e.Start)) out.push_back(std::move(e));
    return out;
}

ReadResult RecoveryStore::Restore(const RecoveryEntry& entry, Document& doc, TRecordData& header,
                                  const TClassDef& classDef) const {
    std::string bytes;
    ReadResult r;
    if (!ReadCapped(entry.CopyPath, MaxCopyBytes, bytes, &r.error)) return r;
    return ReadDocumentText(bytes, doc, header, classDef);
}

std::string RecoveryStore::Adopt(const RecoveryEntry& entry) {
    // New index, then the copy under the new id, then the old index goes:
    // whenever it stops, one index stands beside the copy.
    const std::string id = NewId();
    // The old id is still usable after a failure: a later Save under it rewrites that index with
    // this process as the owner.
    if (!WriteIndex(id, entry.Info, entry.Time, nullptr)) return entry.Id;
    if (rename(entry.CopyPath.c_str(), CopyPath(id).c_str()) != 0) {
        // The copy still has its old name here, so the new index is taken back and the old pair
        // stays as it was.
        unlink(IndexPath(id).c_str());
        return entry.Id;
    }
    unlink(IndexPath(entry.Id).c_str());
    return id;
}

bool RecoveryStore::Discard(const RecoveryEntry& entry) { return Remove(entry.Id); }

std::string RecoveryTimeText(std::time_t time) {
    std::tm tm {};
    localtime_r(&time, &tm);
    char buf[32];
    // A four-digit year gives 16 characters, which fits buf with its terminating null.
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", &tm);
    return buf;
}

}  // namespace tavix
