// A file that replaces its target only once it is completely on disk: it is
// written to a temporary file beside the target, synced, then renamed over
// it. A failed write leaves the previous file as it was and no temporary file.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();  // discards the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file. Every step returns false once anything
    // failed; Error() then names the file and the reason.
    bool Open();
    // Buffered; the bytes reach the file in large blocks.
    bool Write(std::string_view bytes);
    // Discards everything written so far.
    bool Restart();
    // Writes what is buffered, syncs and renames the file over the target.
    bool Commit();

    const std::string& Error() const { return error_; }

private:
    bool Fail(const char* what, int err);
    bool Flush();
    void Discard();

    std::string path_, tmp_, dir_, buffer_, error_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace tavix
