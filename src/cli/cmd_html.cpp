// html: the page the window's "HTML 形式で保存(&H)..." writes, for batch jobs.
#include <ostream>

#include "cli/arguments.h"
#include "cli/installation.h"
#include "engine/docfile.h"
#include "output/htmlpage.h"

namespace tavix::cli {

namespace {

// IN with its extension replaced by ".html" (or ".html" added).
std::string DefaultOutput(const std::string& in) {
    // The dot must lie beyond the first character of the file name. "a/b.dat" gives "a/b.html",
    // while "v1.2/doc" has its dot in the folder and "a/.doc" at the start of the name, so both
    // just get ".html" added.
    const size_t slash = in.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = in.find_last_of('.');
    if (dot != std::string::npos && dot > name) return in.substr(0, dot) + ".html";
    return in + ".html";
}

}  // namespace

int Html(Context& ctx, const std::vector<std::string>& args) {
    const char* usage = "使い方: tavix-cli html DOC [-o OUT] [--view NAME]\n";
    CommandArguments a;
    if (!ReadArguments(ctx, args, usage, {"-o", "--view"}, a)) return 64;
    const std::string& in = a.Operand;
    // An empty value for -o counts as not given.
    const std::string out = a.Value("-o").empty() ? DefaultOutput(in) : a.Value("-o");
    // Kept apart from the value: an empty name after --view is still looked up and does not fall
    // back to the first view.
    const bool viewGiven = a.Has("--view");
    const std::string viewName = a.Value("--view");
    auto inst = LoadInstallation(ctx);
    if (!inst) return 1;
    const TDefinitionSet& defs = inst->Defs();

    Document doc;
    // Destroyed before doc, on the early returns below as well.
    const LeftToExit left(ctx, doc);
    TRecordData header;
    if (!ReadCommandDocument(ctx, "html", in, defs.Defs.ClassDef, doc, header)) return 1;

    // Either way a negative index means no view, and it must be ruled out before it indexes Views.
    const int view = viewGiven ? ViewIndexByName(defs.Views, viewName) : FirstViewIndex(defs.Views, doc);
    if (view < 0) {
        if (viewGiven) {
            *ctx.err << "html: ビュー " << viewName << " はありません。ビュー:";
            for (const TView& v : defs.Views.Views) *ctx.err << " " << v.Name;
            *ctx.err << "\n";
        } else {
            *ctx.err << "html: ビュー（COL と COL2）が定義されていません\n";
        }
        return 1;
    }
    HtmlWriteResult w = WriteHtmlPage(out, doc, defs.Views.Views[view], defs.Defs);
    if (!w.ok) {
        *ctx.err << "html: " << w.error << "\n";
        return 1;
    }
    *ctx.out << out << ": ビュー " << defs.Views.Views[view].Name << " で書き出しました"
             << (w.utf8 ? " (CP932 で書けない文字があるため UTF-8)" : "") << "\n";
    return 0;
}

}  // namespace tavix::cli
