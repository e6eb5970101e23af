// recalc: what the document window runs after an edit of each top sheet,
// then a save.
#include <ostream>

#include "cli/arguments.h"
#include "cli/installation.h"
#include "engine/docfile.h"
#include "engine/formula.h"
#include "engine/recalc.h"

namespace tavix::cli {

int RecalcFile(Context& ctx, const std::vector<std::string>& args) {
    const char* usage = "使い方: tavix-cli recalc IN [-o OUT]\n";
    CommandArguments a;
    if (!ReadArguments(ctx, args, usage, {"-o"}, a)) return 64;
    const std::string& in = a.Operand;
    const std::string out = a.Value("-o").empty() ? in : a.Value("-o");
    auto inst = LoadInstallation(ctx);
    if (!inst) return 1;
    const TDefinitionSet& defs = inst->Defs();

    Document doc;
    const LeftToExit left(ctx, doc);
    TRecordData header;
    if (!ReadCommandDocument(ctx, "recalc", in, defs.Defs.ClassDef, doc, header)) return 1;
    FormulaEngine engine(defs.Defs);
    Recalc recalc(engine);
    const std::vector<TData*> tops = doc.TopSheets();
    for (TData* top : tops) recalc.RecalcAfterEdit(doc, top);
    // A save as the editor makes it: with the backup the settings ask for.
    WriteResult w = WriteDocument(doc, defs.DefaultHeader, defs.Defs.ClassDef, out, inst->Settings.SaveOptions());
    if (!w.ok) {
        *ctx.err << "recalc: " << w.error << "\n";
        return 1;
    }
    if (!w.warning.empty()) *ctx.err << "recalc: 警告: " << w.warning << "\n";
    *ctx.out << out << ": " << tops.size() << " シートを再計算しました\n";
    return 0;
}

}  // namespace tavix::cli
