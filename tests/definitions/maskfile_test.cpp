/*
 * Checks reading, editing and writing of a tab-separated mask list on disk, where a header line
 * names the columns and each later line holds one mask. The tests put raw CP932 bytes into a
 * temporary folder, load them with ReadMaskFile, replace the masks through SetMasks, save with
 * WriteMaskFile and compare the bytes that result. SetMasks takes a second list that ties each
 * mask to the loaded line whose other values it keeps, so a file has to be read before it is
 * edited. Failed reads and writes are covered too, and the last test hands the loaded masks to the
 * formula engine to see which one decides.
 */
#include "definitions/maskfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/encoding.h"
#include "engine/formula.h"
#include "engine/record.h"
#include "qstring_printer.h"

namespace tavix {
namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so don't compile in a
// function that returns a string. A failed conversion is still reported, with the text that caused
// it.
std::string Cp932(const std::string& utf8) {
    std::string bytes;
    EXPECT_TRUE(Utf8ToCp932(utf8, bytes)) << utf8;
    return bytes;
}

std::string Utf8(const std::string& cp932) { return Cp932ToUtf8(cp932); }

class MaskFileTest : public ::testing::Test {
protected:
    // Put, Bytes and the tests all go through this one path, so they see the same file.
    QString Path() const { return QDir(dir_.path()).filePath("MASK.PSF"); }
    void Put(const std::string& bytes) const {
        QFile f(Path());
        // Opened without the Text flag, so the CR and LF bytes reach the disk as given on every
        // platform. The tests compare line ends exactly and depend on this.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string Bytes() const {
        QFile f(Path());
        // The marker keeps an absent file apart from an empty one, which would give an empty
        // string.
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }
    // Reads the file, puts its own masks back (each line keeping its other
    // values, as the options dialog does on OK) and writes it.
    void RewriteUnchanged() const {
        TMaskFile file;
        QString error;
        ASSERT_TRUE(ReadMaskFile(Path(), file, &error)) << error.toStdString();
        std::vector<TMaskClass> masks;
        std::vector<int> keep;
        // Walks Lines with MaskOf rather than calling Masks(), because Masks() stops at MaxMasks
        // and the lines past that limit would be dropped on writing.
        for (size_t i = 0; i < file.Lines.size(); ++i) {
            masks.push_back(file.MaskOf(i));
            // Mask i takes its other values from line i, so nothing moves.
            keep.push_back(static_cast<int>(i));
        }
        file.SetMasks(masks, keep);
        ASSERT_TRUE(WriteMaskFile(Path(), file, &error)) << error.toStdString();
    }

    // The test framework builds a new fixture for each test, so each one starts with an empty
    // folder, which is removed with the fixture.
    QTemporaryDir dir_;
};

// Each case gives the input, the masks it should yield and the normalised output. Writing ends
// every line with CR LF, adds a missing CONDITION column and fills short lines with tabs, so a
// lone 単価 becomes 単価, a tab and an empty condition. A surplus trailing tab disappears, while
// columns of the file's own, such as MEMO, keep their place and values.
TEST_F(MaskFileTest, RoundTripsKeepEveryMaskAndValue) {
    struct Case {
        const char* what;
        std::string file;     // UTF-8, written as CP932
        std::vector<std::pair<std::string, std::string>> masks;
        std::string written;  // UTF-8 of what OK writes back
    } cases[] = {
        {"the sample file", "MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n", {{"数量", "単位='式'"}},
         "MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n"},
        {"trailing tab", "MASKCLASS\tCONDITION\r\n数量\t単位='式'\t\r\n", {{"数量", "単位='式'"}},
         "MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n"},
        {"field name alone", "MASKCLASS\tCONDITION\r\n単価\r\n", {{"単価", ""}}, "MASKCLASS\tCONDITION\r\n単価\t\r\n"},
        {"two masks for one column", "MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n数量\t単価=0\r\n",
         {{"数量", "単位='式'"}, {"数量", "単価=0"}}, "MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n数量\t単価=0\r\n"},
        {"columns in another order, with one of their own",
         "MEMO\tCONDITION\tMASKCLASS\r\n残す\t金額=0\t備考\r\n\t数量=0\t単価\r\n",
         {{"備考", "金額=0"}, {"単価", "数量=0"}},
         "MEMO\tCONDITION\tMASKCLASS\r\n残す\t金額=0\t備考\r\n\t数量=0\t単価\r\n"},
        {"LF line ends and no last line end", "MASKCLASS\tCONDITION\n金額\t$TOP(金額)=1", {{"金額", "$TOP(金額)=1"}},
         "MASKCLASS\tCONDITION\r\n金額\t$TOP(金額)=1\r\n"},
        {"header without CONDITION", "MASKCLASS\r\n数量\r\n", {{"数量", ""}}, "MASKCLASS\tCONDITION\r\n数量\t\r\n"},
        {"a blank line is a mask without name", "MASKCLASS\tCONDITION\r\n\r\n数量\t1\r\n", {{"", ""}, {"数量", "1"}},
         "MASKCLASS\tCONDITION\r\n\t\r\n数量\t1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Cp932(c.file));
        TMaskFile file;
        ASSERT_TRUE(ReadMaskFile(Path(), file));
        const std::vector<TMaskClass> masks = file.Masks();
        ASSERT_EQ(masks.size(), c.masks.size());
        for (size_t i = 0; i < masks.size(); ++i) {
            EXPECT_EQ(masks[i].MaskClass, c.masks[i].first) << i;
            EXPECT_EQ(masks[i].Condition, c.masks[i].second) << i;
        }
        // Loads the file from disk again, so the object read above plays no part in what is
        // written.
        RewriteUnchanged();
        EXPECT_EQ(Utf8(Bytes()), c.written);
        // What was written reads back as the same masks.
        TMaskFile again;
        ASSERT_TRUE(ReadMaskFile(Path(), again));
        const std::vector<TMaskClass> reread = again.Masks();
        ASSERT_EQ(reread.size(), masks.size());
        for (size_t i = 0; i < masks.size(); ++i) {
            EXPECT_EQ(reread[i].MaskClass, masks[i].MaskClass);
            EXPECT_EQ(reread[i].Condition, masks[i].Condition);
        }
    }
}

// The keep list {0, 2, -1} refers to line positions as loaded, not to positions in the new list.
// The first mask keeps 一 and 甲, the second takes 三 and 丙 from the third line, and -1 marks a new
// line whose MEMO and SPARE stay empty. The line with 二 is named by no entry and so is gone.
TEST_F(MaskFileTest, EditedListKeepsTheOtherValuesOfEachLine) {
    Put(Cp932("MEMO\tMASKCLASS\tCONDITION\tSPARE\r\n一\t数量\t1\t甲\r\n二\t単価\t2\r\n三\t金額\t3\t丙\r\n"));
    TMaskFile file;
    ASSERT_TRUE(ReadMaskFile(Path(), file));
    // The second mask deleted, the third edited, a new one appended.
    file.SetMasks({{"数量", "1"}, {"備考", "金額=0"}, {"規格", "数量>1"}}, {0, 2, -1});
    ASSERT_TRUE(WriteMaskFile(Path(), file));
    EXPECT_EQ(Utf8(Bytes()),
              "MEMO\tMASKCLASS\tCONDITION\tSPARE\r\n一\t数量\t1\t甲\r\n三\t備考\t金額=0\t丙\r\n\t規格\t数量>1\t\r\n");
}

TEST_F(MaskFileTest, FileWrittenAfterAStartWithoutOneNamesBothColumns) {
    TMaskFile file;
    ASSERT_TRUE(ReadMaskFile(Path(), file));  // no file: an empty list
    EXPECT_TRUE(file.Header.empty());
    EXPECT_TRUE(file.Lines.empty());
    // Runs once with no masks and once with one, since the header has to be written even when the
    // list is empty.
    for (const auto& masks : {std::vector<TMaskClass>{}, std::vector<TMaskClass>{{"数量", "単位='式'"}}}) {
        // A fresh copy for each pass, so the second also starts without a header.
        TMaskFile f = file;
        f.SetMasks(masks, std::vector<int>(masks.size(), -1));
        ASSERT_TRUE(WriteMaskFile(Path(), f));
        // The header is 9 + 1 + 9 + 2 = 21 bytes, all ASCII, so cutting the UTF-8 text at 21 can't
        // split a character. The size check below then shows that nothing but the expected mask
        // line follows.
        EXPECT_EQ(Utf8(Bytes()).substr(0, 21), "MASKCLASS\tCONDITION\r\n");
        EXPECT_EQ(Utf8(Bytes()).size(), masks.empty() ? 21u : 21u + std::string("数量\t単位='式'\r\n").size());
    }
}

TEST_F(MaskFileTest, MasksBeyondTheCapacityAreKeptInTheFile) {
    std::string text = "MASKCLASS\tCONDITION\r\n";
    // Each condition carries its own number, so a lost, repeated or reordered line would show in
    // the final comparison.
    for (int i = 0; i < MaxMasks + 5; ++i) text += "数量\t単価=" + std::to_string(i) + "\r\n";
    Put(Cp932(text));
    TMaskFile file;
    ASSERT_TRUE(ReadMaskFile(Path(), file));
    EXPECT_EQ(file.Lines.size(), static_cast<size_t>(MaxMasks + 5));
    // The limit applies to the masks handed out, not to the lines held, which is why the five
    // extra lines survive a rewrite.
    EXPECT_EQ(file.Masks().size(), static_cast<size_t>(MaxMasks));
    RewriteUnchanged();
    EXPECT_EQ(Utf8(Bytes()), text);
}

TEST_F(MaskFileTest, AValueTheFileCannotHoldLeavesThePreviousFile) {
    const std::string before = Cp932("MASKCLASS\tCONDITION\r\n数量\t1\r\n");
    struct Case {
        const char* what;
        std::string condition;
        const char* inMessage;
    } cases[] = {
        {"a tab", "a\tb", "2 行目"},
        {"a line break", "a\nb", "2 行目"},
        {"no CP932 form", "単価=\xF0\x9F\x98\x80", "Shift-JIS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(before);
        TMaskFile file;
        ASSERT_TRUE(ReadMaskFile(Path(), file));
        file.SetMasks({{"数量", c.condition}}, {0});
        QString error;
        EXPECT_FALSE(WriteMaskFile(Path(), file, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.inMessage))) << error.toStdString();
        EXPECT_EQ(Bytes(), before);
        // The folder may hold nothing but the old file, so a failed write must not leave a partial
        // or temporary file behind.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"MASK.PSF"});
    }
}

TEST_F(MaskFileTest, UnreadableFileIsAnErrorNotAnEmptyList) {
    // A missing file reads as an empty list, so a folder of the same name is used to get a path
    // that exists but can't be opened as a file. It blocks writing as well.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("MASK.PSF"));  // a folder where the file should be
    TMaskFile file;
    QString error;
    EXPECT_FALSE(ReadMaskFile(Path(), file, &error));
    EXPECT_TRUE(error.contains("MASK.PSF")) << error.toStdString();
    EXPECT_FALSE(WriteMaskFile(Path(), file, &error));
}

// Of two masks for one column only the first counts when printing.
TEST_F(MaskFileTest, FirstOfTwoMasksForAColumnDecides) {
    Put(Cp932("MASKCLASS\tCONDITION\r\n数量\t単価=0\r\n数量\t1\r\n"));
    TMaskFile file;
    ASSERT_TRUE(ReadMaskFile(Path(), file));
    Definitions defs;
    // 単価 is the second column, so its value is set at index 1 of the row below.
    defs.ClassDef.Columns = {TClass{"数量", 1, "", 0, 10}, TClass{"単価", 1, "", 0, 10}};
    defs.Masks = file.Masks();
    FormulaEngine engine(defs);
    TData row;
    row.Resize(2, CellFormat::Empty());
    row.SetValues(1, "5");
    // With 単価 at 5 the first condition, 単価=0, is false. The second mask's condition is the
    // constant 1, so a true result here would mean that the later mask had been used.
    EXPECT_FALSE(engine.ConditionHolds(&row, "数量"));
    row.SetValues(1, "0");
    EXPECT_TRUE(engine.ConditionHolds(&row, "数量"));
}

}  // namespace
}  // namespace tavix
