/*
 * Converts between grid selections and tab-separated text, and decides which control a clipboard
 * command reaches. CopiedRange resolves a selection into rows and catalogue columns, which
 * CopyText writes out. ReadClipboardText goes the other way and derives the Tabs count by which
 * whole-row text is recognised. PasteRoute starts from CopyRoute and turns away only editor text
 * that has line ends or TABs.
 */
#include "engine/clipboardtext.h"

#include <algorithm>

namespace tavix {

CopyRange CopiedRange(const CommandTarget& sel) {
    const TData* sheet = sel.Sheet;
    const std::vector<int> viewColumns = sel.ViewColumns();
    CopyRange range;
    if (!sheet) return range;
    int first = std::min(sel.Top, sel.Bottom), last = std::max(sel.Top, sel.Bottom);
    if (sel.WholeRows()) {
        range.Shape = ClipShape::WholeRows;
        for (int i = 0; i < WholeRowFields; ++i) range.Columns.push_back(i);
    } else {
        if (sel.ColumnSelection()) {
            // A column selection takes in the whole sheet whatever Top and Bottom say; an empty
            // sheet gives last = 0 and so no rows.
            first = 1;
            last = CountRows(sheet);
        }
        const int gridCols = static_cast<int>(viewColumns.size());
        // Grid columns count from 1, viewColumns from 0. Left 4 and Right 2 in a view of 3 columns
        // become 2 to 3, which reads entries 1 and 2. A selection wholly past the view leaves left
        // above right and yields no columns.
        const int left = std::max(1, std::min(sel.Left, sel.Right));
        const int right = std::min(gridCols, std::max(sel.Left, sel.Right));
        for (int c = left; c <= right; ++c) range.Columns.push_back(viewColumns[c - 1]);
        // A column selection of a one-row sheet over one column is one cell too.
        range.Shape = first == last && sel.Left == sel.Right ? ClipShape::SingleCell : ClipShape::Block;
    }
    // RowAt counts from 0, so a first below 1 would ask for a negative index. The walk also stops
    // where the rows end.
    first = std::max(first, 1);
    TData* p = RowAt(sheet, first - 1);
    for (int r = first; p && r <= last; ++r, p = p->Next) range.Rows.push_back(p);
    return range;
}

std::string CopyText(const CopyRange& range) {
    std::string out;
    if (range.Shape == ClipShape::SingleCell) {
        if (!range.Rows.empty() && !range.Columns.empty()) out = range.Rows.front()->Values(range.Columns.front());
        return out;
    }
    // Each value is followed by one TAB or CR, hence the + 1: "a" and "b" in one row need 4 bytes.
    size_t guess = 0;
    for (const TData* r : range.Rows) {
        for (int c : range.Columns) guess += r->Values(c).size() + 1;
    }
    out.reserve(guess);
    for (const TData* r : range.Rows) {
        bool first = true;
        for (int c : range.Columns) {
            if (!first) out += '\t';
            first = false;
            out += r->Values(c);
        }
        out += '\r';
    }
    return out;
}

std::string CopyText(const CommandTarget& at) {
    return CopyText(CopiedRange(at));
}

ClipboardText ReadClipboardText(std::string_view text) {
    ClipboardText clip;
    std::vector<std::string> fields;
    std::string field;
    bool lineOpen = false;  // characters seen since the last line end
    auto endLine = [&] {
        fields.push_back(std::move(field));
        field.clear();
        clip.Lines.push_back(std::move(fields));
        fields.clear();
        lineOpen = false;
    };
    size_t start = 0;  // first character of the field being read
    auto takeField = [&](size_t end) { field.assign(text.data() + start, end - start); };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            takeField(i);
            endLine();
            // CR LF is one line end; without skipping the LF, it would add an empty line.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        } else if (ch == '\t') {
            takeField(i);
            fields.push_back(std::move(field));
            field.clear();
            lineOpen = true;
            start = i + 1;
        } else {
            lineOpen = true;
        }
    }
    // "a\r" leaves no line open and gives one line, while "a\rb" needs this step for its second.
    // An empty text gives no lines.
    if (lineOpen) {
        takeField(text.size());
        endLine();
    }
    if (!clip.Lines.empty()) {
        const auto& first = clip.Lines.front();
        // Fields less one is the TAB count: 60 fields give 59, "a" gives 0 and is reported as 1,
        // and an empty first line stays 0.
        const int tabs = static_cast<int>(first.size()) - 1;
        const bool empty = first.size() == 1 && first.front().empty();
        clip.Tabs = tabs > 0 ? tabs : (empty ? 0 : 1);
    }
    return clip;
}

ClipRoute CopyRoute(FocusRole focus) {
    switch (focus) {
    case FocusRole::Grid: return ClipRoute::Grid;
    case FocusRole::CellEditor:
    case FocusRole::SummaryField:
    case FocusRole::TitleField: return ClipRoute::Editor;
    default: return ClipRoute::Off;
    }
}

bool FitsOneLineEditor(std::string_view text) { return text.find_first_of("\r\n\t") == std::string_view::npos; }

ClipRoute PasteRoute(FocusRole focus, std::string_view text) {
    const ClipRoute route = CopyRoute(focus);
    if (route != ClipRoute::Editor) return route;
    return FitsOneLineEditor(text) ? ClipRoute::Editor : ClipRoute::None;
}

}  // namespace tavix
