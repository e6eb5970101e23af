// The HTML page: its lines byte for byte, escaping, encodings, the edge cases
// of headings and ECO entries, the file name and a safe write.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/encoding.h"
#include "output/htmlpage.h"
#include "html_fixture.h"

namespace tavix {
namespace {

using testing::HtmlEstimate;
using testing::HtmlTempDir;
using testing::MakeHtmlEstimate;
using testing::ReadFileBytes;

// The golden page is raw CP932 bytes with CRLF line ends, compared one for one. An editor or a
// checkout that converts its encoding or its line ends breaks the first test.
const std::string GoldenPath = std::string(TAVIX_SOURCE_DIR) + "/tests/output/fixtures/estimate.html";

// An empty value is written as &nbsp; in front of a font element holding one blank. Both constants
// are UTF-8 and so match the text from HtmlPageText, not the CP932 bytes from HtmlPageBytes.
constexpr const char* EmptyCell = "<TD ALIGN=\"left\">&nbsp;<FONT FACE=\"ＭＳ Ｐゴシック\"> </FONT></TD>\r\n";
constexpr const char* EmptyHeading =
    "<TD BGCOLOR=#CCFFCC ALIGN=\"left\">&nbsp;<FONT FACE=\"ＭＳ Ｐゴシック\"> </FONT></TD>\r\n";

// Decodes a CP932 page for comparison with HtmlPageText. A byte that does not decode fails the
// calling test through EXPECT_TRUE but still returns the text, since gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::string Utf8(const std::string& cp932) {
    bool clean = false;
    std::string s = Cp932ToUtf8(cp932, &clean);
    EXPECT_TRUE(clean);
    return s;
}

// Counts matches that do not overlap: the next search starts behind the last match. The searched
// text must not be empty, or the search would stay at one place and the loop would not end.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Lets a test spell its expected text in this UTF-8 source and look for it in a CP932 page. Text
// without a CP932 form fails the calling test and is named in the message.
std::string Cp932Bytes(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

TEST(HtmlPage, GoldenPageOfAThreeLevelEstimate) {
    const HtmlEstimate e = MakeHtmlEstimate();
    // Starts as the wrong answer, so the check below also proves that HtmlPageBytes sets the flag.
    bool utf8 = true;
    const std::string bytes = HtmlPageBytes(e.doc, e.view, e.defs, &utf8);
    EXPECT_FALSE(utf8);
    const std::string golden = ReadFileBytes(GoldenPath);
    ASSERT_FALSE(golden.empty()) << GoldenPath;
    // On a mismatch the page is stored in gtest's temporary folder for a byte comparison. An
    // EXPECT_EQ would instead print two whole CP932 pages into a log that is read as UTF-8.
    if (bytes != golden) {
        const std::string actual = ::testing::TempDir() + "estimate.actual.html";
        testing::WriteFileBytes(actual, bytes);
        ADD_FAILURE() << "the page differs from " << GoldenPath << "; written: " << actual;
    }
    // The file on disk is the same page.
    HtmlTempDir dir;
    // WriteHtmlPage has to choose the encoding by the same rule as HtmlPageBytes, so both the flag
    // and the bytes are compared.
    const HtmlWriteResult w = WriteHtmlPage(dir.File("p.html"), e.doc, e.view, e.defs);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_FALSE(w.utf8);
    EXPECT_EQ(ReadFileBytes(dir.File("p.html")), bytes);
}

TEST(HtmlPage, SheetsComeLevelByLevelInTreeOrderWithTheirSeparators) {
    const HtmlEstimate e = MakeHtmlEstimate();
    const std::string page = HtmlPageText(e.doc, e.view, e.defs);
    // Each sheet's heading line begins with its own name (ECO 品名 → 品名).
    auto at = [&](const std::string& name) {
        // The pattern runs from the start of a row to the end of its first pale green cell. A name
        // standing in an ordinary row or in a later cell is therefore not found, and npos means
        // that no heading line starts with that name.
        return page.find("<TR VALIGN=\"bottom\">\r\n<TD BGCOLOR=#CCFFCC ALIGN=\"left\"><FONT FACE=\"ＭＳ Ｐゴシック\">" +
                         name + "</FONT></TD>");
    };
    const size_t top = at("総括表"), shared = at("共有"), interior = at("内装工事"), cloth = at("クロス貼り");
    // The four checks come before the order checks because npos is the largest size_t: a missing
    // sheet on the right of EXPECT_LT would otherwise pass as the last one.
    ASSERT_NE(top, std::string::npos);
    ASSERT_NE(shared, std::string::npos);
    ASSERT_NE(interior, std::string::npos);
    ASSERT_NE(cloth, std::string::npos);
    EXPECT_LT(top, shared);       // level 0: both trees
    EXPECT_LT(shared, interior);  // level 1
    EXPECT_LT(interior, cloth);   // level 2
    // Four sheets, each with one separator; the empty top sheet, the row
    // owning only total rows and rows without breakdowns write none.
    EXPECT_EQ(Count(page, "BGCOLOR=#CCFFCC"), 4 * e.view.Items.size());
    EXPECT_EQ(at("空のシート"), std::string::npos);
    EXPECT_EQ(at("解体工事"), std::string::npos);
    // A separator is six empty cells straight after a </TR>, without a <TR> of their own. Between
    // four sheets there are three of them followed by a new row; the fourth runs into </Table>, so
    // it is searched for separately below.
    const std::string separator = std::string("</TR>\r\n") + EmptyCell + EmptyCell + EmptyCell + EmptyCell +
                                  EmptyCell + EmptyCell + "<TR VALIGN=\"bottom\">\r\n";
    EXPECT_EQ(Count(page, separator), 3u);
    EXPECT_NE(page.find(std::string("</TR>\r\n") + EmptyCell + EmptyCell + EmptyCell + EmptyCell + EmptyCell +
                        EmptyCell + "</Table>\r\n"),
              std::string::npos);
    // Rows, then total rows: the summary sheet's 消費税 with its two decimals.
    EXPECT_LT(page.find(">電気設備工事<"), page.find(">158,456.74<"));
}

TEST(HtmlPage, HeadingFromDocumentOfTheFirstSheet) {
    struct Case {
        const char* what;
        std::vector<std::string> columns;
        std::string document;  // value of the first column of the first sheet
        std::string heading;
    };
    const std::vector<Case> cases = {
        {"a value", {"DOCUMENT", "品名"}, "第 12 号", "<H1><CENTER>第 12 号</CENTER></H1>\r\n"},
        {"an empty value", {"DOCUMENT", "品名"}, "", "<H1><CENTER>&nbsp;</CENTER></H1>\r\n"},
        {"a tag", {"DOCUMENT"}, "<b>A&B</b>", "<H1><CENTER>&lt;b&gt;A&amp;B&lt;/b&gt;</CENTER></H1>\r\n"},
        // No column DOCUMENT: ColumnIndex gives column 0, whatever it is.
        {"no DOCUMENT column", {"品名", "DOC"}, "column 0", "<H1><CENTER>column 0</CENTER></H1>\r\n"},
    };
    for (const Case& c : cases) {
        Definitions defs;
        // The columns come first because ColumnCount() is handed to AppendChild for both sheets.
        for (const std::string& n : c.columns) defs.ClassDef.Columns.push_back({n, 0, "", 0, 0});
        Document doc;
        TData* top = AppendChild(doc, nullptr, 0, defs.ColumnCount());
        // The value goes into column 0 whatever that column is called, which is what the last case
        // depends on.
        top->SetValues(0, c.document);
        // The second sheet carries a different value. As the pattern below reaches from <BODY> to
        // the table without a gap, a heading taken from this sheet, or a second heading, would not
        // match.
        AppendChild(doc, nullptr, 0, defs.ColumnCount())->SetValues(0, "second sheet");
        const std::string page = HtmlPageText(doc, TView{}, defs);
        EXPECT_NE(page.find("<BODY>\r\n" + c.heading + "<Table border>\r\n"), std::string::npos)
            << c.what << "\n" << page;
    }
    // A document without sheets still makes a page.
    Definitions defs;
    defs.ClassDef.Columns.push_back({"DOCUMENT", 0, "", 0, 0});
    // Without sheets the heading falls back to &nbsp;, and without view items the title row stays
    // but holds no cells. The call names no charset, and the page then declares x-sjis although
    // the returned string is UTF-8.
    EXPECT_EQ(HtmlPageText(Document{}, TView{}, defs),
              "<HTML>\r\n<HEAD>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">\r\n"
              "<TITLE>Tavix Document</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<H1><CENTER>&nbsp;</CENTER></H1>\r\n"
              "<Table border>\r\n<TR VALIGN=\"bottom\">\r\n</TR>\r\n</Table>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST(HtmlPage, ValuesHoldingMarkupShowAsText) {
    HtmlEstimate e = MakeHtmlEstimate();
    // Two levels below the first top sheet: the first row in the breakdown of that sheet's first
    // row. It is written as a data row.
    TData* board = RowAt(RowAt(e.doc.TopSheets()[0], 0), 0);
    e.Set(board, "品名", "<script>alert(\"x\")</script>");
    e.Set(board, "規格", "W&H \"600\" > 500");
    e.view.Items[0].Title = "<i>名称</i>";
    const std::string page = HtmlPageText(e.doc, e.view, e.defs);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("<FONT FACE=\"ＭＳ Ｐゴシック\">&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</FONT>"),
              std::string::npos);
    // The ampersand has to be replaced before the other characters or in the same pass. Otherwise
    // the & of &quot; would be escaped again and show as &amp;quot; on the page.
    EXPECT_NE(page.find(">W&amp;H &quot;600&quot; &gt; 500<"), std::string::npos);
    EXPECT_NE(page.find(">&lt;i&gt;名称&lt;/i&gt;<"), std::string::npos);
    // ECO heading values are values too.
    e.Set(RowAt(e.doc.TopSheets()[0], 0), "品名", "A<B");
    EXPECT_NE(HtmlPageText(e.doc, e.view, e.defs).find("ALIGN=\"left\"><FONT FACE=\"ＭＳ Ｐゴシック\">A&lt;B<"),
              std::string::npos);
}

TEST(HtmlPage, WithoutEcoEntriesEveryHeadingLineIsEmptyPaleGreenCells) {
    HtmlEstimate e = MakeHtmlEstimate();
    // Without pairs no heading cell has a value to show, but the heading lines themselves stay:
    // four sheets still give four lines with one pale green cell for each view item.
    e.defs.EcoMap.Pairs.clear();
    const std::string page = HtmlPageText(e.doc, e.view, e.defs);
    std::string heading = "<TR VALIGN=\"bottom\">\r\n";
    for (size_t k = 0; k < e.view.Items.size(); ++k) heading += EmptyHeading;
    heading += "</TR>\r\n";
    EXPECT_EQ(Count(page, heading), 4u);
    EXPECT_EQ(Count(page, "BGCOLOR=#CCFFCC"), 4 * e.view.Items.size());
    // An entry whose child no item shows changes nothing either.
    e.defs.EcoMap.Pairs = {{"品名", "備考"}};
    EXPECT_EQ(HtmlPageText(e.doc, e.view, e.defs), page);
}

TEST(HtmlPage, AlignmentWordsAndFormattedValues) {
    struct Case {
        std::string align, format, value, cell;
    };
    // "1" aligns right, "2" centres, and "0", an empty word and the unknown "7" fall back to left.
    // "#,##0" rounds 1234567.5 up to 1,234,568, "#,##0." keeps the decimals the value has, and
    // "#,##0.000" fills -2.5 up to -2.500. Text that is no number passes unformatted. An empty
    // value gives the plain empty cell, which is left aligned even though its word is "1".
    const std::vector<Case> cases = {
        {"0", "", "石膏ボード", "<TD ALIGN=\"left\"><FONT FACE=\"ＭＳ Ｐゴシック\">石膏ボード</FONT></TD>\r\n"},
        {"1", "#,##0", "1234567.5", "<TD ALIGN=\"right\"><FONT FACE=\"ＭＳ Ｐゴシック\">1,234,568</FONT></TD>\r\n"},
        {"2", "#,##0.", "1234.50", "<TD ALIGN=\"center\"><FONT FACE=\"ＭＳ Ｐゴシック\">1,234.50</FONT></TD>\r\n"},
        {"1", "#,##0.000", "-2.5", "<TD ALIGN=\"right\"><FONT FACE=\"ＭＳ Ｐゴシック\">-2.500</FONT></TD>\r\n"},
        {"", "#,##0", "abc", "<TD ALIGN=\"left\"><FONT FACE=\"ＭＳ Ｐゴシック\">abc</FONT></TD>\r\n"},
        {"7", "", "x", "<TD ALIGN=\"left\"><FONT FACE=\"ＭＳ Ｐゴシック\">x</FONT></TD>\r\n"},
        {"1", "#,##0", "", EmptyCell},
    };
    for (const Case& c : cases) {
        Definitions defs;
        defs.ClassDef.Columns.push_back({"品名", 0, "", 0, 0});
        Document doc;
        TData* top = AppendChild(doc, nullptr, 0, 1);
        // The value sits in a row below the top sheet, because a top sheet is written through its
        // rows and not as a row itself.
        TData* row = AppendChild(doc, top, 0, 1);
        row->SetValues(0, c.value);
        row->SetFormats(0, c.format);
        row->SetAligns(0, c.align);
        TView view;
        view.Items.push_back({"品名", "名称", 3, 10, 0});
        const std::string page = HtmlPageText(doc, view, defs);
        // The pattern spans the whole row from <TR to </TR>, so an extra cell would fail as well
        // as a wrong one.
        EXPECT_NE(page.find("<TR VALIGN=\"bottom\">\r\n" + c.cell + "</TR>\r\n"), std::string::npos)
            << c.align << " " << c.format << " " << c.value << "\n" << page;
    }
}

TEST(HtmlPage, Cp932PageOrUtf8WhenACharacterDoesNotFit) {
    HtmlEstimate e = MakeHtmlEstimate();
    bool utf8 = true;
    const std::string sjis = HtmlPageBytes(e.doc, e.view, e.defs, &utf8);
    EXPECT_FALSE(utf8);
    EXPECT_NE(sjis.find("charset=x-sjis\">\r\n"), std::string::npos);
    // Decoding the bytes must give the UTF-8 text back, so the CP932 page is the same text in
    // another encoding with nothing replaced or dropped.
    EXPECT_EQ(Utf8(sjis), HtmlPageText(e.doc, e.view, e.defs, "x-sjis"));
    EXPECT_NE(sjis.find(Cp932Bytes("石膏ボード張り")), std::string::npos);

    // 𠮷 has no CP932 form: the whole page is UTF-8 and says so; no byte-order mark.
    e.Set(RowAt(e.doc.TopSheets()[1], 0), "規格", "𠮷野家 🍣");
    // The flag still holds false from the CP932 page above, so a true here was set by this call.
    const std::string page = HtmlPageBytes(e.doc, e.view, e.defs, &utf8);
    EXPECT_TRUE(utf8);
    EXPECT_EQ(page, HtmlPageText(e.doc, e.view, e.defs, "utf-8"));
    // rfind with position 0 tests the beginning of the string alone; a byte-order mark in front of
    // <HTML> would fail here.
    EXPECT_EQ(page.rfind("<HTML>\r\n", 0), 0u);
    EXPECT_NE(page.find("charset=utf-8\">\r\n"), std::string::npos);
    EXPECT_NE(page.find(">𠮷野家 🍣<"), std::string::npos);
    EXPECT_NE(page.find(">石膏ボード張り<"), std::string::npos);
    std::string clean;
    EXPECT_TRUE(SanitizeUtf8(page, clean));
    // A byte kept undecoded from the document is shown as U+FFFD on a UTF-8 page.
    e.Set(RowAt(e.doc.TopSheets()[1], 0), "規格", "𠮷\xED\xB2\x81" "x");
    const std::string kept = HtmlPageBytes(e.doc, e.view, e.defs, &utf8);
    EXPECT_TRUE(SanitizeUtf8(kept, clean));
    EXPECT_NE(kept.find(">𠮷\uFFFDx<"), std::string::npos);
    // Puts back the value that "page" was made from, because the written file is compared with it
    // below.
    e.Set(RowAt(e.doc.TopSheets()[1], 0), "規格", "𠮷野家 🍣");

    HtmlTempDir dir;
    const HtmlWriteResult w = WriteHtmlPage(dir.File("u.html"), e.doc, e.view, e.defs);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_TRUE(w.utf8);
    EXPECT_EQ(ReadFileBytes(dir.File("u.html")), page);

    // Wherever the character stands: the heading, a view title, a sheet's heading line, a total row.
    const std::vector<std::pair<const char*, std::function<void(HtmlEstimate&)>>> places = {
        {"heading", [](HtmlEstimate& x) { x.Set(x.doc.TopSheets()[0], "DOCUMENT", "🍣 御見積書"); }},
        {"title", [](HtmlEstimate& x) { x.view.Items[5].Title = "金額🍣"; }},
        {"eco heading", [](HtmlEstimate& x) { x.Set(RowAt(x.doc.TopSheets()[0], 0), "工種", "建築🍣"); }},
        {"total row", [](HtmlEstimate& x) { x.Set(RowAt(x.doc.TopSheets()[0], 0)->TotalRows, "品名", "合計🍣"); }},
    };
    for (const auto& [where, change] : places) {
        // A fresh estimate for each place: the one changed text must be enough to switch the whole
        // page to UTF-8. With a shared estimate the change from an earlier place would do it.
        HtmlEstimate x = MakeHtmlEstimate();
        change(x);
        const std::string bytes = HtmlPageBytes(x.doc, x.view, x.defs, &utf8);
        EXPECT_TRUE(utf8) << where;
        EXPECT_EQ(bytes, HtmlPageText(x.doc, x.view, x.defs, "utf-8")) << where;
        // Equality with HtmlPageText alone would also hold if both had dropped the character.
        EXPECT_NE(bytes.find("🍣"), std::string::npos) << where;
    }
}

TEST(HtmlPage, FailedWriteLeavesThePreviousFile) {
    const HtmlEstimate e = MakeHtmlEstimate();
    HtmlTempDir dir;
    const std::string old = dir.File("見積.html");
    testing::WriteFileBytes(old, "previous page");

    // The disk refuses the bytes half way (a file size limit): nothing of the
    // new page, the old one intact, the file and the cause named.
    struct rlimit saved {};
    // The limit counts for the whole process, so the old value is kept and put back. Only the soft
    // limit is lowered, as an unprivileged process may raise it again up to the hard one.
    getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond
    // 100 bytes fails with EFBIG, which the expected message puts into words.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HtmlWriteResult w = WriteHtmlPage(old, e.doc, e.view, e.defs);
    // Limit and handler go back before the first check. A failed check writes output, and the
    // limit would cut that too if it goes to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find(old), std::string::npos) << w.error;
    EXPECT_NE(w.error.find("ファイルが大きすぎます"), std::string::npos) << w.error;
    EXPECT_EQ(ReadFileBytes(old), "previous page");

    // A target that is a folder: refused as no file, the folder keeps its file.
    const std::string folder = dir.File("report.html");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    testing::WriteFileBytes(folder + "/keep", "kept");
    const HtmlWriteResult w2 = WriteHtmlPage(folder, e.doc, e.view, e.defs);
    EXPECT_FALSE(w2.ok);
    EXPECT_NE(w2.error.find(folder), std::string::npos);
    EXPECT_NE(w2.error.find("通常のファイルではありません"), std::string::npos) << w2.error;
    EXPECT_EQ(ReadFileBytes(folder + "/keep"), "kept");

    // A folder that does not exist.
    const HtmlWriteResult w3 = WriteHtmlPage(dir.File("no/such/p.html"), e.doc, e.view, e.defs);
    EXPECT_FALSE(w3.ok);
    EXPECT_NE(w3.error.find("ファイルまたはフォルダーがありません"), std::string::npos) << w3.error;

    // No temporary file is left behind; a good write then replaces the old page.
    ASSERT_TRUE(WriteHtmlPage(old, e.doc, e.view, e.defs).ok);
    EXPECT_EQ(ReadFileBytes(old), HtmlPageBytes(e.doc, e.view, e.defs));
    std::string listing;
    // The option -A lists names with a leading dot too, so a hidden temporary file would show up.
    // The expected report.html is the folder made above, not a page.
    FILE* ls = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, ls)) listing += buf;
    pclose(ls);
    EXPECT_EQ(listing, "report.html\n見積.html\n");
}

TEST(HtmlPage, NameWithoutDotGetsHtml) {
    // Any dot in the last part of the path counts as an ending, so .htm and .txt are kept as
    // chosen and ".html" is added only where that part has none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"report", "report.html"},
        {"/home/u/report", "/home/u/report.html"},
        {"/home/u/report.html", "/home/u/report.html"},
        {"/home/u/report.htm", "/home/u/report.htm"},
        {"/home/u/見積.txt", "/home/u/見積.txt"},
        {"/home/u.v/report", "/home/u.v/report.html"},  // a dot in a folder name does not count
    };
    for (const auto& [chosen, written] : cases) EXPECT_EQ(HtmlFileName(chosen), written) << chosen;
}

TEST(HtmlPage, FirstViewIsTheFirstTabOfANewWindow) {
    auto view = [](const std::string& name, int tree, int level) {
        TView v;
        v.Name = name;
        v.Tree = tree;
        v.Level = level;
        return v;
    };
    TViewList views;
    // The order matters, as the results below are positions in this list. For class 1 the
    // candidates are 明細 at level 2 and 総括 at level 1; the lower level wins although it stands
    // later, which gives 2.
    views.Views = {view("共有一覧", 2, 0), view("明細", 1, 2), view("総括", 1, 1), view("標準", 0, 0)};
    Document doc;
    AppendChild(doc, nullptr, 0, 1)->Serial = 1;
    EXPECT_EQ(FirstViewIndex(views, doc), 2);
    doc.DataList.front()->Serial = 2;  // the first sheet of the second tree class
    EXPECT_EQ(FirstViewIndex(views, doc), 0);
    doc.DataList.front()->Serial = 5;  // a class no view names: every view is a tab
    // After this the views name the trees 2, 1, 1 and 4. None of them is the 5 of the sheet, and
    // none is 0 any more.
    views.Views[3].Tree = 4;
    EXPECT_EQ(FirstViewIndex(views, doc), 0);
    EXPECT_EQ(FirstViewIndex(views, Document{}), 0);
    // A document without sheets still gives the first view, but an empty list gives -1, just as an
    // unknown name does below. Callers have to test for it before they index the list.
    EXPECT_EQ(FirstViewIndex(TViewList{}, doc), -1);

    EXPECT_EQ(ViewIndexByName(views, "総括"), 2);
    EXPECT_EQ(ViewIndexByName(views, "なし"), -1);
}

}  // namespace
}  // namespace tavix
