// Recovery copies: what a modified document looked like a few minutes ago,
// kept apart from the document so that a crash or a power cut costs at most
// the minutes since the last copy.
//
// The store is a folder, by default $XDG_STATE_HOME/tavix/recovery
// (~/.local/state/tavix/recovery). Each document window of a session has an
// id; its copy is "<id>.rsf" and its index "<id>.idx" (original path, name,
// kind, time and the writing session). A clean close or save removes both;
// what is left by a session whose process is gone is offered at the next
// start.
//
// The folder holds the user's unsaved work, so it must be the user's alone:
// made 0700, and refused when it is a link, another user's, or open to
// others. Ids are random, files are created exclusively and never through a
// link, and only regular files of bounded size are read back.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/docfile.h"

namespace tavix {

// What a recovery copy stands for.
struct RecoveryInfo {
    std::string OriginalPath;  // the document's file (a template's file for a new document); may be empty
    std::string DocName;       // the name the window shows
    int DocKind = 0;           // 0 document, 1 template
};

struct RecoveryEntry {
    std::string Id;
    std::string CopyPath;  // the copy in the store
    RecoveryInfo Info;
    std::time_t Time = 0;  // when the copy was written
    long Pid = 0;          // the session that wrote it
    unsigned long long Start = 0;
};

class RecoveryStore {
public:
    // $XDG_STATE_HOME/tavix/recovery, or $HOME/.local/state/tavix/recovery
    // when XDG_STATE_HOME is unset or not an absolute path, or
    // $XDG_RUNTIME_DIR/tavix/recovery without a HOME; empty when none of them
    // is set (never a shared folder such as /tmp).
    static std::string DefaultFolder();

    // What is read back at most: an index, and a copy.
    static constexpr long long MaxIndexBytes = 64 * 1024;
    static constexpr long long MaxCopyBytes = 256LL * 1024 * 1024;

    explicit RecoveryStore(std::string folder = DefaultFolder());
    const std::string& Folder() const { return folder_; }

    // Makes the folder when missing and checks that it is usable; false
    // with *problem (for the user, naming the folder and saying that
    // autosave is off) when it is not.
    bool Prepare(std::string* problem) const;

    // A new id for one document window of this session, not to be guessed.
    std::string NewId();

    // Writes the copy of id: first its index, then the document, each into a
    // new file that then takes its name, so an index never stands for a copy
    // that was not written, and a copy being replaced stays whole until the
    // new one is. The folder is made (private to the user) when missing.
    WriteResult Save(const std::string& id, const Document& doc, const TRecordData& header, const TClassDef& classDef,
                     const RecoveryInfo& info);
    // Removes the copy and index of id (a clean close or save).
    bool Remove(const std::string& id);

    // Every copy in the store with its index, oldest first.
    std::vector<RecoveryEntry> All() const;
    // The copies left by sessions that are gone, oldest first: what the
    // start-up offers.
    std::vector<RecoveryEntry> Left() const;

    // Reads an entry's copy back (the caller links the records).
    ReadResult Restore(const RecoveryEntry& entry, Document& doc, TRecordData& header, const TClassDef& classDef) const;
    // Makes this session the owner of a restored entry, so it is no longer
    // offered and the window's next copies replace it; the id is returned.
    std::string Adopt(const RecoveryEntry& entry);
    // Deletes an entry's copy and index.
    bool Discard(const RecoveryEntry& entry);
    // Where the copy of id lies (for instance after Adopt).
    std::string CopyPathOf(const std::string& id) const { return CopyPath(id); }

private:
    bool EnsureFolder(std::string* error) const;
    bool FolderIsPrivate() const;
    std::string IndexPath(const std::string& id) const;
    std::string CopyPath(const std::string& id) const;
    bool WriteIndex(const std::string& id, const RecoveryInfo& info, std::time_t time, std::string* error) const;
    bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) const;
    void RemoveStaleParts() const;

    std::string folder_;
};

// "yyyy/mm/dd hh:mm" in local time, as the start-up dialog shows it.
std::string RecoveryTimeText(std::time_t time);

}  // namespace tavix
