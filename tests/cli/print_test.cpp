// tavix-cli print on the sample installation: the filled workbook, the
// refusals and the usage errors (the PDF path runs LibreOffice: tests/cli's
// cli.print_sample_pdf).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../output/fake_office.h"
#include "cli/installation.h"
#include "output/renderer.h"
#include "engine/docfile.h"
#include "output/xlsx.h"
#include "output/zipparts.h"

namespace tavix::cli {
namespace {

// SampleDir has to stand first: strings at namespace scope are initialised in the order they are
// written, and the next two are built from it.
const std::string SampleDir = TAVIX_SAMPLE_DIR;
const std::string SampleDoc = SampleDir + "/事務所改修見積.rsf";
const std::string SampleTemplate = SampleDir + "/見積書.xlsx";

// What one print run left behind. The two streams stay apart because finished files are reported
// on out, while refusals, warnings and progress go to err, and the tests check each for what it
// must not hold as well.
struct Outcome {
    int rc = 0;
    std::string out, err;
};

// Runs Print in this process, without the program's own argument handling, so args starts after
// the command's name. The status comes back as 0 when everything printed, 1 when a document or
// template was refused and 64 for a usage error. Progress is off by default, which lets a test
// compare err as a whole.
Outcome RunPrint(const std::vector<std::string>& args, bool progress = false) {
    EnsureQtApplication();
    std::ostringstream out, err;
    // An empty input: anything that tried to ask a question would meet the end of the stream at
    // once instead of waiting.
    std::istringstream in;
    Context ctx;
    ctx.folder = SampleDir;
    ctx.out = &out;
    ctx.err = &err;
    ctx.in = &in;
    ctx.progress = progress;
    Outcome r;
    r.rc = Print(ctx, args);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The sample installation as tavix-cli loads it; what loading said goes to
// messages.
std::unique_ptr<Installation> SampleInstallation(std::string& messages) {
    EnsureQtApplication();
    std::ostringstream quiet;
    std::istringstream in;
    Context ctx;
    ctx.folder = SampleDir;
    // Both streams share one buffer, so messages holds what was said in the order it was said.
    ctx.out = ctx.err = &quiet;
    ctx.in = &in;
    auto inst = LoadInstallation(ctx);
    // Filled in even when inst is null, since that is when the callers print it as the reason for
    // their failed assertion.
    messages = quiet.str();
    return inst;
}

TEST(CliPrint, WritesTheFilledWorkbookWithOneSheetPerPage) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("見積.xlsx").toStdString();
    Outcome r = RunPrint({SampleDoc, "--template", SampleTemplate, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The whole of out is compared, so one document gives exactly one line. The 6 pages include
    // the cover: sheet "1" is the cover and sheets "2" to "6" are body pages 1 to 5, which is why
    // the cells read below hold "1" on sheet "2" and "5" on sheet "6".
    EXPECT_EQ(r.out, out + ": 6 ページ (表紙 1)\n");
    XlsxWorkbook book;
    std::string error;
    ASSERT_TRUE(book.Load(out, &error)) << error;
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(book.Cell("1", "D18").Text, "株式会社サンプル内装");
    // The amount must arrive as a number cell with its plain digits, 8111180. A text cell, or one
    // holding 8,111,180, would look alike on paper but fail here.
    EXPECT_EQ(book.Cell("1", "C13").Kind, XlsxCell::Type::Number);
    EXPECT_EQ(book.Cell("1", "C13").Text, "8111180");
    EXPECT_EQ(book.Cell("2", "E16").Text, "1") << "page number of the first body page";
    EXPECT_EQ(book.Cell("6", "H21").Text, "5");
}

TEST(CliPrint, RefusalsNameTheFileAndLeaveNoOutput) {
    // Starts empty and is shared by all the cases, so a file found in it after a run was left by a
    // refusal.
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.xlsx").toStdString();
    // Says is a part of the message, enough to tell which refusal was given and not merely that
    // there was one.
    struct Case {
        std::vector<std::string> Args;
        int Rc;
        const char* Says;
    };
    // Status 64 is for arguments that are wrong in themselves, 1 for well-formed arguments whose
    // template or tree cannot be printed. So --tree 3 gives 1, because the sample has only two
    // trees, while --tree 0 gives 64. In the case "--tree", "-o" the option has no number after
    // it, and two documents need a folder because one file name cannot take both.
    const std::vector<Case> cases = {
        // The shared tree has no page sheet 共有1 in the sample template, and covers are for the first tree only.
        {{SampleDoc, "--template", SampleTemplate, "--tree", "2", "-o", out}, 1, "\"見積書.xlsx\": シート \"共有1\" がありません。"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "3", "-o", out}, 1, "ツリー 3 のシートがありません"},
        {{SampleDoc, "--template", SampleDir + "/ない.xlsx", "-o", out}, 1, "ない.xlsx: ファイルがありません"},
        {{SampleDoc, "--template", SampleDir + "/TAVIX.INI", "-o", out}, 1, ".xlsx, .xls または .ods"},
        {{SampleDoc, "--template", SampleDoc, "-o", out}, 1, ".xlsx, .xls または .ods"},
        {{SampleDoc, "--template", SampleDir, "-o", out}, 1, "sample: フォルダです"},
        {{SampleDoc, "--template", SampleTemplate, "-o", dir.filePath("out.txt").toStdString()}, 64,
         "-o は .pdf か .xlsx のファイル名か、既存のフォルダです: "},
        {{SampleDoc, "--template", SampleTemplate}, 64, "使い方"},
        {{SampleDoc, "-o", out}, 64, "使い方"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "0", "-o", out}, 64, "--tree"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "-o", out}, 64, "--tree"},
        {{SampleDoc, SampleDoc, "--template", SampleTemplate, "-o", out}, 64, "既存のフォルダ"},
        {{SampleDoc, "--template", SampleTemplate, "--format", "html", "-o", dir.path().toStdString()}, 64, "--format"},
        {{SampleDoc, "--template", SampleTemplate, "--format", "pdf", "-o", out}, 64,
         "--format pdf と -o の拡張子 .xlsx が合いません"},
    };
    for (const Case& c : cases) {
        Outcome r = RunPrint(c.Args);
        EXPECT_EQ(r.rc, c.Rc) << c.Says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.Says), std::string::npos) << r.err;
        // Hidden files count too, so a temporary file under a dotted name would also be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << c.Says;
    }
}

TEST(CliPrint, AnOutputThatIsTheTemplateItselfIsRefusedAndTheTemplateKept) {
    QTemporaryDir dir;
    // The template's name is chosen to meet the document's: 見積.rsf printed as xlsx into this
    // folder becomes 見積.xlsx, which is the template. The third run depends on that.
    const QString tmpl = dir.filePath("見積.xlsx"), link = dir.filePath("別名.xlsx");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SampleTemplate), tmpl));
    ASSERT_TRUE(QFile::link(tmpl, link));
    const std::string doc = dir.filePath("見積.rsf").toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SampleDoc), QString::fromStdString(doc)));
    QFile original(QString::fromStdString(SampleTemplate));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Taken from the sample itself and not from the copy, so the comparison does not rest on a
    // file the runs could have changed.
    const QByteArray bytes = original.readAll();
    // The same file by its name, by a link to it, and as the name a document takes in a folder.
    const std::vector<std::vector<std::string>> runs = {
        {doc, "--template", tmpl.toStdString(), "-o", tmpl.toStdString()},
        {doc, "--template", link.toStdString(), "-o", tmpl.toStdString()},
        {doc, "--template", tmpl.toStdString(), "--format", "xlsx", "-o", dir.path().toStdString()},
    };
    // The runs share one template, and it is opened afresh after each, so the run that changed it
    // is the one that fails.
    for (const auto& args : runs) {
        const Outcome r = RunPrint(args);
        EXPECT_EQ(r.rc, 1) << r.err;
        EXPECT_NE(r.err.find("見積.xlsx はﾚﾎﾟｰﾄ ﾌｧｲﾙそのものです"), std::string::npos) << r.err;
        QFile kept(tmpl);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole
        // workbooks.
        EXPECT_TRUE(kept.readAll() == bytes) << "the template was overwritten";
    }
}

// A copy of the sample template whose first font is another one.
std::string TemplateWithFont(const QTemporaryDir& dir, const std::string& font) {
    ZipParts parts;
    std::string error;
    EXPECT_TRUE(parts.Read(SampleTemplate, &error)) << error;
    // A reference, so the replacement below changes the part inside parts, which is what gets
    // packed.
    std::string& styles = parts.Bytes.at("xl/styles.xml");
    const std::string first = "<name val=\"ＭＳ Ｐゴシック\"/>";
    const size_t at = styles.find(first);
    EXPECT_NE(at, std::string::npos);
    // Needed because the EXPECT above does not stop the function, and replace at npos would throw
    // std::out_of_range.
    if (at != std::string::npos) styles.replace(at, first.size(), "<name val=\"" + font + "\"/>");
    // The entries point at the bytes inside parts and do not own them, so parts must outlive the
    // WriteZip call.
    std::vector<std::pair<std::string, const std::string*>> entries;
    for (const std::string& n : parts.Names) entries.emplace_back(n, &parts.Bytes.at(n));
    std::string bytes;
    EXPECT_TRUE(WriteZip(entries, bytes, &error)) << error;
    const std::string path = dir.filePath("書体.xlsx").toStdString();
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

TEST(CliPrint, ManyDocumentsPrintIntoAFolderAndOneThatFailsLeavesTheOthersPrinted) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("out");
    QDir(dir.path()).mkdir("other");
    // sameName has the same file name as a but lies in another folder. Both would become
    // out/見積A.xlsx, and that clash is what the test needs.
    const std::string a = dir.filePath("見積A.rsf").toStdString(), b = dir.filePath("見積B.rsf").toStdString();
    const std::string sameName = dir.filePath("other/見積A.rsf").toStdString();
    for (const std::string& copy : {a, b, sameName})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(SampleDoc), QString::fromStdString(copy)));
    const std::string missing = dir.filePath("ない.rsf").toStdString();
    const std::string out = dir.filePath("out").toStdString();
    // The --format option stands between the documents on purpose: they are gathered from either
    // side of it. Of the four, a and b print, missing cannot be read and sameName is refused
    // because a has already taken its output name.
    Outcome r = RunPrint({a, missing, "--format", "xlsx", b, sameName, "--template", SampleTemplate, "-o", out}, true);
    EXPECT_EQ(r.rc, 1) << "a document failed";
    EXPECT_EQ(r.out, out + "/見積A.xlsx: 6 ページ (表紙 1)\n" + out + "/見積B.xlsx: 6 ページ (表紙 1)\n");
    EXPECT_NE(r.err.find("ない.rsf"), std::string::npos) << r.err;
    // The earlier document is named by its full path, since the bare name 見積A.rsf would fit both.
    EXPECT_NE(r.err.find("print: 見積A.rsf: " + out + "/見積A.xlsx は先の文書 " + a + " の出力先です"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("4 文書のうち 2 文書を印刷できませんでした"), std::string::npos) << r.err;
    // Progress counts each document given, the failing ones too, so 見積A.rsf appears as 1/4 and
    // again as 4/4.
    for (const char* step : {"1/4 見積A.rsf", "2/4 ない.rsf", "3/4 見積B.rsf", "4/4 見積A.rsf"})
        EXPECT_NE(r.err.find(step), std::string::npos) << step << "\n" << r.err;
    // The exact list, which entryList sorts by name, shows that the two failures added no file of
    // their own.
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files),
              (QStringList{QStringLiteral("見積A.xlsx"), QStringLiteral("見積B.xlsx")}));
    XlsxWorkbook book;
    std::string error;
    ASSERT_TRUE(book.Load(out + "/見積B.xlsx", &error)) << error;
    EXPECT_EQ(book.Cell("1", "D18").Text, "株式会社サンプル内装");

    // The earlier document of a name fails: the later one is still refused, and nothing claims the earlier printed.
    QFile notADocument(QString::fromStdString(a));
    // The file stays in place but its content is no longer a document, so this time a fails while
    // being read and not for being absent.
    ASSERT_TRUE(notADocument.open(QIODevice::WriteOnly | QIODevice::Truncate));
    notADocument.write("no document\r\n");
    // Closed before the run so that the new content is on disk when Print opens the file.
    notADocument.close();
    // Removes the first run's output. Without this the check below that 見積A.xlsx does not exist
    // would find the old file.
    QFile::remove(QString::fromStdString(out + "/見積A.xlsx"));
    // Output names are claimed in the order of the arguments, whether or not the claiming document
    // prints. Here a fails, yet sameName may not take its place, so the folder ends up without
    // 見積A.xlsx.
    r = RunPrint({a, sameName, "--format", "xlsx", "--template", SampleTemplate, "-o", out});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("は先の文書 " + a + " の出力先です"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("書き出しました"), std::string::npos) << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/見積A.xlsx")));
    // QFile::copy does not overwrite, so the spoiled file has to go before the sample can be
    // copied there again.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(a)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SampleDoc), QString::fromStdString(a)));

    // Without a terminal no progress; all printed: status 0. One document may go to a folder too.
    r = RunPrint({a, b, "--format", "xlsx", "--template", SampleTemplate, "-o", out});
    // 見積B.xlsx is still there from the first run, so status 0 also shows that an existing output
    // is no reason to refuse.
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err.find("1/2"), std::string::npos) << r.err;
    r = RunPrint({b, "--template", SampleTemplate, "--format", "xlsx", "-o", out});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, out + "/見積B.xlsx: 6 ページ (表紙 1)\n");
}

TEST(CliPrint, ATemplateFontWithoutAnInstalledFaceIsNamedInAWarning) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("見積.xlsx").toStdString();
    // The unchanged sample goes first: it must give no warning, otherwise the one expected from
    // the second run would prove nothing about the changed font.
    Outcome r = RunPrint({SampleDoc, "--template", SampleTemplate, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err.find("警告"), std::string::npos) << "the sample's Mincho and Gothic names have faces: " << r.err;
    r = RunPrint({SampleDoc, "--template", TemplateWithFont(dir, "Tavix 無い書体"), "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Compared as a whole, so the missing font is named once and nothing else is said. It is a
    // warning only, and the status stays 0.
    EXPECT_EQ(r.err, "print: 警告: テンプレートのフォント \"Tavix 無い書体\" に当たる書体がありません。代わりの書体で印刷します。\n");
}

// The sample template with one part replaced, written to path.
void WriteTemplateWith(const std::string& path, const std::string& part, const std::string& bytes) {
    ZipParts parts;
    std::string error;
    ASSERT_TRUE(parts.Read(SampleTemplate, &error)) << error;
    // The archive below is built from Names. A part that is not among them could be set in Bytes
    // but would never be written, and the case would run on the plain sample.
    ASSERT_TRUE(parts.Has(part)) << part;
    parts.Bytes[part] = bytes;
    std::vector<std::pair<std::string, const std::string*>> entries;
    for (const std::string& n : parts.Names) entries.emplace_back(n, &parts.Bytes.at(n));
    std::string zip;
    ASSERT_TRUE(WriteZip(entries, zip, &error)) << error;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(zip.data(), 1, zip.size(), f);
    std::fclose(f);
}

TEST(CliPrint, HostileTemplatesAreRefusedAndTheRunEndsInOrder) {
    QTemporaryDir dir;
    ZipParts sample;
    std::string error;
    ASSERT_TRUE(sample.Read(SampleTemplate, &error)) << error;
    // 100,000 sheet entries, all naming the first entry's part.
    const std::string& wb = sample.Bytes.at("xl/workbook.xml");
    // The + 8 in the lines below is the length of "<sheets>". The first entry runs from there
    // through its closing "/>": with open at 100 and "/>" at 150, it starts at 108 and is 150 + 2
    // - 100 - 8 = 44 characters long, ending just after the "/>".
    const size_t open = wb.find("<sheets>"), close = wb.find("</sheets>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    const std::string first = wb.substr(open + 8, wb.find("/>", open) + 2 - open - 8);
    std::string many;
    for (int i = 0; i < 100000; ++i) many += first;
    // Keeps everything up to and including "<sheets>" and everything from "</sheets>" on, so only
    // the list of entries differs from the sample.
    const std::string manySheets = wb.substr(0, open + 8) + many + wb.substr(close);
    const std::string styles = sample.Bytes.at("xl/styles.xml");
    const size_t root = styles.find("<styleSheet");
    ASSERT_NE(root, std::string::npos);
    // A DOCTYPE may stand only before the root element, so it goes in right there, after any XML
    // declaration. Its entity is never used: the declaration alone must be enough for the refusal.
    const std::string doctype = styles.substr(0, root) + "<!DOCTYPE styleSheet [<!ENTITY e \"x\">]>" + styles.substr(root);

    const struct {
        const char* name;
        const char* part;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"sheets.xlsx", "xl/workbook.xml", manySheets, "シートが多すぎます (100000 枚"},
        {"doctype.xlsx", "xl/styles.xml", doctype, "xl/styles.xml: DOCTYPE"},
    };
    for (const auto& c : cases) {
        const std::string tmpl = dir.filePath(c.name).toStdString();
        WriteTemplateWith(tmpl, c.part, c.bytes);
        const std::string out = dir.filePath("out.xlsx").toStdString();
        Outcome r = RunPrint({SampleDoc, "--template", tmpl, "-o", out});
        EXPECT_EQ(r.rc, 1) << c.name << "\n" << r.err;
        // The message must name the template as well as the reason, because the part names are the
        // same in every workbook.
        EXPECT_NE(r.err.find(std::string("\"") + c.name + "\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out))) << c.name;
    }
}

TEST(CliPrint, AValueXmlCannotCarryIsReplacedWithAWarningNamingWhereItStands) {
    std::string messages;
    auto inst = SampleInstallation(messages);
    ASSERT_TRUE(inst) << messages;
    // A reference into *inst, so inst has to live as long as cat is used.
    const TClassDef& cat = inst->Defs().Defs.ClassDef;
    Document doc;
    TRecordData header;
    ASSERT_TRUE(ReadDocument(SampleDoc, doc, header, cat).ok);
    // Linking comes after reading and before TopSheets and Rows are used, the order the other
    // tests keep too.
    LinkRecords(doc);
    TData* top = doc.TopSheets().front();
    // 品名 of the summary sheet's first row.
    const int name = ColumnIndex(cat, "品名");
    ASSERT_GT(name, 0);
    // The three escaped bytes are one character, U+FFFF. It is valid UTF-8, so the document can
    // hold it, but XML 1.0 does not allow it. That is why the warning below counts 1 character and
    // not 3.
    top->Rows->SetValues(name, "仮設\xEF\xBF\xBF工事");
    QTemporaryDir dir;
    const std::string path = dir.filePath("見積.rsf").toStdString();
    ASSERT_TRUE(WriteDocument(doc, header, cat, path).ok);

    const std::string out = dir.filePath("見積.xlsx").toStdString();
    Outcome r = RunPrint({path, "--template", SampleTemplate, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The sheet's name is worked out by TreeCaption and not written here as text. Row 1 is the row
    // changed above, since top->Rows is the first one.
    EXPECT_NE(r.err.find("print: 警告: シート \"" + TreeCaption(inst->Defs().Defs, top) + "\" の 1 行目、列 \"品名\": "
                         "帳票に書けない文字 1 個を U+FFFD に置き換えました"),
              std::string::npos)
        << r.err;
    XlsxWorkbook book;
    std::string error;
    // Loading the result shows that the replacement left XML that can be parsed.
    ASSERT_TRUE(book.Load(out, &error)) << error;
}

// Many documents to PDF through two kept offices whose helper is a stand-in
// that hands the workbook back as the "PDF": the first office answers only
// once the second has converted, yet the lines come in the documents' order,
// a failed document in its place, and each file holds its own document.
TEST(CliPrint, ManyPdfsFromOfficesSideBySideAreReportedInTheDocumentsOrder) {
    std::string messages;
    auto inst = SampleInstallation(messages);
    ASSERT_TRUE(inst) << messages;
    const TClassDef& cat = inst->Defs().Defs.ClassDef;
    const int name = ColumnIndex(cat, "品名");
    ASSERT_GT(name, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    // This test runs the real program as a process, so the folder and the command's name are
    // arguments here, unlike in RunPrint.
    QStringList args{"--folder", QString::fromStdString(SampleDir), "print"};
    for (const char* n : {"A", "ない", "B", "C"}) {
        const QString path = dir.filePath(QStringLiteral("見積%1.rsf").arg(QString::fromUtf8(n)));
        args << path;
        // The path is already among the arguments but no file is made for it, so the second of the
        // four documents fails.
        if (std::string(n) == "ない") continue;
        Document doc;
        TRecordData header;
        ASSERT_TRUE(ReadDocument(SampleDoc, doc, header, cat).ok);
        LinkRecords(doc);
        // Gives each document a text of its own, such as 文書Aの工事, by which its output is recognised
        // at the end.
        doc.TopSheets().front()->Rows->SetValues(name, std::string("文書") + n + "の工事");
        ASSERT_TRUE(WriteDocument(doc, header, cat, path.toStdString()).ok);
    }
    const QString out = dir.filePath("out");
    args << "--template" << QString::fromStdString(SampleTemplate) << "-o" << out;

    // A marker file. The second office's helper creates it after its first conversion and the
    // first one waits for it, which forces the conversions to finish out of order.
    const QString served = dir.filePath("second-served");
    // The program starts this in place of Python. Its argv[0] is the script itself and argv[1] is
    // "-c", so the profile is argv[4]. The wait for the marker ends after 400 × 0.05 s = 20 s, so
    // a second office that never starts leads to a failed check and not to a hang.
    const QString helper = dir.filePath("python");
    QFile script(helper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Started as: python -c SCRIPT SOFFICE PROFILE PIPE; the second office's profile ends in -2.
    script.write(QStringLiteral(
                     "#!/usr/bin/python3\n"
                     "import os, sys, time, shutil, urllib.parse\n"
                     "second = sys.argv[4].endswith('-2')\n"
                     "path = lambda url: urllib.parse.unquote(urllib.parse.urlparse(url).path)\n"
                     "print('ready', flush=True)\n"
                     "for line in sys.stdin:\n"
                     "    kind, src, dst, name = line.rstrip('\\n').split('\\t')\n"
                     "    for i in range(400):\n"
                     "        if second or os.path.exists('%1'): break\n"
                     "        time.sleep(0.05)\n"
                     "    shutil.copy(path(src), path(dst))\n"
                     "    if second: open('%1', 'w').close()\n"
                     "    print('ok', flush=True)\n")
                     .arg(served)
                     .toUtf8());
    // Closed before it is started: the text must be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps what the program caches inside the test's folder, away from the user's own cache.
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("TAVIX_PYTHON", helper);
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(TAVIX_CLI_PROGRAM, args);
    // Leaves room for the helper's wait of up to 20 s on top of the work itself.
    ASSERT_TRUE(cli.waitForFinished(60000));
    const std::string err = cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.exitCode(), 1) << err;
    const std::string o = out.toStdString();
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(),
              o + "/見積A.pdf: 6 ページ (表紙 1)\n" + o + "/見積B.pdf: 6 ページ (表紙 1)\n" + o +
                  "/見積C.pdf: 6 ページ (表紙 1)\n");
    EXPECT_NE(err.find("見積ない.rsf"), std::string::npos) << err;
    EXPECT_NE(err.find("4 文書のうち 1 文書を印刷できませんでした"), std::string::npos) << err;
    // Without the marker the first office would only have run out its wait, and the order of the
    // lines would prove nothing.
    EXPECT_TRUE(QFileInfo::exists(served)) << "the second office converted";
    for (const char* n : {"A", "B", "C"}) {
        ZipParts parts;
        std::string error;
        // The "PDF" can be read as a zip because the helper merely copied the workbook.
        ASSERT_TRUE(parts.Read(o + "/見積" + n + ".pdf", &error)) << n << ": " << error;
        std::string all;
        for (const std::string& part : parts.Names) all += parts.Bytes.at(part);
        // Checks all nine pairs: a file must hold its own document's text and neither of the
        // others', so mixed-up results would show.
        for (const char* m : {"A", "B", "C"})
            EXPECT_EQ(all.find(std::string("文書") + m + "の工事") != std::string::npos, std::string(m) == n)
                << n << " holds " << m;
    }
}

// tavix-cli ended while the office renders, however it is ended: nothing of
// the office runs on, and the next print removes the folder it left.
TEST(CliPrint, AnEndedRunTakesItsOfficeWithItAndTheNextPrintClearsItsFolder) {
    QTemporaryDir dir;
    const QString temp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    testing::FakeOffice office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A temporary folder of the test's own, so the folders counted below can only come from these
    // runs.
    env.insert("TMPDIR", temp);
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("TAVIX_SOFFICE", dir.filePath("soffice"));
    // SIGKILL cannot be caught, so no cleaning up in the program itself can help there. The other
    // three can be caught, and the outcome must be the same.
    for (int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        ASSERT_TRUE(office.Make(dir.path(), testing::FakeOffice::Act::Hang));
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(TAVIX_CLI_PROGRAM, {"--folder", QString::fromStdString(SampleDir), "print",
                                      QString::fromStdString(SampleDoc), "--template",
                                      QString::fromStdString(SampleTemplate), "-o", dir.filePath("out.pdf")});
        ASSERT_TRUE(cli.waitForStarted(5000));
        // Waits for both of the office's processes before the signal, so the run is ended while
        // rendering and not before the office has started.
        ASSERT_TRUE(testing::WaitUntil([&] { return office.Pids().size() == 2; }, 20000))
            << cli.readAll().toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), sig);
        ASSERT_TRUE(cli.waitForFinished(5000));
        EXPECT_TRUE(testing::WaitUntil([&] { return office.Running().isEmpty(); }, 5000)) << "the office goes too";
        office.Clean();
        // Each run clears what the run before it left: one of each, with the report inside.
        EXPECT_EQ(testing::WorkFolders(temp, RenderFolderPrefix).size(), 1);
        // Still one on the fourth round. If the runs did not clear up after each other, the second
        // round would already find two.
        EXPECT_EQ(testing::WorkFolders(temp, "tavix-report").size(), 1);
    }
    // The next print, with an office that converts, removes what the ended runs left.
    ASSERT_TRUE(office.Make(dir.path(), testing::FakeOffice::Act::Convert));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(TAVIX_CLI_PROGRAM, {"--folder", QString::fromStdString(SampleDir), "print", QString::fromStdString(SampleDoc),
                                  "--template", QString::fromStdString(SampleTemplate), "-o", dir.filePath("out.pdf")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Hidden entries are listed as well, so the folder must be truly empty: both this run's own
    // folders and those of the last ended run are gone.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_TRUE(office.Running().isEmpty());
}

}  // namespace
}  // namespace tavix::cli
