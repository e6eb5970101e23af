// print: the report of one tree of each document through a template
// workbook, as PDF or as the filled workbook. Many documents go through one
// LibreOffice kept running for the run; a document that fails is reported
// and the others still print.
#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "cli/installation.h"
#include "engine/docfile.h"
#include "engine/numbertext.h"
#include "output/companyinfo.h"
#include "output/officeserver.h"
#include "output/renderfonts.h"
#include "output/report.h"
#include "output/safefile.h"

namespace tavix::cli {

namespace {

const char Usage[] =
    "使い方: tavix-cli print DOC... --template T [--tree N] [--format pdf|xlsx] -o OUT\n"
    "  OUT: 文書が一つなら OUT.pdf か OUT.xlsx、いくつでも既存のフォルダ (文書ごとに 名前.pdf、--format xlsx で 名前.xlsx)\n";

// One document's report at outPath; false with the reason (empty when
// already reported).
struct PrintRun {
    Context& ctx;
    const TDefinitionSet& defs;
    ReportRequest base;
    int tree = 1;
    ReportRenderer& renderer;
    bool warnedFonts = false;
    std::map<int, std::unique_ptr<PreparedReport>> prepared;  // by tree class
    std::map<int, QString> refused;                           // a template that failed for that tree class

    bool One(const std::string& doc, const QString& outPath, bool pdf, std::string& reason, ReportCounts& counts) {
        Document document;
        TRecordData header;
        // The reader says itself what was wrong, with the file's name.
        if (!ReadCommandDocument(ctx, "print", doc, defs.Defs.ClassDef, document, header)) return false;
        const TData* node = nullptr;
        for (const TData* top : document.TopSheets())
            if (TreeClassIndex(top) == tree - 1) {
                node = top;
                break;
            }
        if (!node) {
            reason = doc + " にツリー " + std::to_string(tree) + " のシートがありません";
            return false;
        }
        ReportRequest request = base;
        request.Doc = &document;
        request.Node = node;
        const int cls = TreeClassIndex(node);
        QString error;
        if (refused.count(cls)) {
            reason = refused[cls].toStdString();
            return false;
        }
        if (!prepared.count(cls)) {
            auto p = std::make_unique<PreparedReport>();
            if (!PrepareReport(request, renderer, TavixCacheFolder(), *p, &error)) {
                refused[cls] = error;
                reason = error.toStdString();
                return false;
            }
            WarnFonts(*p);
            prepared[cls] = std::move(p);
        }
        BuiltReport report;
        if (!FillReport(request, *prepared[cls], report, &error)) {
            reason = error.toStdString();
            return false;
        }
        for (const std::string& w : report.Counts.Warnings) *ctx.err << "print: 警告: " << w << "\n";
        const bool ok = pdf ? RenderReportPdf(report, renderer, outPath, &error)
                            : SaveFileSafely(outPath, report.Workbook, &error);
        if (!ok) {
            reason = error.toStdString();
            return false;
        }
        counts = report.Counts;
        return true;
    }

    // Once per run: a template font the renderer has no face for prints in
    // the fallback face, not in the one the template meant.
    void WarnFonts(const PreparedReport& p) {
        if (warnedFonts) return;
        warnedFonts = true;
        for (const QString& name : FontsWithoutFace(WorkbookFontNames(p.Template.Parts())))
            *ctx.err << "print: 警告: テンプレートのフォント \"" << name.toStdString()
                     << "\" に当たる書体がありません。代わりの書体で印刷します。\n";
    }
};

}  // namespace

int Print(Context& ctx, const std::vector<std::string>& args) {
    std::vector<std::string> docs;
    std::string tmpl, out, format;
    int tree = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--template" || a == "-o" || a == "--tree" || a == "--format") && i + 1 >= args.size()) {
            *ctx.err << Usage;
            return 64;
        }
        if (a == "--template") tmpl = args[++i];
        else if (a == "-o") out = args[++i];
        else if (a == "--format") {
            format = args[++i];
            if (format != "pdf" && format != "xlsx") {
                *ctx.err << "print: --format は pdf か xlsx です: " << format << "\n" << Usage;
                return 64;
            }
        } else if (a == "--tree") {
            const std::string& n = args[++i];
            if (!IsNumeric(n) || n.find_first_not_of("0123456789") != std::string::npos || TextToInt(n) < 1) {
                *ctx.err << "print: --tree は 1 以上の整数です: " << n << "\n" << Usage;
                return 64;
            }
            tree = TextToInt(n);
        } else if (!a.empty() && a[0] != '-') docs.push_back(a);
        else {
            *ctx.err << Usage;
            return 64;
        }
    }
    if (docs.empty() || tmpl.empty() || out.empty()) {
        *ctx.err << Usage;
        return 64;
    }
    const QString outPath = QString::fromStdString(out);
    const bool folder = QFileInfo(outPath).isDir();
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (!folder) {
        if (docs.size() > 1) {
            *ctx.err << "print: 文書がいくつもあるときは -o に既存のフォルダを指定します: " << out << "\n" << Usage;
            return 64;
        }
        if ((suffix != QStringLiteral("pdf") && suffix != QStringLiteral("xlsx")) ||
            (!format.empty() && suffix.toStdString() != format)) {
            *ctx.err << Usage;
            return 64;
        }
        format = suffix.toStdString();
    }
    if (format.empty()) format = "pdf";
    const bool pdf = format == "pdf";

    auto inst = LoadInstallation(ctx);
    if (!inst) return 1;
    const TDefinitionSet& defs = inst->Defs();
    ReportRequest base;
    base.Defs = &defs.Defs;
    base.Options = ReportOptionsFrom(inst->Settings);
    // Relative to the working folder, as the user typed it.
    base.TemplatePath = QFileInfo(QString::fromStdString(tmpl)).absoluteFilePath();
    QString error;
    if (!ReadCompanyInfo(inst->Dm.Db().SystemDb(), base.Company, &error)) {
        *ctx.err << "print: " << error.toStdString() << "\n";
        return 1;
    }
    // One document pays one office start either way; several share the office kept running.
    std::unique_ptr<ReportRenderer> renderer;
    if (docs.size() > 1) renderer = std::make_unique<OfficeServerRenderer>();
    else renderer = std::make_unique<LibreOfficeRenderer>();
    PrintRun run{ctx, defs, base, tree, *renderer, false, {}, {}};

    int failed = 0;
    std::set<QString> written;
    const int total = static_cast<int>(docs.size());
    for (int i = 0; i < total; ++i) {
        const std::string& doc = docs[static_cast<size_t>(i)];
        const std::string name = QFileInfo(QString::fromStdString(doc)).fileName().toStdString();
        if (ctx.progress) *ctx.err << "\r\x1b[K" << (i + 1) << "/" << total << " " << name << std::flush;
        QString target = outPath;
        if (folder)
            target = QDir(outPath).filePath(QFileInfo(QString::fromStdString(doc)).completeBaseName() +
                                            QStringLiteral(".") + QString::fromStdString(format));
        std::string reason;
        ReportCounts counts;
        bool ok = false;
        if (!written.insert(QFileInfo(target).absoluteFilePath()).second)
            reason = target.toStdString() + " には先の文書を書き出しました (名前が重なります)";
        else
            ok = run.One(doc, target, pdf, reason, counts);
        if (ctx.progress) *ctx.err << "\r\x1b[K" << std::flush;
        if (!ok) {
            ++failed;
            if (!reason.empty()) *ctx.err << "print: " << (total > 1 ? name + ": " : std::string()) << reason << "\n";
            continue;
        }
        *ctx.out << target.toStdString() << ": " << counts.PageCount << " ページ (表紙 " << counts.CoverCount << ")\n";
    }
    if (total > 1 && failed)
        *ctx.err << "print: " << total << " 文書のうち " << failed << " 文書を印刷できませんでした\n";
    return failed ? 1 : 0;
}

}  // namespace tavix::cli
