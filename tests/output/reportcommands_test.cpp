// The frame's preview and print commands on the sample installation, with a
// renderer that draws one PDF page per workbook sheet instead of LibreOffice.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

#include "definitions/loader.h"
#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "engine/docfile.h"
#include "output/renderer.h"
#include "output/report.h"
#include "output/windows/reportcommands.h"
#include "output/xlsx.h"
#include "../qt_printers.h"
#include "sheetpage_renderer.h"

namespace tavix {
namespace {

using testing::SheetPageRenderer;

// Drives the preview and print commands from the template dialog to the finished pages, with
// handlers in place of dialogs and message boxes. SetUp loads the sample settings, definitions and
// document and points a ReportEnvironment at them; a test sets the dialog's answer and then calls
// a command. What happened is read from the recorded dialog request, the messages, the renderer's
// counters and the preview widget passed to the callback. A derived fixture skips the dialog and
// calls the prepare and fill steps itself.
class ReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.ReadAtStartup(QStringLiteral(TAVIX_SAMPLE_DIR)).isEmpty());
        // The steps build on each other: the data module needs the settings, the document needs
        // the column definitions, and linking needs the records that were read.
        ASSERT_TRUE(dm.DataModule1Init(settings));
        TRecordData header;
        ASSERT_TRUE(ReadDocument(QFile::encodeName(settings.ProgramFolder + "/事務所改修見積.rsf").toStdString(), doc,
                                 header, dm.Defs().Defs.ClassDef)
                        .ok);
        LinkRecords(doc);
        // env borrows pointers to other members of the fixture and owns none of them.
        env.Defs = &dm.Defs().Defs;
        env.Settings = &settings;
        env.SystemDb = dm.Db().SystemDb();
        env.Renderer = &renderer;
        env.CacheFolder = dir.filePath("cache");
        // Prints to a PDF file in the temporary folder, so the tests need no real printer and can
        // open the result.
        env.MakePrinter = [this]() {
            auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(dir.filePath("printed.pdf"));
            return p;
        };
        // Records the request and answers at once. An empty answer means the user cancelled.
        oldDialogs = SetFileDialogHandler([this](const FileDialogRequest& r) {
            asked = r;
            FileDialogAnswer a;
            a.accepted = !answer.isEmpty();
            a.path = answer;
            return a;
        });
        oldMessages = SetMessageHandler([this](const MessageRequest& r) {
            messages << r.text;
            return MsgAnswer::Ok;
        });
    }
    void TearDown() override {
        // The handlers capture this fixture, so the previous ones must be back before it is
        // destroyed.
        SetFileDialogHandler(oldDialogs);
        SetMessageHandler(oldMessages);
    }
    // The callback plays the frame that takes in the preview widget. That it ran at all is the
    // sign that preview mode was entered, which the refusal tests read from entered.
    TReportPreview* Preview() {
        return StartReportPreview(&frame, env, doc, doc.TopSheets().front(), [this](TReportPreview* p) {
            entered = p;
            p->setParent(&frame);
            p->resize(800, 900);
            p->show();
        });
    }

    QTemporaryDir dir;
    TSettings settings;
    TDM dm;
    Document doc;
    SheetPageRenderer renderer;
    ReportEnvironment env;
    // Parent of the preview widgets, which are destroyed with it. Declared after doc, renderer and
    // env, it goes before them, so a preview never outlives what it was made from.
    QWidget frame;
    TReportPreview* entered = nullptr;
    // The path the file dialog returns; empty stands for cancel.
    QString answer;
    FileDialogRequest asked;
    QStringList messages;
    FileDialogHandler oldDialogs;
    MessageHandler oldMessages;
};

TEST_F(ReportCommandsTest, PreviewAsksForTheTemplateEntersPreviewModeAndShowsThePages) {
    answer = settings.ProgramFolder + "/見積書.xlsx";
    TReportPreview* p = Preview();
    EXPECT_EQ(renderer.WarmUps, 1) << "a kept renderer starts while the dialog is open";
    EXPECT_EQ(asked.title, QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙを開く"));
    EXPECT_EQ(asked.folder, settings.ProgramFolder);
    EXPECT_FALSE(asked.save);
    for (const char* pattern : {"*.xlsx", "*.xls", "*.ods"}) EXPECT_TRUE(asked.filter.contains(pattern)) << pattern;
    ASSERT_NE(p, nullptr) << messages.join("\n").toStdString();
    EXPECT_EQ(p, entered);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(p->PageCount(), 6);
    EXPECT_EQ(renderer.LastSheets.size(), 6u);
    EXPECT_EQ(p->CurrentPage(), 1);
    EXPECT_EQ(p->pnlProgress->text(), QStringLiteral(" ﾍﾟｰｼﾞ 1"));
    EXPECT_TRUE(p->btnNext->isEnabled());
}

TEST_F(ReportCommandsTest, CancelOrNoNodeDoesNothing) {
    answer.clear();
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(entered, nullptr);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(renderer.Calls, 0);

    // A usable template is set, so the missing node alone has to stop both commands, and without a
    // message.
    answer = settings.ProgramFolder + "/見積書.xlsx";
    EXPECT_EQ(StartReportPreview(&frame, env, doc, nullptr, [this](TReportPreview* p) { entered = p; }), nullptr);
    EXPECT_FALSE(PrintReportNow(&frame, env, doc, nullptr));
    EXPECT_EQ(entered, nullptr);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportCommandsTest, ATemplateThatCannotServeIsRefusedBeforePreviewMode) {
    // A page sheet without numbered markers.
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The smallest workbook that opens: the package relations lead to the workbook, and that leads
    // by id to one sheet named 見積1. Its only cell holds **品名 without a number, a header marker, so
    // the sheet offers no slot for rows.
    std::map<std::string, std::string> parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"r\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"見積1\" "
                            "sheetId=\"1\" r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"s\" Type=\"" + rel + "/worksheet\" Target=\"sheet.xml\"/></Relationships>"},
        {"xl/sheet.xml", "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>**品名"
                         "</t></is></c></row></sheetData></worksheet>"}};
    std::vector<std::pair<std::string, const std::string*>> entries;
    // The list stores addresses of the strings in parts. The binding must stay a reference, since
    // the address of a copy would dangle after each step.
    for (const auto& [n, b] : parts) entries.emplace_back(n, &b);
    std::string zip, error;
    ASSERT_TRUE(WriteZip(entries, zip, &error));
    answer = dir.filePath("行なし.xlsx");
    QFile f(answer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip.data(), zip.size());
    f.close();

    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(entered, nullptr) << "refused before preview mode";
    ASSERT_EQ(messages.size(), 1);
    // The message has to name both the file and the sheet, so the user knows what to correct.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("行なし.xlsx")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("シート \"見積1\" に行のマーカー"))) << messages[0].toStdString();
}

TEST_F(ReportCommandsTest, ARendererFailureAfterEnteringPreviewModeLeavesIt) {
    answer = settings.ProgramFolder + "/見積書.xlsx";
    renderer.Fail = QStringLiteral("LibreOffice が変換できませんでした: 壊れています");
    std::unique_ptr<QSignalSpy> closed;
    TReportPreview* p = StartReportPreview(&frame, env, doc, doc.TopSheets().front(), [&](TReportPreview* w) {
        entered = w;
        w->setParent(&frame);
        // The widget first exists inside this callback and the failure follows soon after, so the
        // spy is attached here. The pointer lives outside so that the count can be read after the
        // command has returned.
        closed = std::make_unique<QSignalSpy>(w, &TReportPreview::closed);
    });
    // The command returns null even though the callback had already received a widget, so a caller
    // can't rely on the callback alone to know that the preview stands.
    EXPECT_EQ(p, nullptr);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(closed->count(), 1) << "the frame leaves preview mode";
    // The renderer's own text reaches the user unchanged and only once.
    EXPECT_EQ(messages, QStringList{renderer.Fail});
}

TEST_F(ReportCommandsTest, PrintNowPrintsEveryPageWithoutTheDialog) {
    answer = settings.ProgramFolder + "/見積書.xlsx";
    ASSERT_TRUE(PrintReportNow(&frame, env, doc, doc.TopSheets().front())) << messages.join("\n").toStdString();
    QPdfDocument printed;
    ASSERT_EQ(printed.load(dir.filePath("printed.pdf")), QPdfDocument::Error::None);
    // Same template and document as in the preview test, so paper and preview must have the same
    // number of pages.
    EXPECT_EQ(printed.pageCount(), 6);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportCommandsTest, PrintNowWithoutAPrinterSaysSoBeforeBuildingTheReport) {
    answer = settings.ProgramFolder + "/見積書.xlsx";
    // An empty pointer is how the environment reports that there is no printer.
    env.MakePrinter = [] { return std::unique_ptr<QPrinter>(); };
    EXPECT_FALSE(PrintReportNow(&frame, env, doc, doc.TopSheets().front()));
    EXPECT_EQ(messages, QStringList{QStringLiteral("プリンタがありません。")});
    EXPECT_EQ(renderer.Calls, 0) << "nothing rendered for no printer";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("printed.pdf")));
}

// The report built straight from the sample (no dialog).
class ReportBuildTest : public ReportCommandsTest {
protected:
    void SetUp() override {
        ReportCommandsTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only; without this
        // check the lines below would use a document that was never loaded.
        if (HasFatalFailure()) return;
        request.Defs = env.Defs;
        request.Doc = &doc;
        request.Node = doc.TopSheets().front();
        request.Options = ReportOptionsFrom(settings);
        request.TemplatePath = settings.ProgramFolder + "/見積書.xlsx";
        QString error;
        // Preparing is kept apart from filling, so a test can change the document in between or
        // fill more than once from the same prepared template.
        ASSERT_TRUE(PrepareReport(request, renderer, env.CacheFolder, prepared, &error)) << error.toStdString();
        // A text column that the summary sheet's page prints in its row slots.
        const TClassDef& cat = env.Defs->ClassDef;
        // The test on column < 0 keeps the first text column and ignores later ones; -1 means none
        // was found, which the assertion after the loop catches.
        for (int c : prepared.Scan.PageLayouts.at(0).RowFields)
            if (cat.Columns[c].ValueType == 0 && column < 0) column = c;
        ASSERT_GE(column, 0);
    }
    ReportRequest request;
    PreparedReport prepared;
    int column = -1;
};

TEST_F(ReportBuildTest, AnAllocationFailureWhileBuildingFailsTheReportNotTheProgram) {
    BuiltReport report;
    QString error;
    // Position 0 is let through, so the exception comes when filling is already under way.
    // FillReport has to turn it into an error that names the template.
    EXPECT_FALSE(FillReport(request, prepared, report, &error, [](int position, int) {
        if (position > 0) throw std::bad_alloc();
    }));
    EXPECT_TRUE(error.contains(QStringLiteral("メモリーが足りません"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("見積書.xlsx"))) << error.toStdString();
    // A failed build must leave no partly written workbook in the report.
    EXPECT_TRUE(report.Workbook.empty());
    // The same template and document build once memory is there.
    EXPECT_TRUE(FillReport(request, prepared, report, &error)) << error.toStdString();
}

TEST_F(ReportBuildTest, ValuesXmlCannotCarryAreReplacedAndCountedWhereTheyStand) {
    TData* top = doc.TopSheets().front();
    // The second row of the top sheet: Rows is the first child and Next its sibling. It needs rows
    // of its own, or it would get no page and its value would be printed only once.
    TData* second = top->Rows->Next;
    // A breakdown sheet: its value stands in row slot 2 of the summary page and heads its own page.
    ASSERT_TRUE(second && second->Rows);
    // Two things XML cannot hold: EF BF BF is U+FFFF, and ED B2 80 is half of a surrogate pair
    // encoded on its own. Each three-byte sequence is replaced by a single U+FFFD.
    second->SetValues(column, "床\xEF\xBF\xBF仕上\xED\xB2\x80");
    BuiltReport report;
    QString error;
    ASSERT_TRUE(FillReport(request, prepared, report, &error)) << error.toStdString();
    // Two replacements in one value that is printed twice, in the summary row and as the heading
    // of its own page, make 4 replacements and two warnings.
    EXPECT_EQ(report.Counts.ReplacedCharacters, 4);
    ASSERT_EQ(report.Counts.Warnings.size(), 2u);
    const std::string field = env.Defs->ClassDef.Columns[column].FieldName;
    for (const std::string& w : report.Counts.Warnings) {
        // Both warnings give the place in the document, row 2 of the top sheet, even for the copy
        // that heads the lower page, because that is where the user can correct it.
        EXPECT_NE(w.find("シート \"" + TreeCaption(*env.Defs, top) + "\" の 2 行目、列 \"" + field + "\""),
                  std::string::npos) << w;
        EXPECT_NE(w.find("2 個を U+FFFD"), std::string::npos) << w;
    }

    XlsxWorkbook book;
    std::string why;
    ASSERT_TRUE(book.LoadBytes(report.Workbook, &why)) << why;
    // On the summary page, in the slot the row was given.
    const PageLayout& layout = prepared.Scan.PageLayouts[0];
    // Page sheets are counted from 0 with the covers first, so the cover count is the index of the
    // first page after them, the summary page.
    const std::string page = XlsxReportWriter::PageSheetName(prepared.Scan.CoverCount);
    int found = 0;
    for (int slot = 1; slot <= layout.RowsPerPage; ++slot)
        for (const std::string& ref : prepared.Template.MarkerCells(layout.Worksheet, "**" + field + std::to_string(slot)))
            if (book.Cell(page, ref).Text == "床\xEF\xBF\xBD仕上\xEF\xBF\xBD") ++found;
    // All slots are searched, so this also shows that the cleaned value stands in exactly one of
    // them.
    EXPECT_EQ(found, 1);

    // The editor tells the user, once, after the pages are shown.
    answer = request.TemplatePath;
    ASSERT_NE(Preview(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    // The preview builds the same changed document again, so its single message must hold the same
    // two warnings in the same order, one per line.
    EXPECT_EQ(messages[0].toStdString(), report.Counts.Warnings[0] + "\n" + report.Counts.Warnings[1]);
}

}  // namespace
}  // namespace tavix
