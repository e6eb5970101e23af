// tavix-cli's commands on the sample installation (and broken copies of it).
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/docfile.h"
#include "engine/encoding.h"
#include "cli/installation.h"

namespace tavix::cli {
namespace {

const std::string SampleDir = TAVIX_SAMPLE_DIR;
// Built from SampleDir, so it must stay below it: globals of one file are initialised in the order
// they are written.
const std::string SampleDoc = SampleDir + "/事務所改修見積.rsf";

// Whether two files hold the same bytes (failures do not print whole files).
bool SameBytes(const std::string& a, const std::string& b);

// Binary mode keeps CR LF and stray bytes as they are on disk. A file that cannot be opened gives
// an empty string, so SameBytes finds two missing files equal; the tests check the command's exit
// code before comparing.
std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool SameBytes(const std::string& a, const std::string& b) { return ReadBytes(a) == ReadBytes(b); }

// What one command left behind: its exit code and everything it wrote to the two streams.
struct Outcome {
    int rc = 0;
    std::string out, err;
};

// Runs a command inside the test process, with string streams in place of the console. The default
// input is empty, so a command that asks for something meets the end of input at once instead of
// waiting for a keyboard.
Outcome Call(Command command, const std::string& folder, const std::vector<std::string>& args,
         const std::string& input = std::string()) {
    EnsureQtApplication();
    std::ostringstream out, err;
    std::istringstream in(input);
    // Holds plain pointers to the local streams above, so the context is good only until this
    // function returns; the texts are copied into the Outcome before that.
    Context ctx;
    ctx.folder = folder;
    ctx.out = &out;
    ctx.err = &err;
    ctx.in = &in;
    ctx.installationCatalogue = InstallationCatalogue;
    Outcome r;
    r.rc = command(ctx, args);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A copy of the sample installation that a test may break.
class SampleCopy {
public:
    // Copies the files of the top folder in the first round and those of Template in the second.
    // Other subfolders are not taken, so a test that needs one must have it added to this list.
    SampleCopy() {
        EnsureQtApplication();
        const QDir from(QString::fromStdString(SampleDir));
        for (const QString& sub : {QString(), QStringLiteral("Template")}) {
            QDir().mkpath(dir_.filePath(sub));
            const QDir src(from.filePath(sub));
            for (const QString& f : src.entryList(QDir::Files))
                QFile::copy(src.filePath(f), QDir(dir_.filePath(sub)).filePath(f));
        }
    }
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string File(const std::string& name) const { return Folder() + "/" + name; }

    // Runs the statements in order on one of the copied databases. A failing ASSERT leaves only
    // this function, not the calling test, which then goes on with whatever had been changed up to
    // that point.
    void Sql(const QString& db, const std::vector<QString>& statements) {
        const QString name = QStringLiteral("cli-test-") + db;
        {
            // The inner block ends the lives of d and q before removeDatabase is called; Qt warns
            // that the connection is still in use if a handle or query is left. Removing it lets
            // the next call reuse the same connection name.
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", name);
            d.setDatabaseName(dir_.filePath(db));
            ASSERT_TRUE(d.open());
            QSqlQuery q(d);
            for (const QString& s : statements) ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Writes a text file in the form the installation's files have: CP932 with CR LF. Callers pass
    // UTF-8 with bare line feeds, so "a\nb\n" becomes "a\r\nb\r\n"; a text that already held CR LF
    // would get a second CR. Going byte by byte is sound because a UTF-8 multibyte character never
    // contains the line feed byte.
    void WriteCp932(const std::string& name, const std::string& utf8) {
        std::string crlf, bytes;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        ASSERT_TRUE(Utf8ToCp932(crlf, bytes));
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // command reads it. Binary mode keeps the line ends made above from being translated
        // again.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

private:
    // The folder is deleted with this object, so a SampleCopy must outlive each call that uses its
    // Folder().
    QTemporaryDir dir_;
};

// The counts are those of the sample's own tables, so a row added to the sample changes the
// expected lines here. The last line is the report that there are no problems.
TEST(CliCheck, SampleInstallationHasNoProblems) {
    Outcome r = Call(Check, SampleDir, {});
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    for (const char* line : {"sysclass: 18\n", "TREE: 2\n", "ROW: 5\n", "SHEET: 5\n", "MASK.PSF: 1\n", "問題はありません\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Breaks many places of one copy at once, so check has to carry on after each problem and name the
// table, row and column of all of them. Each string looked for below belongs to one of the changes
// made here.
TEST(CliCheck, ReportsEachBrokenDefinitionWhereItStands) {
    SampleCopy copy;
    copy.Sql("TAVIX.db", {"UPDATE ROW SET \"金額_format\" = '(数量*単価;1;;#,##0;1;0;1;0;16777215;' WHERE SERIAL = 1",
                          "UPDATE sysclass SET refarence = 'ない一覧' WHERE fieldname = '区分'",
                          "UPDATE SHEET SET \"数量\" = ':ない率' WHERE PARENTSEQ = 1 AND SERIAL = 2",
                          // Names that address no column fall back to the first column.
                          "UPDATE COL2 SET CLASS = 'ない列' WHERE PARENTSEQ = 1 AND SERIAL = 2",
                          "UPDATE SUMARY SET PARENT = '消費' WHERE SERIAL = 2",
                          "UPDATE TREE SET CLASS = '[品名],[規格]' WHERE SERIAL = 1",
                          "UPDATE ECO SET CHILD = 'code'"});
    copy.WriteCp932("MASK.PSF", "MASKCLASS\tCONDITION\n数量\t$ROUND((単価, 0\n数\t1\n");
    copy.WriteCp932("TAVIX.PSF",
                    "begin form\nbegin edit\nfield = 金額\ncalc = '((税抜金額'\nleft = abc\nend\nend\n"
                    "begin title\nend\n");
    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    // The TREE value '[品名],[規格]' is expected to be reported as a column named ",": the text
    // between the two bracketed names is itself looked up as a name.
    for (const char* where : {"ROW 1「明細」 列 金額: 式を解釈できません: (数量*単価",
                              "MASK.PSF 2 行目 (数量): 条件式を解釈できません",
                              "form の 1 番目の部品 (金額) calc: 式を解釈できません: ((税抜金額",
                              "TAVIX.PSF:5:",  // the value that is not a number, with its line
                              "sysclass 列 区分 の参照 'ない一覧'",
                              "SHEET 1「総括表」 2 行目 列 数量: パラメータ ない率",
                              "COL2 ビュー 1「標準」 2 列目: 列 ない列 は sysclass にありません",
                              "SUMARY 2「消費税」 PARENT: 列 消費 は sysclass にありません",
                              "TREE 1「見積」 CLASS: 列 , は sysclass にありません",
                              "ECO 1 CHILD: 列 code は sysclass にありません",
                              "MASK.PSF 3 行目: 列 数 は sysclass にありません"})
        EXPECT_NE(r.out.find(where), std::string::npos) << where << "\n" << r.out;
}

TEST(CliCheck, LayoutTextInItsBackgroundsColourIsReported) {
    SampleCopy copy;
    // The form holds three parts. The label with only a background colour passes, the edit that
    // sets no colours is reported with colour 0 for both, and the last label sets 255 for both.
    // Parts are numbered from 1 within the form, whatever their kind.
    copy.WriteCp932("TAVIX.PSF",
                    "begin form\n"
                    "begin label\ncaption = 御見積書\nbackcolor = btnface\nend\n"      // readable
                    "begin edit\nfield = 金額\nend\n"                                   // black on black
                    "begin label\ncaption = 件名\nbackcolor = 255\nfontcolor = 255\nend\n"
                    "end\nbegin title\nend\n");
    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    for (const char* where : {"TAVIX.PSF form の 2 番目の部品 (金額): 文字色と背景色が同じ色 (0)",
                              "TAVIX.PSF form の 3 番目の部品 (件名): 文字色と背景色が同じ色 (255)"})
        EXPECT_NE(r.out.find(where), std::string::npos) << where << "\n" << r.out;
    EXPECT_EQ(r.out.find("1 番目の部品 (御見積書)"), std::string::npos) << r.out;
    // The total of 2 also proves that replacing the whole layout file brought in no problem of
    // another sort.
    EXPECT_NE(r.out.find("問題が 2 件あります"), std::string::npos) << r.out;
}

// The editor falls back to the local database with a bare notice; check
// also says why the configured data source could not be used.
TEST(CliCheck, DataSourceThatCannotBeUsedIsReportedWithItsReason) {
    SampleCopy copy;
    copy.WriteCp932("TAVIX.INI", "[SYSTEM]\nFILE=TAVIX\nCONNECT=true\n");
    Outcome r = Call(Check, copy.Folder(), {});
    // Falling back to the local database lets the work go on, yet check still counts it as a
    // problem and returns 1.
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("ローカル・データベースを使用します。"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CONNECT.DLK"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("データベース・ファイルが見つかりません"), std::string::npos) << r.out;

    // Switched off again, the link file is never looked at.
    copy.WriteCp932("TAVIX.INI", "[SYSTEM]\nFILE=TAVIX\nCONNECT=false\n");
    r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 0) << r.out;
}

TEST(CliCheck, LoadingThatStopsIsAnError) {
    SampleCopy copy;
    // Takes away one format column that loading needs. Unlike the broken values in the tests
    // above, this stops the load, so the report has to give the step, the table and the name of
    // the missing column.
    copy.Sql("TAVIX.db", {"ALTER TABLE SHEET DROP COLUMN \"単価_FORMAT\""});
    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    // Pins the number of the loading step, so renumbering the steps shows up here.
    EXPECT_NE(r.out.find("手順 11"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SHEET: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("単価_FORMAT"), std::string::npos) << r.out;
}

// A column name holding a TAB or a line break cannot be a field of the file.
TEST(CliCheck, ColumnNamesWithSeparatorsAreProblems) {
    SampleCopy copy;
    // In SQLite char(9) is a TAB. The column is renamed in sysclass and, below, in ROW and SHEET
    // as well, so that the three still agree and the separator in the name is what check has to
    // report, not a missing column.
    std::vector<QString> sql = {"UPDATE sysclass SET fieldname = '備' || char(9) || '考' WHERE fieldname = '備考'"};
    for (const char* t : {"ROW", "SHEET"}) {
        const QString table = QString::fromLatin1(t);
        // The two tables spell the suffix of their format columns differently, and the renamed
        // column keeps the spelling of its table.
        const QString format = table == "ROW" ? "_format" : "_FORMAT";
        sql.push_back("ALTER TABLE " + table + " RENAME COLUMN \"備考\" TO \"備\t考\"");
        sql.push_back("ALTER TABLE " + table + " RENAME COLUMN \"備考" + format + "\" TO \"備\t考" + format + "\"");
    }
    copy.Sql("TAVIX.db", sql);
    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    // The TAB is written out as <TAB> in the report, where a real one could not be told from a
    // space.
    EXPECT_NE(r.out.find("警告: sysclass: id 10 の列 備<TAB>考 の名前に TAB か改行があります。"), std::string::npos)
        << r.out;
}

// Template parameter names are names of tables or views, never SQL: check
// names them as problems, new lists nothing for them, and the user database
// keeps every table.
TEST(CliCheck, ParameterNamesHoldingSqlAreProblemsNotQueries) {
    SampleCopy copy;
    // The bait: if either name below were run as SQL, this table would be gone or its content
    // would turn up in the output.
    copy.Sql("USER.db", {"CREATE TABLE secret (pw TEXT)", "INSERT INTO secret VALUES ('hunter2')"});
    // One value tries to end a quoted name and append a DROP, the other is a whole SELECT. Both
    // stand inside :[ ], the place for a parameter's name, and the full text is expected back as
    // the name of a table that does not exist.
    copy.Sql("TAVIX.db", {"UPDATE SHEET SET \"数量\" = ':[\"税率\"; DROP TABLE secret; --]' "
                          "WHERE PARENTSEQ = 1 AND SERIAL = 2",
                          "UPDATE SHEET SET \"単価\" = ':[SELECT pw FROM secret]' WHERE PARENTSEQ = 1 AND SERIAL = 2"});
    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    for (const char* where : {"SHEET 1「総括表」 2 行目 列 数量: パラメータ \"税率\"; DROP TABLE secret; -- の一覧 "
                              "(利用者データベース): テーブルまたはビュー「\"税率\"; DROP TABLE secret; --」がありません。",
                              "SHEET 1「総括表」 2 行目 列 単価: パラメータ SELECT pw FROM secret の一覧 "
                              "(利用者データベース): テーブルまたはビュー「SELECT pw FROM secret」がありません。"})
        EXPECT_NE(r.out.find(where), std::string::npos) << where << "\n" << r.out;

    QTemporaryDir tmp;
    const std::string out = tmp.filePath("new.rsf").toStdString();
    r = Call(New, copy.Folder(), {out, "--param", "税率=10"}, "1\n2\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
    // Exit code 1 can also mean that a question got no answer, so the message about the missing
    // table is looked for as well, to tie the refusal to the names.
    EXPECT_NE(r.err.find("テーブルまたはビュー"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));

    // Opens the database directly, apart from the commands, to see what is really left in the
    // file.
    QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "cli-test-secret");
    d.setDatabaseName(QString::fromStdString(copy.File("USER.db")));
    ASSERT_TRUE(d.open());
    {
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("SELECT pw FROM secret"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "hunter2");
    }
    d.close();
    // Replaces the last handle with an empty one; together with the block that ended the query,
    // this leaves nothing using the connection when it is removed.
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase("cli-test-secret");
}

// The records of a file, read with the sample's catalogue.
struct Loaded {
    // The pointers in tops come from doc, so they are used only while the Loaded they belong to is
    // alive.
    Document doc;
    TRecordData header;
    std::vector<TData*> tops;
};

// Gives null when the catalogue cannot be had or the file cannot be read, so callers assert the
// result before using it. Messages go to a local stream and are dropped. The records are linked
// before the top sheets are collected, and the tests then follow TotalRows and Next from those
// sheets.
std::unique_ptr<Loaded> ReadWithSample(const std::string& path) {
    auto l = std::make_unique<Loaded>();
    Context ctx;
    ctx.folder = SampleDir;
    std::ostringstream err;
    ctx.err = &err;
    const TClassDef* cat = InstallationCatalogue(ctx);
    if (!cat || !ReadDocument(path, l->doc, l->header, *cat).ok) return nullptr;
    LinkRecords(l->doc);
    l->tops = l->doc.TopSheets();
    return l;
}

// Writes doc as the editor would with the sample installation's catalogue.
bool WriteWithSample(const Document& doc, const std::string& path) {
    Context ctx;
    ctx.folder = SampleDir;
    std::ostringstream err;
    ctx.err = &err;
    const TClassDef* cat = InstallationCatalogue(ctx);
    return cat && WriteDocument(doc, BuildDefaultHeader(*cat), *cat, path).ok;
}

// Numeric cells that formulas read as 0 are listed with where they stand;
// they are warnings, so the exit status stays 0.
TEST(CliCheck, DocumentCellsThatAreNoNumbersAreWarnings) {
    auto l = ReadWithSample(SampleDoc);
    ASSERT_TRUE(l);
    TData* carpet = nullptr;
    for (auto& rec : l->doc.DataList)
        if (rec->Values(3) == "タイルカーペット") carpet = rec.get();
    ASSERT_TRUE(carpet);
    carpet->SetValues(7, "1２ab");   // 単価
    carpet->SetValues(5, "1,650");   // 数量, as another program may have written it
    carpet->SetValues(9, "1,650");   // 備考 is text: no warning
    std::string undecoded = "12";
    AppendEscapedByte(undecoded, 0xFF);  // a byte the file could not decode
    RowAt(carpet->Owner, 0)->SetValues(8, undecoded);  // 金額 of the line above
    QTemporaryDir tmp;
    const std::string doc = tmp.filePath("typed.rsf").toStdString();
    ASSERT_TRUE(WriteWithSample(l->doc, doc));

    Outcome r = Call(Check, SampleDir, {doc});
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    const std::string where = "警告: " + doc + ": シート「床仕上工事 事務室 320㎡」 2 行目 列 ";
    EXPECT_NE(r.out.find(where + "数量: 数値ではありません: '1,650'\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(where + "単価: 数値ではありません: '1２ab'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("備考"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("シート「床仕上工事 事務室 320㎡」 1 行目 列 金額: 数値ではありません: '12\uFFFD'\n"),
              std::string::npos)
        << r.out;
    std::string clean;
    EXPECT_TRUE(SanitizeUtf8(r.out, clean));  // no raw byte on standard output
    EXPECT_NE(r.out.find("問題はありません\n"), std::string::npos) << r.out;

    r = Call(Check, SampleDir, {SampleDoc});
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("数値ではありません"), std::string::npos) << r.out;
    // A document that cannot be read is a problem.
    r = Call(Check, SampleDir, {tmp.filePath("none.rsf").toStdString()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("check: "), std::string::npos) << r.err;
}

TEST(CliNew, BuildsOneTopSheetPerTreeClassWithItsTotalRows) {
    QTemporaryDir tmp;
    const std::string out = tmp.filePath("new.rsf").toStdString();
    Outcome r = Call(New, SampleDir, {out, "--param", "税率=10"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");  // nothing was asked
    auto l = ReadWithSample(out);
    ASSERT_TRUE(l);
    // Matches the "TREE: 2" that check reports for the same sample: one top sheet for each class.
    ASSERT_EQ(l->tops.size(), 2u);
    const TData* est = l->tops[0];
    EXPECT_EQ(est->Values(3), "内訳明細書");  // 品名, the first caption column
    EXPECT_EQ(est->Values(14), "見積日より 30 日");  // 有効期限: the summary form's text
    EXPECT_EQ(est->Formulas(8), "税抜金額+消費税");
    EXPECT_EQ(CountList(est->TotalRows), 3);
    // The second of the three total rows. Its column 5 takes the value given for 税率, which is 10
    // here and 8 in the call further down.
    const TData* tax = est->TotalRows->Next;
    EXPECT_EQ(tax->Values(3), "消費税");
    EXPECT_EQ(tax->Values(5), "10");
    EXPECT_EQ(l->tops[1]->Values(3), "共有");
    EXPECT_EQ(CountList(l->tops[1]->TotalRows), 1);
    // The 2 top sheets with their 3 and 1 total rows make 6, so the new document holds no other
    // record.
    EXPECT_EQ(l->doc.DataList.size(), 6u);

    // Without --param the value is asked on standard input, with its list.
    const std::string out2 = tmp.filePath("asked.rsf").toStdString();
    r = Call(New, SampleDir, {out2}, "8\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    // The question and the values on offer go to the error stream. The answer 8 is the value
    // itself, as the check of column 5 below shows.
    EXPECT_NE(r.err.find("税率入力 (10, 8)"), std::string::npos) << r.err;
    l = ReadWithSample(out2);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->tops[0]->TotalRows->Next->Values(5), "8");

    // No answer abandons the document and writes nothing.
    const std::string out3 = tmp.filePath("none.rsf").toStdString();
    r = Call(New, SampleDir, {out3}, "");
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out3)));
}

TEST(CliNew, FromATemplateTakesTheTemplatesRecords) {
    QTemporaryDir tmp;
    const std::string templ = SampleDir + "/Template/原状回復工事.rst";
    const std::string out = tmp.filePath("from.rsf").toStdString();
    Outcome r = Call(New, SampleDir, {out, "--template", templ});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The template was written with the same catalogue, so the copy is byte for byte.
    EXPECT_TRUE(SameBytes(out, templ));
    // The output of the call above still exists at this path, so only the exit code can show that
    // a missing template is refused.
    EXPECT_EQ(Call(New, SampleDir, {out, "--template", tmp.filePath("missing.rst").toStdString()}).rc, 1);

    // A template's records are read as they stand: no parameter is asked, and
    // a --param that could never be used is pointed out.
    r = Call(New, SampleDir, {out, "--template", templ, "--param", "管理費=5000"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("--param"), std::string::npos) << r.err;
    EXPECT_TRUE(SameBytes(out, templ));
}

TEST(CliRecalc, RecomputesTheSampleEstimate) {
    // Clear every computed amount of the sample, then recalculate it.
    auto l = ReadWithSample(SampleDoc);
    ASSERT_TRUE(l);
    // Computed cells and the rolled-up amounts of rows.
    for (auto& rec : l->doc.DataList)
        for (int c : {8, 16, 17})
            if (!rec->Formulas(c).empty() || rec->Kind == 0) rec->SetValues(c, "");
    QTemporaryDir tmp;
    const std::string cleared = tmp.filePath("cleared.rsf").toStdString();
    ASSERT_TRUE(WriteWithSample(l->doc, cleared));
    ASSERT_FALSE(SameBytes(cleared, SampleDoc));

    const std::string out = tmp.filePath("out.rsf").toStdString();
    Outcome r = Call(RecalcFile, SampleDir, {cleared, "-o", out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(SameBytes(out, SampleDoc));
    // In place, when no output is named; the sample's settings keep the
    // previous version as a backup, as the editor's save does.
    const std::string before = ReadBytes(cleared);
    r = Call(RecalcFile, SampleDir, {cleared});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(SameBytes(cleared, SampleDoc));
    EXPECT_EQ(ReadBytes(cleared + ".bak"), before);
}

// Every command that reads a document passes the reader's warnings on under
// its own name and goes on with what was read.
TEST(CliDocumentCommands, ReadersWarningsAreSaidAndTheWorkDone) {
    QTemporaryDir tmp;
    std::string bytes = ReadBytes(SampleDoc);
    // The last CR LF ends the last record, so a byte inserted just before it lands inside that
    // record and leaves the line structure whole.
    const size_t last = bytes.rfind("\r\n");
    // Inserting at npos would throw, so the test stops here if the sample has no line end.
    ASSERT_NE(last, std::string::npos);
    bytes.insert(last, "\xFF");  // a byte CP932 cannot read, in the last record's last field
    const std::string doc = tmp.filePath("stray.rsf").toStdString();
    std::ofstream(doc, std::ios::binary) << bytes;
    const std::string out = tmp.filePath("out").toStdString();
    const std::string templ = SampleDir + "/見積書.xlsx";

    // One command with the file it is to produce. The name is also the word its warnings must
    // start with, and each command writes to a path of its own so that no result can stand in for
    // another.
    struct Case {
        const char* name;
        Command command;
        std::vector<std::string> args;
        std::string written;
    };
    // The damaged document goes in as the operand of recalc, html and print, but as the template
    // of new, since new reads a document only there.
    const Case cases[] = {
        {"recalc", RecalcFile, {doc, "-o", out + ".rsf"}, out + ".rsf"},
        {"html", Html, {doc, "-o", out + ".html"}, out + ".html"},
        {"new", New, {out + "-new.rsf", "--template", doc}, out + "-new.rsf"},
        {"print", Print, {doc, "--template", templ, "-o", out + ".xlsx"}, out + ".xlsx"},
    };
    for (const Case& c : cases) {
        const Outcome r = Call(c.command, SampleDir, c.args);
        EXPECT_EQ(r.rc, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(std::string(c.name) + ": 警告: " + doc + " の "), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("行目に文字として読めないバイトがあります"), std::string::npos) << c.name;
        // ReadBytes gives an empty string for a missing file, so this checks that the output
        // exists as well as that it has content.
        EXPECT_FALSE(ReadBytes(c.written).empty()) << c.name;
    }
}

TEST(CliEval, EvaluatesAgainstOneRow) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int rc;
    };
    // Exit code 0 means a value, even an empty one; 2 an expression that cannot be evaluated; 64
    // wrong arguments, here an unknown column or no expression at all. 3 times 1200 gives 3600,
    // and $ROUND(2.5, 0) comes to 2, not 3.
    const std::vector<Case> cases = {
        {{"--row", "数量=3", "--row", "単価=1200", "数量*単価"}, "3600\n", 0},
        {{"$ROUND(2.5, 0)"}, "2\n", 0},
        {{"--row", "金額=100", "$SUM(金額)"}, "\n", 0},  // no owner: empty
        {{"--row", "品名=ボード", "品名"}, "ボード\n", 0},
        {{"(1+2"}, "*", 2},  // still one line of result, whatever it holds
        {{"--row", "ない列=1", "1"}, "", 64},
        {{}, "", 64},
    };
    for (const Case& c : cases) {
        // Calling back() on the empty argument list would be undefined, so that row gets a label
        // of its own.
        const std::string label = c.args.empty() ? "(no arguments)" : c.args.back();
        Outcome r = Call(Eval, SampleDir, c.args);
        EXPECT_EQ(r.rc, c.rc) << label << r.err;
        // The star stands for a text that is not pinned down. The first line feed must be the last
        // character, which allows exactly one line.
        if (c.out == "*") {
            ASSERT_FALSE(r.out.empty()) << label;
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << label;
        } else {
            EXPECT_EQ(r.out, c.out) << label;
        }
    }
    // Without an installation the named columns are the catalogue.
    QTemporaryDir empty;
    // Neither a nor b has to be known beforehand in this empty folder, while with the sample an
    // unknown column is refused with 64. 2 times 3.5 gives 7, printed without decimals.
    Outcome r = Call(Eval, empty.path().toStdString(), {"--row", "a=2", "--row", "b=3.5", "a*b"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "7\n");
}

TEST(CliDump, UsesTheInstallationsCatalogueAndFormats) {
    Outcome r = Call(Dump, SampleDir, {"--formatted", SampleDoc});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The tabs on both sides make the search match a whole field. Without --formatted the same
    // amount comes out as the stored digits, 8111180.
    EXPECT_NE(r.out.find("\t金額=8,111,180\t"), std::string::npos);
    EXPECT_NE(r.out.find("2\t0\t11\t2\t区分=床\tコード=M-101\t品名=タイルカーペット"), std::string::npos);
    r = Call(Dump, SampleDir, {SampleDoc});
    EXPECT_NE(r.out.find("\t金額=8111180\t"), std::string::npos);

    // An installation whose catalogue lacks a column of the file: that column is not shown.
    SampleCopy copy;
    // Removes the column from sysclass and, with its format column, from ROW and SHEET, so the
    // definitions still agree with each other and only the document knows the column.
    copy.Sql("TAVIX.db", {"DELETE FROM sysclass WHERE fieldname = 'コード'",
                          "ALTER TABLE ROW DROP COLUMN \"コード\"", "ALTER TABLE ROW DROP COLUMN \"コード_format\"",
                          "ALTER TABLE SHEET DROP COLUMN \"コード\"", "ALTER TABLE SHEET DROP COLUMN \"コード_FORMAT\""});
    r = Call(Dump, copy.Folder(), {SampleDoc});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.find("コード="), std::string::npos);
    EXPECT_NE(r.out.find("品名=タイルカーペット"), std::string::npos);
}


// The same names on a real PostgreSQL data source (scripts/pg-test): check and
// new run nothing of them, list nothing made up, and every table stays.
TEST(CliDataSourcePg, ParameterNamesNeverRunOnTheSource) {
    const QString connect = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
    // Without both variables the test is skipped, not failed, so the suite also runs on a machine
    // with no server.
    if (connect.isEmpty() || !qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD"))
        GTEST_SKIP() << "needs the server of scripts/pg-test";
    SampleCopy copy;
    QString error;
    ASSERT_TRUE(WriteConnectFile(QString::fromStdString(copy.File("CONNECT.DLK")),
                                 TConnectFile{connect, {{"master", "master"}}}, &error))
        << error.toStdString();
    copy.WriteCp932("TAVIX.INI", "[SYSTEM]\nFILE=TAVIX\nCONNECT=true\n");
    copy.Sql("TAVIX.db", {"UPDATE SHEET SET \"数量\" = ':[\"master\"; DROP TABLE victim; --]' "
                          "WHERE PARENTSEQ = 1 AND SERIAL = 2",
                          "UPDATE SHEET SET \"単価\" = ':[SELECT pw FROM victim]' WHERE PARENTSEQ = 1 AND SERIAL = 2"});

    TSettings settings;
    // Reads the settings of the broken copy, so this connection goes to the same source that the
    // commands will open.
    settings.ReadAtStartup(QString::fromStdString(copy.Folder()));
    TDBConnection source;
    source.SetLoginPrompt(EnvironmentLoginPrompt());
    ASSERT_TRUE(source.OpenUserDb(settings, &error)) << error.toStdString();
    // Opening also succeeds when it falls back to the local database; the victim table would then
    // be made in the wrong place and the test would prove nothing.
    ASSERT_TRUE(source.UsingDataSource()) << source.LastDataSourceError().toStdString();
    // Gives the stored text, or "gone" when the table is missing or has no row, so one comparison
    // covers a dropped table, an emptied one and a changed one.
    auto victim = [&]() -> QString {
        QSqlQuery q(source.UserDb());
        if (!q.exec("SELECT pw FROM victim") || !q.next()) return "gone";
        return q.value(0).toString();
    };
    {
        // Clears away a table left by an earlier run that stopped before its own clean-up, since
        // CREATE TABLE would fail on it.
        QSqlQuery q(source.UserDb());
        ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS victim"));
        ASSERT_TRUE(q.exec("CREATE TABLE victim (pw text)"));
        ASSERT_TRUE(q.exec("INSERT INTO victim VALUES ('hunter2')"));
    }

    Outcome r = Call(Check, copy.Folder(), {});
    EXPECT_EQ(r.rc, 1);
    // The fallback notice must be absent: the refusals below have to come from the server, not
    // from the local database.
    EXPECT_EQ(r.out.find("ローカル・データベース"), std::string::npos) << r.out;
    for (const char* where : {"列 数量: パラメータ \"master\"; DROP TABLE victim; -- の一覧 (利用者データベース): "
                              "テーブルまたはビュー「\"master\"; DROP TABLE victim; --」がありません。",
                              "列 単価: パラメータ SELECT pw FROM victim の一覧 (利用者データベース): "
                              "テーブルまたはビュー「SELECT pw FROM victim」がありません。"})
        EXPECT_NE(r.out.find(where), std::string::npos) << where << "\n" << r.out;
    EXPECT_EQ(victim(), "hunter2");

    QTemporaryDir tmp;
    const std::string out = tmp.filePath("new.rsf").toStdString();
    r = Call(New, copy.Folder(), {out}, "1\n2\n3\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
    EXPECT_EQ(victim(), "hunter2");

    QSqlQuery q(source.UserDb());
    // The server outlives the test, unlike the temporary copy, so the table is dropped by hand.
    // The query is then finished before the connection it runs on is closed.
    EXPECT_TRUE(q.exec("DROP TABLE victim"));
    q.finish();
    source.Close();
}

}  // namespace
}  // namespace tavix::cli
