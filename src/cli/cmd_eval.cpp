// eval: one formula against one row (no owner) holding the given values.
#include <QDir>

#include <ostream>

#include "engine/formula.h"
#include "cli/installation.h"
#include "engine/numbertext.h"

namespace tavix::cli {

// Collects the --row values, builds one record from them and prints what the formula gives for it.
// Exit codes: 64 for bad arguments or an unknown column, 1 when the installation is there but
// fails to load, 2 when ParseFormula returns -1; in that last case the result of Evaluate is still
// printed.
int Eval(Context& ctx, const std::vector<std::string>& args) {
    const char* usage = "使い方: tavix-cli eval [--row NAME=VALUE]... FORMULA\n";
    std::vector<std::pair<std::string, std::string>> values;
    std::string formula;
    bool haveFormula = false, optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" the next argument is the formula whatever it looks like, so even a formula
        // spelled "--row" can be passed.
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--row") {
            if (i + 1 >= args.size()) {
                *ctx.err << usage;
                return 64;
            }
            const std::string& v = args[++i];
            const size_t eq = v.find('=');
            // The first '=' splits the pair: "A=B=C" gives column A the value "B=C", and "A="
            // gives it an empty one. Only an empty name is refused.
            if (eq == std::string::npos || eq == 0) {
                *ctx.err << "eval: --row は NAME=VALUE の形で指定します: " << v << "\n";
                return 64;
            }
            values.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (!haveFormula) {
            formula = a;
            haveFormula = true;
        } else {
            *ctx.err << usage;
            return 64;
        }
    }
    if (!haveFormula) {
        *ctx.err << usage;
        return 64;
    }

    // The installation's columns when there is one; otherwise just the named
    // columns, numeric where the given value is a number.
    std::unique_ptr<Installation> inst;
    EnsureQtApplication();
    if (HasInstallation(QDir(QString::fromStdString(ctx.folder)).absolutePath())) {
        inst = LoadInstallation(ctx);
        if (!inst) return 1;
    }
    Definitions local;
    // A reference, so the columns pushed into local below are seen through defs as well. Both inst
    // and local must outlive the engine, which is built on defs.
    const Definitions& defs = inst ? inst->Defs().Defs : local;
    if (!inst) {
        for (const auto& [name, value] : values) {
            bool known = false;
            for (const TClass& c : local.ClassDef.Columns) known = known || c.FieldName == name;
            // A repeated name gets one column, typed by its first value: A=1 followed by A=x
            // leaves ValueType 1, though the loop further down still sets both values in order.
            if (known) continue;
            TClass c;
            c.FieldName = name;
            c.ValueType = IsNumeric(value) ? 1 : 0;
            local.ClassDef.Columns.push_back(std::move(c));
        }
    }
    auto row = NewRecord(defs.ColumnCount());
    for (const auto& [name, value] : values) {
        int c = -1;
        for (int i = 0; i < defs.ColumnCount(); ++i)
            if (defs.ClassDef.Columns[i].FieldName == name) {
                c = i;
                break;
            }
        // Reached only with an installation, since the local catalogue has been given a column for
        // each name.
        if (c < 0) {
            *ctx.err << "eval: 列 " << name << " はありません\n";
            return 64;
        }
        row->SetValues(c, value);
    }
    FormulaEngine engine(defs);
    const int parsed = engine.ParseFormula(formula);
    std::string result = engine.Evaluate(row.get());
    // Keeps the answer on a single output line for scripts that read it.
    for (char& ch : result)
        if (ch == '\r' || ch == '\n') ch = ' ';
    *ctx.out << result << "\n";
    return parsed == -1 ? 2 : 0;
}

}  // namespace tavix::cli
