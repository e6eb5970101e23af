// Report templates as other programs write them: made by openpyxl, by
// LibreOffice, and by the project's own generator. Each filled workbook is
// read back by programs other than ours (a namespace-aware parser, openpyxl)
// and rendered to PDF.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "definitions/loader.h"
#include "engine/docfile.h"
#include "output/companyinfo.h"
#include "output/officeserver.h"
#include "output/report.h"
#include "output/safefile.h"

namespace tavix {
namespace {

// Runs the sample estimate through the whole report path with three templates in turn and checks
// the results with outside programs. The setup gathers settings, definitions, document and company
// values into one request; the loop changes only its template path, builds the workbook, saves it
// and hands it to the Python script. The same built report is then rendered to PDF and its text
// read back. The page count given by the builder is the measure for both outputs.
const QString SampleDir = QStringLiteral(TAVIX_SAMPLE_DIR);
const QString Tool = QStringLiteral(TAVIX_SOURCE_DIR "/tests/output/fixtures/workbook_tool.py");

// Code stays -1 unless the script reached a normal exit, so a comparison with 0 catches a failed
// start, a timeout and a crash alike.
struct ToolRun {
    int Code = -1;
    QString Out, Err;
};

ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(OfficeServerRenderer::DefaultPython(), QStringList{Tool} + args);
    ToolRun r;
    // False after two minutes, and also when the process never started; the caller then gets -1
    // with both texts empty.
    if (!p.waitForFinished(120000)) return r;
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // EXPECT and not ASSERT, since gtest's ASSERT macros can only stand in functions returning
    // void.
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(TemplateProducersTest, EveryProducersTemplateGivesAWorkbookOthersReadAndAPdf) {
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tavix-e2e-XXXXXX"));
    ASSERT_TRUE(work.isValid());
    TSettings settings;
    ASSERT_TRUE(settings.ReadAtStartup(SampleDir).isEmpty());
    TDM dm;
    ASSERT_TRUE(dm.DataModule1Init(settings)) << dm.Report().ErrorText().toStdString();
    Document doc;
    TRecordData header;
    const std::string path = QFile::encodeName(SampleDir + QStringLiteral("/事務所改修見積.rsf")).toStdString();
    // Reading needs the column definitions, so the data module has to be initialised before this
    // step.
    ASSERT_TRUE(ReadDocument(path, doc, header, dm.Defs().Defs.ClassDef).ok);
    LinkRecords(doc);
    ReportRequest request;
    // The request holds plain pointers into dm and doc; both must outlive the loop below.
    request.Defs = &dm.Defs().Defs;
    request.Doc = &doc;
    request.Node = doc.TopSheets().at(0);
    request.Options = ReportOptionsFrom(settings);
    QString error;
    ASSERT_TRUE(ReadCompanyInfo(dm.Db().SystemDb(), request.Company, &error)) << error.toStdString();

    LibreOfficeRenderer renderer(work.filePath(QStringLiteral("profile")));
    const QString openpyxl = work.filePath(QStringLiteral("openpyxl.xlsx"));
    const ToolRun made = RunTool({QStringLiteral("make"), openpyxl});
    ASSERT_EQ(made.Code, 0) << made.Err.toStdString();
    const QString libreoffice = work.filePath(QStringLiteral("libreoffice.xlsx"));
    // LibreOffice rewrites the workbook the script has just made, so these two templates start
    // from the same content and differ in who wrote the file.
    ASSERT_TRUE(renderer.Convert(openpyxl, libreoffice, RenderFormat::Xlsx, &error)) << error.toStdString();

    const std::vector<std::pair<const char*, QString>> producers = {
        {"openpyxl", openpyxl},
        {"LibreOffice", libreoffice},
        {"generator", SampleDir + QStringLiteral("/見積書.xlsx")},
    };
    for (const auto& [producer, templatePath] : producers) {
        SCOPED_TRACE(producer);
        request.TemplatePath = templatePath;
        BuiltReport report;
        ASSERT_TRUE(BuildReportWorkbook(request, renderer, work.filePath(QStringLiteral("cache")), report, &error))
            << error.toStdString();
        // The suffix keeps the result apart from the template: without it the openpyxl round would
        // overwrite openpyxl.xlsx.
        const QString book = work.filePath(QString::fromUtf8(producer) + QStringLiteral("-out.xlsx"));
        ASSERT_TRUE(SaveFileSafely(book, report.Workbook, &error)) << error.toStdString();

        const ToolRun checked = RunTool({QStringLiteral("check"), book});
        ASSERT_EQ(checked.Code, 0) << checked.Err.toStdString();
        // The script's output is counted as one line per sheet. Trimming first matters: "a\nb\n"
        // would otherwise split into three entries, the last one empty.
        const QStringList sheets = checked.Out.trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(sheets.size(), report.Counts.PageCount) << checked.Out.toStdString();
        for (const char* value : {"株式会社サンプル内装", "タイルカーペット", "床仕上工事"})
            EXPECT_TRUE(checked.Out.contains(QString::fromUtf8(value))) << value << "\n" << checked.Out.toStdString();
        EXPECT_FALSE(checked.Out.contains(QStringLiteral("**"))) << "no marker is left";

        const QString pdf = work.filePath(QString::fromUtf8(producer) + QStringLiteral(".pdf"));
        ASSERT_TRUE(RenderReportPdf(report, renderer, pdf, &error)) << error.toStdString();
        const QString text = PdfText(pdf);
        // pdftotext ends each page with a form feed, so their number is the number of PDF pages.
        EXPECT_EQ(text.count(QLatin1Char('\f')), report.Counts.PageCount);
        for (const char* value : {"株式会社サンプル内装", "タイルカーペット"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value << "\n" << text.toStdString();
    }
}

}  // namespace
}  // namespace tavix
