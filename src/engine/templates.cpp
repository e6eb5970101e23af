#include "engine/templates.h"

#include <new>
#include <vector>

#include "engine/encoding.h"
#include "engine/entry.h"
#include "engine/tokenizer.h"

namespace tavix {

std::optional<std::string> FillParameters(const std::string& text, bool asFormula, TemplateParameters& table,
                                          ParameterPrompt& prompt) {
    if (text.find(':') == std::string::npos) return text;
    // The tokenizer holds only so much; a longer text is kept as it stands
    // rather than cut off.
    if (Utf8Length(text) > MaxFormulaLength) return text;
    Tokenizer tz;
    tz.StartTokens(text);
    std::string out;
    for (;;) {
        Token t = tz.NextToken();
        if (t.Kind == tk::End) break;
        if (t.Kind != ':') {
            out += t.Text;
            continue;
        }
        Token name = tz.NextToken();
        const std::string* value = nullptr;
        for (const auto& e : table.Entries)
            if (e.Name == name.Text) {
                value = &e.Value;
                break;
            }
        std::string asked;
        if (!value) {
            std::optional<std::string> v = prompt.Ask(name.Text, name.Kind == tk::Name);
            if (!v) return std::nullopt;
            asked = std::move(*v);
            // Past the table's capacity a parameter is still used, only not
            // remembered: it is asked again where it recurs.
            if (static_cast<int>(table.Entries.size()) < MaxTemplateParameters) {
                table.Entries.push_back({name.Text, asked});
                value = &table.Entries.back().Value;
            } else {
                value = &asked;
            }
        }
        if (asFormula) {
            // A value holding double quotes would end a double-quoted literal early.
            const char q = value->find('"') != std::string::npos && value->find('\'') == std::string::npos ? '\'' : '"';
            out += q;
            out += *value;
            out += q;
        } else {
            out += *value;
        }
        if (name.Kind == tk::End) break;
    }
    return out;
}

bool CopyFromTemplate(TData& target, const TData& templ, ParameterPrompt& prompt, const TClassDef* classDef) {
    TemplateParameters table;
    for (int i = 0; i < MaxColumns; ++i) {
        // Both read as a new record's cell: nothing to copy, and no cell to grow.
        if (i >= templ.CellCount() && i >= target.CellCount()) continue;
        const CellFormat& f = templ.Cell(i);
        if (f.Formula.find(':') == std::string::npos) {
            target.SetCell(i, &f);
        } else {
            std::optional<std::string> formula = FillParameters(f.Formula, true, table, prompt);
            if (!formula) return false;
            CellFormat copy = f;
            copy.Formula = std::move(*formula);
            target.SetCell(i, CellFormat::Intern(copy));
        }
        std::optional<std::string> value = FillParameters(templ.Values(i), false, table, prompt);
        if (!value) return false;
        if (classDef && classDef->IsNumeric(i) && *value != templ.Values(i)) *value = NumberEntry(*value);
        target.SetValues(i, std::move(*value));
    }
    return true;
}

bool CopySubtree(Document& doc, const Definitions& defs, TData* target, const TData* source, SubtreeNodes* nodes) {
    if (!target || !source) return false;
    // What to copy, in the order the copies are made: each row, then its
    // breakdown, then the next row; a sheet's total rows after its rows.
    struct Item {
        const TData* Source;
        int Parent;  // index of the copy that owns it; -1 for target
        bool Total;
    };
    std::vector<Item> items;
    struct Frame {
        const TData* Sheet;
        const TData* Cur;
        int Index;  // copy index of Sheet; -1 for target
    };
    std::vector<Frame> stack{{source, source->Rows, -1}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Cur) {
            const TData* q = f.Cur;
            f.Cur = q->Next;
            const int parent = f.Index;
            items.push_back({q, parent, false});
            if (q->Rows) stack.push_back({q, q->Rows, static_cast<int>(items.size()) - 1});
            continue;
        }
        for (const TData* t = f.Sheet->TotalRows; t; t = t->Next) items.push_back({t, f.Index, true});
        stack.pop_back();
    }

    std::vector<TData*> copies(items.size(), nullptr);
    std::vector<TData*> lastRow(items.size(), nullptr), lastTotal(items.size(), nullptr);
    TData* targetLastRow = LastRow(target);
    TData* targetLastTotal = nullptr;
    // Every copied caption is the source's, of the source's tree class.
    const int sourceClass = TreeClassIndex(source);
    try {
        for (size_t i = 0; i < items.size(); ++i) {
            const TData* q = items[i].Source;
            TData* owner = items[i].Parent < 0 ? target : copies[items[i].Parent];
            TData*& last = items[i].Total ? (items[i].Parent < 0 ? targetLastTotal : lastTotal[items[i].Parent])
                                          : (items[i].Parent < 0 ? targetLastRow : lastRow[items[i].Parent]);
            auto n = std::make_unique<TData>();
            n->CopyContentFrom(*q);
            n->LinkTarget = q->LinkTarget;
            n->Seq = ++doc.MaxSeq;
            n->Owner = owner;
            n->ParentSeq = owner->Seq;
            n->Prev = last;
            TData* N = doc.Append(std::move(n));
            if (last) last->Next = N;
            else if (items[i].Total) owner->TotalRows = N;
            else owner->Rows = N;
            last = N;
            copies[i] = N;
            if (!items[i].Total && q->Rows && nodes)
                N->TreeNode = nodes->AddNode(owner->TreeNode, TreeCaption(defs, q, sourceClass), N);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace tavix
