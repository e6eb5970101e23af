#include "engine/safefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix {

namespace {

constexpr size_t BlockSize = 1 << 20;

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)), dir_(DirectoryOf(path_)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!tmp_.empty()) {
        unlink(tmp_.c_str());
        tmp_.clear();
    }
}

bool ReplacingFile::Fail(const char* what, int err) {
    if (!failed_) error_ = "ファイルを保存できません: " + path_ + ": " + what + ": " + std::strerror(err);
    failed_ = true;
    Discard();
    return false;
}

bool ReplacingFile::Open() {
    if (failed_) return false;
    tmp_ = dir_ + "/." + BaseOf(path_) + ".XXXXXX";
    fd_ = mkstemp(tmp_.data());
    if (fd_ < 0) {
        const int e = errno;
        tmp_.clear();
        return Fail("一時ファイルを作成できません", e);
    }
    // The new file gets the old file's permissions, or the usual ones.
    struct stat st {};
    mode_t mode;
    if (stat(path_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd_, mode) != 0) { /* permissions are a nicety; the data matters */ }
    buffer_.reserve(BlockSize);
    return true;
}

bool ReplacingFile::Flush() {
    size_t off = 0;
    while (off < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + off, buffer_.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("書き込みに失敗しました", errno);
        }
        off += static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool ReplacingFile::Write(std::string_view bytes) {
    if (failed_ || fd_ < 0) return false;
    buffer_.append(bytes);
    return buffer_.size() < BlockSize || Flush();
}

bool ReplacingFile::Restart() {
    if (failed_ || fd_ < 0) return false;
    buffer_.clear();
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return Fail("書き込みに失敗しました", errno);
    return true;
}

bool ReplacingFile::Commit() {
    if (failed_ || fd_ < 0) return false;
    if (!Flush()) return false;
    if (fsync(fd_) != 0) return Fail("ディスクへの書き込みに失敗しました", errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Fail("書き込みに失敗しました", errno);
    if (rename(tmp_.c_str(), path_.c_str()) != 0) return Fail("ファイルを置き換えられません", errno);
    tmp_.clear();
    int dfd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

}  // namespace tavix
