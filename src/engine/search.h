// Search and replace over the rows of a document: one column is compared
// with a text, row by row in a fixed order (a sheet's rows before the rows
// of its lower sheets), and a second column of a found row may be replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/editcontext.h"

namespace tavix {

namespace searchmode {
inline constexpr int First = 0;  // the first match
inline constexpr int Next = 1;   // the match after the anchor
inline constexpr int Prev = 2;   // the match before the anchor
}  // namespace searchmode

namespace searchcondition {
inline constexpr int Prefix = 0;  // "項目の先頭": the value starts with the text
inline constexpr int Whole = 1;   // "項目の全て": the value is the text
inline constexpr int Part = 2;    // "項目の一部分": the value contains the text
}  // namespace searchcondition

// Whether value matches text under condition. Without matchCase the ASCII
// and full-width Latin letters compare without regard to case. An empty
// text is a prefix of every value and part of none.
bool TextMatches(std::string_view value, std::string_view text, int condition, bool matchCase);

// value with the part that matches text under condition replaced by
// replacement: the prefix, the whole value, or every occurrence of the part
// (left to right, without overlaps). A value that does not match comes back
// unchanged; an empty prefix matches at the start, so the replacement goes
// in front.
std::string ReplaceMatched(std::string_view value, std::string_view text, std::string_view replacement,
                           int condition, bool matchCase);

// The rows of the chain from `first` and of every sheet below them, in the
// order the search visits them: all rows of a chain, then, for each of its
// rows that owns rows in order, that sheet's rows the same way. Total rows
// are never visited. f returns false to stop the walk.
void VisitSearchRows(TData* first, const std::function<bool(TData*)>& f);

// The search: in visiting order from `first`, the first matching row (mode
// First), the match after `anchor` or the match before it. None when the
// anchor is not visited or there is no such match; there is no wrap-around.
TData* FindRow(TData* first, TData* anchor, std::string_view text, int mode, int condition, int column,
               bool matchCase);

// What the dialogs gather for one search.
struct SearchRequest {
    std::string Text;   // as typed
    int Column = 0;     // ColumnIndex of the chosen name
    int Condition = searchcondition::Prefix;
    bool MatchCase = false;
    bool FromCurrent = false;  // "現在の内訳から下位を検索": the selected sheet and below
};

// Where a search runs in the active window.
struct SearchPlace {
    TData* SummarySheet = nullptr;  // the record of the first tree node
    TData* SelectedSheet = nullptr; // the record of the selected tree node
    TData* Anchor = nullptr;        // the row on the grid's current row; none on a blank line or the band
};

// The sheet whose rows the search starts with.
TData* SearchStart(const SearchPlace& place, const SearchRequest& request);

// "検索文字列 '" + text + "' は見つかりませんでした。"
std::string NotFoundMessage(const std::string& text);
// "'" + value + "' を置き換えますか？"
std::string ReplaceQuestion(const std::string& value);

// The grid row that shows a found row: its position in its sheet, counted
// from 1. (Its Serial is the same in a document kept by the program, but a
// file may hold any number there.)
int SearchGridRow(const TData* row);

// One search of the search dialog. Found: Show is the row's sheet and
// GridRow the grid row showing it; otherwise Message is NotFoundMessage.
EditResult SearchStep(const SearchPlace& place, const SearchRequest& request, int mode);

enum class ReplaceAnswer { Yes, No, Cancel };

// The replace dialog's part of the window: shows a found row (its sheet
// selected, the grid on it) and asks question with Yes, No and Cancel; then
// hears that the row was replaced (to repaint it).
struct ReplaceDialogue {
    std::function<ReplaceAnswer(TData* row, const std::string& question)> Confirm;
    std::function<void(TData* row)> Replaced;  // may be empty
};

struct ReplaceRequest {
    SearchRequest Search;
    std::string ReplaceColumn;  // the name chosen as "置換列名:"
    std::string ReplaceText;    // "置換文字列:"
    // "一致した部分だけ置換(&M)": only the part of the replace column's value
    // that matches the search text is replaced (ReplaceMatched); off, the
    // text becomes the whole value.
    bool MatchedOnly = false;
};

// One step of the replace dialog ("先頭を置換(&R)", "次へ(&F)", "前へ(&P)"): the
// search, then the question; Yes stores the text as the whole value of the
// replace column, or only in its matched part (renaming a caption), journaled as one step, sets Modified
// and recalculates. Not found: Message is NotFoundMessage.
EditResult ReplaceStep(const EditContext& ctx, const SearchPlace& place, const ReplaceRequest& request, int mode,
                       const ReplaceDialogue& dialogue);

// "すべて(&A)": the first match, then the match after the last found row,
// each asked: Yes replaces, No skips, Cancel ends. The end of the matches is
// reported as not found. Every replacement of the run is one journal step;
// the document is recalculated once at the end.
EditResult ReplaceAll(const EditContext& ctx, const SearchPlace& place, const ReplaceRequest& request,
                      const ReplaceDialogue& dialogue);

}  // namespace tavix
