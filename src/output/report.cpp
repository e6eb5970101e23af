/*
 * Takes a report from request to filled workbook and on to PDF. Preparing checks the request, gets
 * the template as ".xlsx" and scans its sheets; filling lets BuildReport drive a writer over that
 * template and stores the resulting bytes; rendering puts those bytes into a temporary file for a
 * renderer to read. Filling depends on a successful preparation of the same request, which has
 * checked its pointers and its tree class. The inner functions do the steps, and wrappers around
 * them turn running out of memory into an ordinary failure with a message.
 */
#include "output/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <new>
#include <stdexcept>

#include "output/officeprocess.h"
#include "output/officeserver.h"
#include "output/safefile.h"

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

QString Refusal(const ReportRequest& request, const QString& why) {
    return QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙ \"%1\": %2").arg(QFileInfo(request.TemplatePath).fileName(), why);
}

QString OutOfMemory(const ReportRequest& request) {
    return Refusal(request, QStringLiteral("帳票を作るためのメモリーが足りません。"));
}

bool Prepare(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
             PreparedReport& prepared, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = Refusal(request, why);
        return false;
    };
    // Fill dereferences these pointers without a test of its own, so this check covers it too.
    if (!request.Defs || !request.Doc || !request.Node) return fail(QStringLiteral("印刷するシートがありません。"));
    const Definitions& defs = *request.Defs;
    const int cls = TreeClassIndex(request.Node);
    // Guards the index into TreeClasses below. The message counts classes from 1, hence the added
    // one.
    if (cls < 0 || cls >= defs.TreeClassCount())
        return fail(QStringLiteral("シートのツリー分類 %1 が定義にありません。").arg(cls + 1));
    // The class name doubles as the prefix of its page sheets: the scan looks for the name
    // followed by 1, 2 and so on.
    const std::string prefix = defs.TreeClasses[cls].Name;

    QString why;
    const QString xlsx = TemplateAsXlsx(request.TemplatePath, renderer, cacheFolder, &why);
    if (xlsx.isEmpty()) {
        if (error) *error = QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙを開けません: ") + why;
        return false;
    }
    std::string reason;
    if (!prepared.Template.Load(QFile::encodeName(xlsx).toStdString(), &reason))
        return fail(QStringLiteral("読めません: ") + Q(reason));
    // PrintCover takes effect here and lives on as the scan's CoverCount. Changing the option
    // between preparing and filling therefore changes nothing.
    prepared.Scan = ScanTemplate(prepared.Template, defs.ClassDef, prefix, cls, request.Options.PrintCover);
    // Tested before the next condition because such a sheet is also in PageLayouts, so the
    // template would otherwise pass.
    if (!prepared.Scan.SheetWithoutRows.empty())
        return fail(QStringLiteral("シート \"%1\" に行のマーカー (\"**\" + 列名 + 番号) がありません。")
                        .arg(Q(prepared.Scan.SheetWithoutRows)));
    // A template with covers alone is accepted; it gives a report without body pages.
    if (prepared.Scan.PageLayouts.empty() && prepared.Scan.CoverCount == 0)
        return fail(QStringLiteral("シート \"%1\" がありません。").arg(Q(prefix + "1")));
    return true;
}

bool Fill(const ReportRequest& request, const PreparedReport& prepared, BuiltReport& report, QString* error,
          const ReportProgress& progress) {
    XlsxReportWriter writer(prepared.Template);
    report.Counts = BuildReport(*request.Defs, *request.Doc, request.Node, prepared.Scan, request.Company,
                                request.Options, writer, progress);
    // Happens when there is no cover and no sheet of the printed tree class has rows. Covers alone
    // already count as pages.
    if (report.Counts.PageCount == 0) {
        if (error) *error = Refusal(request, QStringLiteral("印刷する行がありません。"));
        return false;
    }
    report.Workbook.clear();
    std::string reason;
    if (!writer.Write(report.Workbook, &reason)) {
        if (error) *error = Refusal(request, QStringLiteral("ブックを作れません: ") + Q(reason));
        return false;
    }
    return true;
}

}  // namespace

// A template or a document too big for memory fails the report, never the program.
bool PrepareReport(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                   PreparedReport& prepared, QString* error) {
    // bad_alloc comes from a refused allocation, length_error from a container asked to grow
    // beyond its maximum size. The empty handlers lead to the shared message below; other
    // exceptions pass through to the caller.
    try {
        return Prepare(request, renderer, cacheFolder, prepared, error);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (error) *error = OutOfMemory(request);
    return false;
}

bool FillReport(const ReportRequest& request, const PreparedReport& prepared, BuiltReport& report, QString* error,
                const ReportProgress& progress) {
    try {
        return Fill(request, prepared, report, error, progress);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Drops a half-made workbook and its counts, so that a failed call leaves nothing that looks
    // like a result.
    report = {};
    if (error) *error = OutOfMemory(request);
    return false;
}

bool BuildReportWorkbook(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                         BuiltReport& report, QString* error, const ReportProgress& progress) {
    // Holds the template for this one report. A caller that fills several times can keep a
    // PreparedReport itself and call the two steps separately.
    PreparedReport prepared;
    return PrepareReport(request, renderer, cacheFolder, prepared, error) &&
           FillReport(request, prepared, report, error, progress);
}

namespace {

// The workbook as a file of its own for convert.
bool WithWorkbookFile(const BuiltReport& report, const std::function<bool(const QString&, QString*)>& convert,
                      QString* error) {
    // The report inside is the user's alone, and a killed run's copy goes at the next one.
    const std::unique_ptr<QTemporaryDir> folder = NewWorkFolder(QStringLiteral("tavix-report"));
    // The folder lives until this function returns and is then removed with the workbook in it.
    // Whatever convert needs from the file must be read or copied before convert returns.
    QTemporaryDir& work = *folder;
    if (!work.isValid()) {
        if (error) *error = QStringLiteral("一時フォルダを作れません: ") + work.errorString();
        return false;
    }
    const QString book = work.filePath(QStringLiteral("report.xlsx"));
    // A file of our own temporary folder, read once by the renderer: no need
    // to wait for the disk as a user's file does (the PDF is written safely).
    QFile f(book);
    const qint64 size = static_cast<qint64>(report.Workbook.size());
    // A short write counts as a failure. The flush is tested as well, because write may only fill
    // a buffer and a full disk can show up first when it is emptied.
    if (!f.open(QIODevice::WriteOnly) || f.write(report.Workbook.data(), size) != size || !f.flush()) {
        if (error) *error = book + QStringLiteral(": 書けません: ") + f.errorString();
        return false;
    }
    // Closed before convert runs, since another process may open the file.
    f.close();
    return convert(book, error);
}

// Covers the copying and the conversion alike. The message names no template, as a BuiltReport
// does not carry the request.
bool WithWorkbookFileSafely(const BuiltReport& report, const std::function<bool(const QString&, QString*)>& convert,
                            QString* error) {
    try {
        return WithWorkbookFile(report, convert, error);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (error) *error = QStringLiteral("帳票を作るためのメモリーが足りません。");
    return false;
}

}  // namespace

bool RenderReportPdf(const BuiltReport& report, ReportRenderer& renderer, const QString& pdfPath, QString* error) {
    return WithWorkbookFileSafely(
        report, [&](const QString& book, QString* why) { return renderer.Convert(book, pdfPath, RenderFormat::Pdf, why); },
        error);
}

bool BeginReportPdf(const BuiltReport& report, OfficeServerRenderer& office, const QString& pdfPath, QString* error) {
    // The office copies the workbook into its own folder at once: this one may go right after.
    return WithWorkbookFileSafely(
        report,
        [&](const QString& book, QString*) {
            // True means no more than that the workbook was handed over; how the conversion itself
            // went is not known at this point.
            office.Begin(book, pdfPath, RenderFormat::Pdf);
            return true;
        },
        error);
}

}  // namespace tavix
