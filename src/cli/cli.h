// tavix-cli: commands over documents and definitions without a window.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace tavix {
struct Document;
}

namespace tavix::cli {

struct Context {
    std::string folder = ".";  // the program folder (working folder unless --folder)
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    std::istream* in = nullptr;
    // Progress of long commands on err (when it is a terminal).
    bool progress = false;
    // The catalogue of the installation in folder, or null when the folder holds
    // none. Set by the definitions layer when it is built in.
    std::function<const TClassDef*(Context&)> installationCatalogue;
    // Set by the program, which ends right after its command: the documents
    // a command read are left to the end of the process (see LeaveToExit).
    bool leaveDocumentsToExit = false;
};

// Hands doc over to the end of the process when ctx says so: a document of a
// million records goes back with the process at once instead of record by
// record. Otherwise (commands run inside another program) doc is kept as it is.
void LeaveToExit(Context& ctx, Document& doc);

// LeaveToExit at the end of a command's scope, declared after the document.
class LeftToExit {
public:
    LeftToExit(Context& ctx, Document& doc) : ctx_(ctx), doc_(doc) {}
    LeftToExit(const LeftToExit&) = delete;
    LeftToExit& operator=(const LeftToExit&) = delete;
    ~LeftToExit() { LeaveToExit(ctx_, doc_); }

private:
    Context& ctx_;
    Document& doc_;
};

using Command = int (*)(Context&, const std::vector<std::string>& args);

struct CommandEntry {
    const char* name;
    const char* usage;
    Command run;
};

int Dump(Context& ctx, const std::vector<std::string>& args);

// The dump text of a document: one line per record in file order.
std::string DumpText(const std::string& path, const TClassDef* catalogue, bool formatted, std::string* error);

}  // namespace tavix::cli
