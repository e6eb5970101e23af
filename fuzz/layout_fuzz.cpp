// Layout reader on arbitrary bytes: it must not crash, and what it returns
// must stay inside the limits the window layer relies on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/encoding.h"
#include "definitions/layout.h"
#include "engine/record.h"
#include "engine/tokenizer.h"

namespace {

// A failed check ends in abort(), so the fuzz driver sees a crash and can keep the input that
// caused it.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "layout_fuzz: %s\n", what);
        std::abort();
    }
}

// Fixed columns with nothing but their names set, so that the outcome of a run depends on the
// input bytes alone.
tavix::Definitions Catalogue() {
    tavix::Definitions d;
    for (const char* name : {"品名", "金額", "数量"}) {
        tavix::TClass c;
        c.FieldName = name;
        d.ClassDef.Columns.push_back(c);
    }
    return d;
}

bool ValidUtf8(const std::string& s) {
    std::string out;
    return tavix::SanitizeUtf8(s, out);
}

// Align and Ctl3d may also be '\0', Kind may not. The text limit is tested with Utf8Length, so
// each text is first checked to be valid UTF-8.
void CheckControls(const std::vector<tavix::TCtrl>& ctrls) {
    Check(ctrls.size() <= static_cast<size_t>(tavix::MaxLayoutControls), "too many controls");
    for (const tavix::TCtrl& c : ctrls) {
        Check(c.Kind == '0' || c.Kind == '1' || c.Kind == '2', "kind");
        Check(c.Align == '\0' || c.Align == '0' || c.Align == '1' || c.Align == '2', "align");
        Check(c.Ctl3d == '\0' || c.Ctl3d == '0' || c.Ctl3d == '1' || c.Ctl3d == '2', "ctl3d");
        Check(c.ImeMode <= 8, "ime mode");
        Check(c.Locked <= 1 && c.TabStop <= 1, "flags");
        for (const std::string* s : {&c.EditMask, &c.Field, &c.Format, &c.Round, &c.Caption, &c.Text, &c.Calc}) {
            Check(ValidUtf8(*s), "text is not UTF-8");
            Check(tavix::Utf8Length(*s) <= tavix::MaxFormulaLength, "text longer than a line");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tavix::Definitions catalogue = Catalogue();
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const tavix::Layout layout = tavix::ParseLayout(content, "F.PSF", catalogue);
    Check(layout.Ok(), "parsing in memory cannot fail");
    CheckControls(layout.FormCtrls);
    CheckControls(layout.TitleCtrls);
    CheckControls(layout.ListCtrls);

    size_t lines = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'))) ++lines;
    // Empty input has no lines at all, so a problem reported for it fails the check below whatever
    // its line number.
    if (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r') ++lines;
    for (const tavix::LayoutProblem& p : layout.Problems) {
        Check(p.Line >= 1 && static_cast<size_t>(p.Line) <= lines, "problem line outside the file");
        Check(ValidUtf8(tavix::ProblemText(p)), "problem text is not UTF-8");
    }

    // The same bytes give the same result.
    const tavix::Layout again = tavix::ParseLayout(content, "F.PSF", catalogue);
    Check(again.Problems.size() == layout.Problems.size() && again.FormCtrls.size() == layout.FormCtrls.size(),
          "not deterministic");

    // Applying the templates changes the definitions, so this works on a new set and leaves the
    // shared catalogue as it was for the next input.
    tavix::Definitions defs = Catalogue();
    tavix::ApplyLayoutTemplates(layout, defs);
    Check(defs.SummaryTemplate->CellCount() == defs.ColumnCount(), "template grew beyond the catalogue");
    return 0;
}
