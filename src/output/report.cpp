#include "output/report.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "output/safefile.h"
#include "output/xlsx.h"

namespace tavix {

ReportOptions ReportOptionsFrom(const TSettings& settings) {
    ReportOptions o;
    o.FirstPage = settings.FirstPage;
    o.PrintCover = settings.PrintCover;
    o.SamePage = settings.SamePage;
    return o;
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

bool BuildReportWorkbook(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                         BuiltReport& report, QString* error, const ReportProgress& progress) {
    const QString name = QFileInfo(request.TemplatePath).fileName();
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙ \"%1\": %2").arg(name, why);
        return false;
    };
    if (!request.Defs || !request.Doc || !request.Node) return fail(QStringLiteral("印刷するシートがありません。"));
    const Definitions& defs = *request.Defs;
    const int cls = TreeClassIndex(request.Node);
    if (cls < 0 || cls >= defs.TreeClassCount())
        return fail(QStringLiteral("シートのツリー分類 %1 が定義にありません。").arg(cls + 1));
    const std::string prefix = defs.TreeClasses[cls].Name;

    QString why;
    const QString xlsx = TemplateAsXlsx(request.TemplatePath, renderer, cacheFolder, &why);
    if (xlsx.isEmpty()) {
        if (error) *error = QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙを開けません: ") + why;
        return false;
    }
    XlsxWorkbook tmpl;
    std::string reason;
    if (!tmpl.Load(QFile::encodeName(xlsx).toStdString(), &reason)) return fail(QStringLiteral("読めません: ") + Q(reason));

    const TemplateScan scan = ScanTemplate(tmpl, defs.ClassDef, prefix, cls, request.Options.PrintCover);
    if (!scan.SheetWithoutRows.empty())
        return fail(QStringLiteral("シート \"%1\" に行のマーカー (\"**\" + 列名 + 番号) がありません。")
                        .arg(Q(scan.SheetWithoutRows)));
    if (scan.PageLayouts.empty() && scan.CoverCount == 0)
        return fail(QStringLiteral("シート \"%1\" がありません。").arg(Q(prefix + "1")));

    XlsxReportWriter writer(tmpl);
    report.Counts = BuildReport(defs, *request.Doc, request.Node, scan, request.Company, request.Options, writer,
                                progress);
    if (report.Counts.PageCount == 0) return fail(QStringLiteral("印刷する行がありません。"));
    report.Workbook.clear();
    if (!writer.Write(report.Workbook, &reason)) return fail(QStringLiteral("ブックを作れません: ") + Q(reason));
    return true;
}

bool RenderReportPdf(const BuiltReport& report, ReportRenderer& renderer, const QString& pdfPath, QString* error) {
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tavix-report-XXXXXX"));
    if (!work.isValid()) {
        if (error) *error = QStringLiteral("一時フォルダを作れません: ") + work.errorString();
        return false;
    }
    const QString book = work.filePath(QStringLiteral("report.xlsx"));
    if (!SaveFileSafely(book, report.Workbook, error)) return false;
    return renderer.Convert(book, pdfPath, RenderFormat::Pdf, error);
}

}  // namespace tavix
