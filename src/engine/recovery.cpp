/*
 * Keeps recovery copies as pairs of files in one folder, a short text index and the document
 * itself, joined by an id. Save writes a pair and Remove deletes it; All finds the entries by
 * scanning the folder, so the store keeps no list in memory. Left narrows them to those whose
 * writing process is gone, which can be read with Restore, then taken over with Adopt or deleted
 * with Discard. The file steps are ordered so that stopping between two of them leaves no copy
 * without an index.
 */
#include "engine/recovery.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/safefile.h"

namespace tavix {

namespace {

// ParseIndex rejects an index whose first line differs, so changing this text hides existing
// entries from All.
constexpr const char* IndexMagic = "TAVIX-RECOVERY 1";

// Values of the index stay on one line each.
std::string Escape(const std::string& s) {
    // The percent sign is escaped as well, or a name containing "%0A" would come back with a line
    // break. "a%b" becomes "a%25b".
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
        // A percent sign without two hex digits after it is kept, so "100%" passes unchanged and
        // stoi always gets digits it can convert.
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

// For "/a/b" this makes "/a" and then "/a/b"; searching from pos + 1 steps over the leading slash.
// New folders get mode 0700, existing ones keep theirs.
bool MakeFolders(const std::string& path) {
    std::string at;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        at = path.substr(0, pos);
        if (at.empty()) continue;
        if (mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // mkdir reports EEXIST for a plain file of that name too, so the end result is checked to be a
    // folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unknown keys and lines without "=" are skipped, and missing keys leave the entry's defaults.
// Splitting at the first "=" lets a path contain that sign.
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

std::string ReadSmallFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, which ParseIndex then rejects. Text
    // beyond 65536 bytes is cut off.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str().substr(0, 1 << 16);
}

}  // namespace

std::string RecoveryStore::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/state";
    }
    return base + "/tavix/recovery";
}

RecoveryStore::RecoveryStore(std::string folder) : folder_(std::move(folder)) {}

std::string RecoveryStore::NewId() {
    // Unique in the process, whichever store asks.
    static std::atomic<unsigned> counter{0};
    // The system can reuse a pid, so the start value is added to tell two processes apart. An id
    // looks like "4321-98765-1", with the counter starting at 1.
    const long pid = static_cast<long>(getpid());
    return std::to_string(pid) + "-" + std::to_string(ProcessStartTime(pid)) + "-" + std::to_string(++counter);
}

std::string RecoveryStore::IndexPath(const std::string& id) const { return folder_ + "/" + id + ".idx"; }
std::string RecoveryStore::CopyPath(const std::string& id) const { return folder_ + "/" + id + ".rsf"; }

bool RecoveryStore::EnsureFolder(std::string* error) const {
    if (MakeFolders(folder_)) return true;
    if (error) *error = "復元用の保存先 「" + folder_ + "」 を作れません: " + std::strerror(errno);
    return false;
}

bool RecoveryStore::WriteIndex(const std::string& id, const RecoveryInfo& info, std::time_t time,
                               std::string* error) const {
    // Pid and start are those of the calling process, which is how Adopt changes the owner of an
    // entry.
    const long pid = static_cast<long>(getpid());
    std::string text = std::string(IndexMagic) + "\n";
    text += "path=" + Escape(info.OriginalPath) + "\n";
    text += "name=" + Escape(info.DocName) + "\n";
    text += "kind=" + std::to_string(info.DocKind) + "\n";
    text += "time=" + std::to_string(static_cast<long long>(time)) + "\n";
    text += "pid=" + std::to_string(pid) + "\n";
    text += "start=" + std::to_string(ProcessStartTime(pid)) + "\n";
    const SafeWriteResult w = SafeWriteBytes(IndexPath(id), text);
    if (!w.ok && error) *error = w.error;
    return w.ok;
}

WriteResult RecoveryStore::Save(const std::string& id, const Document& doc, const TRecordData& header,
                                const TClassDef& classDef, const RecoveryInfo& info) {
    WriteResult r;
    // Each failure ends the save with its error. If the document write fails and no earlier copy
    // exists, the index stays behind alone and All passes over it.
    if (!EnsureFolder(&r.error)) return r;
    if (!WriteIndex(id, info, std::time(nullptr), &r.error)) return r;
    return WriteDocument(doc, header, classDef, CopyPath(id));
}

// A file already missing counts as removed, so a repeated call succeeds. The copy goes first
// because an index alone is ignored, while a copy alone would never be listed. The second unlink
// runs even if the first fails.
bool RecoveryStore::Remove(const std::string& id) {
    const bool a = unlink(CopyPath(id).c_str()) == 0 || errno == ENOENT;
    const bool b = unlink(IndexPath(id).c_str()) == 0 || errno == ENOENT;
    return a && b;
}

std::vector<RecoveryEntry> RecoveryStore::All() const {
    std::vector<RecoveryEntry> out;
    DIR* d = opendir(folder_.c_str());
    if (!d) return out;
    std::vector<std::string> ids;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The length test drops a file named just ".idx", which would give an empty id.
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
        if (stat(e.CopyPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // index without its copy
        if (stat(IndexPath(id).c_str(), &ix) != 0) continue;
        if (!ParseIndex(ReadSmallFile(IndexPath(id)), e)) continue;
        // Seconds and nanoseconds become one number for comparing: 2 s and 5 ns give 2000000005.
        found.emplace_back(static_cast<long long>(ix.st_mtim.tv_sec) * 1000000000LL + ix.st_mtim.tv_nsec, std::move(e));
    }
    // Time has whole seconds, so the index's modification time and then the id settle ties, and
    // the result does not depend on the order readdir gives.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second.Time != b.second.Time) return a.second.Time < b.second.Time;
        return a.first != b.first ? a.first < b.first : a.second.Id < b.second.Id;
    });
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::vector<RecoveryEntry> RecoveryStore::Left() const {
    std::vector<RecoveryEntry> out;
    // The list from All is a temporary that lives for this loop, so its entries can be moved out
    // instead of copied.
    for (RecoveryEntry& e : All())
        if (!ProcessAlive(e.Pid, e.Start)) out.push_back(std::move(e));
    return out;
}

ReadResult RecoveryStore::Restore(const RecoveryEntry& entry, Document& doc, TRecordData& header,
                                  const TClassDef& classDef) const {
    // Leaves both files in place, so the entry remains in the store until Adopt or Discard deals
    // with it.
    return ReadDocument(entry.CopyPath, doc, header, classDef);
}

std::string RecoveryStore::Adopt(const RecoveryEntry& entry) {
    // New index, then the copy under the new id, then the old index goes:
    // whenever it stops, one index stands beside the copy.
    const std::string id = NewId();
    // Passes the entry's own time, so the adopted copy keeps the time of its content. On failure
    // the old id is returned, as it still names the pair.
    if (!WriteIndex(id, entry.Info, entry.Time, nullptr)) return entry.Id;
    if (rename(entry.CopyPath.c_str(), CopyPath(id).c_str()) != 0) {
        // The copy did not move, so the new index is withdrawn and the old pair stays as it was.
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
    // The pattern gives 16 characters for a four-digit year, which leaves room for the terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", &tm);
    return buf;
}

}  // namespace tavix
