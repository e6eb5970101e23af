// new: a new document as the document window builds one, saved to a file.
#include <QString>

#include <istream>
#include <map>
#include <ostream>

#include "engine/docfile.h"
#include "cli/installation.h"
#include "engine/templates.h"

namespace tavix::cli {

namespace {

// The value prompt without a window: --param values first, else a line of
// standard input. A plain name still fills its list from the user database,
// as the window's prompt does, so a name that has no table or query there
// abandons the copy in both.
class StreamPrompt : public ParameterPrompt {
public:
    // Context and params are held by reference and must outlive the prompt. The QSqlDatabase copy
    // is a handle to the same connection, not a second one.
    StreamPrompt(Context& ctx, const std::map<std::string, std::string>& params, QSqlDatabase userDb)
        : ctx_(ctx), params_(params), userDb_(std::move(userDb)) {}

    // Returns the value for one parameter, or nullopt to give up. The list is read before params_
    // is consulted, so a plain name whose list cannot be read is refused even when --param
    // supplies its value.
    std::optional<std::string> Ask(const std::string& name, bool wasPlainName) override {
        std::vector<std::string> choices;
        if (wasPlainName) {
            QString error;
            if (!ReadParameterChoices(userDb_, QString::fromStdString(name), choices, &error)) {
                *ctx_.err << "new: パラメータ " << name << " の一覧を読めません: " << error.toStdString() << "\n";
                return std::nullopt;
            }
        }
        auto it = params_.find(name);
        if (it != params_.end()) return it->second;
        *ctx_.err << name << "入力";
        if (!choices.empty()) {
            *ctx_.err << " (";
            // The choices are only shown as a hint; the answer is returned without being compared
            // with them.
            for (size_t i = 0; i < choices.size(); ++i) *ctx_.err << (i ? ", " : "") << choices[i];
            *ctx_.err << ")";
        }
        *ctx_.err << ": " << std::flush;
        std::string line;
        // End of input, or no input stream, gives nullopt, whereas an empty line is accepted as an
        // empty value.
        if (!ctx_.in || !std::getline(*ctx_.in, line)) {
            *ctx_.err << "\nnew: パラメータ " << name << " の値がありません\n";
            return std::nullopt;
        }
        // std::getline removes just the '\n', so input with CRLF line ends would leave a '\r' in
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    Context& ctx_;
    const std::map<std::string, std::string>& params_;
    QSqlDatabase userDb_;
};

}  // namespace

// Fills a document in one of two ways, by copying the template file or by building it from the
// definitions with StreamPrompt answering for parameters, and then both ways share one save.
// Returns 64 for bad arguments and 1 for a failed load, read, build or write.
int New(Context& ctx, const std::vector<std::string>& args) {
    const char* usage = "使い方: tavix-cli new OUT [--template FILE] [--param NAME=VALUE]...\n";
    std::string out, templ;
    std::map<std::string, std::string> params;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--template" || a == "--param") {
            if (i + 1 >= args.size()) {
                *ctx.err << usage;
                return 64;
            }
            const std::string& v = args[++i];
            if (a == "--template") {
                templ = v;
            } else {
                const size_t eq = v.find('=');
                if (eq == std::string::npos || eq == 0) {
                    *ctx.err << "new: --param は NAME=VALUE の形で指定します: " << v << "\n";
                    return 64;
                }
                // Splits at the first '=', so the value may contain more of them or be empty. The
                // last use of a name wins: A=1 then A=2 leaves 2.
                params[v.substr(0, eq)] = v.substr(eq + 1);
            }
        } else if (out.empty()) {
            out = a;
        } else {
            *ctx.err << usage;
            return 64;
        }
    }
    if (out.empty()) {
        *ctx.err << usage;
        return 64;
    }
    auto inst = LoadInstallation(ctx);
    if (!inst) return 1;
    const TDefinitionSet& defs = inst->Defs();

    Document doc;
    doc.MaxSeq = 1;
    TRecordData header;
    if (!templ.empty()) {
        if (!params.empty())
            *ctx.err << "new: 警告: ひな形のレコードはそのまま読むので --param は使いません\n";
        if (!ReadCommandDocument(ctx, "new", templ, defs.Defs.ClassDef, doc, header)) return 1;
    } else {
        StreamPrompt prompt(ctx, params, inst->Dm.Db().UserDb());
        std::string error;
        if (!BuildNewDocument(defs, doc, header, prompt, &error)) {
            *ctx.err << "new: " << error << "\n";
            return 1;
        }
        // A template has already been through these two steps in ReadCommandDocument; a built
        // document gets them here, so both branches arrive at the save linked.
        LinkRecords(doc);
        ResolveLinks(doc);
    }
    // The header written is the installation's DefaultHeader. The one filled above, from the
    // template or the build, is not passed on.
    WriteResult w = WriteDocument(doc, defs.DefaultHeader, defs.Defs.ClassDef, out, inst->Settings.SaveOptions());
    if (!w.ok) {
        *ctx.err << "new: " << w.error << "\n";
        return 1;
    }
    // A warning means the file was written, so the exit code stays 0.
    if (!w.warning.empty()) *ctx.err << "new: 警告: " << w.warning << "\n";
    *ctx.out << out << ": " << RecordsInFileOrder(doc).size() << " レコード\n";
    return 0;
}

}  // namespace tavix::cli
