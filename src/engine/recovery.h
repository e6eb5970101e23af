// Recovery copies: what a modified document looked like a few minutes ago,
// kept apart from the document so that a crash or a power cut costs at most
// the minutes since the last copy.
//
// The store is a folder, by default $XDG_STATE_HOME/tavix/recovery
// (~/.local/state/tavix/recovery). Each document window of a session has an
// id; its copy is "<id>.rsf", written through the safe writer, and its index
// "<id>.idx" (original path, name, kind, time and the writing session). A
// clean close or save removes both; what is left by a session whose process
// is gone is offered at the next start.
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
    // when XDG_STATE_HOME is unset or not an absolute path.
    static std::string DefaultFolder();

    explicit RecoveryStore(std::string folder = DefaultFolder());
    const std::string& Folder() const { return folder_; }

    // A new id for one document window of this session.
    std::string NewId();

    // Writes the copy of id: first its index, then the document through the
    // safe writer, so an index never stands for a copy that was not written,
    // and a copy being replaced stays whole until the new one is. The folder
    // is made (private to the user) when missing.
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
    std::string IndexPath(const std::string& id) const;
    std::string CopyPath(const std::string& id) const;
    bool WriteIndex(const std::string& id, const RecoveryInfo& info, std::time_t time, std::string* error) const;

    std::string folder_;
};

// "yyyy/mm/dd hh:mm" in local time, as the start-up dialog shows it.
std::string RecoveryTimeText(std::time_t time);

}  // namespace tavix
