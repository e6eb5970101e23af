// tavix-cli print on the sample installation: the filled workbook, the
// refusals and the usage errors (the PDF path runs LibreOffice: tests/cli's
// cli.print_sample_pdf).
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/installation.h"
#include "output/xlsx.h"

namespace tavix::cli {
namespace {

const std::string SampleDir = TAVIX_SAMPLE_DIR;
const std::string SampleDoc = SampleDir + "/事務所改修見積.rsf";
const std::string SampleTemplate = SampleDir + "/見積書.xlsx";

struct Outcome {
    int rc = 0;
    std::string out, err;
};

// The input stream is empty, so a read from it would meet the end at once and not wait for a
// terminal.
Outcome RunPrint(const std::vector<std::string>& args) {
    EnsureQtApplication();
    std::ostringstream out, err;
    std::istringstream in;
    Context ctx;
    ctx.folder = SampleDir;
    ctx.out = &out;
    ctx.err = &err;
    ctx.in = &in;
    Outcome r;
    r.rc = Print(ctx, args);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The cover takes sheet 1 and is not counted in the page numbers. Six sheets are therefore one
// cover and five body pages: sheet 2 prints page 1 and sheet 6 prints page 5.
TEST(CliPrint, WritesTheFilledWorkbookWithOneSheetPerPage) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("見積.xlsx").toStdString();
    Outcome r = RunPrint({SampleDoc, "--template", SampleTemplate, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, out + ": 6 ページ (表紙 1)\n");
    XlsxWorkbook book;
    std::string error;
    ASSERT_TRUE(book.Load(out, &error)) << error;
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(book.Cell("1", "D18").Text, "株式会社サンプル内装");
    // The amount has to arrive as a number cell, not as text that looks like one. Text then holds
    // the plain digits, without separators.
    EXPECT_EQ(book.Cell("1", "C13").Kind, XlsxCell::Type::Number);
    EXPECT_EQ(book.Cell("1", "C13").Text, "8111180");
    EXPECT_EQ(book.Cell("2", "E16").Text, "1") << "page number of the first body page";
    EXPECT_EQ(book.Cell("6", "H21").Text, "5");
}

TEST(CliPrint, RefusalsNameTheFileAndLeaveNoOutput) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.xlsx").toStdString();
    struct Case {
        std::vector<std::string> Args;
        int Rc;
        // Searched for anywhere in the error text, so a case can name just the part that matters.
        const char* Says;
    };
    // Exit code 1 is for a well-formed command that cannot be carried out, 64 for a wrong command
    // line. Tree 3 is a valid number without sheets and gives 1, while tree 0 gives 64. In the
    // last case -o stands where the number should be. The document used as a template does exist,
    // so it is refused for its type and not for being missing.
    const std::vector<Case> cases = {
        // The shared tree has no page sheet 共有1 in the sample template, and covers are for the first tree only.
        {{SampleDoc, "--template", SampleTemplate, "--tree", "2", "-o", out}, 1, "\"見積書.xlsx\": シート \"共有1\" がありません。"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "3", "-o", out}, 1, "ツリー 3 のシートがありません"},
        {{SampleDoc, "--template", SampleDir + "/ない.xlsx", "-o", out}, 1, "ない.xlsx: ファイルがありません"},
        {{SampleDoc, "--template", SampleDir + "/TAVIX.INI", "-o", out}, 1, ".xlsx, .xls または .ods"},
        {{SampleDoc, "--template", SampleDoc, "-o", out}, 1, ".xlsx, .xls または .ods"},
        {{SampleDoc, "--template", SampleTemplate, "-o", dir.filePath("out.txt").toStdString()}, 64, "使い方"},
        {{SampleDoc, "--template", SampleTemplate}, 64, "使い方"},
        {{SampleDoc, "-o", out}, 64, "使い方"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "0", "-o", out}, 64, "--tree"},
        {{SampleDoc, "--template", SampleTemplate, "--tree", "-o", out}, 64, "--tree"},
    };
    for (const Case& c : cases) {
        Outcome r = RunPrint(c.Args);
        EXPECT_EQ(r.rc, c.Rc) << c.Says << "\n" << r.err;
        // The exit code alone would not tell the refusals apart, since many cases share one.
        EXPECT_NE(r.err.find(c.Says), std::string::npos) << r.err;
        // The whole folder is listed, not just one name, because one case asks for out.txt. Hidden
        // files count too, so a leftover temporary file with a leading dot would fail the case.
        // The folder is shared by the cases, so it must be empty after each one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << c.Says;
    }
}

}  // namespace
}  // namespace tavix::cli
