// tavix-cli html: the page the window writes, for the sample estimate.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/installation.h"
#include "engine/docfile.h"
#include "output/htmlpage.h"

namespace tavix::cli {
namespace {

const std::string SampleDir = TAVIX_SAMPLE_DIR;
const std::string SampleDoc = SampleDir + "/事務所改修見積.rsf";

std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Results are copied out of the streams, so a test can look at them after the run's Context is
// gone.
struct Outcome {
    int rc = 0;
    std::string out, err;
};

// Calls the command in-process with string streams in place of the console, so exit code, output
// and error text can be compared exactly. A test that leaves out -o must pass a document in a
// temporary folder, or the page lands in the sample folder.
Outcome RunHtml(const std::vector<std::string>& args) {
    EnsureQtApplication();
    std::ostringstream out, err;
    Context ctx;
    ctx.folder = SampleDir;
    ctx.out = &out;
    ctx.err = &err;
    Outcome r;
    r.rc = Html(ctx, args);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The page of the sample estimate with the sample's view `view`, as the window writes it.
std::string ExpectedPage(const std::string& view) {
    std::ostringstream err;
    Context ctx;
    ctx.folder = SampleDir;
    ctx.err = &err;
    auto inst = LoadInstallation(ctx);
    EXPECT_TRUE(inst) << err.str();
    // EXPECT records a failure but does not stop the function, and ASSERT cannot be used in a
    // function that returns a value. This return keeps the null installation from being
    // dereferenced below.
    if (!inst) return {};
    Document doc;
    TRecordData header;
    EXPECT_TRUE(ReadDocument(SampleDoc, doc, header, inst->Defs().Defs.ClassDef).ok);
    LinkRecords(doc);
    const int v = ViewIndexByName(inst->Defs().Views, view);
    EXPECT_GE(v, 0) << view;
    // A view that was not found gives an empty page instead of indexing the list with a negative
    // number; the check above has already failed the test.
    return v < 0 ? std::string() : HtmlPageBytes(doc, inst->Defs().Views.Views[v], inst->Defs().Defs);
}

TEST(CliHtml, WritesTheWindowsPageWithTheFirstViewBesideTheDocument) {
    QTemporaryDir tmp;
    const std::string doc = tmp.filePath("見積.v1.rsf").toStdString();
    // The stream is a temporary, destroyed at the end of this statement, so the copy is flushed
    // and closed before the command opens it.
    std::ofstream(doc, std::ios::binary) << ReadBytes(SampleDoc);
    Outcome r = RunHtml({doc});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string out = tmp.filePath("見積.v1.html").toStdString();
    EXPECT_EQ(r.out, out + ": ビュー 標準 で書き出しました\n");
    const std::string page = ReadBytes(out);
    EXPECT_EQ(page, ExpectedPage("標準"));
    // rfind with start position 0 can match only at index 0, which makes this a prefix test.
    EXPECT_EQ(page.rfind("<HTML>\r\n<HEAD>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">", 0),
              0u);
}

// The name given with -o is used as it stands: report gets no .html suffix.
TEST(CliHtml, ANamedViewAndOutput) {
    QTemporaryDir tmp;
    const std::string out = tmp.filePath("report").toStdString();
    Outcome r = RunHtml({SampleDoc, "--view", "コード付", "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, out + ": ビュー コード付 で書き出しました\n");
    const std::string page = ReadBytes(out);
    EXPECT_EQ(page, ExpectedPage("コード付"));
    // Shows that the two views really give different pages. If they did not, the check above would
    // pass even with --view ignored.
    EXPECT_NE(page, ExpectedPage("標準"));
}

TEST(CliHtml, RefusalsSayWhatWasWrong) {
    QTemporaryDir tmp;
    const std::string out = tmp.filePath("x.html").toStdString();
    struct Case {
        std::vector<std::string> args;
        int rc;
        // Only the beginning of the error text. The last two cases stop before the part that holds
        // a path or a reason.
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, 64, "使い方: tavix-cli html DOC [-o OUT] [--view NAME]\n"},
        {{SampleDoc, "-o"}, 64, "使い方: tavix-cli html DOC [-o OUT] [--view NAME]\n"},
        {{SampleDoc, "--view"}, 64, "使い方: tavix-cli html DOC [-o OUT] [--view NAME]\n"},
        {{SampleDoc, "other.rsf"}, 64, "使い方: tavix-cli html DOC [-o OUT] [--view NAME]\n"},
        {{SampleDoc, "--view", "なし", "-o", out}, 1, "html: ビュー なし はありません。ビュー: 標準 コード付 総括 共有一覧\n"},
        {{tmp.filePath("none.rsf").toStdString(), "-o", out}, 1, "html: "},
        {{SampleDoc, "-o", tmp.filePath("no/such/x.html").toStdString()}, 1, "html: ファイル 「"},
    };
    for (const Case& c : cases) {
        Outcome r = RunHtml(c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err;
        // If the real message is shorter than expected, substr returns all of it and the
        // comparison fails without throwing.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // ReadBytes returns an empty string for a file it cannot open, so this holds when the output
    // was never created and also when it is empty.
    EXPECT_TRUE(ReadBytes(out).empty());
}

}  // namespace
}  // namespace tavix::cli
