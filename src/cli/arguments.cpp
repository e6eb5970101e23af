#include "cli/arguments.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "engine/record.h"

namespace tavix::cli {

bool ReadArguments(Context& ctx, const std::vector<std::string>& args, const char* usage,
                   std::initializer_list<std::string_view> options, CommandArguments& out) {
    out = {};
    bool ok = true;
    for (size_t i = 0; ok && i < args.size(); ++i) {
        if (std::find(options.begin(), options.end(), args[i]) != options.end()) {
            // The next word is the value whatever it looks like: "-o -x" gives -o the value "-x".
            ok = i + 1 < args.size();
            if (ok) {
                out.Values[args[i]] = args[i + 1];
                ++i;
            }
        } else if (out.Operand.empty()) {
            out.Operand = args[i];
        } else {
            ok = false;
        }
    }
    if (ok && !out.Operand.empty()) return true;
    *ctx.err << usage;
    return false;
}

void LeaveToExit(Context& ctx, Document& doc) {
    if (!ctx.leaveDocumentsToExit) return;
    // Never deleted on purpose: the process ends next. Kept where the leak
    // checker of the sanitizer build sees it still reachable, not lost.
    static auto* kept = new std::vector<Document*>;
    kept->push_back(new Document(std::move(doc)));
}

}  // namespace tavix::cli
