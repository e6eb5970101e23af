// Printing through the sample report template, on the offscreen platform:
// filling a report of 1,000 rows (about 100 pages) into the workbook; a
// 10-page preview from the chosen template to the first page shown, split into
// building, LibreOffice and painting (with LibreOffice's first start on a new
// profile and its start on a kept one, then on a LibreOffice kept running);
// turning a page of the preview.
// Run: scripts/bench, or BUILD/bench/report_bench [work folder] [sample folder].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "definitions/loader.h"
#include "output/companyinfo.h"
#include "output/report.h"
#include "output/officeserver.h"
#include "output/windows/reportpreview.h"

using namespace tavix;

namespace {

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A summary sheet of `rows` priced rows and three total rows.
void MakeDocument(const Definitions& defs, Document& doc, int rows) {
    doc.Clear();
    const int n = defs.ColumnCount();
    TData* top = AppendChild(doc, nullptr, 0, n);
    top->Serial = 1;
    SetCellByName(defs, top, "品名", "内訳明細書");
    SetCellByName(defs, top, "工事名", "ベンチマーク工事");
    for (int i = 1; i <= rows; ++i) {
        TData* r = AppendChild(doc, top, 0, n);
        r->Serial = i;
        SetCellByName(defs, r, "品名", "タイルカーペット " + std::to_string(i));
        SetCellByName(defs, r, "規格", "500×500 ループパイル");
        SetCellByName(defs, r, "数量", std::to_string(10 + i % 90));
        SetCellByName(defs, r, "単位", i % 7 == 0 ? "式" : "㎡");
        SetCellByName(defs, r, "単価", "4200");
        SetCellByName(defs, r, "金額", std::to_string((10 + i % 90) * 4200));
    }
    for (const char* t : {"合計", "消費税", "税込合計"}) {
        TData* r = AppendChild(doc, top, 1, n);
        SetCellByName(defs, r, "品名", t);
        SetCellByName(defs, r, "金額", "123456789");
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString sample = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVIX_SAMPLE_DIR);
    QApplication app(argc, argv);

    TSettings settings;
    settings.ReadAtStartup(sample);
    TDM dm;
    if (!dm.DataModule1Init(settings)) {
        std::fprintf(stderr, "loading failed: %s\n", dm.Report().ErrorText().toUtf8().constData());
        return 1;
    }
    const Definitions& defs = dm.Defs().Defs;
    Document doc;
    ReportRequest request;
    request.Defs = &defs;
    request.Doc = &doc;
    request.Options = ReportOptionsFrom(settings);
    request.Options.SamePage = false;  // every 10 rows a page of their own
    request.TemplatePath = sample + QStringLiteral("/見積書.xlsx");
    QString error;
    ReadCompanyInfo(dm.Db().SystemDb(), request.Company, &error);
    LibreOfficeRenderer renderer(work + QStringLiteral("/report-bench-profile"));
    const QString cache = work + QStringLiteral("/report-bench-cache");

    // Filling 1,000 rows.
    MakeDocument(defs, doc, 1000);
    request.Node = doc.TopSheets().front();
    PreparedReport prepared;
    if (!PrepareReport(request, renderer, cache, prepared, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::vector<double> fill, prepare;
    BuiltReport big;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        PreparedReport p;
        PrepareReport(request, renderer, cache, p, &error);
        prepare.push_back(Ms(t));
        t.restart();
        FillReport(request, p, big, &error);
        fill.push_back(Ms(t));
    }
    std::printf("fill 1,000 rows: %d pages, %.1f KB workbook: %.1f ms median (template read and scan %.1f ms more)\n",
                big.Counts.PageCount, big.Workbook.size() / 1024.0, Median(fill), Median(prepare));

    // A 10-page preview: the cover and 9 body pages.
    MakeDocument(defs, doc, 87);
    request.Node = doc.TopSheets().front();
    // The editor's kept LibreOffice: its first preview pays the start unless
    // the template dialog was open long enough; the next ones do not.
    OfficeServerRenderer kept(work + QStringLiteral("/report-bench-office-profile"));
    kept.SetIdleTime(0);
    const std::pair<const char*, ReportRenderer*> runs[] = {
        {"new profile", &renderer}, {"kept profile", &renderer}, {"kept profile", &renderer},
        {"kept office, its start included", &kept}, {"kept office, running", &kept},
        {"kept office, running", &kept}};
    for (const auto& [run, renderer] : runs) {
        if (std::string(run) == "new profile") QDir(work + QStringLiteral("/report-bench-profile")).removeRecursively();
        TReportPreview preview;
        preview.resize(900, 1000);
        preview.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        renderer->WarmUp();
        BuiltReport report;
        if (!BuildReportWorkbook(request, *renderer, cache, report, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
        const double build = Ms(t);
        t.restart();
        const QString pdf = work + QStringLiteral("/report-bench.pdf");
        if (!RenderReportPdf(report, *renderer, pdf, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
        const double office = Ms(t);
        t.restart();
        preview.ShowPdf(pdf, report.Workbook, &error);
        preview.repaint();
        const double paint = Ms(t);
        if (renderer == &kept && kept.Unavailable())
            std::printf("  (kept office unavailable: %s)\n", kept.UnavailableReason().toUtf8().constData());
        std::printf("preview of %d pages (%s): %.0f ms = build %.1f + LibreOffice %.0f + first page %.1f\n",
                    preview.PageCount(), run, build + office + paint, build, office, paint);
        if (std::string(run) != "new profile") {
            std::vector<double> turns;
            while (preview.CurrentPage() < preview.PageCount()) {
                t.restart();
                preview.btnNextClick();
                preview.repaint();
                turns.push_back(Ms(t));
            }
            std::printf("  page turn: %.1f ms median, %.1f ms at most (%zu turns)\n", Median(turns),
                        *std::max_element(turns.begin(), turns.end()), turns.size());
        }
    }
    return 0;
}
