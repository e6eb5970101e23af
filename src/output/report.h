// One report from request to workbook and pages: what the preview, direct
// printing and tavix-cli share. Every refusal names the file and the reason.
#pragma once

#include <QString>

#include <string>

#include "definitions/settings.h"
#include "output/reportbuilder.h"
#include "output/renderer.h"

namespace tavix {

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

// Opens the template (converting .xls and .ods through the renderer, cached
// in cacheFolder), scans it and builds the report. False with a message.
bool BuildReportWorkbook(const ReportRequest& request, ReportRenderer& renderer, const QString& cacheFolder,
                         BuiltReport& report, QString* error, const ReportProgress& progress = {});

// The report's pages as a PDF file at pdfPath (written safely).
bool RenderReportPdf(const BuiltReport& report, ReportRenderer& renderer, const QString& pdfPath, QString* error);

}  // namespace tavix
