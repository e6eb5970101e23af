// Tokenizer, compiler and machine on arbitrary text: nothing may crash, every
// text gives a result, and a cached program must act like a fresh compile.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/record.h"
#include "engine/templates.h"
#include "engine/tokenizer.h"

namespace {

using namespace tavix;

// Aborts so that the fuzzer records the input. The text is printed with an explicit length because
// a string_view need not end in a zero byte.
void Check(bool ok, const char* what, std::string_view text) {
    if (!ok) {
        std::fprintf(stderr, "formula_fuzz: %s for [%.*s]\n", what, static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

// A small document with its definitions, built once and shared by all inputs. The rows are read by
// every formula; scratch is the one row that the cell test writes to.
struct World {
    Definitions defs;
    Document doc;
    std::vector<TData*> rows;
    TData* scratch = nullptr;

    TData* Add(TData* owner, int kind) {
        TData* p = AppendChild(doc, owner, kind, defs.ColumnCount());
        // Varies the flags by Seq so that the rows differ: Seq 3 has Add false, Seq 4 has Leveled
        // 2.
        p->Add = p->Seq % 3 != 0;
        p->Leveled = p->Seq % 4 == 0 ? 2 : 1;
        rows.push_back(p);
        return p;
    }

    World() {
        const char* names[] = {"品名", "数量", "単価", "金額", "累計", "区分", "a", "b"};
        for (int i = 0; i < 8; ++i) {
            TClass c;
            c.FieldName = names[i];
            // Columns 1 to 4, 6 and 7 get type 1; columns 0 and 5 get 0.
            c.ValueType = i >= 1 && i <= 4 ? 1 : (i >= 6 ? 1 : 0);
            defs.ClassDef.Columns.push_back(c);
        }
        TSmfPair p;
        p.ChildCol = p.ParentCol = 3;
        defs.SummaryMap.Pairs.push_back(p);
        TTreeClass tc;
        tc.CaptionCols = {0};
        defs.TreeClasses.push_back(tc);
        const char* values[] = {"A", " A ", "3", "-2.5", "", "abc", "1e5", ".", "99999999999999999999", "0"};
        TData* top = Add(nullptr, 0);
        TData* h = Add(top, 0);
        for (int i = 0; i < 5; ++i) {
            TData* r = Add(h, 0);
            // Each row starts three values further on, so the columns see different mixes of
            // numbers, blanks and text: row 1 starts with "-2.5", "", "abc".
            for (int c = 0; c < 8; ++c) r->SetValues(c, values[(i * 3 + c) % 10]);
            // Gives the third row a child and a grandchild, for formulas that look below their
            // row.
            if (i == 2) Add(Add(r, 0), 0);
        }
        Add(h, 1);
        Add(top, 1);
        // The row just added links to h, and so does the next one.
        rows.back()->LinkTarget = h;
        Add(top, 0)->LinkTarget = h;
        scratch = Add(h, 0);
    }
};

struct Echo : ParameterPrompt {
    std::string answer;
    int asked = 0;
    std::optional<std::string> Ask(const std::string&, bool) override {
        // Answers 40 times and then gives up, which ends a template that would keep asking.
        if (++asked > 40) return std::nullopt;
        return answer;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the cache of the first engine carries over between inputs while the second has
    // its cache turned off. Agreement between them shows that a cached program acts like a new
    // one.
    static World w;
    static FormulaEngine cached(w.defs);
    static FormulaEngine fresh(w.defs);
    fresh.SetCacheEnabled(false);
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The tokenizer ends, within one token per character.
    Tokenizer tz;
    tz.StartTokens(text);
    // Counts tokens before End: a text of 5 bytes may give at most 5, and an empty one must end at
    // once.
    size_t tokens = 0;
    while (tz.NextToken().Kind != tk::End) Check(++tokens <= text.size(), "tokenizer does not end", text);

    const int a = cached.ParseFormula(text);
    const int b = fresh.ParseFormula(text);
    Check(a == b, "parse results differ", text);
    Check(a == 0 || a == -1, "parse result", text);
    Check(cached.CurrentProgram().ToText() == fresh.CurrentProgram().ToText(), "programs differ", text);
    Check(cached.CurrentProgram().Code.size() <= MaxProgramTokens, "program too long", text);
    for (const TData* r : w.rows) Check(cached.Evaluate(r) == fresh.Evaluate(r), "results differ", text);
    Check(cached.Evaluate(nullptr).empty(), "result without row", text);

    // The same text as a mask condition, a cell formula, and a template.
    w.defs.Masks = {{"M", text}};
    // rows[3] is the second of the five value rows, after top, h and the first.
    Check(cached.ConditionHolds(w.rows[3], "M") == fresh.ConditionHolds(w.rows[3], "M"), "conditions differ", text);
    // Cell attributes are interned for good, so only some texts become cells:
    // the rest would only grow the pool.
    if (std::hash<std::string>()(text) % 8 != 0) return 0;
    Recalc rc(cached);
    w.scratch->SetFormulas(3, text);
    // Picks '0' to '4' from the input length; the decimals below run from -6 to 6. A length of 20
    // gives '0' and 1.
    w.scratch->SetRounds(3, std::string(1, static_cast<char>('0' + size % 5)));
    w.scratch->SetDecimals(3, static_cast<int8_t>(size % 13) - 6);
    rc.ComputeCell(w.scratch, 3);

    // Both records are new for each input, so nothing copied here reaches the shared document.
    auto templ = NewRecord(8);
    templ->SetFormulas(1, text);
    templ->SetValues(2, text);
    auto target = NewRecord(8);
    Echo prompt;
    // Cut by bytes, so the answer may end inside a UTF-8 character, which the copy has to
    // withstand.
    prompt.answer = text.substr(0, 8);
    CopyFromTemplate(*target, *templ, prompt);
    return 0;
}
