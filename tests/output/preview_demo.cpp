// The preview mode's widget on the sample estimate and the sample report
// template, for a look at it: a picture of the preview on a page.
//   tavix-preview-demo SAMPLE_FOLDER OUT.png [PAGE]
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>

#include <cstdio>

#include "definitions/loader.h"
#include "engine/docfile.h"
#include "output/companyinfo.h"
#include "output/report.h"
#include "output/windows/reportpreview.h"

using namespace tavix;

// Returns 64 for missing arguments, 1 when loading, building or saving the picture fails, and 0
// once the picture is written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavix-preview-demo SAMPLE_FOLDER OUT.png [PAGE]\n");
        return 64;
    }
    // Has to come before QApplication, whose constructor picks the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString sample = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Page 2 unless told otherwise. atoi gives 0 for text that is no number, and then the paging
    // loop below does not run.
    const int page = argc > 3 ? std::atoi(argv[3]) : 2;
    TSettings settings;
    settings.ReadAtStartup(sample);
    TDM dm;
    if (!dm.DataModule1Init(settings)) {
        std::fprintf(stderr, "%s\n", dm.Report().ErrorText().toUtf8().constData());
        return 1;
    }
    Document doc;
    TRecordData header;
    if (!ReadDocument(QFile::encodeName(sample + "/事務所改修見積.rsf").toStdString(), doc, header,
                      dm.Defs().Defs.ClassDef).ok)
        return 1;
    LinkRecords(doc);
    ReportRequest request;
    request.Defs = &dm.Defs().Defs;
    request.Doc = &doc;
    request.Node = doc.TopSheets().front();
    request.Options = ReportOptionsFrom(settings);
    request.TemplatePath = sample + "/見積書.xlsx";
    QString error;
    ReadCompanyInfo(dm.Db().SystemDb(), request.Company, &error);
    LibreOfficeRenderer renderer;
    BuiltReport report;
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Tavix"));
    auto* preview = new TReportPreview;
    // The frame takes ownership of the preview, so it is not deleted here.
    frame.setCentralWidget(preview);
    frame.resize(1000, 860);
    frame.show();
    // Lets the window be shown and laid out, so the preview has its real size before a report is
    // put into it.
    QApplication::processEvents();
    // ShowReport runs only if the workbook was built. Both report through the same error text, so
    // one message serves either failure.
    if (!BuildReportWorkbook(request, renderer, TavixCacheFolder(), report, &error) ||
        !preview->ShowReport(report, renderer, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    while (preview->CurrentPage() < page && preview->CurrentPage() < preview->PageCount()) preview->btnNextClick();
    preview->btnZoomInClick();
    // Handles the events left by the page moves and the zoom, so that the picture shows their
    // result.
    QApplication::processEvents();
    // The picture format follows from the file name's suffix.
    return frame.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
