// print: the report of one tree of each document through a template
// workbook, as PDF or as the filled workbook. Many documents go through
// offices kept running for the run; a document that fails is reported and
// the others still print.
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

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

// Offices kept for a run of many documents to PDF.
constexpr int KeptOffices = 2;

const char Usage[] =
    "使い方: tavix-cli print DOC... --template T [--tree N] [--format pdf|xlsx] -o OUT\n"
    "  OUT: 文書が一つなら OUT.pdf か OUT.xlsx、いくつでも既存のフォルダ (文書ごとに 名前.pdf、--format xlsx で 名前.xlsx)\n";

// The constant parts of a run, and each document's report.
struct PrintRun {
    Context& ctx;
    const TDefinitionSet& defs;
    ReportRequest base;
    int tree = 1;
    bool warnedFonts = false;
    std::map<int, std::unique_ptr<PreparedReport>> prepared;  // by tree class
    std::map<int, QString> refused;                           // a template that failed for that tree class

    // The document's filled workbook; false with the reason (empty when
    // already reported). renderer converts an old template format.
    bool Fill(const std::string& doc, ReportRenderer& renderer, BuiltReport& report, std::string& reason) {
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
        if (!FillReport(request, *prepared[cls], report, &error)) {
            reason = error.toStdString();
            return false;
        }
        for (const std::string& w : report.Counts.Warnings) *ctx.err << "print: 警告: " << w << "\n";
        return true;
    }

    // The document's report at outPath.
    bool One(const std::string& doc, ReportRenderer& renderer, const QString& outPath, bool pdf, std::string& reason,
             ReportCounts& counts) {
        BuiltReport report;
        if (!Fill(doc, renderer, report, reason)) return false;
        QString error;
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
        if (suffix != QStringLiteral("pdf") && suffix != QStringLiteral("xlsx")) {
            *ctx.err << "print: -o は .pdf か .xlsx のファイル名か、既存のフォルダです: " << out << "\n" << Usage;
            return 64;
        }
        if (!format.empty() && suffix.toStdString() != format) {
            *ctx.err << "print: --format " << format << " と -o の拡張子 ." << suffix.toStdString()
                     << " が合いません: " << out << "\n" << Usage;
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
    PrintRun run{ctx, defs, base, tree, false, {}, {}};

    struct Item {
        std::string doc, name;
        QString target;
        // Done: printed, or failed with reason (empty when messages say it).
        bool done = false, ok = false;
        std::string messages, reason;
        ReportCounts counts;
    };
    std::vector<Item> items;
    std::map<QString, std::string> targets;  // output path -> the document that takes it
    for (const std::string& doc : docs) {
        Item item;
        item.doc = doc;
        item.name = QFileInfo(QString::fromStdString(doc)).fileName().toStdString();
        item.target = outPath;
        if (folder)
            item.target = QDir(outPath).filePath(QFileInfo(QString::fromStdString(doc)).completeBaseName() +
                                                 QStringLiteral(".") + QString::fromStdString(format));
        const auto [taken, fresh] = targets.emplace(QFileInfo(item.target).absoluteFilePath(), doc);
        std::error_code ec;
        if (std::filesystem::equivalent(QFile::encodeName(item.target).toStdString(),
                                        QFile::encodeName(base.TemplatePath).toStdString(), ec)) {
            // The filled workbook has no markers left: the template would be gone.
            item.done = true;
            item.reason = item.target.toStdString() + " はﾚﾎﾟｰﾄ ﾌｧｲﾙそのものです (上書きしません)";
        } else if (!fresh) {
            // Whether the earlier one prints is not known yet: name it, claim nothing of it.
            item.done = true;
            item.reason = item.target.toStdString() + " は先の文書 " + taken->second + " の出力先です (名前が重なります)";
        }
        items.push_back(std::move(item));
    }
    const int total = static_cast<int>(items.size());
    int failed = 0, shown = 0;
    std::string progressLine;
    auto showProgress = [&](int i) {
        progressLine = std::to_string(i + 1) + "/" + std::to_string(total) + " " + items[static_cast<size_t>(i)].name;
        if (ctx.progress) *ctx.err << "\r\x1b[K" << progressLine << std::flush;
    };
    // In the documents' order, whichever finishes first.
    auto reportDone = [&] {
        if (shown >= total || !items[static_cast<size_t>(shown)].done) return;
        if (ctx.progress) *ctx.err << "\r\x1b[K";
        for (; shown < total && items[static_cast<size_t>(shown)].done; ++shown) {
            const Item& item = items[static_cast<size_t>(shown)];
            *ctx.err << item.messages;
            if (!item.ok) {
                ++failed;
                if (!item.reason.empty())
                    *ctx.err << "print: " << (total > 1 ? item.name + ": " : std::string()) << item.reason << "\n";
                continue;
            }
            *ctx.out << item.target.toStdString() << ": " << item.counts.PageCount << " ページ (表紙 "
                     << item.counts.CoverCount << ")\n";
        }
        if (ctx.progress && shown < total) *ctx.err << progressLine;
        *ctx.err << std::flush;
    };

    if (pdf && total > 1) {
        // LibreOffice spends most of a document's time on its sheets, one
        // after the other; kept offices side by side share the documents.
        // On a single processor they would only take turns.
        const int count = std::min({KeptOffices, total, std::max(1, QThread::idealThreadCount())});
        std::vector<std::unique_ptr<OfficeServerRenderer>> offices;
        for (int k = 0; k < count; ++k) {
            QString profile = LibreOfficeRenderer::DefaultProfileFolder();
            if (k > 0) profile += QStringLiteral("-%1").arg(k + 1);
            offices.push_back(std::make_unique<OfficeServerRenderer>(profile));
            offices.back()->WarmUp();
        }
        std::vector<int> working(offices.size(), -1);
        int next = 0;
        for (;;) {
            for (size_t k = 0; k < offices.size(); ++k) {
                // The next document filled while the other offices convert theirs.
                while (working[k] < 0 && next < total) {
                    const int i = next++;
                    Item& item = items[static_cast<size_t>(i)];
                    showProgress(i);
                    if (item.done) {
                        reportDone();
                        continue;
                    }
                    std::ostringstream messages;
                    std::ostream* err = ctx.err;
                    ctx.err = &messages;
                    BuiltReport report;
                    bool ok = run.Fill(item.doc, *offices[k], report, item.reason);
                    ctx.err = err;
                    item.messages = messages.str();
                    QString error;
                    if (ok && !BeginReportPdf(report, *offices[k], item.target, &error)) {
                        ok = false;
                        item.reason = error.toStdString();
                    }
                    if (ok) {
                        item.counts = report.Counts;
                        working[k] = i;
                    } else {
                        item.done = true;
                        reportDone();
                    }
                }
            }
            bool busy = false;
            for (size_t k = 0; k < offices.size(); ++k) {
                if (working[k] < 0) continue;
                busy = true;
                if (!offices[k]->Answered(5)) continue;
                Item& item = items[static_cast<size_t>(working[k])];
                QString error;
                item.ok = offices[k]->Finish(&error);
                if (!item.ok) item.reason = error.toStdString();
                item.done = true;
                working[k] = -1;
                reportDone();
            }
            if (!busy && next >= total) break;
        }
        for (auto& office : offices) office->StopSoon();
    } else {
        // One document pays one office start either way; several workbooks
        // share an office for old template formats.
        std::unique_ptr<ReportRenderer> renderer;
        if (total > 1) renderer = std::make_unique<OfficeServerRenderer>();
        else renderer = std::make_unique<LibreOfficeRenderer>();
        for (int i = 0; i < total; ++i) {
            Item& item = items[static_cast<size_t>(i)];
            showProgress(i);
            if (!item.done) {
                item.ok = run.One(item.doc, *renderer, item.target, pdf, item.reason, item.counts);
                item.done = true;
            }
            reportDone();
        }
    }
    if (total > 1 && failed)
        *ctx.err << "print: " << total << " 文書のうち " << failed << " 文書を印刷できませんでした\n";
    return failed ? 1 : 0;
}

}  // namespace tavix::cli
