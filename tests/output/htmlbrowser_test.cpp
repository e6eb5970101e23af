// A real browser reads the exported pages: headless Chromium loads each page
// and its DOM (--dump-dom) must show the Japanese values as written, for a
// CP932 page ("x-sjis") and for a UTF-8 page, and a value holding a script
// must stay text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include "output/htmlpage.h"
#include "html_fixture.h"

namespace tavix {
namespace {

using testing::HtmlEstimate;
using testing::HtmlTempDir;
using testing::MakeHtmlEstimate;

// Tries the two names in order on the PATH and returns the first that resolves. An empty string
// means neither was found, which SetUp turns into a skip.
QString Chromium() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}

// The DOM Chromium builds from the page at path, serialised as UTF-8.
std::string DumpDom(const QString& chromium, const HtmlTempDir& dir, const std::string& path) {
    // The profile lives in the test's temporary folder, so a run starts without the user's own
    // settings and the profile goes when dir is destroyed. dir must therefore outlive this call.
    QStringList args = {"--headless",
                        "--disable-gpu",
                        "--disable-quic",
                        "--no-first-run",
                        "--disable-background-networking",
                        "--disable-component-update",
                        "--disable-sync",
                        QString::fromStdString("--user-data-dir=" + dir.File("profile"))};
    if (geteuid() == 0) args << "--no-sandbox";  // Chromium refuses to run as root otherwise
    args << "--dump-dom" << QString::fromStdString("file://" + path);
    QProcess p;
    p.start(chromium, args);
    // The limit is 90 seconds, and a program that never started also lands here. After kill the
    // second wait lets the process end before the QProcess and the temporary folder are destroyed.
    // The caller then gets an empty DOM, so its own searches for values fail as well.
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "Chromium did not finish";
        return {};
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Standard error stays on its own channel, so the browser's log lines never mix with the DOM.
    return p.readAllStandardOutput().toStdString();
}

// Tag and attribute names are lower case because the browser serialises them so, while the page
// itself writes FONT FACE. The value must be passed as the serialiser writes it, with < already as
// &lt;.
std::string Cell(const std::string& value) { return "<font face=\"ＭＳ Ｐゴシック\">" + value + "</font>"; }

class HtmlBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = Chromium();
        // A skip in SetUp also keeps the test body from running, so the tests can use chromium_
        // without checking it.
        if (chromium_.isEmpty())
            GTEST_SKIP() << "Chromium was not found (Debian package chromium, see scripts/install-deps): "
                            "the exported pages are not checked in a browser";
    }
    QString chromium_;
};

TEST_F(HtmlBrowser, Cp932PageShowsTheJapaneseValuesAndNoScriptRuns) {
    HtmlEstimate e = MakeHtmlEstimate();
    // The third row of 内装工事, whose 品名 is empty in the fixture.
    TData* note = RowAt(RowAt(e.doc.TopSheets()[0], 0), 2);
    e.Set(note, "品名", "<script>document.title=\"実行された\"</script>");
    HtmlTempDir dir;
    const std::string path = dir.File("見積.html");
    const HtmlWriteResult w = WriteHtmlPage(path, e.doc, e.view, e.defs);
    ASSERT_TRUE(w.ok) << w.error;
    // Fatal, because a page that fell back to UTF-8 would leave the CP932 path untested while the
    // value checks still passed.
    ASSERT_FALSE(w.utf8);

    const std::string dom = DumpDom(chromium_, dir, path);
    // Had the script run, the title would now be 実行された.
    EXPECT_NE(dom.find("<title>Tavix Document</title>"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("<h1><center>事務所改修 御見積書</center></h1>"), std::string::npos);
    // Formatted values are searched as shown: 1234.5 with "#,##0." gives 1,234.5. 工種 is no column
    // of the view, so 建築 can only come from the heading line of the 内装工事 sheet.
    for (const char* value : {"名称", "規格・寸法", "総括表", "内装工事", "石膏ボード張り", "t=12.5mm", "㎡",
                              "不燃 準耳付", "1,234.5", "1,172,775", "量産クロス", "糊・副資材", "共通仮設",
                              "※搬入費別途", "158,456.74", "建築"})
        EXPECT_NE(dom.find(Cell(value)), std::string::npos) << value;
    EXPECT_EQ(dom.find("\xEF\xBF\xBD"), std::string::npos) << "a character the browser could not decode";
    // The script is text in its cell, not an element of the page.
    EXPECT_NE(dom.find(Cell("&lt;script&gt;document.title=\"実行された\"&lt;/script&gt;")), std::string::npos);
    // The page has no script element of its own, so one here could only come from a cell value.
    EXPECT_EQ(dom.find("<script"), std::string::npos);
}

TEST_F(HtmlBrowser, Utf8PageShowsTheJapaneseValues) {
    HtmlEstimate e = MakeHtmlEstimate();
    e.Set(RowAt(e.doc.TopSheets()[1], 0), "規格", "𠮷野家 🍣");
    HtmlTempDir dir;
    const std::string path = dir.File("utf8.html");
    const HtmlWriteResult w = WriteHtmlPage(path, e.doc, e.view, e.defs);
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_TRUE(w.utf8);

    const std::string dom = DumpDom(chromium_, dir, path);
    EXPECT_NE(dom.find("charset=utf-8"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("<h1><center>事務所改修 御見積書</center></h1>"), std::string::npos);
    for (const char* value : {"𠮷野家 🍣", "共通仮設", "石膏ボード張り", "㎡", "規格・寸法", "1,234,567"})
        EXPECT_NE(dom.find(Cell(value)), std::string::npos) << value;
    // These three bytes are U+FFFD, which a decoder puts in place of bytes it cannot read.
    EXPECT_EQ(dom.find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace tavix
