// Writing a file so that a failed or interrupted save never costs the user
// the previous version, in every ordinary file-system situation:
//
// - the new content is written completely to a temporary file beside the
//   target and only then takes the target's place (rename), so a crash leaves
//   either the old or the new file whole;
// - a symbolic link is saved to its target, resolved at save time, and stays
//   a link;
// - a file that is write-protected is refused with a message naming it;
// - permissions, owner and group are kept (owner and group where the saving
//   user may set them; where not, the file is saved in place, see below);
// - a file with several hard links (or whose owner cannot be kept) is saved in
//   place, after a complete copy of the new content exists beside it, so a
//   crash during the overwrite still leaves one whole version;
// - temporary names do not depend on the target name's length;
// - temporaries name the writing process (".tavix-<key>-<pid>-<start>-<n>.tmp"),
//   and a save or open of a file removes the stale ones of that file whose
//   process is gone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

struct SafeWriteOptions {
    // Keep the previous version as "<target>.bak" beside the target, one
    // generation. A backup that cannot be made (for example because the name
    // would be too long) is a warning, not a failure.
    bool Backup = false;
};

struct SafeWriteResult {
    bool ok = false;
    std::string error;    // for the user: what failed, naming the file
    std::string warning;  // the save succeeded, but (for example) no backup was made
    std::string target;   // the file actually written (a link's target)
    bool inPlace = false; // saved in place (hard links, or an owner that could not be kept)
};

// What a producer writes through. Write appends bytes; Restart discards
// everything written so far (to begin again in another form). Both return
// false once writing has failed; the producer then stops.
class SafeSink {
public:
    virtual ~SafeSink() = default;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Restart() = 0;
};

// Writes path with the bytes produce writes; produce returns false to abandon
// the save (the previous file stays as it was).
SafeWriteResult SafeWriteFile(const std::string& path, const std::function<bool(SafeSink&)>& produce,
                              const SafeWriteOptions& options = {});
SafeWriteResult SafeWriteBytes(const std::string& path, std::string_view bytes, const SafeWriteOptions& options = {});
// The bytes produce writes, held in memory: what SafeWriteFile would write
// with it, Restart included.
std::string ProducedBytes(const std::function<bool(SafeSink&)>& produce);

// The file a path names once every symbolic link on the way is followed (a
// link to a file not yet there gives that file's path). Empty, with *error,
// on a loop of links or a link that cannot be read.
std::string ResolveSaveTarget(const std::string& path, std::string* error = nullptr);

// What was found beside a file when its stale temporaries were cleaned up.
struct StaleCleanup {
    int removed = 0;  // temporaries of processes that are gone
    // Complete copies left by a save in place that was interrupted and whose
    // content differs from the file: kept, as the only whole new version.
    std::vector<std::string> interruptedCopies;
};
// Removes the stale temporaries of the file path names (after links).
StaleCleanup CleanStaleTemporaries(const std::string& path);

// The message that tells the user where an interrupted save's copy lies.
std::string InterruptedSaveMessage(const std::string& file, const std::string& copy);

// Reads a regular file (never through a link, never a FIFO or a device) of
// at most cap bytes, without reading past the cap. False with *why (for the
// user, without the file's name) otherwise.
bool ReadBoundedFile(const std::string& path, long long cap, std::string& out, std::string* why = nullptr);

// The key in the temporary names of target: the same for every save of that
// file name, a fixed length for any name.
std::string TemporaryKey(const std::string& target);
// The folder of a path ("." for a bare name, "/" at the root) and its last part.
std::string PathFolder(const std::string& path);
std::string PathName(const std::string& path);
// Whether a process with that id and start time (0: unknown) still runs.
bool ProcessAlive(long pid, unsigned long long startTime);
// This process's start time as the kernel counts it (0 when unknown).
unsigned long long ProcessStartTime(long pid);

}  // namespace tavix
