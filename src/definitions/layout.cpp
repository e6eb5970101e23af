/*
 * Turns a layout text into three lists of controls and a list of problems, then copies what the
 * edit controls say into the template records of the definitions. ReadLayout loads the bytes and
 * passes them to ParseLayout, whose Reader decodes and tokenises one line at a time and moves
 * between three states: outside a section, in a section, in a control. Bad lines are reported and
 * skipped, so only a file that cannot be read sets Error. The column catalogue must be loaded
 * before the templates are applied, because fields are resolved to columns by name.
 */
#include "definitions/layout.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#include "engine/errortext.h"
#include "engine/asciitext.h"
#include "engine/catalogue.h"
#include "engine/encoding.h"
#include "definitions/imemode.h"
#include "engine/record.h"
#include "engine/tokenizer.h"

namespace tavix {

namespace {

// Raw lines; CR LF, LF and a lone CR all end a line, and a final line end
// does not start another line.
std::vector<std::string_view> SplitLines(std::string_view content) {
    // The views point into content, which must outlive them. Empty lines are kept, so that index +
    // 1 is the line number shown in reports.
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(content.substr(start, i - start));
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // An "a" followed by a line end gives one line, not two. Run leaves the last line
    // uninterpreted, so an extra empty line here would make it interpret the final "end" as well.
    if (start < content.size()) lines.push_back(content.substr(start));
    return lines;
}

// The tokens of one line that the language looks at: the first three, and
// how many there are (counted up to four).
struct LineTokens {
    Token First[3];
    // 4 means four or more. Only the first min(Count, 3) entries of First are filled.
    int Count = 0;
};

enum class ParseInt { Ok, NotInteger, OutOfRange };

// A decimal integer: optional blanks, optional sign, digits, optional blanks.
ParseInt ParseInteger(std::string_view s, int64_t low, int64_t high, int64_t& value) {
    // value is written only on Ok; on the other results the caller's variable keeps what it had.
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == n) return ParseInt::NotInteger;
    int64_t v = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return ParseInt::NotInteger;
        // After an overflow the digits are still checked but no longer added, so a very long
        // number ending in a letter is NotInteger rather than OutOfRange. The cap of 2^40 lies
        // above the 32-bit ranges used here, and one step past it, at most 10 * 2^40 + 9, still
        // fits int64_t.
        if (!overflow) {
            v = v * 10 + (s[i] - '0');
            if (v > (int64_t{1} << 40)) overflow = true;
        }
    }
    if (negative) v = -v;
    if (overflow || v < low || v > high) return ParseInt::OutOfRange;
    value = v;
    return ParseInt::Ok;
}

// Why the tokenizer stopped before the end of text: the quote or bracket of a
// token that never closes, 'E' for an empty quoted value, '\0' for neither.
// Follows the tokenizer's rules for where a token may start.
char QuoteThatEndedTokens(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    auto digit = [&](size_t k) { return k < n && IsAsciiDigit(text[k]); };
    auto letter = [&](size_t k) { return k < n && IsAsciiLetter(text[k]); };
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\'' || c == '"' || c == '[') {
            const size_t close = text.find(c == '[' ? ']' : c, i + 1);
            if (close == std::string_view::npos) return c;
            // An empty pair of quotes ends the tokens, while an empty pair of brackets is passed
            // over like any closed token.
            if (c != '[' && close == i + 1) return 'E';
            i = close + 1;
        } else if (digit(i) || c == '.') {
            while (digit(i)) ++i;
            if (i < n && text[i] == '.') ++i;
            while (digit(i)) ++i;
        } else if (letter(i)) {
            while (letter(i) || digit(i)) ++i;
        } else if (c == '$') {
            ++i;
            while (letter(i)) ++i;
        } else if (IsOperatorChar(c)) {
            ++i;
        } else {
            while (i < n && !IsOperatorChar(text[i])) ++i;
        }
    }
    return '\0';
}

// The line-by-line parser behind ParseLayout. It keeps references to the file name, the
// definitions and the result, so all three must outlive it. One object serves one Run: the state,
// the current control and the excess counts are not reset between runs.
class Reader {
public:
    Reader(const std::string& fileName, const Definitions& defs, Layout& out)
        : file_(fileName), defs_(defs), out_(out) {}

    void Run(std::string_view content) {
        if (content.substr(0, Utf8Bom.size()) == Utf8Bom) {
            // line_ is still 0 at this point, so the line number is given explicitly.
            Report(1, LayoutProblem::Severity::Warning,
                   "ファイルの先頭に UTF-8 のバイト順マークがあります。レイアウトファイルは CP932 です (マークは読み飛ばしました)");
            content.remove_prefix(Utf8Bom.size());
        }
        const std::vector<std::string_view> lines = SplitLines(content);
        // The last line is never interpreted: files end with the "end" that
        // closes the last section, which needs no reading.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            line_ = static_cast<int>(i) + 1;
            Interpret(Tokens(lines[i]));
        }
        // When the uninterpreted last line is the "end" of a control, that control is still open
        // here and is stored now. A control cut off by the end of the text is stored the same way.
        if (state_ == State::Control) FinishControl();
        // Same order as the numbers ListNumber gives, which index excess_.
        static const char* const sections[] = {"form", "title", "list"};
        for (int k = 0; k < 3; ++k)
            if (excess_[k].Unlisted)
                Report(excess_[k].FirstUnlistedLine, LayoutProblem::Severity::Warning,
                       "ここから先のセクション " + std::string(sections[k]) + " のコントロール " +
                           std::to_string(excess_[k].Unlisted) + " 個も無視しました");
        if (!lines.empty()) {
            line_ = static_cast<int>(lines.size());
            // Read without reports, since nothing is taken from this line; only content other than
            // "end" is worth a warning.
            const LineTokens last = Tokens(lines.back(), false);
            if (last.Count > 0 && !IsEnd(last))
                Report(line_, LayoutProblem::Severity::Warning,
                       "ファイルの最後の行は読まれません。ファイルは \"end\" の行で終えてください");
        }
    }

private:
    enum class State { Top, Section, Control };

    void Report(int line, LayoutProblem::Severity level, std::string message) {
        out_.Problems.push_back(LayoutProblem{file_, line, level, std::move(message)});
    }
    void Notice(std::string message) { Report(line_, LayoutProblem::Severity::Notice, std::move(message)); }
    void Warning(std::string message) { Report(line_, LayoutProblem::Severity::Warning, std::move(message)); }

    // The decoded line stays in text_ until the next call, because InterpretControl looks at it
    // again to explain a line with too few tokens. With report false, decoding and length problems
    // pass silently.
    LineTokens Tokens(std::string_view raw, bool report = true) {
        text_.clear();
        if (!decoder_.Decode(raw, text_) && report)
            Warning("CP932 でないバイトを U+FFFD として読みました");
        LineTokens t;
        if (!tokenizer_.StartTokens(text_) && report)
            Warning("行が " + std::to_string(MaxFormulaLength) + " 文字を超えています。先頭の " +
                    std::to_string(MaxFormulaLength) + " 文字だけを読みました");
        while (t.Count < 4) {
            Token tok = tokenizer_.NextToken();
            if (tok.Kind == tk::End) break;
            if (t.Count < 3) t.First[t.Count] = std::move(tok);
            ++t.Count;
        }
        return t;
    }

    // "end" must stand alone on its line: "end x" has two tokens and closes nothing. "begin" needs
    // a name after it, and further tokens are ignored.
    static bool IsEnd(const LineTokens& t) { return t.Count == 1 && AsciiLowered(t.First[0].Text) == "end"; }
    static bool IsBegin(const LineTokens& t) { return t.Count >= 2 && AsciiLowered(t.First[0].Text) == "begin"; }

    void Interpret(const LineTokens& t) {
        if (t.Count == 0) return;
        switch (state_) {
        case State::Top: InterpretTop(t); break;
        case State::Section: InterpretSection(t); break;
        case State::Control: InterpretControl(t); break;
        }
    }

    void InterpretTop(const LineTokens& t) {
        if (!IsBegin(t)) {
            Notice("セクションの外の行を読み飛ばしました");
            return;
        }
        const std::string name = AsciiLowered(t.First[1].Text);
        if (name == "form") {
            list_ = &out_.FormCtrls;
        } else if (name == "title") {
            list_ = &out_.TitleCtrls;
        } else if (name == "list") {
            list_ = &out_.ListCtrls;
        } else {
            Notice("不明なセクション \"" + t.First[1].Text + "\" を読み飛ばしました");
            return;
        }
        sectionName_ = name;
        state_ = State::Section;
    }

    void InterpretSection(const LineTokens& t) {
        if (IsEnd(t)) {
            state_ = State::Top;
            return;
        }
        if (!IsBegin(t)) {
            Notice("コントロールの外の行を読み飛ばしました");
            return;
        }
        const std::string kind = AsciiLowered(t.First[1].Text);
        char code;
        if (kind == "label") code = '0';
        else if (kind == "edit") code = '1';
        else if (kind == "static" || kind == "col") code = '2';
        else {
            // state_ stays Section, so the property lines of the unknown control are skipped as
            // lines outside a control, and its "end" closes the section. Controls that follow are
            // then skipped too, until a line begins a known section.
            Notice("不明なコントロールの種類 \"" + t.First[1].Text + "\": 何も作られず、次の \"end\" の行でセクション " +
                   sectionName_ + " が閉じます");
            return;
        }
        // Start from a blank control, so that no property of the previous one carries over.
        control_ = TCtrl{};
        control_.Kind = code;
        controlLine_ = line_;
        state_ = State::Control;
    }

    void InterpretControl(const LineTokens& t) {
        if (IsEnd(t)) {
            FinishControl();
            state_ = State::Section;
            return;
        }
        if (IsBegin(t)) {
            // "begin" is no property name, so even a longer begin line does nothing here.
            Notice(std::to_string(controlLine_) + " 行目で始まったコントロールの中の \"begin\" を読み飛ばしました (\"end\" が抜けていませんか)");
        } else if (t.Count >= 3) {
            // In "left = 10" the name is token 0 and the value token 2. The middle token is not
            // checked, and tokens after the third are ignored.
            SetProperty(AsciiLowered(t.First[0].Text), t.First[0].Text, t.First[2].Text);
        } else {
            // Look only at the part the tokenizer was given, or a quote beyond the length limit
            // could be blamed for the stop.
            const char quote = QuoteThatEndedTokens(Utf8Prefix(text_, MaxFormulaLength));
            if (quote == 'E') {
                Notice("空の引用符の値で行が終わっています。この行は読み飛ばしました");
            } else if (quote) {
                Warning(std::string(1, quote) + " で始まる値に閉じる " + (quote == '[' ? ']' : quote) +
                        " がありません。この行は読み飛ばしました");
            } else {
                Notice("コントロールの中の語が " + std::to_string(t.Count) + " 個の行を読み飛ばしました");
            }
        }
    }

    void FinishControl() {
        if (control_.Kind == '1' && list_ != &out_.ListCtrls && defs_.ColumnCount() > 0) {
            // ColumnIndex 0 with a different name in column 0 means the field was not found; such
            // a control addresses the first column. The list section is left out of the check
            // because its controls are not copied into templates.
            const int c = defs_.ColumnIndex(control_.Field);
            if (c == 0 && defs_.ClassDef.Columns[0].FieldName != control_.Field)
                Report(controlLine_, LayoutProblem::Severity::Notice,
                       (control_.Field.empty() ? std::string("field のない edit コントロールです")
                                               : "field \"" + control_.Field + "\" は列の一覧にありません") +
                           "。最初の列 " + defs_.ClassDef.Columns[0].FieldName + " を指します");
        }
        if (static_cast<int>(list_->size()) >= MaxLayoutControls) {
            // The first ten excess controls get a problem each and the rest are only counted, for
            // Run to sum up. With 142 controls in one section, 129 are kept, 10 are listed and 3
            // counted, and the summary names the line of the 140th.
            Excess& e = excess_[ListNumber()];
            if (e.Listed < ListedExcess) {
                ++e.Listed;
                Report(controlLine_, LayoutProblem::Severity::Warning,
                       "セクション " + sectionName_ + " のコントロールが " + std::to_string(MaxLayoutControls) +
                           " 個を超えています。このコントロールは無視しました");
            } else if (e.Unlisted++ == 0) {
                e.FirstUnlistedLine = controlLine_;
            }
            return;
        }
        list_->push_back(std::move(control_));
        control_ = TCtrl{};
    }

    template <class T>
    void SetInteger(const std::string& name, const std::string& value, int64_t low, int64_t high, T& field) {
        // A value that is no integer or out of range leaves field as it was, so the default or an
        // earlier valid line for the same property stands.
        int64_t v = 0;
        switch (ParseInteger(value, low, high, v)) {
        case ParseInt::Ok:
            // The cast loses nothing as long as low and high lie within the range of T, which each
            // call in SetProperty must ensure.
            field = static_cast<T>(v);
            return;
        case ParseInt::NotInteger:
            // An unquoted -5 is split into a sign and a number, so the value token is just "-";
            // the hint about quoting is added for that case.
            Warning(name + ": \"" + value + "\" は整数ではありません。このプロパティは無視しました" +
                    (value == "-" || value == "+" ? " (符号付きの数は '-5' のように引用符で囲んでください)" : ""));
            return;
        case ParseInt::OutOfRange:
            Warning(name + ": " + value + " は " + std::to_string(low) + " から " + std::to_string(high) +
                    " の範囲の外です。このプロパティは無視しました");
            return;
        }
    }

    // name is already in lower case and selects the property; written is the spelling from the
    // file, used only in the message. A property given twice takes the later value.
    void SetProperty(const std::string& name, const std::string& written, const std::string& value) {
        constexpr int64_t IntLow = INT32_MIN, IntHigh = INT32_MAX;
        TCtrl& c = control_;
        if (name == "left") SetInteger(name, value, IntLow, IntHigh, c.Left);
        else if (name == "right") SetInteger(name, value, IntLow, IntHigh, c.Right);
        else if (name == "top") SetInteger(name, value, IntLow, IntHigh, c.Top);
        else if (name == "bottom") SetInteger(name, value, IntLow, IntHigh, c.Bottom);
        else if (name == "width") SetInteger(name, value, IntLow, IntHigh, c.Width);
        else if (name == "height") SetInteger(name, value, IntLow, IntHigh, c.Height);
        else if (name == "fontcolor") SetInteger(name, value, IntLow, IntHigh, c.FontColor);
        else if (name == "decimal") SetInteger(name, value, INT8_MIN, INT8_MAX, c.Decimal);
        else if (name == "maxlength") SetInteger(name, value, 0, UINT8_MAX, c.MaxLength);
        else if (name == "backcolor") {
            if (AsciiLowered(value) == "btnface") c.BackColor = BtnFaceColor;
            else SetInteger(name, value, IntLow, IntHigh, c.BackColor);
        } else if (name == "align") {
            const std::string v = AsciiLowered(value);
            // Any value other than left or right, even a misspelt one, means centre and is not
            // reported. ctl3d below treats unknown values alike and falls back to '2'.
            c.Align = v == "left" ? '0' : v == "right" ? '1' : '2';
        } else if (name == "ctl3d") {
            c.Ctl3d = value == "0" ? '0' : value == "1" ? '1' : '2';
        } else if (name == "locked") {
            c.Locked = AsciiLowered(value) == "true" ? 1 : 0;
        } else if (name == "tabstop") {
            c.TabStop = AsciiLowered(value) == "true" ? 1 : 0;
        } else if (name == "imemode") {
            // Once the property is present, an unknown code gives 3 (leave unchanged), whereas a
            // control without the property keeps 0.
            c.ImeMode = ImeModeFromCode(value);
        } else if (name == "editmask") c.EditMask = value;
        else if (name == "field") c.Field = value;
        else if (name == "format") c.Format = value;
        else if (name == "round") c.Round = value;
        else if (name == "text") c.Text = value;
        else if (name == "calc") c.Calc = value;
        else if (name == "caption") c.Caption = value;
        else Notice("不明なプロパティ \"" + written + "\" を読み飛ばしました");
    }

    // Excess controls of one list: the first few are reported one by one.
    static constexpr int ListedExcess = 10;
    struct Excess {
        int Listed = 0;
        int Unlisted = 0;
        int FirstUnlistedLine = 0;
    };
    // Called only from FinishControl, when a section has been opened and list_ points to one of
    // the three lists.
    int ListNumber() const { return list_ == &out_.FormCtrls ? 0 : list_ == &out_.TitleCtrls ? 1 : 2; }

    Excess excess_[3];
    const std::string& file_;
    const Definitions& defs_;
    Layout& out_;
    Cp932Decoder decoder_;
    Tokenizer tokenizer_;
    std::string text_;
    State state_ = State::Top;
    // Points into out_ and is null until the first known section begins.
    std::vector<TCtrl>* list_ = nullptr;
    std::string sectionName_;
    TCtrl control_;
    int controlLine_ = 0;
    int line_ = 0;
};

// Only edit controls are copied. They are applied in list order, so when two of them address the
// same column the later one wins.
void CopyControls(const std::vector<TCtrl>& ctrls, const Definitions& defs, TData& record, bool editMasks) {
    for (const TCtrl& ctrl : ctrls) {
        if (ctrl.Kind != '1') continue;
        const int c = defs.ColumnIndex(ctrl.Field);
        // Start from the cell's present format, so that attributes not assigned below survive,
        // among them the edit mask when editMasks is false.
        CellFormat f = record.Cell(c);
        f.Format = ctrl.Format;
        f.Formula = ctrl.Calc;
        f.BackColor = ctrl.BackColor;
        f.FontColor = ctrl.FontColor;
        // An align never set gives an empty code rather than a NUL character.
        f.Align = ctrl.Align == '\0' ? std::string() : std::string(1, ctrl.Align);
        f.Lock = ctrl.Locked ? "1" : "0";
        f.Decimals = ctrl.Decimal;
        f.Round = ctrl.Round;
        f.MaxLength = ctrl.MaxLength;
        if (editMasks) f.EditMask = ctrl.EditMask;
        record.SetCell(c, CellFormat::Intern(f));
        // Set even when Text is empty, so a control without text replaces a value that an earlier
        // control gave the cell.
        record.SetValues(c, ctrl.Text);
    }
}

std::unique_ptr<TData> EmptyTemplate(int columns) {
    auto r = std::make_unique<TData>();
    r->Resize(columns, CellFormat::Empty());
    return r;
}

}  // namespace

namespace {

bool IsSystemColour(int32_t v) {
    // Unsigned before the shift, or a negative value such as BtnFaceColor would give a
    // sign-extended result instead of 0xFF.
    const uint32_t high = static_cast<uint32_t>(v) >> 24;
    return high == 0x80 || high == 0xFF;
}

}  // namespace

// Plain colours are compared by their low 24 bits and system colours by index alone: 0x8000000F
// and 0xFF00000F are the same colour, while a plain colour never equals a system colour.
bool SameColour(int32_t a, int32_t b) {
    if (IsSystemColour(a) != IsSystemColour(b)) return false;
    const uint32_t mask = IsSystemColour(a) ? 0xFFu : 0xFFFFFFu;
    return (static_cast<uint32_t>(a) & mask) == (static_cast<uint32_t>(b) & mask);
}

bool TextUnreadable(const TCtrl& c) {
    const bool showsText = c.Kind == '1' || (c.Kind == '0' && !c.Caption.empty());
    return showsText && SameColour(c.FontColor, c.BackColor);
}

std::string ColourText(int32_t v) {
    // Tested before the system colours, since BtnFaceColor is one of them and would otherwise come
    // out as number 15.
    if (v == BtnFaceColor) return "btnface";
    if (IsSystemColour(v)) return "システムカラー " + std::to_string(static_cast<uint32_t>(v) & 0xFFu);
    return std::to_string(v);
}

std::string ProblemText(const LayoutProblem& p) {
    std::string s = p.File;
    if (p.Line > 0) s += ":" + std::to_string(p.Line);
    s += p.Level == LayoutProblem::Severity::Warning ? ": 警告: " : ": 注意: ";
    s += p.Message;
    return s;
}

Layout ParseLayout(std::string_view content, const std::string& fileName, const Definitions& defs) {
    Layout layout;
    Reader(fileName, defs, layout).Run(content);
    return layout;
}

Layout ReadLayout(const std::string& path, const Definitions& defs) {
    Layout layout;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        layout.Error = "レイアウトファイルを開けません: " + path + ": " + SystemErrorText(errno);
        return layout;
    }
    std::string content;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    // Keep errno now, because fclose may change it.
    const int err = errno;
    std::fclose(f);
    if (failed) {
        layout.Error = "レイアウトファイルを読めません: " + path + ": " + SystemErrorText(err);
        return layout;
    }
    return ParseLayout(content, path, defs);
}

void SetSokatu(const std::vector<TCtrl>& formCtrls, const Definitions& defs, TData& record) {
    CopyControls(formCtrls, defs, record, true);
}

void SetTitle(const std::vector<TCtrl>& titleCtrls, const Definitions& defs, TData& record) {
    CopyControls(titleCtrls, defs, record, false);
}

// The title template takes the form's attributes first and the title's on top. A column with
// controls in both sections ends up with the title's format and colours but the form's edit mask.
// Templates that already exist are written over in place, not made anew.
void ApplyLayoutTemplates(const Layout& layout, Definitions& defs) {
    if (!defs.SummaryTemplate) defs.SummaryTemplate = EmptyTemplate(defs.ColumnCount());
    if (!defs.TitleTemplate) defs.TitleTemplate = EmptyTemplate(defs.ColumnCount());
    SetSokatu(layout.FormCtrls, defs, *defs.SummaryTemplate);
    SetSokatu(layout.FormCtrls, defs, *defs.TitleTemplate);
    SetTitle(layout.TitleCtrls, defs, *defs.TitleTemplate);
}

}  // namespace tavix
