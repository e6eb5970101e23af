/*
 * Builds a complete small installation in a temporary folder, loads it through TDM and compares
 * the definitions with the rows that were written. Each test starts from the same databases and
 * files, then damages, extends or replaces some of them before it calls Load. The load report says
 * which step failed, which table is to blame, what was left out and how many records were read.
 * Further tests use the loaded definitions to reload views, read list choices and build a new
 * document, and the mask file parser is also run on its own.
 */
#include "definitions/loader.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/encoding.h"
#include "qstring_printer.h"

namespace tavix {
namespace {

// A small installation: every table of the system database with a few rows,
// a user database, a layout file and a mask file, in a temporary folder.
class LoaderTest : public ::testing::Test {
protected:
    // Removes the folder with its databases and files when the fixture is destroyed, so each test
    // begins with an empty one.
    QTemporaryDir dir_;

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The database has to be filled before a test adds its own statements, because those
        // change rows and tables that exist already.
        Sql("TAVIX.db", SystemSql());
        SetUpFiles();
    }

    // Kept apart from SetUp so that the test of broken definitions can restore the files for each
    // of its cases. The system database is not touched here.
    void SetUpFiles() {
        WriteText("TAVIX.INI", "[SYSTEM]\nFILE=TAVIX\nCONNECT=false\n");
        WriteText("TAVIX.PSF",
                  "begin form\n"
                  "begin label\ncaption = '御見積金額'\nend\n"
                  "begin edit\nfield = 金額\nformat = '#,##0'\ncalc = '$SUM(金額)'\nalign = right\n"
                  "backcolor = 255\nlocked = true\ndecimal = 2\nround = 1\nend\n"
                  "end\n"
                  "begin title\nbegin edit\nfield = 品名\nfontcolor = 128\nend\nend\n");
        // The first data line ends in a tab and the second has no tab at all. Both must be read as
        // a name with at most one condition.
        WriteText("MASK.PSF", "MASKCLASS\tCONDITION\n数量\t単位='式'\t\n単価\n");
        // CREATE TABLE fails when the table is there already, so a second call has to start
        // without the old database.
        QFile::remove(Path("USER.db"));
        // The null name checks that list choices leave it out. The view sorts by falling price, so
        // its order differs from the order of the table's rows.
        Sql("USER.db", {"CREATE TABLE 材料 (品名 TEXT, 単価 INTEGER)",
                        "INSERT INTO 材料 VALUES ('石膏ボード', 980), (NULL, 1), ('クロス', 1100)",
                        "CREATE VIEW 材料一覧 AS SELECT 品名 FROM 材料 ORDER BY 単価 DESC"});
    }

    static std::vector<std::string> SystemSql() {
        // Rows are inserted out of order on purpose: id 5 before 4, SERIAL 2 before 1, PARENTSEQ 5
        // before 3. A loader that took them as stored would fail the checks. By id the columns are
        // 品名 0, 規格 1, 数量 2, 単価 3, 金額 4, 区分 5. A format text separates its parts by semicolons: the
        // first is the formula, the fourth the number format, and the seventh to ninth are
        // rounding, font colour and background colour.
        return {
            "CREATE TABLE sysclass (id INTEGER, fieldname TEXT, type TEXT, size INTEGER, refarence TEXT, cols INTEGER)",
            "INSERT INTO sysclass VALUES (1, '品名', '文字型', 40, '材料一覧', 2), (2, '規格', '文字型', 40, NULL, NULL),"
            " (3, '数量', 'F', 10, NULL, NULL), (5, '金額', 'F', 14, NULL, NULL), (4, '単価', 'F', 12, NULL, NULL),"
            " (6, '区分', '数値', 4, NULL, NULL)",
            "CREATE TABLE SUMARY (SERIAL INTEGER, TITLE TEXT, CHILD TEXT, PARENT TEXT, WIDTH INTEGER)",
            "INSERT INTO SUMARY VALUES (2, '数量計', '数量', '単価', 8), (1, '金額', '金額', '金額', 12)",
            "CREATE TABLE TREE (SERIAL INTEGER, CLASS TEXT, PROJECT TEXT, TITLE TEXT, LEVEL INTEGER)",
            "INSERT INTO TREE VALUES (1, '[規格] [品名]', '見積', '内訳書', 1), (2, '品名,規格', '共有', '共有', 1)",
            "CREATE TABLE COL (SEQ INTEGER, SERIAL INTEGER, NAME TEXT, TREE INTEGER, LEVEL INTEGER)",
            "CREATE TABLE COL2 (PARENTSEQ INTEGER, SERIAL INTEGER, CLASS TEXT, TITLE TEXT, WIDTH INTEGER, IMEMODE TEXT)",
            "INSERT INTO COL VALUES (7, 2, '第二', 2, 0), (3, 1, '標準', 0, 0), (9, 2, '第三', 0, 2)",
            "INSERT INTO COL2 VALUES (3, 2, '金額', '金額', 12, '8'), (3, 1, '品名', '名称', 20, '4'),"
            " (7, 1, '規格', '規格', 10, '9'), (9, 1, 'ない列', '？', 5, NULL)",
            "CREATE TABLE ROW (SERIAL INTEGER, title TEXT, tree INTEGER, level INTEGER, parentseq INTEGER, \"add\" INTEGER,"
            " leveled INTEGER, 品名 TEXT, 品名_format TEXT, 規格 TEXT, 規格_format TEXT, 数量 TEXT, 数量_format TEXT,"
            " 単価 TEXT, 単価_format TEXT, 金額 TEXT, 金額_format TEXT, 区分 TEXT, 区分_format TEXT)",
            "INSERT INTO ROW (SERIAL, title, tree, level, \"add\", leveled, 品名, 金額_format) VALUES"
            " (2, '小計', 1, 0, 0, 2, '小計', '$RANGE(金額);1;;#,##0;1;0;2;255;65535;'),"
            " (1, '明細', 0, 2, -1, 1, NULL, '数量*単価;1;;#,##0;1;0;1;0;16777215;')",
            "CREATE TABLE SHEET (PARENTSEQ INTEGER, SERIAL INTEGER, TITLE TEXT, TREE INTEGER, LEVEL INTEGER,"
            " LEVELED INTEGER, 品名 TEXT, 品名_FORMAT TEXT, 規格 TEXT, 規格_FORMAT TEXT, 数量 TEXT, 数量_FORMAT TEXT,"
            " 単価 TEXT, 単価_FORMAT TEXT, 金額 TEXT, 金額_FORMAT TEXT, 区分 TEXT, 区分_FORMAT TEXT)",
            "INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, TREE, LEVEL, LEVELED, 品名, 数量, 金額_FORMAT) VALUES"
            " (5, 1, '内訳', 0, 0, 0, '計', NULL, '$SUM(金額);1;;;1;0;1;0;16777215;'),"
            " (3, 2, '総括', 1, 1, 0, '消費税', ':率', '$PREV(金額)*数量/100;;;;;;;;;'),"
            " (3, 1, '総括', 1, 1, 1, '合計', NULL, '$SUM(金額);;;;;;;;;')",
            "CREATE TABLE ECO (PARENT TEXT, CHILD TEXT)",
            "INSERT INTO ECO VALUES ('規格', '品名')",
        };
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Takes text with plain LF ends and writes it as CP932 with CR LF. The text must not hold CR
    // LF already, or the CR would be doubled. Going byte by byte is correct for UTF-8, as a
    // newline byte never occurs inside a longer character.
    void WriteText(const QString& name, const std::string& utf8) {
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::string bytes;
        ASSERT_TRUE(Utf8ToCp932(crlf, bytes));
        QFile f(Path(name));
        // Truncating lets a test replace a file that SetUp has written. The file is closed when f
        // goes out of scope, before anything reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // Runs each statement by itself, because the SQLite driver takes one statement per call.
    // SQLite creates the file when it is missing, so the same function makes a database and
    // changes one.
    void Sql(const QString& file, const std::vector<std::string>& statements) {
        // Qt keeps connections in one list by name. The prefix and the path keep this one apart
        // from others.
        const QString name = QStringLiteral("fixture-") + Path(file);
        {
            // The block ends the life of db and q before removeDatabase is called; Qt warns when a
            // connection is removed while an object still uses it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(Path(file));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // Fixtures need no durability; unsynced writes keep the tests fast.
            ASSERT_TRUE(q.exec("PRAGMA synchronous = OFF"));
            // A failing statement stops the run at once and is shown with the database's message,
            // since later statements build on earlier ones.
            for (const std::string& s : statements)
                ASSERT_TRUE(q.exec(QString::fromStdString(s))) << s << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Reads the settings anew from the folder and returns the result of the loading without
    // judging it, because several tests expect it to fail. The settings themselves must be free of
    // complaints.
    bool Load(TDM& dm) {
        settings_ = TSettings();
        EXPECT_TRUE(settings_.ReadAtStartup(dir_.path()).isEmpty());
        return dm.DataModule1Init(settings_);
    }

    // A member and not a local of Load, so the settings still exist while the test goes on using
    // the TDM.
    TSettings settings_;
};

// Walks through the loaded definitions in the order of loading and ends with the record counts.
TEST_F(LoaderTest, LoadsEveryTableOfASmallInstallation) {
    TDM dm;
    bool splashed = false;
    // Load is not used here because this test also passes hooks.
    settings_.ReadAtStartup(dir_.path());
    LoadHooks hooks;
    hooks.ShowSplash = [&] { splashed = true; };
    ASSERT_TRUE(dm.DataModule1Init(settings_, hooks)) << dm.Report().ErrorText().toStdString();
    EXPECT_TRUE(splashed);
    // Guards the fixture as well: the other tests count warnings and rely on the plain
    // installation giving none.
    EXPECT_TRUE(dm.Report().Warnings.isEmpty()) << dm.Report().Warnings.join("; ").toStdString();
    const TDefinitionSet& s = dm.Defs();
    const Definitions& d = s.Defs;

    // Catalogue in id order; "数値" is neither text type nor "F" and stays text.
    ASSERT_EQ(d.ColumnCount(), 6);
    // 単価 comes before 金額 although it was inserted after it, because its id is 4 and that of 金額 is
    // 5.
    const std::vector<std::string> names = {"品名", "規格", "数量", "単価", "金額", "区分"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.ClassDef.Columns[i].FieldName, names[i]);
    EXPECT_EQ(d.ClassDef.Columns[0].ValueType, 0);
    EXPECT_EQ(d.ClassDef.Columns[3].ValueType, 1);
    EXPECT_EQ(d.ClassDef.Columns[5].ValueType, 0);
    EXPECT_EQ(d.ClassDef.Columns[0].Reference, "材料一覧");
    EXPECT_EQ(d.ClassDef.Columns[0].Cols, 2);
    EXPECT_EQ(d.ClassDef.Columns[1].Reference, "");
    EXPECT_EQ(d.ClassDef.Columns[4].Size, 14);

    // Roll-up pairs by SERIAL with their column indices.
    ASSERT_EQ(d.SummaryMap.SummaryCount(), 2);
    EXPECT_EQ(d.SummaryMap.Pairs[0].Title, "金額");
    // The names of a pair are resolved to column indices while loading: 金額 is 4, and in the second
    // pair 数量 is 2 and 単価 is 3.
    EXPECT_EQ(d.SummaryMap.Pairs[0].ChildCol, 4);
    EXPECT_EQ(d.SummaryMap.Pairs[1].ChildCol, 2);
    EXPECT_EQ(d.SummaryMap.Pairs[1].ParentCol, 3);
    EXPECT_EQ(d.SummaryMap.Pairs[1].Width, 8);

    // Bracketed names give one caption column each; a comma names no column
    // and counts as column 0.
    ASSERT_EQ(d.TreeClassCount(), 2);
    EXPECT_EQ(d.TreeClasses[0].CaptionCols, (std::vector<int>{1, 0}));
    EXPECT_EQ(d.TreeClasses[1].CaptionCols, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(d.TreeClasses[0].Name, "見積");
    EXPECT_EQ(d.TreeClasses[0].Title, "内訳書");
    EXPECT_EQ(d.TreeClasses[1].Level, 1);

    // Views by COL.SERIAL, then PARENTSEQ; items in COL2.SERIAL order.
    ASSERT_EQ(s.Views.ViewCount(), 3);
    // Seq 3 has SERIAL 1 and comes first. Seq 7 and 9 share SERIAL 2, so their Seq decides.
    const TView& v0 = s.Views.Views[0];
    EXPECT_EQ(v0.Seq, 3);
    EXPECT_EQ(v0.Name, "標準");
    ASSERT_EQ(v0.ItemCount(), 2);
    EXPECT_EQ(v0.Items[0].Class, "品名");
    EXPECT_EQ(v0.Items[0].Title, "名称");
    EXPECT_EQ(v0.Items[0].ImeMode, 6);  // code 4: 全角ひらかな
    EXPECT_EQ(v0.Items[1].ImeMode, 4);  // code 8: 半角英数
    EXPECT_EQ(v0.Items[1].Column, 4);
    EXPECT_EQ(v0.Items[1].Width, 12);
    EXPECT_EQ(s.Views.Views[1].Seq, 7);
    EXPECT_EQ(s.Views.Views[1].Tree, 2);
    EXPECT_EQ(s.Views.Views[1].Items[0].ImeMode, 3);  // code 9: unchanged
    EXPECT_EQ(s.Views.Views[2].Level, 2);
    EXPECT_EQ(s.Views.Views[2].Items[0].Column, 0);  // unknown column addresses column 0
    EXPECT_EQ(s.Views.Views[2].Items[0].ImeMode, 3);

    // Row kinds by SERIAL; a null format reads as the defaults of a file cell.
    ASSERT_EQ(d.RowDefs.size(), 2u);
    // 明細 has SERIAL 1 and was inserted second, so this also checks the order.
    const TDataDef& item = d.RowDefs[0];
    EXPECT_EQ(item.Title, "明細");
    EXPECT_EQ(item.Level, 2);
    // A row kind has one template but leaves its count at 0. Sheet kinds below do count theirs, so
    // code that handles both cannot go by TemplateCount alone.
    EXPECT_EQ(item.TemplateCount, 0);
    ASSERT_EQ(item.Templates.size(), 1u);
    const TData& it = *item.Templates[0];
    // Kind tells the templates apart: 0 for those of row kinds, 1 for those of sheet kinds.
    EXPECT_EQ(it.Kind, 0);
    EXPECT_EQ(it.Add, 1);  // Access stores true as -1
    EXPECT_EQ(it.Leveled, 1);
    EXPECT_EQ(it.Formulas(4), "数量*単価");
    EXPECT_EQ(it.Formats(4), "#,##0");
    EXPECT_EQ(it.Locks(4), "1");
    EXPECT_EQ(it.Values(0), "");
    // These defaults hold for a null format: alignment "0", rounding "1" and a white background.
    // They differ from the cells of the layout templates checked below, where an unused column has
    // colour 0.
    EXPECT_EQ(it.Aligns(0), "0");
    EXPECT_EQ(it.Rounds(0), "1");
    EXPECT_EQ(it.BackColors(0), 16777215);
    const TData& sub = *d.RowDefs[1].Templates[0];
    EXPECT_EQ(sub.Add, 0);
    EXPECT_EQ(sub.Leveled, 2);
    EXPECT_EQ(sub.Values(0), "小計");
    EXPECT_EQ(sub.Rounds(4), "2");
    EXPECT_EQ(sub.FontColors(4), 255);
    EXPECT_EQ(sub.BackColors(4), 65535);

    // Sheet kinds: PARENTSEQ 3, 3, 5 give two kinds, the first with two
    // total-row templates linked in SERIAL order.
    ASSERT_EQ(d.SheetDefs.size(), 2u);
    const TDataDef& k0 = d.SheetDefs[0];
    EXPECT_EQ(k0.Title, "総括");
    EXPECT_EQ(k0.Tree, 1);
    EXPECT_EQ(k0.Level, 1);
    ASSERT_EQ(k0.TemplateCount, 2);
    EXPECT_EQ(k0.Templates[0]->Values(0), "合計");
    EXPECT_EQ(k0.Templates[0]->Leveled, 1);
    EXPECT_EQ(k0.Templates[0]->Kind, 1);
    EXPECT_EQ(k0.Templates[1]->Values(2), ":率");
    // Next and Prev are plain pointers into the same kind; the templates are owned by the
    // Templates list. The chain ends with null at the last template and does not run on into the
    // next kind.
    EXPECT_EQ(k0.Templates[0]->Next, k0.Templates[1].get());
    EXPECT_EQ(k0.Templates[1]->Prev, k0.Templates[0].get());
    EXPECT_EQ(k0.Templates[1]->Next, nullptr);
    EXPECT_EQ(d.SheetDefs[1].Title, "内訳");
    EXPECT_EQ(d.SheetDefs[1].TemplateCount, 1);

    ASSERT_EQ(d.EcoMap.EcoCount(), 1);
    EXPECT_EQ(d.EcoMap.Pairs[0].Parent, "規格");
    EXPECT_EQ(d.EcoMap.Pairs[0].Child, "品名");

    // Masks: a trailing tab adds nothing; a line with only a name has no condition.
    EXPECT_EQ(s.MaskHeader, (std::vector<std::string>{"MASKCLASS", "CONDITION"}));
    ASSERT_EQ(d.Masks.size(), 2u);
    EXPECT_EQ(d.Masks[0].MaskClass, "数量");
    EXPECT_EQ(d.Masks[0].Condition, "単位='式'");
    EXPECT_EQ(d.Masks[1].MaskClass, "単価");
    EXPECT_EQ(d.Masks[1].Condition, "");

    // Default header: fixed names, columns, then columns + "_FORMAT".
    ASSERT_EQ(s.DefaultHeader.Count(), 12 + 2 * 6);
    EXPECT_EQ(s.DefaultHeader.Names[12], "品名");
    EXPECT_EQ(s.DefaultHeader.Names[18], "品名_FORMAT");

    // Layout controls and the templates derived from them. A column without an
    // edit control keeps the zero cell: colour 0, empty alignment and lock.
    EXPECT_EQ(s.FormCtrls().size(), 2u);
    EXPECT_EQ(s.TitleCtrls().size(), 1u);
    ASSERT_TRUE(d.SummaryTemplate && d.TitleTemplate);
    const TData& st = *d.SummaryTemplate;
    EXPECT_EQ(st.Formulas(4), "$SUM(金額)");
    EXPECT_EQ(st.Formats(4), "#,##0");
    EXPECT_EQ(st.Aligns(4), "1");
    EXPECT_EQ(st.Locks(4), "1");
    EXPECT_EQ(st.BackColors(4), 255);
    EXPECT_EQ(st.Decimals(4), 2);
    EXPECT_EQ(st.BackColors(1), 0);
    EXPECT_EQ(st.Aligns(1), "");
    EXPECT_EQ(st.Locks(1), "");
    EXPECT_EQ(st.Rounds(1), "");
    // The title template has the form's attributes overridden by the title's.
    EXPECT_EQ(d.TitleTemplate->Formulas(4), "$SUM(金額)");
    EXPECT_EQ(d.TitleTemplate->FontColors(0), 128);
    // The title's font colour must not reach the summary template, which is made from the form
    // section alone.
    EXPECT_EQ(st.FontColors(0), 0);

    // Records read per table, in loading order.
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& c : dm.Report().Counts) counts.push_back({c.Table.toStdString(), c.Records});
    // The count for COL2 is that of its four item rows, not of the three views. The count for
    // TAVIX.PSF is its controls: two in the form and one in the title.
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, int>>{{"sysclass", 6}, {"SUMARY", 2}, {"TREE", 2},
                                                                {"COL2", 4}, {"ROW", 2}, {"SHEET", 3}, {"ECO", 1},
                                                                {"TAVIX.PSF", 3}, {"MASK.PSF", 2}}));
}

// The masks are still read; the user learns which line holds the bytes.
TEST_F(LoaderTest, MaskFileBytesThatAreNotCp932AreWarnedAboutWithTheirLine) {
    // Written as raw bytes, because WriteText converts from UTF-8 and cannot produce bytes that
    // are not CP932.
    QFile f(Path("MASK.PSF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("MASKCLASS\tCONDITION\r\nA\t1\r\n\x82\xff\t1\r\n");
    f.close();
    TDM dm;
    ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
    // The damaged line still gives a mask; only the warning tells of it.
    EXPECT_EQ(dm.Defs().Defs.Masks.size(), 2u);
    const QStringList& w = dm.Report().Warnings;
    ASSERT_EQ(w.size(), 1) << w.join("\n").toStdString();
    EXPECT_TRUE(w[0].startsWith("MASK.PSF")) << w[0].toStdString();
    EXPECT_TRUE(w[0].contains("3 行目")) << w[0].toStdString();
}

TEST_F(LoaderTest, MissingMaskFileGivesNoMasks) {
    // The mask file is optional. The layout file is not, as the case "no layout file" in the next
    // test shows.
    ASSERT_TRUE(QFile::remove(Path("MASK.PSF")));
    TDM dm;
    ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
    EXPECT_TRUE(dm.Defs().Defs.Masks.empty());
    EXPECT_TRUE(dm.Defs().MaskHeader.empty());
}

// Each broken definition ends the loading at its step, with the database's
// message naming what is missing; what was loaded before stays.
TEST_F(LoaderTest, BrokenDefinitionsEndTheLoadingAtTheirStep) {
    struct Case {
        const char* what;
        std::vector<std::string> sql;  // run on the system database
        const char* removeFile;
        // The step at which loading must stop, followed by the table or file the report must name
        // and a part of the error message.
        LoadStep step;
        const char* table;
        const char* inError;
    };
    const std::vector<Case> cases = {
        {"null size", {"UPDATE sysclass SET size = NULL WHERE id = 3"}, nullptr, LoadStep::Catalogue, "sysclass", "size"},
        {"no TREE table", {"DROP TABLE TREE"}, nullptr, LoadStep::TreeClasses, "TREE", "TREE"},
        {"COL2 without IMEMODE", {"ALTER TABLE COL2 DROP COLUMN IMEMODE"}, nullptr, LoadStep::Views, "COL, COL2",
         "IMEMODE"},
        {"ROW without a format column", {"ALTER TABLE ROW DROP COLUMN 単価_format"}, nullptr, LoadStep::RowKinds,
         "ROW", "単価_format"},
        {"SHEET without a value column", {"ALTER TABLE SHEET DROP COLUMN 区分"}, nullptr, LoadStep::SheetKinds, "SHEET",
         "区分"},
        {"no ECO table", {"DROP TABLE ECO"}, nullptr, LoadStep::OutputMap, "ECO", "ECO"},
        {"no layout file", {}, "TAVIX.PSF", LoadStep::Layout, "TAVIX.PSF", "TAVIX.PSF"},
        {"no user database", {}, "USER.db", LoadStep::UserDb, "USER.db", ""},
        {"no system database", {}, "TAVIX.db", LoadStep::SystemDb, "TAVIX.db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages the database or removes a file, so everything is built again before
        // the next one.
        QFile::remove(Path("TAVIX.db"));
        Sql("TAVIX.db", SystemSql());
        SetUpFiles();
        // Runs on the database that was just rebuilt and changes only what the case is about.
        if (!c.sql.empty()) Sql("TAVIX.db", c.sql);
        if (c.removeFile) {
            ASSERT_TRUE(QFile::remove(Path(c.removeFile)));
        }
        // A new TDM for each case, so definitions left from an earlier case cannot satisfy the
        // checks.
        TDM dm;
        EXPECT_FALSE(Load(dm));
        const LoadReport& r = dm.Report();
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.FailedStep, c.step);
        EXPECT_EQ(r.Table.toStdString(), c.table);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_NE(r.Error.toStdString().find(c.inError), std::string::npos) << r.Error.toStdString();
        // The comparisons rely on the values of LoadStep following the order of loading. A missing
        // TREE table fails after the catalogue but before the views, so only the columns are
        // checked; a missing ECO table fails after the sheet kinds, so all three checks apply.
        if (c.step > LoadStep::Catalogue) {
            EXPECT_EQ(dm.Defs().Defs.ColumnCount(), 6);
        }
        if (c.step > LoadStep::Views) {
            EXPECT_EQ(dm.Defs().Views.ViewCount(), 3);
        }
        if (c.step > LoadStep::SheetKinds) {
            EXPECT_EQ(dm.Defs().Defs.SheetDefs.size(), 2u);
        }
    }
}

// Without a base name there is no database file to name: the failure points
// at the settings file that lacks it.
TEST_F(LoaderTest, MissingBaseNameIsReportedAgainstTheSettingsFile) {
    WriteText("TAVIX.INI", "[SYSTEM]\nCONNECT=false\n");
    // Load expects settings without complaints, so this test reads them itself and expects the
    // opposite.
    TSettings settings;
    EXPECT_FALSE(settings.ReadAtStartup(dir_.path()).isEmpty());
    TDM dm;
    EXPECT_FALSE(dm.DataModule1Init(settings));
    // The failure belongs to the step that opens the system database, although the report names
    // the settings file as the place to look.
    EXPECT_EQ(dm.Report().FailedStep, LoadStep::SystemDb);
    EXPECT_EQ(dm.Report().Table.toStdString(), "TAVIX.INI");
    EXPECT_NE(dm.Report().Error.toStdString().find("FILE"), std::string::npos) << dm.Report().Error.toStdString();
}

// A document file finds a column's value by the first header name equal to
// it, so a column whose name is empty, repeats another column's, or is one of
// the file's own field names would lose its values on every save and reopen.
TEST_F(LoaderTest, CatalogueNamesADocumentFileCannotKeepApartAreWarnedAbout) {
    // Each case renames column 区分, which has id 6, and expects one warning naming the clash.
    // Control characters appear in the warning in a readable form, such as <TAB>, so the user can
    // see them.
    const struct {
        const char* name;  // the new name of column 区分 (null: none)
        const char* inWarning;
    } cases[] = {
        {nullptr, "id 6"},
        {"品名", "品名"},
        {"SEQ", "SEQ"},
        {"規格_FORMAT", "規格_FORMAT"},
        // A file field cannot hold these: the values would be lost on saving.
        {"区\t分", "区<TAB>分"},
        {"区分\n", "区分<LF>"},
        {"\r\n区分", "<CR><LF>区分"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inWarning);
        QFile::remove(Path("TAVIX.db"));
        Sql("TAVIX.db", SystemSql());
        // The ROW and SHEET tables follow the renamed column.
        std::vector<std::string> sql;
        if (c.name) {
            const std::string n = c.name;
            // The old columns are dropped and added again under the new name, because the loader
            // selects a value and a format column for each catalogue name. Without them the
            // loading would fail at the row kinds instead of giving the warning.
            sql = {"UPDATE sysclass SET fieldname = '" + n + "' WHERE id = 6",
                   "ALTER TABLE ROW DROP COLUMN 区分", "ALTER TABLE ROW DROP COLUMN 区分_format",
                   "ALTER TABLE SHEET DROP COLUMN 区分", "ALTER TABLE SHEET DROP COLUMN 区分_FORMAT"};
            for (const char* t : {"ROW", "SHEET"}) {
                const std::string table = t;
                // Column names of the database ignore letter case: 規格_FORMAT is there already.
                if (n == "品名") continue;
                // For 規格_FORMAT the value column is the format column of 規格, so only its own
                // format column is added.
                if (n != "規格_FORMAT") sql.push_back("ALTER TABLE " + table + " ADD COLUMN \"" + n + "\" TEXT");
                sql.push_back("ALTER TABLE " + table + " ADD COLUMN \"" + n + "_format\" TEXT");
            }
        } else {
            sql = {"UPDATE sysclass SET fieldname = NULL WHERE id = 6"};
        }
        Sql("TAVIX.db", sql);
        TDM dm;
        ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
        const QStringList& w = dm.Report().Warnings;
        // A doubtful name gives a warning and not an error. Exactly one is expected, so the
        // changed tables must cause no other.
        ASSERT_EQ(w.size(), 1) << w.join("\n").toStdString();
        EXPECT_TRUE(w[0].startsWith("sysclass")) << w[0].toStdString();
        EXPECT_TRUE(w[0].contains(QString::fromUtf8(c.inWarning))) << w[0].toStdString();
        // The column stays in the catalogue; leaving it out would shift the indices of the columns
        // after it.
        EXPECT_EQ(dm.Defs().Defs.ColumnCount(), 6);
    }
}

// Catalogue names become column names of the loader's SELECTs: whatever they
// hold, each selects its own column of ROW and SHEET and nothing else.
TEST_F(LoaderTest, CatalogueNamesSelectTheirOwnColumnsWhateverTheyHold) {
    // Each name would go wrong if it were put into a statement as it stands: "title" in quotes and
    // [tree] would select fixed columns, x.y would mean column y of a table x, and a stray quote
    // would end the name too early.
    const char* names[] = {"\"title\"", "[tree]", "末尾\"", "\"leveled", "a\"\"b", "x.y"};
    std::vector<std::string> sql = {"DELETE FROM sysclass", "DROP TABLE ROW", "DROP TABLE SHEET"};
    std::string rowCols, sheetCols, rowValues, sheetValues, inserted;
    // Writes a name as an SQL identifier: the name goes between quotes and each quote inside it is
    // doubled. 末尾" becomes "末尾""".
    auto quoted = [](const std::string& n) {
        std::string q = "\"";
        for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    int id = 1;
    for (const char* n : names) {
        // Single quotes are enough here, since none of the names holds one.
        sql.push_back("INSERT INTO sysclass VALUES (" + std::to_string(id) + ", '" + n + "', '文字型', 10, NULL, NULL)");
        rowCols += ", " + quoted(n) + " TEXT, " + quoted(std::string(n) + "_format") + " TEXT";
        sheetCols += ", " + quoted(n) + " TEXT, " + quoted(std::string(n) + "_FORMAT") + " TEXT";
        inserted += ", " + quoted(n);
        // Each column gets a value of its own, own1 to own6, so a value read from the wrong column
        // shows up at once.
        rowValues += ", 'own" + std::to_string(id) + "'";
        ++id;
    }
    // The extra column y is bait for the name x.y: a loader that split the name at the dot would
    // read 'y' and not 'own6'.
    sql.push_back("CREATE TABLE ROW (SERIAL INTEGER, title TEXT, tree INTEGER, level INTEGER, parentseq INTEGER,"
                  " \"add\" INTEGER, leveled INTEGER, y TEXT" + rowCols + ")");
    sql.push_back("CREATE TABLE SHEET (PARENTSEQ INTEGER, SERIAL INTEGER, TITLE TEXT, TREE INTEGER, LEVEL INTEGER,"
                  " LEVELED INTEGER" + sheetCols + ")");
    sql.push_back("INSERT INTO ROW (SERIAL, title, tree, leveled, y" + inserted + ") VALUES (1, '明細', 7, 3, 'y'" +
                  rowValues + ")");
    sql.push_back("INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE, LEVELED" + inserted + ") VALUES (1, 1, '合計', 4" +
                  rowValues + ")");
    // The old captions name 規格 and 品名, which this catalogue no longer has.
    sql.push_back("UPDATE TREE SET CLASS = ''");
    Sql("TAVIX.db", sql);
    // The usual layout has edits for 金額 and 品名, so it is replaced by one without controls.
    WriteText("TAVIX.PSF", "begin form\nend\nbegin title\nend\n");
    TDM dm;
    ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
    const Definitions& d = dm.Defs().Defs;
    ASSERT_EQ(d.ColumnCount(), static_cast<int>(std::size(names)));
    ASSERT_EQ(d.RowDefs.size(), 1u);
    ASSERT_EQ(d.SheetDefs.size(), 1u);
    for (int c = 0; c < d.ColumnCount(); ++c) {
        SCOPED_TRACE(names[c]);
        EXPECT_EQ(d.ClassDef.Columns[c].FieldName, names[c]);
        // The ids start at 1 and the columns at 0, hence c + 1.
        EXPECT_EQ(d.RowDefs[0].Templates[0]->Values(c), "own" + std::to_string(c + 1));
        EXPECT_EQ(d.SheetDefs[0].Templates[0]->Values(c), "own" + std::to_string(c + 1));
    }
    // The fixed columns must keep their own values too: the title is 明細 and not own1, although a
    // catalogue column is called "title" with its quotes.
    EXPECT_EQ(d.RowDefs[0].Title, "明細");
    EXPECT_EQ(d.RowDefs[0].Templates[0]->Leveled, 3);
}

TEST_F(LoaderTest, CatalogueThatNoFileCouldHoldIsRejected) {
    std::vector<std::string> sql = {"DELETE FROM sysclass"};
    // 59 columns are one more than the limit. The default header has 12 names and two per column,
    // so 58 columns give 128 names and 59 would give 130.
    for (int i = 1; i <= 59; ++i)
        sql.push_back("INSERT INTO sysclass VALUES (" + std::to_string(i) + ", 'c" + std::to_string(i) +
                      "', 'F', 10, NULL, NULL)");
    Sql("TAVIX.db", sql);
    TDM dm;
    EXPECT_FALSE(Load(dm));
    EXPECT_EQ(dm.Report().FailedStep, LoadStep::Catalogue);
    EXPECT_NE(dm.Report().Error.toStdString().find("58"), std::string::npos);

    // 58 columns fit; the ROW and SHEET tables then lack the new columns.
    Sql("TAVIX.db", {"DELETE FROM sysclass WHERE id = 59"});
    TDM dm2;
    EXPECT_FALSE(Load(dm2));
    // The catalogue is now accepted and the failure moves on to the row kinds, because ROW has no
    // columns c1 to c58.
    EXPECT_EQ(dm2.Report().FailedStep, LoadStep::RowKinds);
    EXPECT_EQ(dm2.Defs().Defs.ColumnCount(), 58);
}

// Beyond the fixed tables the excess is left out with a warning, and the
// loading goes on.
TEST_F(LoaderTest, DefinitionsBeyondTheCapacitiesAreLeftOutWithAWarning) {
    std::vector<std::string> sql;
    for (int i = 0; i < 8; ++i) sql.push_back("INSERT INTO SUMARY VALUES (10, 'x', '金額', '金額', 1)");
    for (int i = 0; i < 7; ++i) sql.push_back("INSERT INTO TREE VALUES (9, '[品名]', 'p', 't', 1)");
    for (int i = 0; i < 16; ++i)
        sql.push_back("INSERT INTO COL VALUES (" + std::to_string(100 + i) + ", 9, 'v', 0, 0)");
    // Each new view gets an item, because a view without rows in COL2 does not appear among the
    // loaded views.
    for (int i = 0; i < 16; ++i)
        sql.push_back("INSERT INTO COL2 VALUES (" + std::to_string(100 + i) + ", 1, '品名', 'h', 1, '1')");
    // SERIAL 10 and up places these items behind the two that view 3 already has.
    for (int i = 0; i < 40; ++i)
        sql.push_back("INSERT INTO COL2 VALUES (3, " + std::to_string(10 + i) + ", '規格', 'h', 1, '1')");
    for (int i = 0; i < 16; ++i) sql.push_back("INSERT INTO ROW (SERIAL, title) VALUES (9, 'r')");
    // Nine rows under one PARENTSEQ overfill a single sheet kind, while the next loop overfills
    // the number of kinds with 17 more values of PARENTSEQ.
    for (int i = 0; i < 9; ++i) sql.push_back("INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE) VALUES (8, " + std::to_string(i) + ", 's')");
    for (int i = 0; i < 17; ++i)
        sql.push_back("INSERT INTO SHEET (PARENTSEQ, SERIAL, TITLE) VALUES (" + std::to_string(20 + i) + ", 1, 'k')");
    for (int i = 0; i < 8; ++i) sql.push_back("INSERT INTO ECO VALUES ('a', 'b')");
    // 130 names for the caption list of one tree class. None of them is a column, which does not
    // matter here, as an unknown name still takes a place in the list.
    std::string longClass;
    for (int i = 0; i < 130; ++i) longClass += "a ";
    sql.push_back("UPDATE TREE SET CLASS = '" + longClass + "' WHERE SERIAL = 1");
    Sql("TAVIX.db", sql);
    std::string masks = "MASKCLASS\tCONDITION\n";
    for (int i = 0; i < 61; ++i) masks += "数量\t1\n";
    WriteText("MASK.PSF", masks);

    TDM dm;
    ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
    const TDefinitionSet& s = dm.Defs();
    EXPECT_EQ(s.Defs.SummaryMap.SummaryCount(), MaxSummaryPairs);
    EXPECT_EQ(s.Defs.TreeClassCount(), MaxTreeClasses);
    EXPECT_EQ(s.Defs.TreeClasses[0].CaptionColCount(), MaxCaptionCols);
    EXPECT_EQ(s.Views.ViewCount(), MaxViews);
    EXPECT_EQ(s.Views.Views[0].ItemCount(), MaxViewItems);
    EXPECT_EQ(s.Defs.RowDefs.size(), static_cast<size_t>(MaxKinds));
    EXPECT_EQ(s.Defs.SheetDefs.size(), static_cast<size_t>(MaxKinds));
    const TDataDef& full = s.Defs.SheetDefs[2];  // PARENTSEQ 8, after 3 and 5
    EXPECT_EQ(full.TemplateCount, MaxSheetTemplates);
    // The chain has to end at the last template that was kept, without a link to one that was left
    // out.
    EXPECT_EQ(full.Templates.back()->Next, nullptr);
    EXPECT_EQ(s.Defs.EcoMap.EcoCount(), MaxEcoPairs);
    EXPECT_EQ(s.Defs.Masks.size(), static_cast<size_t>(MaxMasks));
    // One warning per table that overflowed (views and their items, sheet
    // kinds and their templates count separately).
    const QStringList& w = dm.Report().Warnings;
    // Ten lists are overfilled: roll-up pairs, tree classes, the captions of one class, views,
    // items, row kinds, sheet kinds, the templates of one kind, output pairs and masks.
    EXPECT_EQ(w.size(), 10) << w.join("\n").toStdString();
    // "COL:" has its colon because "COL" alone would also match the warning about COL2.
    for (const char* table : {"SUMARY", "TREE", "COL:", "COL2", "ROW", "SHEET", "ECO", "MASK.PSF"})
        EXPECT_FALSE(w.filter(QString::fromUtf8(table)).isEmpty()) << table;
}

TEST_F(LoaderTest, ViewsAreReloadedFromTheTables) {
    TDM dm;
    ASSERT_TRUE(Load(dm));
    const TDefinitionSet* before = &dm.Defs();
    // The COL rows of views 7 and 9 stay; without items they no longer count as views.
    Sql("TAVIX.db", {"DELETE FROM COL2 WHERE PARENTSEQ <> 3"});
    ASSERT_TRUE(dm.SetView()) << dm.Report().ErrorText().toStdString();
    // SetView changes the loaded set in place, so references taken from Defs() before the call
    // still point to the current one.
    EXPECT_EQ(&dm.Defs(), before);
    ASSERT_EQ(dm.Defs().Views.ViewCount(), 1);
    EXPECT_EQ(dm.Defs().Views.Views[0].Name, "標準");
}

// The text given is either the name of a table or view, or a query that starts with SELECT in any
// case. The choices come from the first column and replace what the list held before.
TEST_F(LoaderTest, ListChoicesComeFromTablesQueriesAndQueryTexts) {
    TDM dm;
    ASSERT_TRUE(Load(dm));
    const QSqlDatabase user = dm.Db().UserDb();
    std::vector<std::string> choices;
    QString error;
    ASSERT_TRUE(ReadListChoices(user, "材料", choices, &error)) << error.toStdString();
    EXPECT_EQ(choices, (std::vector<std::string>{"石膏ボード", "クロス"}));  // null skipped
    ASSERT_TRUE(ReadListChoices(user, "材料一覧", choices, &error));
    EXPECT_EQ(choices, (std::vector<std::string>{"クロス", "石膏ボード"}));
    ASSERT_TRUE(ReadListChoices(user, "select 単価 from 材料 where 単価 > 100 order by 単価", choices, &error));
    // Numbers are delivered as text.
    EXPECT_EQ(choices, (std::vector<std::string>{"980", "1100"}));
    // A query text kept on several lines is still a query text.
    ASSERT_TRUE(ReadListChoices(user, "SELECT\r\n  品名 FROM 材料\r\nWHERE 単価 > 1000", choices, &error))
        << error.toStdString();
    EXPECT_EQ(choices, (std::vector<std::string>{"クロス"}));
    // No space follows the word Select, so a check for "select " with a space would take this for
    // a table name.
    ASSERT_TRUE(ReadListChoices(user, "Select*From 材料一覧", choices, &error)) << error.toStdString();
    EXPECT_EQ(choices, (std::vector<std::string>{"クロス", "石膏ボード"}));
    // A name is quoted, never spliced into the statement.
    EXPECT_FALSE(ReadListChoices(user, "材料\"; DROP TABLE 材料; --", choices, &error));
    EXPECT_EQ(error, QStringLiteral("テーブルまたはビュー「材料\"; DROP TABLE 材料; --」がありません。"));
    // Shows that the table is still there after the name with DROP TABLE in it.
    EXPECT_TRUE(ReadListChoices(user, "材料", choices, &error));
    EXPECT_FALSE(ReadListChoices(user, "ない表", choices, &error));
}

// Stands in for the user: it notes each name it is asked for and gives the same answer every time.
// Resetting Answer makes it return no value, as when the user cancels.
class ListPrompt : public ParameterPrompt {
public:
    std::vector<std::string> Asked;
    std::optional<std::string> Answer = std::string("10");
    std::optional<std::string> Ask(const std::string& name, bool) override {
        Asked.push_back(name);
        return Answer;
    }
};

TEST_F(LoaderTest, NewDocumentHasOneTopSheetPerTreeClassWithItsTotalRows) {
    TDM dm;
    ASSERT_TRUE(Load(dm));
    Document doc;
    TRecordData header;
    ListPrompt prompt;
    std::string error;
    ASSERT_TRUE(BuildNewDocument(dm.Defs(), doc, header, prompt, &error)) << error;
    // A new document takes over the default header as it is.
    EXPECT_EQ(header.Names, dm.Defs().DefaultHeader.Names);
    // Class 1: top sheet 1 with the totals of 総括 (tree 1, level 1) as 2 and 3;
    // MaxSeq then grows by one, so class 2's top sheet is 4, with the total of
    // 内訳 (tree 0, level 0) as 5.
    ASSERT_EQ(doc.DataList.size(), 5u);
    const TData& t1 = *doc.DataList[0];
    EXPECT_EQ(t1.Seq, 1);
    EXPECT_EQ(t1.Serial, 1);
    EXPECT_EQ(t1.ParentSeq, 0);
    EXPECT_EQ(t1.Add, 1);
    // The title of the tree class goes into its first caption column, and for [規格] [品名] that is
    // column 1.
    EXPECT_EQ(t1.Values(1), "内訳書");  // first caption column of class 1 is 規格
    EXPECT_EQ(t1.Formulas(4), "$SUM(金額)");  // from SummaryTemplate
    const TData& a = *doc.DataList[1];
    const TData& b = *doc.DataList[2];
    EXPECT_EQ(a.Kind, 1);
    EXPECT_EQ(a.Seq, 2);
    EXPECT_EQ(a.ParentSeq, 1);
    EXPECT_EQ(a.Serial, 1);
    EXPECT_EQ(a.Values(0), "合計");
    EXPECT_EQ(b.Seq, 3);
    EXPECT_EQ(b.Serial, 2);
    // The template holds ":率". The prompt is asked for 率 without the colon, and its answer takes
    // the place of the whole text.
    EXPECT_EQ(b.Values(2), "10");  // the :率 parameter
    const TData& t2 = *doc.DataList[3];
    EXPECT_EQ(t2.Seq, 4);
    EXPECT_EQ(t2.Serial, 2);
    EXPECT_EQ(t2.Values(0), "共有");
    EXPECT_EQ(doc.DataList[4]->Seq, 5);
    EXPECT_EQ(doc.DataList[4]->ParentSeq, 4);
    // One more than the highest Seq in use, since the number also grows after the last class.
    EXPECT_EQ(doc.MaxSeq, 6);
    EXPECT_EQ(doc.DataList[4]->Values(0), "計");
    EXPECT_EQ(prompt.Asked, (std::vector<std::string>{"率"}));

    // A prompt that gives no value abandons the document.
    Document doc2;
    // The :率 parameter is now left without a value, so building must stop and say why.
    prompt.Answer.reset();
    EXPECT_FALSE(BuildNewDocument(dm.Defs(), doc2, header, prompt, &error));
    EXPECT_FALSE(error.empty());
}

// A tree class without caption columns still puts its title into the first
// entry of its caption list, which is column 0 when the list is empty.
TEST_F(LoaderTest, NewTopSheetOfATreeClassWithoutCaptionsHoldsItsTitleInColumnZero) {
    Sql("TAVIX.db", {"UPDATE TREE SET CLASS = NULL WHERE SERIAL = 2"});
    TDM dm;
    ASSERT_TRUE(Load(dm)) << dm.Report().ErrorText().toStdString();
    // Makes sure the list is really empty, as otherwise the check of column 0 below would prove
    // nothing.
    ASSERT_EQ(dm.Defs().Defs.TreeClasses.at(1).CaptionColCount(), 0);
    Document doc;
    TRecordData header;
    ListPrompt prompt;
    ASSERT_TRUE(BuildNewDocument(dm.Defs(), doc, header, prompt));
    ASSERT_EQ(doc.DataList.size(), 5u);
    // Index 3 is the top sheet of the second class, after the first sheet and its two total rows.
    // A top sheet has no parent, hence 0.
    EXPECT_EQ(doc.DataList[3]->ParentSeq, 0);
    EXPECT_EQ(doc.DataList[3]->Values(0), "共有");
}

TEST(MaskFile, SplitsFieldsByTheNamesOfTheFirstLine) {
    std::vector<std::string> header;
    std::vector<TMaskClass> masks;
    std::string bytes;
    // The header puts CONDITION before MASKCLASS and adds an unknown field X, so fields must be
    // found by name and not by position. The first data line leaves X empty, the second fills X
    // alone.
    ASSERT_TRUE(Utf8ToCp932("X\tCONDITION\tMASKCLASS\r\n\t$TOP(金額)=1\t単価\r\na\r\n\r\n", bytes));
    ParseMaskFile(bytes, header, masks);
    EXPECT_EQ(header, (std::vector<std::string>{"X", "CONDITION", "MASKCLASS"}));
    // The blank line counts as a mask without content, while the line end that closes the text
    // adds no fourth one.
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[0].MaskClass, "単価");
    EXPECT_EQ(masks[0].Condition, "$TOP(金額)=1");
    EXPECT_EQ(masks[1].MaskClass, "");
    EXPECT_EQ(masks[2].Condition, "");
}

}  // namespace
}  // namespace tavix
