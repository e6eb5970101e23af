// End to end with the real LibreOffice: the sample estimate through the sample
// template to PDF, the same template as ".xls", printing the rendered pages,
// and the renderer's failures. Each conversion takes seconds, so there are few.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "definitions/loader.h"
#include "engine/docfile.h"
#include "output/companyinfo.h"
#include "output/report.h"
#include "output/windows/reportpreview.h"
#include "output/windows/reportprint.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

// Holds the settings, the sample estimate and its template; the path is fixed when the tests are
// built.
const QString SampleDir = QStringLiteral(TAVIX_SAMPLE_DIR);

// Counts the conversions it passes on.
class CountingRenderer : public ReportRenderer {
public:
    LibreOfficeRenderer Real;
    int Pdfs = 0, Workbooks = 0;
    // Counts before it converts, so a conversion that fails is counted as well. Whatever is not a
    // PDF counts as a workbook.
    bool Convert(const QString& in, const QString& out, RenderFormat f, QString* error) override {
        (f == RenderFormat::Pdf ? Pdfs : Workbooks)++;
        return Real.Convert(in, out, f, error);
    }
};

// pdftotext's text of each page.
QStringList PageTexts(const QString& pdf) {
    // Needs pdftotext on the path. The option -layout keeps a table row on one line, which the
    // search by line further down relies on, and "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext closes each page with a form feed, so the split leaves an empty piece at the end:
    // "A\fB\f" gives A, B and "". Taking one off makes the size the page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// gtest builds a new fixture for each test, so the cells one test changes do not reach the next.
// The request holds plain pointers into dm and doc, which therefore have to live as long as it
// does.
class LibreOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The steps build on each other: the settings lead to the definitions, and their ClassDef
        // is needed to read the document. The records are linked before the request takes a node
        // from them. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(settings.ReadAtStartup(SampleDir).isEmpty());
        ASSERT_TRUE(dm.DataModule1Init(settings)) << dm.Report().ErrorText().toStdString();
        TRecordData header;
        const std::string path = QFile::encodeName(SampleDir + QStringLiteral("/事務所改修見積.rsf")).toStdString();
        ASSERT_TRUE(ReadDocument(path, doc, header, dm.Defs().Defs.ClassDef).ok);
        LinkRecords(doc);
        request.Defs = &dm.Defs().Defs;
        request.Doc = &doc;
        request.Node = doc.TopSheets().at(0)->Rows;  // any node prints its whole tree
        request.Options = ReportOptionsFrom(settings);
        QString error;
        ASSERT_TRUE(ReadCompanyInfo(dm.Db().SystemDb(), request.Company, &error)) << error.toStdString();
        request.TemplatePath = SampleDir + QStringLiteral("/見積書.xlsx");
    }
    // Builds and renders the request; the page texts of the PDF.
    QStringList Render(const QString& name, BuiltReport& report) {
        QString error;
        // All calls within one test share this cache folder, which lets the ".xls" test see
        // whether a converted template is used again.
        EXPECT_TRUE(BuildReportWorkbook(request, renderer, work.filePath(QStringLiteral("cache")), report, &error))
            << error.toStdString();
        const QString pdf = work.filePath(name);
        EXPECT_TRUE(RenderReportPdf(report, renderer, pdf, &error)) << error.toStdString();
        return PageTexts(pdf);
    }
    // Declared first and so destroyed last: the folder is removed after the members below are
    // gone.
    QTemporaryDir work{QDir::tempPath() + QStringLiteral("/tavix-e2e-XXXXXX")};
    TSettings settings;
    TDM dm;
    Document doc;
    ReportRequest request;
    CountingRenderer renderer;
};

TEST_F(LibreOfficeTest, TheSampleEstimatePrintsItsCoverSheetsTotalsCompanyAndPageNumbers) {
    BuiltReport report;
    const QStringList pages = Render(QStringLiteral("sample.pdf"), report);
    EXPECT_EQ(report.Counts.CoverCount, 1);
    ASSERT_EQ(pages.size(), report.Counts.PageCount) << "one printed page per report page";
    // One cover and five body pages. The checks below index pages[1] to pages[5] and depend on
    // this ASSERT.
    ASSERT_EQ(pages.size(), 6);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(work.filePath(QStringLiteral("sample.pdf"))), QPdfDocument::Error::None);
    // A4 is 210 mm wide: 210 / 25.4 * 72 is about 595 points.
    EXPECT_NEAR(pdf.pagePointSize(0).width(), 595, 2) << "A4 as the template says";

    // The layout's blanks follow the faces' widths: runs of them count as one.
    const QString cover = QString(pages[0]).replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    // The amounts belong together: 7,373,800 and its tenth, 737,380, add up to the 8,111,180 of
    // the cover.
    for (const char* s : {"御 見 積 書", "M-2024-0610", "芝浦第一ビル 3階 事務所内装改修工事", "¥8,111,180", "7,373,800",
                          "737,380", "株式会社サンプル内装", "03-1234-5678", "山田 太郎", "Tavix 見積書"})
        EXPECT_TRUE(cover.contains(QString::fromUtf8(s))) << s << "\n" << cover.toStdString();
    EXPECT_FALSE(cover.contains(QStringLiteral("**"))) << "no marker is left";

    const QString& summary = pages[1];
    for (const char* s : {"床仕上工事", "3,453,000", "税込合計", "8,111,180", "株式会社サンプル内装"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(s))) << s << "\n" << summary.toStdString();
    // The print mask: 数量 is not printed where 単位 is 式 (the work sections are one lump sum each).
    for (const QString& line : summary.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("床仕上工事"))) continue;
        const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_TRUE(tokens.contains(QStringLiteral("式"))) << line.toStdString();
        // Finds a 1 standing by itself in front of 式, with or without blanks between them. The
        // check above makes sure that the unit itself was printed, so an empty line cannot pass as
        // masked.
        EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("(^|\\s)1\\s*式"))))
            << "masked quantity printed: " << line.toStdString();
    }
    const QString all = pages.join(QLatin1Char('\n'));
    for (const char* s : {"タイルカーペット", "1,344,000", "石膏ボード", "現場管理費", "OAフロア敷設"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << s;
    // The cover stands at index 0 and is not counted, so body page n is pages[n] and carries
    // "-n-". Blanks are removed first because the layout may put some between the dashes and the
    // number.
    for (int body = 1; body <= 5; ++body)
        EXPECT_TRUE(QString(pages[body]).remove(QLatin1Char(' ')).contains(QStringLiteral("-%1-").arg(body)))
            << "page number on body page " << body;
    EXPECT_FALSE(all.contains(QStringLiteral("**")));

    // The rendered pages printed through QPrinter: pages 2 to 3, two copies.
    QPrinter printer(QPrinter::HighResolution);
    // 100 dots per inch keep the printed page images small. As the output is a PDF file, the test
    // needs no real printer.
    printer.setResolution(100);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("printed.pdf")));
    QString error;
    // Pages 2 to 3 twice must come out as 2, 3, 2, 3, that is, copy by copy and not 2, 2, 3, 3.
    ASSERT_TRUE(PrintPdfPages(pdf, printer, {2, 3, 2}, &error)) << error.toStdString();
    QPdfDocument printed;
    ASSERT_EQ(printed.load(work.filePath(QStringLiteral("printed.pdf"))), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 4);
    // Brings a page of either document to the same 60 by 85 grey image. The first size, 300 by
    // 424, has the proportions of A4, and the second is a fifth of it.
    auto small = [](QPdfDocument& d, int i) {
        // Vector lines and their raster copy only agree once both are smoothed down.
        return PageOnPaper(d.render(i, QSize(300, 424)))
            .scaled(60, 85, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
    };
    // Adds up the grey differences pixel by pixel. Both images must have the same size, which
    // small() ensures; the largest sum, 60 * 85 * 255 = 1,300,500, fits a long.
    auto distance = [](const QImage& a, const QImage& b) {
        long sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum;
    };
    std::vector<QImage> source;
    for (int i = 0; i < pdf.pageCount(); ++i) source.push_back(small(pdf, i));
    std::vector<int> nearest;
    for (int i = 0; i < printed.pageCount(); ++i) {
        const QImage got = small(printed, i);
        // With -1 the first source page is taken whatever its distance. After that a page has to
        // be strictly closer, so a tie stays with the earlier one.
        int best = -1;
        long bestDistance = 0;
        for (int k = 0; k < static_cast<int>(source.size()); ++k) {
            const long d = distance(got, source[k]);
            if (best < 0 || d < bestDistance) best = k, bestDistance = d;
        }
        // The index counts from 0, the expected page numbers from 1.
        nearest.push_back(best + 1);
    }
    EXPECT_EQ(nearest, (std::vector<int>{2, 3, 2, 3})) << "each printed sheet looks most like its page";
}

TEST_F(LibreOfficeTest, AmountsWiderThanTheirColumnsPrintWholeNotAsHashes) {
    // A lump sum of hundreds of millions in the first breakdown, and the totals that follow from it.
    TData* row = doc.TopSheets().at(0)->Rows->Rows;
    ASSERT_NE(row, nullptr);
    for (const char* column : {"単価", "金額"}) SetCellByName(dm.Defs().Defs, row, column, "123456789012");
    // The cells are set directly, so this total is written by hand and need not be the sum of its
    // rows. It has thirteen digits, one more than the amount below it.
    SetCellByName(dm.Defs().Defs, doc.TopSheets().at(0)->Rows, "金額", "9876543210987");
    BuiltReport report;
    const QString all = Render(QStringLiteral("wide.pdf"), report).join(QLatin1Char('\n'));
    // A spreadsheet shows a number as a run of # when its column is too narrow, and the PDF would
    // print just that.
    EXPECT_FALSE(all.contains(QStringLiteral("###"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("123,456,789,012"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("9,876,543,210,987"))) << all.toStdString();
}

TEST_F(LibreOfficeTest, AnXlsTemplateIsConvertedOnceAndGivesTheSamePages) {
    BuiltReport fromXlsx;
    // The pages from the .xlsx template are the measure for those from its .xls copy.
    const QStringList want = Render(QStringLiteral("xlsx.pdf"), fromXlsx);
    ASSERT_FALSE(want.isEmpty());

    // The template as users have it: converted to .xls by LibreOffice itself.
    QProcess p;
    // A profile of its own keeps this soffice apart from a running LibreOffice, which would lock
    // the user's profile or take over the call. The option expects a file URL, not a path.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    p.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                        QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                                        work.path(), request.TemplatePath});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString xls = work.filePath(QStringLiteral("見積書.xls"));
    // soffice names its output after the template. The file is checked, not the exit code, and its
    // output is shown if the file is missing.
    ASSERT_TRUE(QFileInfo::exists(xls)) << p.readAll().toStdString();

    request.TemplatePath = xls;
    // Counts from here on, so that conversions from the first rendering do not matter.
    renderer.Workbooks = 0;
    BuiltReport fromXls;
    const QStringList got = Render(QStringLiteral("xls.pdf"), fromXls);
    EXPECT_EQ(renderer.Workbooks, 1);
    EXPECT_EQ(fromXls.Counts.PageCount, fromXlsx.Counts.PageCount);
    ASSERT_EQ(got.size(), want.size());
    // simplified() reduces runs of blanks and line breaks to one blank, so words and their order
    // have to agree but not the spacing of columns.
    for (int i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].simplified(), want[i].simplified()) << "page " << i + 1;

    // Cached by path and modification time.
    PreparedReport again;
    QString error;
    ASSERT_TRUE(PrepareReport(request, renderer, work.filePath(QStringLiteral("cache")), again, &error));
    EXPECT_EQ(renderer.Workbooks, 1) << "the conversion is reused";
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The content stays the same and the time alone moves. A whole minute ahead differs from the
    // old time even where the file system stores times coarsely.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(PrepareReport(request, renderer, work.filePath(QStringLiteral("cache")), again, &error));
    EXPECT_EQ(renderer.Workbooks, 2) << "a changed template is converted again";
    // The new conversion takes the place of the old one, so the cache does not grow with each
    // change of a template.
    EXPECT_EQ(QDir(work.filePath(QStringLiteral("cache/templates"))).entryList(QDir::Files).size(), 1);
}

TEST_F(LibreOfficeTest, RendererFailuresAreReportedAndLeaveNoFile) {
    // Serves two cases: as input that is no workbook, and as a program that exists but has no
    // right to be executed.
    const QString junk = work.filePath(QStringLiteral("junk.xlsx"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no workbook");
    f.close();
    const QString out = work.filePath(QStringLiteral("out.pdf"));
    struct Case {
        const char* Name;
        std::function<void(LibreOfficeRenderer&)> Setup;
        const char* Expect;
    };
    // Each case names a piece of the message that the user would read. A missing program gives the
    // same text whether it was set as a full path or as a name to be looked up.
    const std::vector<Case> cases = {
        {"not a workbook", [](LibreOfficeRenderer&) {}, "LibreOffice が変換できませんでした"},
        {"time limit", [](LibreOfficeRenderer& r) { r.SetTimeLimit(1); }, "秒以内に終わりませんでした"},
        {"no program", [](LibreOfficeRenderer& r) { r.SetProgram(QStringLiteral("/nonexistent/soffice")); },
         "を起動できません: ファイルがありません"},
        {"no program on the path", [](LibreOfficeRenderer& r) { r.SetProgram(QStringLiteral("tavix-no-such-office")); },
         "を起動できません: ファイルがありません"},
        {"not executable", [junk](LibreOfficeRenderer& r) { r.SetProgram(junk); }, "を起動できません: 実行が許可されていません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new renderer for each case, so a time limit or a program set for one does not carry
        // over to the next.
        LibreOfficeRenderer r(work.filePath(QStringLiteral("profile2")));
        c.Setup(r);
        QString error;
        EXPECT_FALSE(r.Convert(junk, out, RenderFormat::Pdf, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Expect))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("execve")) || error.contains(QStringLiteral("No such")))
            << "the system's English: " << error.toStdString();
        // The cases share one output path, so a file left by one of them would also fail those
        // after it.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

}  // namespace
}  // namespace tavix
