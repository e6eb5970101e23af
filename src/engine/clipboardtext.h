// The clipboard text of rows and cells: tab-separated fields, one line per
// row. What a copy writes for a grid selection, how a pasted text is measured
// and split, and which control a clipboard command goes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/commandtarget.h"
#include "engine/record.h"

namespace tavix {

// A whole-row line holds every Values entry of a record: 60 fields, 59 TABs.
inline constexpr int WholeRowFields = MaxColumns;
inline constexpr int WholeRowTabs = WholeRowFields - 1;

enum class ClipShape {
    WholeRows,  // the 60 values of each selected row
    Block,      // the selected grid columns of each row
    SingleCell  // one value without a line end
};

// What a copy (or cut) of the selection reads: the existing rows of the
// selected range in order (the band of total rows plays no part: grid row r
// is the sheet's row r - 1), and the catalogue columns of each row, left to
// right (whole rows: 0 ... 59); selected grid columns past the view are left
// out.
struct CopyRange {
    ClipShape Shape = ClipShape::Block;
    std::vector<TData*> Rows;
    std::vector<int> Columns;
};
CopyRange CopiedRange(const CommandTarget& at);

// The text a copy of the selection puts on the clipboard: lines end with CR,
// except that a single cell is its value alone.
std::string CopyText(const CopyRange& range);
std::string CopyText(const CommandTarget& at);

// A pasted text, measured and split. Lines end at CR, LF or CR LF; a last
// line without a line end still counts, and a line end at the very end of
// the text starts no further line. Fields are split at every TAB, so a line
// "a<TAB>" has two fields and an empty line one empty field.
struct ClipboardText {
    std::vector<std::vector<std::string>> Lines;
    // TAB characters in the first line; 1 when it has none but is not empty
    // (the count the paste rules compare with 59).
    int Tabs = 0;

    int LineCount() const { return static_cast<int>(Lines.size()); }
    // The first line holds 60 fields: the text is a copy of whole rows.
    bool WholeRowLines() const { return Tabs == WholeRowTabs; }
};

ClipboardText ReadClipboardText(std::string_view text);

// Who takes the command.
enum class ClipRoute {
    Grid,    // the grid rules: CopyText, Cut, Paste
    Editor,  // the editor's own copy, cut or paste of its text
    None,    // nothing is pasted (the text would not fit a one-line editor)
    Off      // the focus takes no clipboard command (the tree, the tabs)
};

// The grid, the cell editor and the field editors take the clipboard commands.
ClipRoute CopyRoute(FocusRole focus);
// An editor takes a paste only of one-line text without TABs.
ClipRoute PasteRoute(FocusRole focus, std::string_view text);
// True when text holds no CR, LF or TAB.
bool FitsOneLineEditor(std::string_view text);

}  // namespace tavix
