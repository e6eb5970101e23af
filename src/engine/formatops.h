// The formatting commands of the "書式(&O)" menu and the grid's column menu:
// display format steps, alignment, rounding, a cell's formula, replacing the
// values of selected columns, and column widths. Each takes what the window
// focused (a grid block or a form field) and answers what it did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commandtarget.h"
#include "engine/editcontext.h"

namespace tavix {

class FormulaEngine;

struct CellRef {
    TData* Record = nullptr;
    int Column = 0;
};

// How rows of a block become records.
enum class BlockRows {
    Shown,    // what the grid shows there: rows and, in the band, total rows
    RowsOnly  // rows of the sheet only; the band and blank lines are skipped
};

struct BlockCells {
    bool Refused = false;  // a misplaced selection: the command beeps
    bool Single = false;   // the block is one cell
    std::vector<CellRef> Cells;  // row by row, left to right
};

// The cells a grid block reaches. The row-number column is refused. Whole
// columns (the header row selected) reach every row of the sheet; otherwise
// each selected grid row gives the record shown on it. A single cell without
// a record is refused when rows are Shown and reaches nothing otherwise.
BlockCells ReachBlock(const CommandTarget& block, BlockRows rows);

// A decimal number as the format commands accept a value: optional blanks
// around an optional sign, digits with at most one point, an optional
// exponent.
bool IsDecimalNumber(std::string_view text);

// The display format after one decimal more (increase) or less, for a cell
// of value `value` (a number) and format `format`.
std::string StepFormat(const std::string& value, const std::string& format, bool increase);

// "'" + value + "' は数値ではありません。": a value the format commands cannot step.
std::string NotANumberMessage(const std::string& value);

// "小数点表示桁を上げる(&I)" (K3Click, increase) and "小数点表示桁を下げる(&D)"
// (KD2Click). A single cell or a field holding no number stops with
// NotANumberMessage; in a block such cells are skipped, and the first number
// fixes the format that it and every later empty or numeric cell receive.
EditResult StepDecimals(const EditContext& ctx, const CommandTarget& target, bool increase);

// "左詰め" "中央配置" "右詰め" (K15Click, K16Click, K17Click): code "0", "2", "1".
EditResult AlignChange(const EditContext& ctx, const CommandTarget& target, const std::string& code);

struct RoundSetting {
    std::string Type;      // Rounds: "0" none, "1" round, "2" down, "3" up
    int8_t Position = 0;   // Decimals
};

// The positions "0.000001" ... "1,000,000" of the rounding dialog's list.
inline constexpr int RoundPositionCount = 13;
// The list item the rounding dialog opens on: "1".
inline constexpr int RoundPositionDefault = 6;
// What the rounding dialog's choice stores: "OK" with the type (0 四捨五入,
// 1 切り捨て, 2 切り上げ) or "解除" (type "0"); the position is 6 - item either way.
RoundSetting RoundingChoice(bool release, int typeIndex, int positionIndex);

// "まるめ計算(&R)..." (K5Click). ask shows the dialog; no answer changes nothing.
// A grid block gets the setting in every cell and its sheet is recalculated;
// a summary field only stores it.
EditResult RoundChange(const EditContext& ctx, const CommandTarget& target,
                       const std::function<std::optional<RoundSetting>()>& ask);

// "正しい計算式を入力して下さい。"
inline constexpr const char* FormulaErrorMessage = "正しい計算式を入力して下さい。";
// The formula dialog's check: the text compiles (balanced, within the tables).
bool FormulaSyntaxOk(FormulaEngine& engine, std::string_view text);

// "計算式(&C)..." (N19Click): one grid cell, the summary field or the title
// field. ask gets the cell's formula and shows the dialog; its trimmed
// answer becomes the formula, journaled as one step, and the document is
// recalculated. A larger block beeps; the row-number column does nothing.
EditResult FormulaCommand(const EditContext& ctx, const CommandTarget& target,
                          const std::function<std::optional<std::string>(const std::string& current)>& ask);

// The caption of the column-replace dialog's label: "'" + heading + "' の変更".
std::string ReplaceColumnCaption(const CommandTarget& block);

// "選択列の置換(&R)..." (Replace2Click): only with the grid focused. ask gets
// the label's caption and shows the dialog; every reached row cell takes the
// answer as its value (a caption column renames the node), one journal step
// for the command, then the sheet is recalculated. Total rows are never
// reached.
EditResult ReplaceColumnCommand(const EditContext& ctx, const CommandTarget& target,
                                const std::function<std::optional<std::string>(const std::string& caption)>& ask);

// What a column-menu width command asks the window to do to its grid: the
// widths live only there, never in the view definitions.
struct WidthChange {
    bool Beep = false;
    int First = 0, Last = -1;  // grid columns to change (none when Last < First)
    int Width = 0;             // their new width in pixels
    bool Any() const { return Last >= First; }
};

// "列幅(&C)..." (KC2Click): with the grid focused and whole columns selected
// (the header row in the selection, else a beep); ask gets the current width
// of the first column and answers the entered text. A text that is no
// integer of 0 or more changes nothing.
WidthChange ColumnWidthCommand(const CommandTarget& target, int currentWidth,
                               const std::function<std::optional<std::string>(int current)>& ask);

// "表示しない(&H)" (Show1Click): the selected whole columns get width 0.
WidthChange HideColumnsCommand(const CommandTarget& target);

}  // namespace tavix
