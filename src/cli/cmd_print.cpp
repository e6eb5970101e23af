// print: the report of one tree of a document through a template workbook,
// as PDF or as the filled workbook.
#include <QDir>
#include <QFileInfo>

#include <ostream>

#include "cli/installation.h"
#include "engine/docfile.h"
#include "engine/numbertext.h"
#include "output/companyinfo.h"
#include "output/report.h"
#include "output/safefile.h"

namespace tavix::cli {

int Print(Context& ctx, const std::vector<std::string>& args) {
    const char* usage = "使い方: tavix-cli print DOC --template T [--tree N] -o OUT.pdf|OUT.xlsx\n";
    std::string doc, tmpl, out;
    int tree = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--template" || a == "-o" || a == "--tree") && i + 1 >= args.size()) {
            *ctx.err << usage;
            return 64;
        }
        if (a == "--template") tmpl = args[++i];
        else if (a == "-o") out = args[++i];
        else if (a == "--tree") {
            const std::string& n = args[++i];
            if (!IsNumeric(n) || n.find_first_not_of("0123456789") != std::string::npos || TextToInt(n) < 1) {
                *ctx.err << "print: --tree は 1 以上の整数です: " << n << "\n" << usage;
                return 64;
            }
            tree = TextToInt(n);
        } else if (doc.empty() && !a.empty() && a[0] != '-') doc = a;
        else {
            *ctx.err << usage;
            return 64;
        }
    }
    const QString outPath = QString::fromStdString(out);
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (doc.empty() || tmpl.empty() || out.empty() || (suffix != QStringLiteral("pdf") && suffix != QStringLiteral("xlsx"))) {
        *ctx.err << usage;
        return 64;
    }
    auto inst = LoadInstallation(ctx);
    if (!inst) return 1;
    const TDefinitionSet& defs = inst->Defs();

    Document document;
    const LeftToExit left(ctx, document);
    TRecordData header;
    if (!ReadCommandDocument(ctx, "print", doc, defs.Defs.ClassDef, document, header)) return 1;
    const TData* node = nullptr;
    for (const TData* top : document.TopSheets())
        if (TreeClassIndex(top) == tree - 1) {
            node = top;
            break;
        }
    if (!node) {
        *ctx.err << "print: " << doc << " にツリー " << tree << " のシートがありません\n";
        return 1;
    }

    ReportRequest request;
    request.Defs = &defs.Defs;
    request.Doc = &document;
    request.Node = node;
    request.Options = ReportOptionsFrom(inst->Settings);
    // Relative to the working folder, as the user typed it.
    request.TemplatePath = QFileInfo(QString::fromStdString(tmpl)).absoluteFilePath();
    QString error;
    if (!ReadCompanyInfo(inst->Dm.Db().SystemDb(), request.Company, &error)) {
        *ctx.err << "print: " << error.toStdString() << "\n";
        return 1;
    }
    LibreOfficeRenderer renderer;
    BuiltReport report;
    if (!BuildReportWorkbook(request, renderer, TavixCacheFolder(), report, &error)) {
        *ctx.err << "print: " << error.toStdString() << "\n";
        return 1;
    }
    for (const std::string& w : report.Counts.Warnings) *ctx.err << "print: 警告: " << w << "\n";
    const bool ok = suffix == QStringLiteral("pdf") ? RenderReportPdf(report, renderer, outPath, &error)
                                                    : SaveFileSafely(outPath, report.Workbook, &error);
    if (!ok) {
        *ctx.err << "print: " << error.toStdString() << "\n";
        return 1;
    }
    *ctx.out << out << ": " << report.Counts.PageCount << " ページ (表紙 " << report.Counts.CoverCount << ")\n";
    return 0;
}

}  // namespace tavix::cli
