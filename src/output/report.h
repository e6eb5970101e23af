// One report from request to workbook and pages: what the preview, direct
// printing and tavix-cli share. Every refusal names the file and the reason.
#pragma once

#include <QString>

#include <string>

#include "definitions/settings.h"
#include "output/reportbuilder.h"
#include "output/renderer.h"
#include "output/xlsx.h"

namespace tavix {

class OfficeServerRenderer;

struct ReportRequest {
    const Definitions* Defs = nullptr;
    const Document* Doc = nullptr;
    const TData* Node = nullptr;  // the selected node of the sheet tree
    ReportOptions Options;
    CompanyInfo Company;
    QString TemplatePath;  // .xlsx, .xls or .ods
};

ReportOptions ReportOptionsFrom(const TSettings& settings);

struct BuiltReport {
    std::string Workbook;  // the filled .xlsx
    ReportCounts Counts;
};

// A template opened and scanned for one report.
struct PreparedReport {
    XlsxWorkbook Template;
    TemplateScan Scan;
};

// Opens the template (converting .xls and .ods through the renderer, cached
// in cacheFolder) and scans it for the request's tree. False with a message:
// a template that cannot be read, a page sheet without row markers, no cover
// and no page sheet.
bool PrepareReport(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                   PreparedReport& prepared, QString* error);
// Builds the report into a workbook. False with a message when it has no page.
bool FillReport(const ReportRequest& request, const PreparedReport& prepared, BuiltReport& report, QString* error,
                const ReportProgress& progress = {});
// Both.
bool BuildReportWorkbook(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                         BuiltReport& report, QString* error, const ReportProgress& progress = {});

// The report's pages as a PDF file at pdfPath (written safely).
bool RenderReportPdf(const BuiltReport& report, ReportRenderer& renderer, const QString& pdfPath, QString* error);
// The same begun on a kept office, whose Finish then gives the result; false
// (nothing begun) when the workbook cannot be handed over.
bool BeginReportPdf(const BuiltReport& report, OfficeServerRenderer& office, const QString& pdfPath, QString* error);

}  // namespace tavix
