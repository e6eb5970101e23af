// tavix-cli: commands over documents and definitions without a window.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/catalogue.h"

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
