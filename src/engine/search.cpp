#include "engine/search.h"

#include <algorithm>
#include <vector>

#include "engine/entry.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// Lower-cases the ASCII letters and the full-width Latin capitals
// (U+FF21..U+FF3A, EF BC A1..BA in UTF-8, to EF BD 81..9A).
void FoldCase(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + 32));
        } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBC &&
                   static_cast<unsigned char>(s[i + 2]) >= 0xA1 && static_cast<unsigned char>(s[i + 2]) <= 0xBA) {
            out.push_back(static_cast<char>(0xEF));
            out.push_back(static_cast<char>(0xBD));
            out.push_back(static_cast<char>(static_cast<unsigned char>(s[i + 2]) - 0xA1 + 0x81));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

bool ExactMatch(std::string_view value, std::string_view text, int condition) {
    switch (condition) {
    case searchcondition::Prefix: return value.substr(0, text.size()) == text;
    case searchcondition::Whole: return value == text;
    case searchcondition::Part: return !text.empty() && value.find(text) != std::string_view::npos;
    default: return false;
    }
}

// Compares values with one text, folding the text once.
class Matcher {
public:
    Matcher(std::string_view text, int condition, bool matchCase)
        : condition_(condition), matchCase_(matchCase), text_(text) {
        if (!matchCase_) {
            FoldCase(text, folded_);
            text_ = folded_;
        }
    }
    bool operator()(std::string_view value) {
        if (matchCase_) return ExactMatch(value, text_, condition_);
        // Folding keeps the length, so a value shorter than the text is no prefix either way.
        if (condition_ == searchcondition::Prefix && value.size() < text_.size()) return false;
        FoldCase(condition_ == searchcondition::Prefix ? value.substr(0, text_.size()) : value, buffer_);
        return ExactMatch(buffer_, text_, condition_);
    }

private:
    int condition_;
    bool matchCase_;
    std::string_view text_;
    std::string folded_, buffer_;
};

TData* LastOf(TData* p) {
    while (p && p->Next) p = p->Next;
    return p;
}

// The visiting order of the search without a call per row: chains wait on a
// stack, and each chain's rows are seen before the sheets below them.
template <class F>
void WalkRows(TData* first, F&& f) {
    std::vector<TData*> chains;
    if (first) chains.push_back(first);
    std::vector<TData*> below;
    while (!chains.empty()) {
        TData* chain = chains.back();
        chains.pop_back();
        below.clear();
        for (TData* p = chain; p; p = p->Next) {
            if (!f(p)) return;
            if (p->Rows) below.push_back(p->Rows);
        }
        chains.insert(chains.end(), below.rbegin(), below.rend());
    }
}

// The visiting order backward: the lower sheets of the chain's rows, last
// first and each backward, then the chain's rows from the last.
template <class F>
void WalkRowsBackward(TData* first, F&& f) {
    struct Frame {
        TData* Last;
        TData* Cur;
        bool Sheets;  // still descending into the rows' lower sheets
    };
    std::vector<Frame> stack;
    if (first) {
        TData* last = LastOf(first);
        stack.push_back({last, last, true});
    }
    while (!stack.empty()) {
        Frame& fr = stack.back();
        if (fr.Sheets) {
            while (fr.Cur && !fr.Cur->Rows) fr.Cur = fr.Cur->Prev;
            if (!fr.Cur) {
                fr.Sheets = false;
                fr.Cur = fr.Last;
                continue;
            }
            TData* below = fr.Cur->Rows;
            fr.Cur = fr.Cur->Prev;
            TData* last = LastOf(below);
            stack.push_back({last, last, true});  // fr is not used after this
            continue;
        }
        if (!fr.Cur) {
            stack.pop_back();
            continue;
        }
        TData* p = fr.Cur;
        fr.Cur = p->Prev;
        if (!f(p)) return;
    }
}

// Whether row is visited by a search of top's rows: it and every record
// above it up to top are rows standing in their owner's row chain.
bool Searched(const TData* top, const TData* row) {
    for (const TData* p = row; p; p = p->Owner) {
        if (p->Kind != 0 || !p->Owner) return false;
        const TData* head = p;
        while (head->Prev) head = head->Prev;
        if (head != p->Owner->Rows) return false;
        if (p->Owner == top) return true;
    }
    return false;
}

// The search over one walk up to the anchor (or the match after it), for a
// chain whose owner does not name it as its rows.
template <class Hit>
TData* FindByWalk(TData* first, TData* anchor, int mode, Hit& hit) {
    bool passed = false;
    TData* found = nullptr;
    TData* before = nullptr;
    WalkRows(first, [&](TData* p) {
        if (p == anchor) {
            passed = true;
            return mode == searchmode::Next;
        }
        if (mode == searchmode::Prev) {
            if (hit(p)) before = p;
            return true;
        }
        if (!passed || !hit(p)) return true;
        found = p;
        return false;
    });
    if (mode == searchmode::Prev) return passed ? before : nullptr;
    return found;
}

TData* FindFor(const SearchPlace& place, const SearchRequest& request, TData* anchor, int mode) {
    TData* start = SearchStart(place, request);
    if (!start) return nullptr;
    return FindRow(start->Rows, anchor, request.Text, mode, request.Condition, request.Column, request.MatchCase);
}

void ShowFound(EditResult& res, TData* row) {
    res.Show = row->Owner;
    res.GridRow = SearchGridRow(row);
}

// Stores the replacement into a found row: journaled in group, the caption
// renamed through SetCellByName.
void ReplaceInRow(const EditContext& ctx, EditResult& res, TData* row, const ReplaceRequest& request, int group) {
    const int column = ctx.Defs.ColumnIndex(request.ReplaceColumn);
    const std::string wanted =
        request.MatchedOnly ? ReplaceMatched(row->Values(column), request.Search.Text, request.ReplaceText,
                                             request.Search.Condition, request.Search.MatchCase)
                            : request.ReplaceText;
    std::string text = ColumnEntry(ctx.Defs.ClassDef, column, wanted);
    if (row->Values(column) == text) return;
    ctx.Undo.RecordUndo(row, row, undokind::Changed, group, true, &ctx.Doc, ctx.Tree);
    res.TreeChanged = res.TreeChanged || (row->TreeNode && IsCaptionColumn(ctx.Defs, row, column));
    res.Changed.push_back(row);
    SetCellByName(ctx.Defs, row, request.ReplaceColumn, std::move(text));
    ctx.SetModified();
    res.Modified = true;
}

// One recalculation per top sheet whose tree changed.
void RecalcChanged(const EditContext& ctx, EditResult& res) {
    std::vector<const TData*> tops;
    for (TData* row : res.Changed) {
        const TData* top = TopSheetOf(row);
        if (std::find(tops.begin(), tops.end(), top) != tops.end()) continue;
        tops.push_back(top);
        ctx.CalcExecute(row->Owner);
        res.Recalculated = res.Recalculated || ctx.Calc != nullptr;
    }
}

}  // namespace

bool TextMatches(std::string_view value, std::string_view text, int condition, bool matchCase) {
    Matcher m(text, condition, matchCase);
    return m(value);
}

std::string ReplaceMatched(std::string_view value, std::string_view text, std::string_view replacement,
                           int condition, bool matchCase) {
    if (!TextMatches(value, text, condition, matchCase)) return std::string(value);
    if (condition != searchcondition::Part) {
        // The prefix, or the whole value, which is then the text's length too.
        std::string out(replacement);
        out.append(value.substr(text.size()));
        return out;
    }
    // Folding keeps every byte's place, so positions found in the folded
    // value are positions in the value.
    std::string foldedValue, foldedText;
    if (!matchCase) {
        FoldCase(value, foldedValue);
        FoldCase(text, foldedText);
    }
    const std::string_view hay = matchCase ? value : std::string_view(foldedValue);
    const std::string_view needle = matchCase ? text : std::string_view(foldedText);
    std::string out;
    size_t from = 0;
    for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, from)) {
        out.append(value.substr(from, at - from));
        out.append(replacement);
        from = at + needle.size();
    }
    out.append(value.substr(from));
    return out;
}

void VisitSearchRows(TData* first, const std::function<bool(TData*)>& f) { WalkRows(first, f); }

TData* FindRow(TData* first, TData* anchor, std::string_view text, int mode, int condition, int column,
               bool matchCase) {
    Matcher matches(text, condition, matchCase);
    auto hit = [&](TData* p) { return matches(p->Values(column)); };
    TData* found = nullptr;
    // Walk callbacks: false stops the walk at a match.
    auto test = [&](TData* p) {
        if (!hit(p)) return true;
        found = p;
        return false;
    };
    if (mode == searchmode::First) {
        WalkRows(first, test);
        return found;
    }
    if (!anchor || (mode != searchmode::Next && mode != searchmode::Prev)) return nullptr;
    TData* top = first ? first->Owner : nullptr;
    if (!top || top->Rows != first) return FindByWalk(first, anchor, mode, hit);
    if (!Searched(top, anchor)) return nullptr;
    // What follows the anchor in the visiting order (or precedes it) is
    // found from its place in the tree, level by level up to the start
    // sheet, so a step costs only the rows between two matches.
    if (mode == searchmode::Next) {
        for (TData* p = anchor->Next; p; p = p->Next)
            if (!test(p)) return found;
        // The lower sheets of the anchor's chain, then of the later rows of each chain above.
        for (TData* r = anchor->Owner->Rows; r && !found; r = r->Next)
            if (r->Rows) WalkRows(r->Rows, test);
        for (TData* q = anchor->Owner; q != top && !found; q = q->Owner)
            for (TData* r = q->Next; r && !found; r = r->Next)
                if (r->Rows) WalkRows(r->Rows, test);
        return found;
    }
    for (TData* p = anchor->Prev; p; p = p->Prev)
        if (!test(p)) return found;
    // Each chain above: the lower sheets of the rows before its owner, last
    // first, then every row of the chain, last first.
    for (TData* q = anchor->Owner; q != top && !found; q = q->Owner) {
        for (TData* r = q->Prev; r && !found; r = r->Prev)
            if (r->Rows) WalkRowsBackward(r->Rows, test);
        for (TData* r = LastOf(q); r && !found; r = r->Prev) test(r);
    }
    return found;
}

int SearchGridRow(const TData* row) {
    int n = 1;
    for (const TData* p = row && row->Owner ? row->Owner->Rows : nullptr; p; p = p->Next, ++n)
        if (p == row) return n;
    return row ? row->Serial : 0;
}

TData* SearchStart(const SearchPlace& place, const SearchRequest& request) {
    return request.FromCurrent ? place.SelectedSheet : place.SummarySheet;
}

std::string NotFoundMessage(const std::string& text) { return "検索文字列 '" + text + "' は見つかりませんでした。"; }

std::string ReplaceQuestion(const std::string& value) { return "'" + value + "' を置き換えますか？"; }

EditResult SearchStep(const SearchPlace& place, const SearchRequest& request, int mode) {
    EditResult res;
    res.Focus = FocusBack::SheetPage;
    TData* row = FindFor(place, request, place.Anchor, mode);
    if (row) ShowFound(res, row);
    else res.Message = NotFoundMessage(request.Text);
    return res;
}

EditResult ReplaceStep(const EditContext& ctx, const SearchPlace& place, const ReplaceRequest& request, int mode,
                       const ReplaceDialogue& dialogue) {
    EditResult res;
    res.Doc = &ctx.Doc;
    res.Focus = FocusBack::SheetPage;
    TData* row = FindFor(place, request.Search, place.Anchor, mode);
    if (!row) {
        res.Message = NotFoundMessage(request.Search.Text);
        return res;
    }
    ShowFound(res, row);
    const int column = ctx.Defs.ColumnIndex(request.ReplaceColumn);
    if (dialogue.Confirm(row, ReplaceQuestion(row->Values(column))) != ReplaceAnswer::Yes) return res;
    ReplaceInRow(ctx, res, row, request, ctx.Undo.NewGroup());
    if (dialogue.Replaced) dialogue.Replaced(row);
    RecalcChanged(ctx, res);
    return res;
}

EditResult ReplaceAll(const EditContext& ctx, const SearchPlace& place, const ReplaceRequest& request,
                      const ReplaceDialogue& dialogue) {
    EditResult res;
    res.Doc = &ctx.Doc;
    res.Focus = FocusBack::SheetPage;
    const int column = ctx.Defs.ColumnIndex(request.ReplaceColumn);
    const int group = ctx.Undo.NewGroup();
    TData* row = FindFor(place, request.Search, nullptr, searchmode::First);
    bool cancelled = false;
    while (row) {
        ShowFound(res, row);
        const ReplaceAnswer answer = dialogue.Confirm(row, ReplaceQuestion(row->Values(column)));
        if (answer == ReplaceAnswer::Cancel) {
            cancelled = true;
            break;
        }
        if (answer == ReplaceAnswer::Yes) {
            ReplaceInRow(ctx, res, row, request, group);
            if (dialogue.Replaced) dialogue.Replaced(row);
        }
        row = FindFor(place, request.Search, row, searchmode::Next);
    }
    if (!cancelled) res.Message = NotFoundMessage(request.Search.Text);
    RecalcChanged(ctx, res);
    return res;
}

}  // namespace tavix
