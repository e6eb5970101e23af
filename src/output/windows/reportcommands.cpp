/*
 * Runs the preview and the print command for a report. Both go through Prepare, which asks for the
 * template, collects the request and scans the template, and then fill a workbook and have a
 * renderer turn it into a PDF. The preview leaves that last step to its widget, while printing
 * renders into a temporary folder, loads the PDF and sends it to the printer. The request, the
 * scan result and a renderer made on the spot are locals of the command, because filling and
 * rendering still use them after Prepare has returned.
 */
#include "output/windows/reportcommands.h"

#include <QApplication>
#include <QDir>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

#include "definitions/enginetext.h"
#include "definitions/settings.h"
#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "output/companyinfo.h"
#include "output/officeprocess.h"
#include "output/report.h"
#include "output/windows/reportprint.h"
#include "reference/waitcursor.h"

namespace tavix {

namespace {

// The request of a command, up to the scan; false when the command ends here.
bool Prepare(QWidget* frame, const ReportEnvironment& env, const Document& doc, const TData* node,
             ReportRequest& request, PreparedReport& prepared, std::unique_ptr<ReportRenderer>& own,
             ReportRenderer*& renderer) {
    if (!env.Defs || !env.Settings) return false;
    // A kept LibreOffice starts while the user chooses the template.
    if (env.Renderer) env.Renderer->WarmUp();
    const QString path = AskReportTemplate(frame, env.Settings->ProgramFolder);
    if (path.isEmpty()) return false;
    if (env.BeforeBuild) env.BeforeBuild();
    request.Defs = env.Defs;
    request.Doc = &doc;
    request.Node = node;
    request.Options = ReportOptionsFrom(*env.Settings);
    request.TemplatePath = path;
    QString error;
    if (!ReadCompanyInfo(env.SystemDb, request.Company, &error)) {
        ShowMessage(frame, error, MsgIcon::Error);
        return false;
    }
    if (!node) return false;
    renderer = env.Renderer;
    if (!renderer) {
        // The caller's own keeps this renderer alive, since it is used again for the PDF after
        // Prepare returns; one taken from env is only borrowed and own stays null.
        own = std::make_unique<LibreOfficeRenderer>();
        renderer = own.get();
    }
    const QString cache = env.CacheFolder.isEmpty() ? TavixCacheFolder() : env.CacheFolder;
    bool ok;
    {
        WaitCursor wait;
        ok = PrepareReport(request, *renderer, cache, prepared, &error);
    }
    if (!ok) ShowMessage(frame, error, MsgIcon::Error);
    return ok;
}

// Values that lost characters on the way into the workbook.
void ShowReportWarnings(QWidget* frame, const BuiltReport& report) {
    if (report.Counts.Warnings.empty()) return;
    QStringList lines;
    for (const std::string& w : report.Counts.Warnings) lines << ToQString(w);
    ShowMessage(frame, lines.join(QLatin1Char('\n')), MsgIcon::Warning);
}

}  // namespace

QString AskReportTemplate(QWidget* parent, const QString& programFolder) {
    FileDialogRequest req;
    req.title = QString::fromUtf8(ReportDialogTitle);
    req.folder = programFolder;
    req.filter = QString::fromUtf8(ReportDialogFilter);
    const FileDialogAnswer a = AskFile(parent, req);
    return a.accepted ? a.path : QString();
}

TReportPreview* StartReportPreview(QWidget* frame, const ReportEnvironment& env, const Document& doc,
                                   const TData* node, const std::function<void(TReportPreview*)>& enterPreviewMode) {
    ReportRequest request;
    PreparedReport prepared;
    std::unique_ptr<ReportRenderer> own;
    ReportRenderer* renderer = nullptr;
    if (!Prepare(frame, env, doc, node, request, prepared, own, renderer)) return nullptr;

    // Made only after Prepare has succeeded, so cancelling the template dialog or a failed scan
    // leaves the frame's mode as it was.
    auto* preview = new TReportPreview;
    preview->SetSaveFolder(env.Settings->ProgramFolder);
    if (env.MakePrinter) preview->SetPrinterFactory(env.MakePrinter);
    if (enterPreviewMode) enterPreviewMode(preview);
    // Lets the frame lay out and paint the preview before the build keeps this thread busy; the
    // starting zoom is later computed from the size of its viewport.
    QApplication::processEvents();

    QString error;
    BuiltReport report;
    bool ok;
    {
        WaitCursor wait;
        // The build runs on this thread, so the panel repaints only when events are processed
        // here. User input stays queued meanwhile, which keeps a click on the close button from
        // ending the preview in the middle of the build.
        ok = FillReport(request, prepared, report, &error, [preview](int pos, int max) {
            preview->SetProgress(pos, max);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        if (ok) {
            preview->SetStatus(QStringLiteral(" ページを作っています..."));
            preview->SetProgress(0, 0);  // busy while LibreOffice renders
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            ok = preview->ShowReport(report, *renderer, &error);
        }
    }
    if (!ok) {
        ShowMessage(frame, error, MsgIcon::Error);
        // Comes last because the preview mode answers closed() by leaving the mode and deleting
        // the preview; the pointer is neither used nor returned after it.
        emit preview->closed();
        return nullptr;
    }
    ShowReportWarnings(frame, report);
    return preview;
}

bool PrintReportNow(QWidget* frame, const ReportEnvironment& env, const Document& doc, const TData* node) {
    ReportRequest request;
    PreparedReport prepared;
    std::unique_ptr<ReportRenderer> own;
    ReportRenderer* renderer = nullptr;
    if (!Prepare(frame, env, doc, node, request, prepared, own, renderer)) return false;
    QString error;
    // Before the report is built: without a printer its work would be for nothing.
    const std::unique_ptr<QPrinter> printer = env.MakePrinter ? env.MakePrinter() : DefaultPrinter(&error);
    // A printer from env.MakePrinter leaves error untouched, so a null one gets the general text,
    // while DefaultPrinter brings its own.
    if (!printer) {
        ShowMessage(frame, error.isEmpty() ? QStringLiteral("プリンタがありません。") : error, MsgIcon::Error);
        return false;
    }
    bool ok;
    {
        WaitCursor wait;
        BuiltReport report;
        const std::unique_ptr<QTemporaryDir> folder = NewWorkFolder(QStringLiteral("tavix-print"));
        QTemporaryDir& work = *folder;
        const QString pdfPath = work.filePath(QStringLiteral("report.pdf"));
        ok = work.isValid();
        if (!ok) error = QStringLiteral("一時フォルダを作れません: ") + work.errorString();
        // The chain stops at the first step that fails, so error keeps the text of that step; the
        // PDF is rendered from the workbook that FillReport has just put into report.
        ok = ok && FillReport(request, prepared, report, &error) && RenderReportPdf(report, *renderer, pdfPath, &error);
        if (ok) ShowReportWarnings(frame, report);
        if (ok) {
            // Declared in an inner block so that the document lets go of the PDF file before the
            // folder object is destroyed.
            QPdfDocument pdf;
            ok = pdf.load(pdfPath) == QPdfDocument::Error::None;
            if (!ok) error = pdfPath + QStringLiteral(": PDF を読めません。");
            if (ok) {
                // Copies keeps its default, so a PDF of 12 pages prints pages 1 to 12 once.
                PrintChoice all;
                all.From = 1;
                all.To = pdf.pageCount();
                ok = PrintPdfPages(pdf, *printer, all, &error);
            }
        }
    }
    if (!ok && !error.isEmpty()) ShowMessage(frame, error, MsgIcon::Error);
    return ok;
}

}  // namespace tavix
