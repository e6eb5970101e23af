// check: loads the installation as the editor does and reports what in its
// definitions would not work.
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <ostream>
#include <set>

#include "engine/docfile.h"
#include "engine/encoding.h"
#include "engine/entry.h"
#include "engine/formula.h"
#include "cli/installation.h"
#include "definitions/layout.h"
#include "engine/templates.h"
#include "engine/tokenizer.h"

namespace tavix::cli {

namespace {

// Fills every parameter with a number so that the formula is checked in the
// form it takes once copied; remembers the names that need a list query.
class CheckPrompt : public ParameterPrompt {
public:
    // Holds the plain names of one text at a time: Formula and Value clear it before they fill a
    // text, then credit what it collected to that text's place.
    std::set<std::string> PlainNames;
    std::optional<std::string> Ask(const std::string& name, bool wasPlainName) override {
        // A name asked for twice in one text is kept once. Names that do not come as plain names
        // are answered too, but need no list, so they are not remembered.
        if (wasPlainName) PlainNames.insert(name);
        return std::string("0");
    }
};

// Carries the findings of a run: its methods write each problem to ctx.out and count it, and Check
// adds the count to its own at the end. It holds references only, so the context and the
// installation's definitions must outlive it.
struct Checker {
    Context& ctx;
    const TDefinitionSet& defs;
    FormulaEngine engine;
    CheckPrompt prompt;
    // Gathered while templates and controls are checked, and looked up in the user database only
    // afterwards. A name used in three places has three entries, so a missing list is reported for
    // each place.
    std::vector<std::pair<std::string, std::string>> parameterUses;  // name, where
    int problems = 0;

    Checker(Context& c, const TDefinitionSet& d) : ctx(c), defs(d), engine(d.Defs) {}

    void Problem(const std::string& text) {
        ++problems;
        *ctx.out << text << "\n";
    }

    // Only a text with a colon goes through FillParameters. When that gives nothing back, the
    // unfilled text is parsed instead. The message shows the text as it was written, not the
    // filled form.
    void Formula(const std::string& where, const std::string& text) {
        if (text.empty()) return;
        std::string filled = text;
        if (text.find(':') != std::string::npos) {
            TemplateParameters table;
            prompt.PlainNames.clear();
            if (auto f = FillParameters(text, true, table, prompt)) filled = *f;
            for (const std::string& n : prompt.PlainNames) parameterUses.push_back({n, where});
        }
        if (engine.ParseFormula(filled) == -1) Problem(where + ": 式を解釈できません: " + text);
    }

    // The filled text is thrown away: the call is made for the names it asks for. A value is not
    // parsed as a formula, so this reports nothing by itself.
    void Value(const std::string& where, const std::string& text) {
        if (text.find(':') == std::string::npos) return;
        TemplateParameters table;
        prompt.PlainNames.clear();
        FillParameters(text, false, table, prompt);
        for (const std::string& n : prompt.PlainNames) parameterUses.push_back({n, where});
    }

    // A name that is no column addresses the first one: almost always a typing slip.
    void Name(const std::string& where, const std::string& name) {
        // Index 0 means either the first column or an unknown name, and comparing with the first
        // column's name tells them apart. With columns A and B, "B" passes by its index and "A" by
        // its name, while "X" gets 0, differs from "A" and is reported. The empty test must come
        // first, since cols[0] is read after it.
        const auto& cols = defs.Defs.ClassDef.Columns;
        if (cols.empty() || defs.Defs.ColumnIndex(name) != 0 || cols[0].FieldName == name) return;
        Problem(where + ": 列 " + name + " は sysclass にありません (最初の列 " + cols[0].FieldName + " になります)");
    }

    std::string Column(int c) const {
        const auto& cols = defs.Defs.ClassDef.Columns;
        // A number beyond the catalogue's columns is shown as the number itself, so that the
        // message still points somewhere.
        return c < static_cast<int>(cols.size()) ? cols[c].FieldName : std::to_string(c);
    }

    void Template(const std::string& where, const TData& t) {
        // Goes by ColumnCount, not by the size of Columns; Column copes with a number that has no
        // name.
        for (int c = 0; c < defs.Defs.ColumnCount(); ++c) {
            const std::string at = where + " 列 " + Column(c);
            Formula(at, t.Formulas(c));
            Value(at, t.Values(c));
        }
    }

    void Controls(const std::string& section, const std::vector<TCtrl>& ctrls) {
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        const std::string file = defs.LayoutFile.substr(defs.LayoutFile.find_last_of('/') + 1);
        for (size_t i = 0; i < ctrls.size(); ++i) {
            const TCtrl& c = ctrls[i];
            // Comes before the test of Kind below, so that captions are checked for their colours
            // as well as fields.
            if (TextUnreadable(c))
                Problem(file + " " + section + " の " + std::to_string(i + 1) + " 番目の部品 (" +
                        (c.Kind == '1' ? c.Field : c.Caption) + "): 文字色と背景色が同じ色 (" + ColourText(c.FontColor) +
                        ") で、文字が読めません (指定のない色は 0、黒です)");
            // From here on only controls of kind '1' matter: their calc is parsed and their text
            // searched for parameters.
            if (c.Kind != '1') continue;
            const std::string at = file + " " + section + " の " + std::to_string(i + 1) + " 番目の部品 (" + c.Field + ")";
            Formula(at + " calc", c.Calc);
            Value(at + " text", c.Text);
        }
    }
};

// Column names of the roll-up map, tree classes, views, output map and masks.
void NamesOfTheDefinitions(Checker& k, const TDefinitionSet& defs, const QSqlDatabase& systemDb) {
    const Definitions& d = defs.Defs;
    // Positions in the messages count from 1, so pair 0 is reported as SUMARY 1.
    for (size_t i = 0; i < d.SummaryMap.Pairs.size(); ++i) {
        const TSmfPair& p = d.SummaryMap.Pairs[i];
        const std::string at = "SUMARY " + std::to_string(i + 1) + "「" + p.Title + "」";
        k.Name(at + " CHILD", p.Child);
        k.Name(at + " PARENT", p.Parent);
    }
    // The loaded tree classes keep column numbers only: their names are read again.
    QSqlQuery q(systemDb);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT CLASS, PROJECT FROM TREE ORDER BY SERIAL"))) {
        // Stops at the number of loaded tree classes, so rows beyond them are not checked. The
        // order by SERIAL fixes the number n that a message shows.
        for (int n = 1; q.next() && n <= d.TreeClassCount(); ++n) {
            Tokenizer tz;
            tz.StartTokens(q.value(0).toString().toStdString());
            const std::string at = "TREE " + std::to_string(n) + "「" + q.value(1).toString().toStdString() + "」 CLASS";
            // One CLASS text can name several columns; each token up to the end is checked as a
            // name of its own.
            for (Token t = tz.NextToken(); t.Kind != tk::End; t = tz.NextToken()) k.Name(at, t.Text);
        }
    }
    for (size_t v = 0; v < defs.Views.Views.size(); ++v) {
        const TView& view = defs.Views.Views[v];
        for (size_t i = 0; i < view.Items.size(); ++i)
            k.Name("COL2 ビュー " + std::to_string(v + 1) + "「" + view.Name + "」 " + std::to_string(i + 1) + " 列目",
                   view.Items[i].Class);
    }
    for (size_t i = 0; i < d.EcoMap.Pairs.size(); ++i) {
        k.Name("ECO " + std::to_string(i + 1) + " PARENT", d.EcoMap.Pairs[i].Parent);
        k.Name("ECO " + std::to_string(i + 1) + " CHILD", d.EcoMap.Pairs[i].Child);
    }
    for (size_t i = 0; i < d.Masks.size(); ++i)
        k.Name("MASK.PSF " + std::to_string(i + 2) + " 行目", d.Masks[i].MaskClass);
}

// Where a record stands for a person reading the list: its sheet's caption
// and its line on that sheet, total rows counted after the rows.
std::string RecordPlace(const Definitions& defs, const TData* r) {
    // A record without an owner is itself the sheet, so it has no line to count.
    const TData* sheet = r->Owner;
    if (!sheet) return "シート「" + TreeCaption(defs, r) + "」 (総括書の欄)";
    int line = 1;
    const TData* first = r->Kind == 1 ? sheet->TotalRows : sheet->Rows;
    for (const TData* p = first; p && p != r; p = p->Next) ++line;
    const std::string where = "シート「" + TreeCaption(defs, sheet) + "」 ";
    if (r->Kind == 1) return where + "合計行 " + std::to_string(line);
    return where + std::to_string(line) + " 行目";
}

// Cells of numeric columns that formulas read as 0: warnings, not problems,
// since a value typed on purpose as text is the user's to keep.
bool CheckDocument(Context& ctx, const Definitions& defs, const std::string& path) {
    // The document is read with the installation's columns, not those of its own header, since the
    // cells are judged by what the installation declares.
    Document doc;
    TRecordData header;
    if (!ReadCommandDocument(ctx, "check", path, defs.ClassDef, doc, header)) return false;
    // The list is UTF-8 text: a byte the file could not decode shows as U+FFFD.
    for (const NonNumericCell& c : FindNonNumericCells(defs.ClassDef, doc.TopSheets()))
        *ctx.out << "警告: " << path << ": " << ReplaceEscapedBytes(RecordPlace(defs, c.Record)) << " 列 "
                 << defs.ClassDef.Columns[c.Column].FieldName << ": "
                 << ReplaceEscapedBytes(NonNumericMessage(c.Record->Values(c.Column))) << "\n";
    // True even after warnings: only a document that could not be read adds to the problems of the
    // run.
    return true;
}

}  // namespace

// Returns 64 for an argument that looks like an option, 1 when anything was counted as a problem
// and 0 otherwise. All arguments are looked at before the installation is loaded. Without
// documents the definitions alone are checked.
int Check(Context& ctx, const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (!a.empty() && a[0] == '-') {
            *ctx.err << "使い方: tavix-cli check [DOC]...\n";
            return 64;
        }
    }
    // Qt's database drivers need an application object, so it must exist before the installation
    // opens its databases.
    EnsureQtApplication();
    auto inst = std::make_unique<Installation>();
    const QString folder = QString::fromStdString(ctx.folder);
    // A problem with the settings is counted, but loading goes on, so that one run shows as much
    // as it can.
    const QString settingsProblem = inst->Settings.ReadAtStartup(folder);
    int problems = 0;
    if (!settingsProblem.isEmpty()) {
        *ctx.out << settingsProblem.toStdString() << "\n";
        ++problems;
    }
    LoadHooks hooks;
    // Messages raised while loading become lines of the output instead of windows. They are not
    // counted here; the counts come from the report and the errors below.
    hooks.Messages = [&ctx](MsgIcon, const QString& text) { *ctx.out << text.toStdString() << "\n"; };
    hooks.Login = EnvironmentLoginPrompt();
    const bool loaded = inst->Dm.DataModule1Init(inst->Settings, hooks);
    const LoadReport& report = inst->Dm.Report();
    for (const auto& c : report.Counts) *ctx.out << c.Table.toStdString() << ": " << c.Records << "\n";
    for (const QString& w : report.Warnings) {
        *ctx.out << "警告: " << w.toStdString() << "\n";
        ++problems;
    }
    const QString dataSource = inst->Dm.Db().LastDataSourceError();
    if (!dataSource.isEmpty()) {
        *ctx.out << "警告: データソース (" << ConnectFileName << ") を使えません: " << dataSource.toStdString()
                 << "\n";
        ++problems;
    }
    // The definitions are not examined after a stopped load. The stop itself is the 1 added to the
    // total: two warnings before it give 3.
    if (!loaded) {
        *ctx.out << "エラー: 手順 " << static_cast<int>(report.FailedStep) << " で読み込みが止まりました: "
                 << report.ErrorText().toStdString() << "\n";
        *ctx.out << "問題が " << problems + 1 << " 件あります\n";
        return 1;
    }

    const TDefinitionSet& defs = inst->Defs();
    Checker k(ctx, defs);
    // Only the first template of a row definition is checked, and a definition without one is
    // passed over; sheet definitions below have all TemplateCount templates checked.
    for (size_t i = 0; i < defs.Defs.RowDefs.size(); ++i) {
        const TDataDef& d = defs.Defs.RowDefs[i];
        if (!d.Templates.empty())
            k.Template("ROW " + std::to_string(i + 1) + "「" + d.Title + "」", *d.Templates[0]);
    }
    for (size_t i = 0; i < defs.Defs.SheetDefs.size(); ++i) {
        const TDataDef& d = defs.Defs.SheetDefs[i];
        for (int t = 0; t < d.TemplateCount; ++t)
            k.Template("SHEET " + std::to_string(i + 1) + "「" + d.Title + "」 " + std::to_string(t + 1) + " 行目",
                       *d.Templates[t]);
    }
    k.Controls("form", defs.FormCtrls());
    k.Controls("title", defs.TitleCtrls());
    for (size_t i = 0; i < defs.Defs.Masks.size(); ++i) {
        const TMaskClass& m = defs.Defs.Masks[i];
        const std::string at = "MASK.PSF " + std::to_string(i + 2) + " 行目 (" + m.MaskClass + ")";
        // Unlike in Formula, an empty condition is a problem here, and the text is parsed without
        // filling parameters.
        if (m.Condition.empty() || k.engine.ParseFormula(m.Condition) == -1)
            k.Problem(at + ": 条件式を解釈できません: " + m.Condition);
    }
    NamesOfTheDefinitions(k, defs, inst->Dm.Db().SystemDb());
    for (const LayoutProblem& p : defs.Layout.Problems) {
        *ctx.out << ProblemText(p) << "\n";
        // Every layout problem is printed, but those below or beside the Warning level leave the
        // exit code alone.
        if (p.Level == LayoutProblem::Severity::Warning) ++k.problems;
    }

    // The lists the editor fills from the user database: drop-down columns and
    // template parameters named by a plain name.
    const QSqlDatabase user = inst->Dm.Db().UserDb();
    for (const TClass& c : defs.Defs.ClassDef.Columns) {
        if (c.Reference.empty()) continue;
        std::vector<std::string> choices;
        QString error;
        // The choices are discarded: what counts is whether the list can be read.
        if (!ReadListChoices(user, QString::fromStdString(c.Reference), choices, &error))
            k.Problem("sysclass 列 " + c.FieldName + " の参照 '" + c.Reference + "': " + error.toStdString());
    }
    // Must follow the template and control checks, which fill parameterUses.
    for (const auto& [name, where] : k.parameterUses) {
        std::vector<std::string> choices;
        QString error;
        if (!ReadParameterChoices(user, QString::fromStdString(name), choices, &error))
            k.Problem(where + ": パラメータ " + name + " の一覧 (利用者データベース): " + error.toStdString());
    }

    problems += k.problems;
    // A document that cannot be read counts as one problem, and the remaining ones are still
    // checked.
    for (const std::string& path : args)
        if (!CheckDocument(ctx, defs.Defs, path)) ++problems;
    if (problems == 0) *ctx.out << "問題はありません\n";
    else *ctx.out << "問題が " << problems << " 件あります\n";
    return problems == 0 ? 0 : 1;
}

}  // namespace tavix::cli
