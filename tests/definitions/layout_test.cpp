/*
 * Feeds small layout texts to the reader and checks what comes out: the controls in the form,
 * title and list sections, the problems with their line and level, and the cell templates built
 * from edit controls. The usual path joins a vector of lines, converts it to CP932 and parses it
 * against a five-column catalogue; the test then inspects the returned layout. Tests about line
 * ends, a byte order mark or damaged bytes pass raw bytes instead, and a fixture with its own
 * temporary directory covers reading from disk. The template tests parse first and then copy the
 * controls into the definitions, whose records they read back. Colour comparison and the input
 * method tables have tests of their own.
 */
#include "definitions/layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/catalogue.h"
#include "engine/encoding.h"
#include "definitions/imemode.h"
#include "engine/record.h"
#include "engine/tokenizer.h"

namespace tavix {
namespace {

using Severity = LayoutProblem::Severity;

// The order of the names fixes the column indexes that later tests rely on: 品名 is 0, 金額 is 1 and
// 数量 is 2. Appending a column is harmless to them, but inserting one in front shifts the index 1
// written out in the edit mask test.
Definitions Catalogue() {
    Definitions d;
    for (const char* name : {"品名", "金額", "数量", "単価", "摘要"}) {
        TClass c;
        c.FieldName = name;
        // The two text columns get value type 0 and the three numeric ones 1. The name is wrapped
        // in std::string because comparing two const char* with == would compare addresses, not
        // characters.
        c.ValueType = std::string(name) == "品名" || std::string(name) == "摘要" ? 0 : 1;
        d.ClassDef.Columns.push_back(c);
    }
    return d;
}

// Lines joined with CR LF and written in CP932, as layout files are on disk.
std::string OnDisk(const std::vector<std::string>& lines) {
    // The last line gets a CR LF too, so the final element of the vector is still the last line
    // the reader sees, and a property placed there is not applied.
    std::string utf8;
    for (const auto& l : lines) utf8 += l + "\r\n";
    std::string out;
    // An EXPECT is used because the ASSERT macros return without a value and so do not compile in
    // a function that returns a string. A failed conversion is recorded and the test goes on with
    // whatever is in out.
    EXPECT_TRUE(Utf8ToCp932(utf8, out));
    return out;
}

Layout Parse(const std::vector<std::string>& lines) {
    return ParseLayout(OnDisk(lines), "T.PSF", Catalogue());
}

// Copies the matching problems in the order they were reported, so tests can index the result and
// compare line numbers by position.
std::vector<LayoutProblem> WithLevel(const Layout& l, Severity s) {
    std::vector<LayoutProblem> r;
    for (const auto& p : l.Problems)
        if (p.Level == s) r.push_back(p);
    return r;
}

// Line, level and text must all match on one and the same problem. The message is searched for a
// part, so a test pins the telling words and not the whole sentence.
bool HasProblem(const Layout& l, int line, Severity s, const std::string& part) {
    for (const auto& p : l.Problems)
        if (p.Line == line && p.Level == s && p.Message.find(part) != std::string::npos) return true;
    return false;
}

// Used as the failure text of the assertions, so that a wrong count shows which problems were
// really reported.
std::string Dump(const Layout& l) {
    std::string s;
    for (const auto& p : l.Problems) s += ProblemText(p) + "\n";
    return s;
}

// Covers one file with the three sections and four control keywords. The title part is written in
// mixed case, with BEGIN, Edit, Field and END, to show that keywords and property names ignore
// case.
TEST(LayoutReader, ReadsSectionsControlsAndPropertiesInFileOrder) {
    const Layout l = Parse({
        "begin form",
        "  begin label",
        "    caption = '見積 書'",
        "    left = 10",
        "    right = 110",
        "    top = 5",
        "    bottom = 25",
        "  end",
        "  begin edit",
        "    field = 金額",
        "    format = '#,##0'",
        "    calc = '$SUM(金額)'",
        "    width = 80",
        "    height = 20",
        "    editmask = '999'",
        "    text = '0'",
        "    round = 1",
        "    fontcolor = 255",
        "  end",
        "end",
        "begin title",
        "  BEGIN Edit",
        "    Field = 品名",
        "  End",
        "END",
        "begin list",
        "  begin static",
        "  end",
        "  begin col",
        "  end",
        "end",
    });
    ASSERT_TRUE(l.Ok());
    // An empty problem list also proves that the field names were found in the catalogue, because
    // an edit control with an unknown field would add a notice.
    EXPECT_TRUE(l.Problems.empty()) << Dump(l);
    ASSERT_EQ(l.FormCtrlCount(), 2);
    const TCtrl& label = l.FormCtrls[0];
    EXPECT_EQ(label.Kind, '0');
    EXPECT_EQ(label.Caption, "見積 書");
    EXPECT_EQ(label.Left, 10);
    EXPECT_EQ(label.Right, 110);
    EXPECT_EQ(label.Top, 5);
    EXPECT_EQ(label.Bottom, 25);
    // An align that was never given stays the null character, which differs from the '0' that
    // align = left produces. The template code later turns it into an empty string.
    EXPECT_EQ(label.Align, '\0');
    EXPECT_EQ(label.Field, "");
    const TCtrl& edit = l.FormCtrls[1];
    EXPECT_EQ(edit.Kind, '1');
    EXPECT_EQ(edit.Field, "金額");
    EXPECT_EQ(edit.Format, "#,##0");
    EXPECT_EQ(edit.Calc, "$SUM(金額)");
    EXPECT_EQ(edit.Width, 80);
    EXPECT_EQ(edit.Height, 20);
    EXPECT_EQ(edit.EditMask, "999");
    EXPECT_EQ(edit.Text, "0");
    // Unlike width or decimal, round is kept as text even though it was written as a bare number.
    EXPECT_EQ(edit.Round, "1");
    EXPECT_EQ(edit.FontColor, 255);
    // The label before it had left = 10, so a zero here shows that a new control starts from
    // defaults and inherits nothing from its predecessor.
    EXPECT_EQ(edit.Left, 0);
    ASSERT_EQ(l.TitleCtrlCount(), 1);
    EXPECT_EQ(l.TitleCtrls[0].Kind, '1');
    EXPECT_EQ(l.TitleCtrls[0].Field, "品名");
    ASSERT_EQ(l.ListCtrlCount(), 2);
    // The keywords static and col both end up as kind '2', so the kind alone cannot tell them
    // apart afterwards.
    EXPECT_EQ(l.ListCtrls[0].Kind, '2');
    EXPECT_EQ(l.ListCtrls[1].Kind, '2');
}

// A second form section adds to the list of the first one and does not replace it, and the order
// of the file is kept across both.
TEST(LayoutReader, RepeatedSectionsAppendToTheSameList) {
    const Layout l = Parse({"begin form", "begin edit", "field = 品名", "end", "end",
                            "begin form", "begin edit", "field = 金額", "end", "end"});
    ASSERT_EQ(l.FormCtrlCount(), 2);
    EXPECT_EQ(l.FormCtrls[0].Field, "品名");
    EXPECT_EQ(l.FormCtrls[1].Field, "金額");
}

// One property line inside an edit control, and what it must leave in the control.
struct PropertyCase {
    const char* line;
    // A predicate lets a row look at whichever member its line should change, whatever that
    // member's type.
    std::function<bool(const TCtrl&)> holds;
};

// Conversions work on the text of the third token. For align, right gives '1', left gives '0' and
// other values, even 1, give '2'. For ctl3d, 0 and 1 keep their digit and other values give '2'.
// The flags accept just true, in any case, so 1 and yes leave them at 0. For imemode the code is
// compared as text: '1' maps to 2, but 01 is unknown and falls back to 3. An unquoted value ends
// at an operator, which is why 単価 * 数量 leaves 単価 with its trailing space.
TEST(LayoutReader, PropertyConversions) {
    const std::vector<PropertyCase> cases = {
        {"align = RIGHT", [](const TCtrl& c) { return c.Align == '1'; }},
        {"align = Left", [](const TCtrl& c) { return c.Align == '0'; }},
        {"align = center", [](const TCtrl& c) { return c.Align == '2'; }},
        {"align = 1", [](const TCtrl& c) { return c.Align == '2'; }},
        {"ctl3d = 0", [](const TCtrl& c) { return c.Ctl3d == '0'; }},
        {"ctl3d = 1", [](const TCtrl& c) { return c.Ctl3d == '1'; }},
        {"ctl3d = true", [](const TCtrl& c) { return c.Ctl3d == '2'; }},
        {"locked = TRUE", [](const TCtrl& c) { return c.Locked == 1; }},
        {"locked = yes", [](const TCtrl& c) { return c.Locked == 0; }},
        {"tabstop = True", [](const TCtrl& c) { return c.TabStop == 1; }},
        {"tabstop = 1", [](const TCtrl& c) { return c.TabStop == 0; }},
        {"imemode = 4", [](const TCtrl& c) { return c.ImeMode == 6; }},
        {"imemode = 9", [](const TCtrl& c) { return c.ImeMode == 3; }},
        {"imemode = '1'", [](const TCtrl& c) { return c.ImeMode == 2; }},
        {"imemode = 01", [](const TCtrl& c) { return c.ImeMode == 3; }},
        {"backcolor = BTNFACE", [](const TCtrl& c) { return c.BackColor == BtnFaceColor; }},
        {"backcolor = btnFace", [](const TCtrl& c) { return c.BackColor == BtnFaceColor; }},
        {"backcolor = 16777215", [](const TCtrl& c) { return c.BackColor == 0xFFFFFF; }},
        {"fontcolor = 2147483647", [](const TCtrl& c) { return c.FontColor == 2147483647; }},
        {"decimal = '-3'", [](const TCtrl& c) { return c.Decimal == -3; }},
        {"decimal = 2", [](const TCtrl& c) { return c.Decimal == 2; }},
        {"maxlength = 255", [](const TCtrl& c) { return c.MaxLength == 255; }},
        {"left = '-12'", [](const TCtrl& c) { return c.Left == -12; }},
        {"top = '+7'", [](const TCtrl& c) { return c.Top == 7; }},
        {"caption = 見積書", [](const TCtrl& c) { return c.Caption == "見積書"; }},
        {"caption = '見積 書'", [](const TCtrl& c) { return c.Caption == "見積 書"; }},
        {"calc = 単価 * 数量", [](const TCtrl& c) { return c.Calc == "単価 "; }},
        {"calc = \"$ROUND(金額, 0)\"", [](const TCtrl& c) { return c.Calc == "$ROUND(金額, 0)"; }},
        {"format = '#,##0.'", [](const TCtrl& c) { return c.Format == "#,##0."; }},
        {"round = 2", [](const TCtrl& c) { return c.Round == "2"; }},
        // The second token is not checked; the value is the third token.
        {"left : 10", [](const TCtrl& c) { return c.Left == 10; }},
        {"left 5 10", [](const TCtrl& c) { return c.Left == 10; }},
        {"LEFT = 3", [](const TCtrl& c) { return c.Left == 3; }},
        // Digits followed by letters split into two tokens; the number counts.
        {"width = 10px", [](const TCtrl& c) { return c.Width == 10; }},
        // An empty quoted text ends the line's tokens, so this is a two-token line.
        {"caption = ''", [](const TCtrl& c) { return c.Caption.empty(); }},
        {"colour = 5", [](const TCtrl& c) { return c.BackColor == 0 && c.FontColor == 0; }},
    };
    for (const auto& pc : cases) {
        const Layout l = Parse({"begin form", "begin edit", pc.line, "end", "end"});
        ASSERT_EQ(l.FormCtrlCount(), 1) << pc.line;
        EXPECT_TRUE(pc.holds(l.FormCtrls[0])) << pc.line;
        // Just warnings are ruled out here. The edit has no field line, which by itself draws a
        // notice, so demanding an empty problem list would fail for good rows as well.
        EXPECT_TRUE(WithLevel(l, Severity::Warning).empty()) << pc.line << "\n" << Dump(l);
    }
}

TEST(LayoutReader, UnknownPropertyIsSkippedWithANotice) {
    const Layout l = Parse({"begin form", "begin edit", "colour = 5", "end", "end"});
    EXPECT_TRUE(HasProblem(l, 3, Severity::Notice, "不明なプロパティ \"colour\"")) << Dump(l);
}

// The tokenizer stops at a quote that never closes (or an empty quoted
// value), so such a line holds too few tokens to set its property.
TEST(LayoutReader, LinesCutShortByAQuoteSayWhy) {
    // Unclosed quotes are warnings, because a value was lost; an empty quoted value or a missing
    // one is merely a notice. The message names the very character that was expected: ', " or ].
    const struct {
        const char* line;
        Severity level;
        const char* message;
    } cases[] = {
        {"caption = '見積書", Severity::Warning, "閉じる ' がありません"},
        {"text = \"abc", Severity::Warning, "閉じる \" がありません"},
        {"field = [金額", Severity::Warning, "閉じる ] がありません"},
        {"caption = ''", Severity::Notice, "空の引用符の値"},
        {"caption =", Severity::Notice, "語が 2 個の行"},
    };
    for (const auto& c : cases) {
        // A label is used because an edit without a field would add a second notice and break the
        // count of one. The first caption line sets a value, so the check on 前 shows that the
        // short line neither clears nor changes it.
        const Layout l = Parse({"begin form", "begin label", "caption = 前", c.line, "end", "end"});
        ASSERT_EQ(l.FormCtrlCount(), 1) << c.line;
        EXPECT_EQ(l.FormCtrls[0].Caption, "前") << c.line;
        ASSERT_EQ(l.Problems.size(), 1u) << c.line << "\n" << Dump(l);
        EXPECT_TRUE(HasProblem(l, 4, c.level, c.message)) << c.line << "\n" << Dump(l);
    }
    // A quote closed after a name that runs up to an operator is no quote at all.
    const Layout l = Parse({"begin form", "begin label", "caption = 見'積", "end", "end"});
    // The quote stands inside the name, so it is an ordinary character of the value and no
    // unclosed quote is reported.
    EXPECT_EQ(l.FormCtrls.at(0).Caption, "見'積");
    EXPECT_TRUE(l.Problems.empty()) << Dump(l);
}

struct BadIntegerCase {
    const char* line;
    const char* message;  // part of the warning
};

// Each row is a value that must be refused as a whole, never clamped or cut. The rows sit at the
// edges of the ranges: -2147483649 is one below the smallest 32-bit integer and 256 is one above
// the limit of maxlength. An unquoted -10 is refused with a hint to quote it, while the quoted
// '-12' of the conversion test is accepted.
TEST(LayoutReader, UnconvertibleIntegersAreIgnoredAndReportedWithTheirLine) {
    const std::vector<BadIntegerCase> cases = {
        {"left = abc", "\"abc\" は整数ではありません"},
        {"left = -10", "引用符で囲んで"},
        {"left = 10.5", "\"10.5\" は整数ではありません"},
        {"left = '1 2'", "整数ではありません"},
        {"left = '0x10'", "\"0x10\" は整数ではありません"},
        {"left = 99999999999", "範囲の外"},
        {"left = '-2147483649'", "範囲の外"},
        {"decimal = 200", "-128 から 127 の範囲の外"},
        {"maxlength = 256", "0 から 255 の範囲の外"},
        {"maxlength = '-1'", "0 から 255 の範囲の外"},
        {"backcolor = white", "整数ではありません"},
        {"fontcolor = ０", "整数ではありません"},
    };
    for (const auto& bc : cases) {
        // A valid value first: the bad line must leave it in place.
        const Layout l = Parse({"begin form", "begin edit", "left = 4", "decimal = 1", "maxlength = 9",
                                "backcolor = 8", "fontcolor = 6", bc.line, "end", "end"});
        ASSERT_EQ(l.FormCtrlCount(), 1) << bc.line;
        const TCtrl& c = l.FormCtrls[0];
        EXPECT_EQ(c.Left, 4) << bc.line;
        EXPECT_EQ(c.Decimal, 1) << bc.line;
        EXPECT_EQ(c.MaxLength, 9) << bc.line;
        EXPECT_EQ(c.BackColor, 8) << bc.line;
        EXPECT_EQ(c.FontColor, 6) << bc.line;
        // Counting warnings alone leaves out the notice that this edit has no field. Exactly one
        // warning also shows that the five valid lines before the bad one raise none.
        const auto warnings = WithLevel(l, Severity::Warning);
        ASSERT_EQ(warnings.size(), 1u) << bc.line << "\n" << Dump(l);
        // Two begin lines and five valid properties come first, so the bad line is number 8.
        // Adding a property above it moves this number.
        EXPECT_EQ(warnings[0].Line, 8) << bc.line;
        EXPECT_EQ(warnings[0].File, "T.PSF");
        EXPECT_NE(warnings[0].Message.find(bc.message), std::string::npos) << warnings[0].Message;
    }
}

TEST(LayoutReader, ControlWithoutEndAbsorbsTheFollowingLines) {
    const Layout l = Parse({
        "begin form",
        "begin edit",       // 2: never closed by its own end
        "field = 品名",
        "begin label",      // 4: skipped, the edit is still open
        "caption = 見出し",  // applied to the edit
        "begin edit x",     // 6: skipped as well
        "left = 3",
        "end",              // 8: closes the edit
        "begin edit",       // the section continues
        "field = 金額",
        "end",
        "end",
    });
    ASSERT_EQ(l.FormCtrlCount(), 2) << Dump(l);
    EXPECT_EQ(l.FormCtrls[0].Kind, '1');
    EXPECT_EQ(l.FormCtrls[0].Field, "品名");
    EXPECT_EQ(l.FormCtrls[0].Caption, "見出し");
    EXPECT_EQ(l.FormCtrls[0].Left, 3);
    EXPECT_EQ(l.FormCtrls[1].Field, "金額");
    EXPECT_TRUE(HasProblem(l, 4, Severity::Notice, "2 行目で始まったコントロール")) << Dump(l);
    EXPECT_TRUE(HasProblem(l, 6, Severity::Notice, "2 行目で始まったコントロール")) << Dump(l);
}

TEST(LayoutReader, UnknownControlKindLetsItsEndCloseTheSection) {
    const Layout l = Parse({
        "begin form",
        "begin edit",
        "field = 品名",
        "end",
        "begin button",  // 5: creates nothing
        "caption = x",   // skipped at section level
        "end",           // closes the section
        "begin edit",    // now at top level: skipped
        "field = 金額",
        "end",
        "end",
        "begin title",
        "begin edit",
        "field = 数量",
        "end",
        "end",
    });
    ASSERT_EQ(l.FormCtrlCount(), 1);
    EXPECT_EQ(l.FormCtrls[0].Field, "品名");
    ASSERT_EQ(l.TitleCtrlCount(), 1);
    EXPECT_EQ(l.TitleCtrls[0].Field, "数量");
    EXPECT_TRUE(HasProblem(l, 5, Severity::Notice, "不明なコントロールの種類 \"button\"")) << Dump(l);
    EXPECT_TRUE(HasProblem(l, 6, Severity::Notice, "コントロールの外の行"));
    EXPECT_TRUE(HasProblem(l, 8, Severity::Notice, "不明なセクション \"edit\""));
    EXPECT_TRUE(HasProblem(l, 9, Severity::Notice, "セクションの外の行"));
    // Although a whole control is dropped here, the reader treats all of it as notices. A caller
    // that looks for warnings alone would not learn of the loss.
    EXPECT_TRUE(WithLevel(l, Severity::Warning).empty()) << Dump(l);
}

TEST(LayoutReader, TopAndSectionLevelsSkipWhatTheyDoNotKnow) {
    const Layout l = Parse({
        "",
        "begin",              // one token: skipped
        "begin report",       // unknown section
        "begin edit",         // edit at top level is no section
        "end",
        "begin form extra",   // more than two tokens still opens the section
        "",
        "begin edit x y",
        "end",
        "end end",            // two tokens: not an end line
        "end",
        "end",
    });
    EXPECT_EQ(l.FormCtrlCount(), 1) << Dump(l);
    EXPECT_TRUE(HasProblem(l, 3, Severity::Notice, "不明なセクション \"report\""));
    EXPECT_TRUE(HasProblem(l, 10, Severity::Notice, "コントロールの外の行"));
    EXPECT_EQ(l.TitleCtrlCount() + l.ListCtrlCount(), 0);
    for (const auto& p : l.Problems) EXPECT_NE(p.Line, 1) << "blank lines are not problems";
}

TEST(LayoutReader, TheLastLineIsNeverInterpreted) {
    // A property on the very last line is lost; the control is still kept.
    Layout l = Parse({"begin form", "begin edit", "left = 1", "top = 2"});
    ASSERT_EQ(l.FormCtrlCount(), 1);
    EXPECT_EQ(l.FormCtrls[0].Left, 1);
    EXPECT_EQ(l.FormCtrls[0].Top, 0);
    EXPECT_TRUE(HasProblem(l, 4, Severity::Warning, "最後の行")) << Dump(l);

    // The usual final "end" needs no reading and is no problem.
    l = Parse({"begin form", "begin edit", "field = 金額", "end", "end"});
    EXPECT_EQ(l.FormCtrlCount(), 1);
    EXPECT_TRUE(l.Problems.empty()) << Dump(l);

    // Without a final line end the last line is still the last line.
    l = ParseLayout("begin form\r\nbegin edit\r\nleft = 1\r\nend\r\nbegin edit", "T.PSF", Catalogue());
    // The second begin edit is the last line, so it creates no control and just the one with left
    // = 1 remains.
    EXPECT_EQ(l.FormCtrlCount(), 1);

    // A single line, and nothing at all.
    l = ParseLayout("begin form\r\n", "T.PSF", Catalogue());
    // With a single line the first line is also the last, so the section is never opened.
    EXPECT_EQ(l.FormCtrlCount(), 0);
    l = ParseLayout("", "T.PSF", Catalogue());
    // Empty content is a valid, empty layout and not an error; a file that cannot be read sets
    // Error instead.
    EXPECT_TRUE(l.Ok());
    EXPECT_TRUE(l.Problems.empty());
    EXPECT_EQ(l.FormCtrlCount() + l.TitleCtrlCount() + l.ListCtrlCount(), 0);
}

TEST(LayoutReader, AcceptsLfAndLoneCrLineEnds) {
    // The third text mixes the three kinds of line end and has none after its last line. Treating
    // CR LF as two ends would add blank lines and shift the numbers in the problems.
    for (const char* text : {"begin form\nbegin edit\nleft = 7\nend\nend\n",
                             "begin form\rbegin edit\rleft = 7\rend\rend\r",
                             "begin form\r\nbegin edit\nleft = 7\rend\r\nend"}) {
        // The catalogue is empty here. With columns in it, an edit without a field draws a notice;
        // without them this one draws none, and the check for an empty problem list depends on
        // that.
        const Layout l = ParseLayout(text, "T.PSF", Definitions());
        ASSERT_EQ(l.FormCtrlCount(), 1) << text;
        EXPECT_EQ(l.FormCtrls[0].Left, 7);
        EXPECT_TRUE(l.Problems.empty()) << Dump(l);
    }
}

TEST(LayoutReader, KeepsAtMost129ControlsPerListAndWarnsAboutTheRest) {
    std::vector<std::string> lines = {"begin form"};
    for (int i = 0; i < MaxLayoutControls + 2; ++i) {
        lines.push_back("begin label");
        lines.push_back("left = " + std::to_string(i));
        lines.push_back("end");
    }
    lines.push_back("end");
    lines.push_back("begin title");
    lines.push_back("begin edit");
    lines.push_back("end");
    lines.push_back("end");
    const Layout l = Parse(lines);
    ASSERT_EQ(l.FormCtrlCount(), MaxLayoutControls);
    EXPECT_EQ(l.FormCtrls.front().Left, 0);
    // The controls kept are the first ones, so the last left value is 128; the excess neither
    // overwrites nor pushes out an earlier control.
    EXPECT_EQ(l.FormCtrls.back().Left, MaxLayoutControls - 1);
    EXPECT_EQ(l.TitleCtrlCount(), 1) << "the limit is per list";
    const auto warnings = WithLevel(l, Severity::Warning);
    ASSERT_EQ(warnings.size(), 2u) << Dump(l);
    EXPECT_EQ(warnings[0].Line, 2 + 3 * MaxLayoutControls);
    EXPECT_EQ(warnings[1].Line, 2 + 3 * (MaxLayoutControls + 1));
    EXPECT_NE(warnings[0].Message.find("セクション form のコントロールが 129 個を超えています"), std::string::npos);
}

// A runaway file does not bury its other problems under one line per
// excess control: the first few are listed, the rest counted once.
TEST(LayoutReader, ManyExcessControlsAreListedThenCounted) {
    std::vector<std::string> lines = {"begin form"};
    for (int i = 0; i < MaxLayoutControls + 500; ++i) {
        lines.push_back("begin label");
        lines.push_back("end");
    }
    lines.push_back("end");
    lines.push_back("end");
    const Layout l = Parse(lines);
    EXPECT_EQ(l.FormCtrlCount(), MaxLayoutControls);
    const auto warnings = WithLevel(l, Severity::Warning);
    // 500 controls are too many: the first ten get a warning each and one more warning counts the
    // other 490, which makes eleven.
    ASSERT_EQ(warnings.size(), 11u) << Dump(l);
    EXPECT_EQ(warnings[0].Line, 2 + 2 * MaxLayoutControls);
    EXPECT_NE(warnings.back().Message.find("コントロール 490 個も無視しました"), std::string::npos) << warnings.back().Message;
    EXPECT_EQ(warnings.back().Line, 2 + 2 * (MaxLayoutControls + 10));
}

// The cut at 515 characters applies to the whole line, property name included, so the room left
// for a value depends on the name: 505 characters after "caption = " and 507 after "field = ".
TEST(LayoutReader, OverlongLinesAreReportedAndReadUpToTheLimit) {
    const std::string longName(600, 'x');
    const std::string quoted = "caption = '" + std::string(600, 'y') + "'";
    // The count constructor of std::string repeats a single byte, and 金 takes three in UTF-8, so
    // the text is built in a loop. 520 characters are 1560 bytes; a limit counted in bytes would
    // cut the field far sooner than the 507 characters expected below.
    const std::string kanji = "field = " + [] {
        std::string s;
        for (int i = 0; i < 520; ++i) s += "金";
        return s;
    }();
    const Layout l = Parse({"begin form", "begin edit", "caption = " + longName, "end",
                            "begin edit", quoted, "end", "begin edit", kanji, "end", "end"});
    ASSERT_EQ(l.FormCtrlCount(), 3) << Dump(l);
    // The first 515 characters are read: "caption = " and 505 letters.
    EXPECT_EQ(l.FormCtrls[0].Caption, std::string(MaxFormulaLength - 10, 'x'));
    // A quote cut off by the limit never closes, so the line has two tokens.
    EXPECT_EQ(l.FormCtrls[1].Caption, "");
    // Characters, not bytes, count.
    EXPECT_EQ(Utf8Length(l.FormCtrls[2].Field), MaxFormulaLength - 8);
    for (int line : {3, 6, 9})
        EXPECT_TRUE(HasProblem(l, line, Severity::Warning, "515 文字を超えています")) << line << Dump(l);
}

TEST(LayoutReader, DamagedBytesAreReportedAndDoNotStopReading) {
    std::string content = OnDisk({"begin form", "begin edit"});
    // The explicit length of 17 is needed because the literal contains a null byte, at which a
    // plain const char* would end. OnDisk cannot produce this line, as it converts from valid
    // UTF-8.
    content += std::string("caption = \x81\xff\x00\x85z\r\n", 17);
    content += OnDisk({"left = 2", "end", "end"});
    const Layout l = ParseLayout(content, "T.PSF", Catalogue());
    ASSERT_EQ(l.FormCtrlCount(), 1) << Dump(l);
    // The property after the damaged line is still applied, so bad bytes cost at most their own
    // line.
    EXPECT_EQ(l.FormCtrls[0].Left, 2);
    EXPECT_TRUE(HasProblem(l, 3, Severity::Warning, "CP932 でないバイト")) << Dump(l);
}

TEST(LayoutReader, ByteOrderMarkIsReportedAndSkipped) {
    // The literal is split after \xBF because a hex escape takes in as many hex digits as follow,
    // and the b and e of begin would be swallowed. The form control below proves that the mark was
    // not taken as part of the first word.
    const Layout l = ParseLayout("\xEF\xBB\xBF" "begin form\r\nbegin edit\r\nend\r\nend\r\n", "T.PSF", Catalogue());
    EXPECT_EQ(l.FormCtrlCount(), 1);
    EXPECT_TRUE(HasProblem(l, 1, Severity::Warning, "バイト順マーク")) << Dump(l);
}

// The notice is placed on the begin line of the control, not on its field line, hence 5 and 8. The
// first edit uses column 0, so an index of 0 must count as found.
TEST(LayoutReader, EditFieldsOutsideTheCatalogueAreNoted) {
    const Layout l = Parse({"begin form",
                            "begin edit", "field = 品名", "end",   // column 0 itself: fine
                            "begin edit", "field = 合計", "end",   // 5
                            "begin edit", "end",                   // 8: no field
                            "begin label", "field = 合計", "end",  // labels show no field
                            "end"});
    const auto notices = WithLevel(l, Severity::Notice);
    ASSERT_EQ(notices.size(), 2u) << Dump(l);
    EXPECT_TRUE(HasProblem(l, 5, Severity::Notice, "\"合計\" は列の一覧にありません"));
    EXPECT_TRUE(HasProblem(l, 8, Severity::Notice, "field のない edit コントロール"));
}

// Gives a test a directory of its own and removes it afterwards. TearDown also runs when an ASSERT
// has ended the test early, so failed runs leave no files behind.
class LayoutFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the tests of this fixture do not share a
        // directory. The name is available in SetUp because the current test is already set by
        // then.
        dir_ = std::filesystem::temp_directory_path() /
               ("tavix_layout_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(LayoutFile, ReadsACp932FileFromDisk) {
    const std::string path = (dir_ / "TAVIX.PSF").string();
    {
        // Binary mode keeps the CR LF pairs as they are; in text mode Windows would write CR CR
        // LF. The block closes the stream, so the content is flushed before ReadLayout opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << OnDisk({"begin form", "begin edit", "field = 金額", "caption = 合計金額", "left = abc", "end", "end"});
    }
    const Layout l = ReadLayout(path, Catalogue());
    ASSERT_TRUE(l.Ok()) << l.Error;
    ASSERT_EQ(l.FormCtrlCount(), 1);
    EXPECT_EQ(l.FormCtrls[0].Field, "金額");
    EXPECT_EQ(l.FormCtrls[0].Caption, "合計金額");
    ASSERT_EQ(l.Problems.size(), 1u);
    // Pins the complete text of a problem, with the path as it was passed in, so a change of
    // wording shows up here first.
    EXPECT_EQ(ProblemText(l.Problems[0]), path + ":5: 警告: left: \"abc\" は整数ではありません。このプロパティは無視しました");
}

// A directory is tried as well as a missing file, because on some platforms a directory can be
// opened and fails only when it is read. Both must set Error, name the path and leave the three
// lists empty.
TEST_F(LayoutFile, MissingFileOrFolderIsAFatalError) {
    for (const std::string& path : {(dir_ / "NONE.PSF").string(), dir_.string()}) {
        const Layout l = ReadLayout(path, Catalogue());
        EXPECT_FALSE(l.Ok()) << path;
        EXPECT_NE(l.Error.find(path), std::string::npos) << l.Error;
        EXPECT_EQ(l.FormCtrlCount() + l.TitleCtrlCount() + l.ListCtrlCount(), 0);
    }
}

TEST(LayoutProblemText, NamesFileLineAndLevel) {
    EXPECT_EQ(ProblemText({"A.PSF", 3, Severity::Notice, "m"}), "A.PSF:3: 注意: m");
    EXPECT_EQ(ProblemText({"A.PSF", 0, Severity::Warning, "m"}), "A.PSF: 警告: m");
}

// A control is unreadable when it shows text and both its colours are the same. Colours that were
// never set are 0, so an untouched edit counts as black on black. The value -2147483633 is
// 0x8000000F, system colour 15, and matches btnface; a plain 15 lacks the prefix and does not.
TEST(LayoutColours, TextInItsBackgroundsColourIsUnreadable) {
    // The properties of one control as a layout file writes them.
    const struct {
        const char* kind;
        std::vector<std::string> properties;
        bool unreadable;
    } cases[] = {
        {"edit", {"field = 金額"}, true},  // neither colour set: black on black
        {"label", {"caption = '見積'"}, true},
        {"label", {}, false},  // a bare panel shows no text
        {"edit", {"field = 金額", "backcolor = 16777215"}, false},
        {"edit", {"field = 金額", "backcolor = 255", "fontcolor = 255"}, true},
        {"edit", {"field = 金額", "backcolor = 255", "fontcolor = 254"}, false},
        {"label", {"caption = a", "backcolor = btnface"}, false},
        // The same system colour, written once as clBtnFace and once by its other prefix.
        {"label", {"caption = a", "backcolor = btnface", "fontcolor = '-2147483633'"}, true},
        // A system colour and a plain colour are never taken for the same.
        {"label", {"caption = a", "backcolor = btnface", "fontcolor = 15"}, false},
        {"static", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"begin form", std::string("begin ") + c.kind};
        lines.insert(lines.end(), c.properties.begin(), c.properties.end());
        lines.insert(lines.end(), {"end", "end", "end"});
        const Layout l = Parse(lines);
        ASSERT_EQ(l.FormCtrlCount(), 1) << c.kind << Dump(l);
        EXPECT_EQ(TextUnreadable(l.FormCtrls[0]), c.unreadable) << c.kind << " " << ::testing::PrintToString(c.properties);
    }
    EXPECT_EQ(ColourText(BtnFaceColor), "btnface");
    // For a system colour without a name the prefix is dropped and the index printed, so
    // 0x80000005 gives 5; a plain colour is printed as its decimal number.
    EXPECT_EQ(ColourText(static_cast<int32_t>(0x80000005u)), "システムカラー 5");
    EXPECT_EQ(ColourText(255), "255");
}

TEST(LayoutTemplates, SetSokatuAndSetTitleCopyEditControlsIntoCells) {
    Definitions defs = Catalogue();
    const Layout l = Parse({
        "begin form",
        "begin label", "field = 数量", "caption = 数量", "end",  // labels give no cell attributes
        "begin edit", "field = 金額", "format = '#,##0'", "calc = '$SUM(金額)'", "backcolor = btnface",
        "fontcolor = 255", "align = right", "locked = true", "decimal = '-3'", "round = 2", "maxlength = 12",
        "editmask = '9999'", "text = 100", "end",
        "begin edit", "field = 品名", "text = 工事", "end",
        "begin edit", "field = 品名", "text = 本工事", "align = left", "end",  // overwrites the earlier one
        "end",
        "begin title",
        "begin edit", "field = 金額", "format = '#,##0.00'", "editmask = 'XX'", "text = 5", "end",
        "end",
    });
    ASSERT_TRUE(WithLevel(l, Severity::Warning).empty()) << Dump(l);
    // Fills both templates in defs, which is why defs is not const here although the other tests
    // pass a temporary catalogue.
    ApplyLayoutTemplates(l, defs);
    // The records are dereferenced right below, so the test must stop here if either one is
    // missing.
    ASSERT_TRUE(defs.SummaryTemplate && defs.TitleTemplate);
    const int amount = defs.ColumnIndex("金額"), name = defs.ColumnIndex("品名"), qty = defs.ColumnIndex("数量");

    const TData& s = *defs.SummaryTemplate;
    EXPECT_EQ(s.CellCount(), defs.ColumnCount());
    EXPECT_EQ(s.Formats(amount), "#,##0");
    EXPECT_EQ(s.Formulas(amount), "$SUM(金額)");
    EXPECT_EQ(s.BackColors(amount), BtnFaceColor);
    EXPECT_EQ(s.FontColors(amount), 255);
    // The single character codes of the control become one-character strings in the cell, and the
    // locked flag becomes "1" or "0".
    EXPECT_EQ(s.Aligns(amount), "1");
    EXPECT_EQ(s.Locks(amount), "1");
    EXPECT_EQ(s.Decimals(amount), -3);
    EXPECT_EQ(s.Rounds(amount), "2");
    EXPECT_EQ(s.MaxLengths(amount), 12);
    EXPECT_EQ(s.EditMasks(amount), "9999");
    EXPECT_EQ(s.Values(amount), "100");
    EXPECT_EQ(s.Values(name), "本工事");
    EXPECT_EQ(s.Aligns(name), "0");
    // The later 品名 edit says nothing about locked, so the cell holds the default "0". A control
    // writes its defaults along with what the file set.
    EXPECT_EQ(s.Locks(name), "0");
    // A column without an edit control keeps the empty template cell.
    EXPECT_EQ(s.Cell(qty), *CellFormat::Empty());
    EXPECT_EQ(s.Values(qty), "");

    // The title template: the form's attributes, overridden by the title's,
    // except the edit mask, which only the form sets.
    const TData& t = *defs.TitleTemplate;
    EXPECT_EQ(t.Formats(amount), "#,##0.00");
    EXPECT_EQ(t.Values(amount), "5");
    EXPECT_EQ(t.EditMasks(amount), "9999");
    // The title edit has no calc, and its empty value still replaces the form's $SUM(金額). An
    // override is therefore complete, edit mask aside, and not a merge of the properties given. 品名
    // has no edit in the title, so its form values remain.
    EXPECT_EQ(t.Formulas(amount), "");
    EXPECT_EQ(t.Aligns(amount), "") << "an align never set gives an empty code";
    EXPECT_EQ(t.Locks(amount), "0");
    EXPECT_EQ(t.BackColors(amount), 0);
    EXPECT_EQ(t.Values(name), "本工事");
}

// Runs both copy functions on the same record with the same control: SetTitle must leave "keep" in
// place and SetSokatu must then write "new". The control needs kind '1', since labels are not
// copied into cells. Column 1 is 金額.
TEST(LayoutTemplates, SetTitleLeavesTheEditMaskOfAnExistingRecord) {
    Definitions defs = Catalogue();
    auto r = NewRecord(defs.ColumnCount());
    r->SetEditMasks(1, "keep");
    std::vector<TCtrl> ctrls(1);
    ctrls[0].Kind = '1';
    ctrls[0].Field = "金額";
    ctrls[0].EditMask = "new";
    SetTitle(ctrls, defs, *r);
    EXPECT_EQ(r->EditMasks(1), "keep");
    SetSokatu(ctrls, defs, *r);
    EXPECT_EQ(r->EditMasks(1), "new");
}

TEST(ImeModes, CodeTableAndQtHints) {
    const std::vector<std::pair<std::string, int>> codes = {
        {"1", 2}, {"2", 1}, {"3", 0}, {"4", 6}, {"5", 8}, {"6", 7}, {"7", 5}, {"8", 4},
        {"0", 3}, {"9", 3}, {"", 3}, {"11", 3}, {" 1", 3}};
    // The code must match as a whole string, so "11", " 1" and the empty string fall back to mode
    // 3 just like the unknown digits 0 and 9.
    for (const auto& [code, mode] : codes) EXPECT_EQ(ImeModeFromCode(code), mode) << '"' << code << '"';

    struct HintCase {
        int mode;
        bool change, enabled;
        Qt::InputMethodHints hints;
    };
    // Mode 3 asks for no change at all, and modes outside 0 to 8 are treated the same. Mode 0 does
    // ask for a change, namely to switch the input method off.
    const std::vector<HintCase> hints = {
        {0, true, false, Qt::ImhNone},
        {1, true, true, Qt::ImhPreferLatin},
        {2, true, true, Qt::ImhNone},
        {3, false, false, Qt::ImhNone},
        {4, true, true, Qt::ImhPreferLatin | Qt::ImhNoPredictiveText},
        {5, true, true, Qt::ImhPreferLatin},
        {6, true, true, Qt::ImhNone},
        {7, true, true, Qt::ImhNone},
        {8, true, true, Qt::ImhNone},
        {9, false, false, Qt::ImhNone},
        {-1, false, false, Qt::ImhNone},
    };
    for (const auto& h : hints) {
        const ImeHints got = ImeModeHints(h.mode);
        EXPECT_EQ(got.Change, h.change) << h.mode;
        // Without a change the other two members carry no meaning, so the values in those rows are
        // not compared.
        if (!h.change) continue;
        EXPECT_EQ(got.Enabled, h.enabled) << h.mode;
        EXPECT_EQ(got.Hints, h.hints) << h.mode;
    }
}

}  // namespace
}  // namespace tavix
