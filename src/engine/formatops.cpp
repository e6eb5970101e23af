/*
 * Carries out the commands that change decimals, alignment, rounding, formulas, column values and
 * column widths for a grid block or, in some cases, a focused field. A command checks the focus,
 * has ReachBlock turn the block into record and column pairs in row order, changes those cells and
 * returns an EditResult listing the records it touched. Only the formula and replacement commands
 * call RecordUndo, before a record's first change. The width commands touch no record and just
 * return the columns and the width. User input comes through ask callbacks, and nullopt from one
 * ends the command with nothing changed.
 */
#include "engine/formatops.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "engine/asciitext.h"
#include "engine/entry.h"
#include "engine/formula.h"
#include "engine/gridrows.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// The trailing point belongs to the format: StepFormat appends one zero per decimal directly to
// it, and the bare form stands for no decimals.
constexpr const char* GroupedFormat = "#,##0.";

// Appends record unless it is the last one listed (cells come row by row).
void NoteChanged(EditResult& res, TData* record) {
    if (res.Changed.empty() || res.Changed.back() != record) res.Changed.push_back(record);
}

// Where a format command goes: the grid, or a field editor on one of its
// fields; anything else (an open cell editor included) is reached by none.
FocusRole FormatFocusOf(const CommandTarget& target) {
    switch (target.Focus) {
    case FocusRole::Grid: return FocusRole::Grid;
    case FocusRole::SummaryField:
    // A field editor without a column has no cell to change, so it counts as Other.
    case FocusRole::TitleField: return target.FieldColumn >= 0 ? target.Focus : FocusRole::Other;
    default: return FocusRole::Other;
    }
}

EditResult Began(const EditContext& ctx) {
    EditResult res;
    res.Doc = &ctx.Doc;
    return res;
}

// The cells of the grid block a format command changes; none when the block
// cannot be reached (a refusal beeps) or no sheet is shown.
std::optional<BlockCells> ShownCells(const CommandTarget& block, EditResult& res) {
    // This runs before the sheet test, so a block with no column beeps even when no sheet is
    // shown. The list returned may be empty when the block covers several rows that hold no
    // record.
    BlockCells cells = ReachBlock(block, BlockRows::Shown);
    if (cells.Refused) {
        res.Beep = true;
        return std::nullopt;
    }
    if (!block.Sheet) return std::nullopt;
    return cells;
}

// Changes one attribute of many cells. Cells sharing their attributes share
// the result too, so each distinct combination is interned once per command.
class Restyle {
public:
    // Results are cached by the old format's address alone, so one Restyle must be given the same
    // change in every call. A second, different change would get the first one's result for
    // formats already seen.
    template <class F>
    void Apply(TData* record, int column, F change) {
        const CellFormat* old = &record->Cell(column);
        auto it = done_.find(old);
        if (it == done_.end()) {
            CellFormat f = *old;
            change(f);
            // When the change makes no difference the old pointer is kept, which spares the
            // interning here and the SetCell below.
            it = done_.emplace(old, f == *old ? old : CellFormat::Intern(f)).first;
        }
        if (it->second != old) record->SetCell(column, it->second);
    }

private:
    std::unordered_map<const CellFormat*, const CellFormat*> done_;
};

// Drops blanks and control characters, that is bytes up to 0x20, at both ends. The casts matter
// where char is signed: UTF-8 bytes from 0x80 up would be negative and get trimmed too. A
// full-width space stays.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

// A non-negative integer of at most 32767 (a grid column width), blanks around allowed.
std::optional<int> WidthFromText(std::string_view text) {
    text = TrimView(text);
    // from_chars takes no plus sign, so it is removed first: " +120 " gives 120.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Nine digits at most always fit an int, so from_chars cannot overflow here.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses trailing text such as "12px"; the range test refuses "-5" and "40000".
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 32767) return std::nullopt;
    return v;
}

}  // namespace

// Lists the block's cells row by row and left to right, the order NoteChanged and
// ReplaceColumnCommand depend on. Left and Right count shown columns from 1, and Top below 1 means
// whole columns. Refused is set for a block without a column, and for a one-cell block with no
// record when rows is Shown.
BlockCells ReachBlock(const CommandTarget& block, BlockRows rows) {
    BlockCells out;
    if (block.Left < 1) {
        out.Refused = true;
        return out;
    }
    TData* sheet = block.Sheet;
    if (!sheet) return out;
    const int columnCount = static_cast<int>(block.Columns.size());
    const int left = block.Left;
    // The right edge may lie beyond the last shown column and is cut there; the one-cell test
    // further down compares the uncut edges.
    const int right = std::min(block.Right, columnCount);
    const bool whole = block.Top < 1;
    // Both ends count, so rows 3 to 5 make 3. Whole columns of a sheet with one row also make 1
    // and are then handled as a single cell.
    const int rowCount = whole ? CountRows(sheet) : block.Bottom - block.Top + 1;
    auto add = [&](TData* record) {
        // Shown column c is entry c - 1 of Columns, whose Column is the index by which records are
        // addressed.
        for (int c = left; c <= right; ++c) out.Cells.push_back({record, block.Columns[c - 1].Column});
    };
    if (rowCount == 1 && block.Left == block.Right) {
        out.Single = true;
        GridRowRef at;
        if (whole) at.Record = sheet->Rows;
        else at = GridRowRecord(sheet, block.Top, block.TopRow, block.Visible);
        // With RowsOnly a row in the band counts as having no record. The result is then empty but
        // not refused, so the caller does nothing and does not beep.
        if (rows == BlockRows::RowsOnly && at.InBand) at.Record = nullptr;
        if (!at.Record) {
            out.Refused = rows == BlockRows::Shown;
            return out;
        }
        add(at.Record);
        return out;
    }
    if (whole) {
        // Every row of the sheet, also those the band of total rows hides.
        for (TData* p = sheet->Rows; p; p = p->Next) add(p);
        return out;
    }
    // In a block of several rows, those without a record are skipped instead of refusing the whole
    // block as for a single cell.
    GridRowCursor cursor(sheet, block.TopRow, block.Visible);
    for (int r = block.Top; r <= block.Bottom; ++r) {
        const GridRowRef at = cursor.At(r);
        if (!at.Record || (rows == BlockRows::RowsOnly && at.InBand)) continue;
        add(at.Record);
    }
    return out;
}

// Accepts an optional sign, digits with at most one point, and an optional exponent, with blanks
// around: "1.", ".5" and "-1.5e3" pass, while "", ".", "1e" and "1,650" do not.
bool IsDecimalNumber(std::string_view text) {
    std::string_view s = TrimView(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (IsAsciiDigit(s[i])) ++digits;
        else if (s[i] == '.' && ++points == 1) continue;
        else break;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        int expDigits = 0;
        while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// Counts the decimals shown now and returns the grouped format with one more or one fewer. The
// count comes from a grouped format that says more than the bare one, otherwise from the value:
// "1234.5" without a format becomes "#,##0.00" on increase and "#,##0." on decrease.
std::string StepFormat(const std::string& value, const std::string& format, bool increase) {
    const std::string_view source = format != GroupedFormat && format.compare(0, 5, "#,##0") == 0
                                        ? std::string_view(format)
                                        : TrimView(value);
    const size_t point = source.find('.');
    // For "#,##0.00" this is 8 - 5 - 1 = 2, so an increase gives three zeros and a decrease one.
    const int d = point == std::string_view::npos ? 0 : static_cast<int>(source.size() - point - 1);
    if (increase) return GroupedFormat + std::string(d + 1, '0');
    // One decimal and none both end at the bare format, so the count never goes below zero.
    return d >= 2 ? GroupedFormat + std::string(d - 1, '0') : std::string(GroupedFormat);
}

std::string NotANumberMessage(const std::string& value) { return "'" + value + "' は数値ではありません。"; }

// A single cell or field reports a value that is no number, while a larger block passes over such
// cells and gives all the others one common format.
EditResult StepDecimals(const EditContext& ctx, const CommandTarget& target, bool increase) {
    EditResult res = Began(ctx);
    // One cell or field: a value that is no number stops the command.
    auto stepOne = [&](TData* record, int column, bool emptyIsError) {
        // The value is checked before anything is written, so an error leaves the record as it
        // was. An empty value that is allowed has its format cleared.
        const std::string& v = record->Values(column);
        if ((v.empty() && emptyIsError) || (!v.empty() && !IsDecimalNumber(v))) {
            res.Message = NotANumberMessage(v);
            res.Icon = MessageIcon::Error;
            return;
        }
        record->SetFormats(column, v.empty() ? std::string() : StepFormat(v, record->Formats(column), increase));
        NoteChanged(res, record);
        ctx.SetModified(res);
    };
    switch (FormatFocusOf(target)) {
    case FocusRole::Grid: {
        const std::optional<BlockCells> cells = ShownCells(target, res);
        if (!cells) return res;
        if (cells->Single) {
            stepOne(cells->Cells.front().Record, cells->Cells.front().Column, false);
            return res;
        }
        std::optional<std::string> fixed;
        Restyle restyle;
        for (const CellRef& c : cells->Cells) {
            const std::string& v = c.Record->Values(c.Column);
            // Empty cells are skipped until a number has fixed the format and take that format
            // afterwards; text is skipped throughout. Increasing over "", "1.5", "", "abc", "2"
            // with no formats set gives "#,##0.00" to the second, third and fifth.
            if (v.empty() ? !fixed : !IsDecimalNumber(v)) continue;
            if (!fixed) fixed = StepFormat(v, c.Record->Formats(c.Column), increase);
            restyle.Apply(c.Record, c.Column, [&](CellFormat& f) { f.Format = *fixed; });
            NoteChanged(res, c.Record);
        }
        ctx.SetModified(res);
        return res;
    }
    case FocusRole::SummaryField:
        // The last argument is emptyIsError, not the direction: an empty summary field is an error
        // on decrease, while on increase its format is cleared.
        if (target.FieldRecord) stepOne(target.FieldRecord, target.FieldColumn, !increase);
        return res;
    case FocusRole::TitleField:
    default:
        ctx.SetModified(res);
        return res;
    }
    return res;
}

// Stores code as given in each cell reached, whatever its value, so empty cells and text are
// aligned too.
EditResult AlignChange(const EditContext& ctx, const CommandTarget& target, const std::string& code) {
    EditResult res = Began(ctx);
    switch (FormatFocusOf(target)) {
    case FocusRole::Grid: {
        const std::optional<BlockCells> cells = ShownCells(target, res);
        if (!cells) return res;
        Restyle restyle;
        for (const CellRef& c : cells->Cells) {
            restyle.Apply(c.Record, c.Column, [&](CellFormat& f) { f.Align = code; });
            NoteChanged(res, c.Record);
        }
        ctx.SetModified(res);
        return res;
    }
    case FocusRole::SummaryField:
        if (!target.FieldRecord) return res;
        target.FieldRecord->SetAligns(target.FieldColumn, code);
        NoteChanged(res, target.FieldRecord);
        ctx.SetModified(res);
        return res;
    case FocusRole::TitleField:
    default:
        ctx.SetModified(res);
        return res;
    }
    return res;
}

// Turns list positions into the stored setting, counting positions down from 6. Indexes are
// clamped, so -1 for both gives Type "1" and Position 6. A release sets Type "0" but still fills
// Position from its index.
RoundSetting RoundingChoice(bool release, int typeIndex, int positionIndex) {
    RoundSetting s;
    s.Type = release ? "0" : std::to_string(std::clamp(typeIndex, 0, 2) + 1);
    s.Position = static_cast<int8_t>(6 - std::clamp(positionIndex, 0, RoundPositionCount - 1));
    return s;
}

EditResult RoundChange(const EditContext& ctx, const CommandTarget& target,
                       const std::function<std::optional<RoundSetting>()>& ask) {
    EditResult res = Began(ctx);
    // One Restyle can serve the whole command because ask is called once and its setting goes to
    // every cell.
    Restyle restyle;
    auto store = [&](TData* record, int column, const RoundSetting& s) {
        restyle.Apply(record, column, [&](CellFormat& f) {
            f.Round = s.Type;
            f.Decimals = s.Position;
        });
        NoteChanged(res, record);
    };
    switch (FormatFocusOf(target)) {
    case FocusRole::Grid: {
        const std::optional<BlockCells> cells = ShownCells(target, res);
        if (!cells) return res;
        // Asked only once the block is known to be reachable, so a refused block beeps without a
        // question.
        const std::optional<RoundSetting> s = ask();
        if (!s) return res;
        for (const CellRef& c : cells->Cells) store(c.Record, c.Column, *s);
        // Runs after the loop, when all cells already carry the new rounding.
        ctx.CalcExecute(target.Sheet, res);
        ctx.SetModified(res);
        return res;
    }
    case FocusRole::SummaryField: {
        if (!target.FieldRecord) return res;
        const std::optional<RoundSetting> s = ask();
        if (!s) return res;
        store(target.FieldRecord, target.FieldColumn, *s);
        ctx.SetModified(res);
        return res;
    }
    case FocusRole::TitleField:
    default:
        ctx.SetModified(res);
        return res;
    }
    return res;
}

bool FormulaSyntaxOk(FormulaEngine& engine, std::string_view text) { return engine.ParseFormula(text) == 0; }

// Edits the formula of exactly one cell or field. The switch only picks the record, the column and
// where recalculation starts; the question, the undo entry and the change are then common to grid
// and fields.
EditResult FormulaCommand(const EditContext& ctx, const CommandTarget& target,
                          const std::function<std::optional<std::string>(const std::string& current)>& ask) {
    EditResult res = Began(ctx);
    TData* record = nullptr;
    int column = 0;
    TData* recalcFrom = nullptr;
    bool selectOwner = false;
    switch (FormatFocusOf(target)) {
    case FocusRole::Grid: {
        // Tested before ReachBlock, so a block without a column ends silently here instead of
        // beeping.
        if (target.Left < 1 || !target.Sheet) return res;
        const BlockCells cells = ReachBlock(target, BlockRows::Shown);
        // Single speaks of the block's extent only; a column past the last shown one still leaves
        // the list empty, and front() needs a cell.
        if (cells.Refused || !cells.Single || cells.Cells.empty()) {
            res.Beep = true;
            return res;
        }
        record = cells.Cells.front().Record;
        column = cells.Cells.front().Column;
        recalcFrom = target.Sheet;
        selectOwner = true;
        break;
    }
    case FocusRole::SummaryField:
    case FocusRole::TitleField:
        record = target.FieldRecord;
        column = target.FieldColumn;
        recalcFrom = record;
        break;
    default:
        return res;
    }
    if (!record) return res;
    const std::optional<std::string> answer = ask(record->Formulas(column));
    if (!answer) return res;
    // Trimmed before the comparison, so an answer that adds only outer blanks to a trimmed formula
    // makes no undo entry.
    const std::string formula = TrimBlanks(*answer);
    if (formula != record->Formulas(column)) {
        // The entry has to be made before SetFormulas, while the record still holds the old
        // formula.
        ctx.Undo.RecordUndo(record, record, undokind::Changed, ctx.Undo.NewGroup(), selectOwner, &ctx.Doc,
                            ctx.Tree);
        record->SetFormulas(column, formula);
        NoteChanged(res, record);
        ctx.SetModified(res);
    }
    // Any answer leads here, so confirming an unchanged formula still recalculates.
    ctx.CalcExecute(recalcFrom, res);
    return res;
}

// A column outside the shown ones leaves the title empty between the quotes.
std::string ReplaceColumnCaption(const CommandTarget& block) {
    std::string title;
    if (block.Left >= 1 && block.Left <= static_cast<int>(block.Columns.size()))
        title = block.Columns[block.Left - 1].Title;
    return "'" + title + "' の変更";
}

// Writes one text into every selected cell of the sheet's own rows, leaving rows in the band
// alone. Records that already hold the text get no undo entry and are not listed as changed.
EditResult ReplaceColumnCommand(const EditContext& ctx, const CommandTarget& target,
                                const std::function<std::optional<std::string>(const std::string& caption)>& ask) {
    EditResult res = Began(ctx);
    if (target.Focus != FocusRole::Grid) return res;
    const CommandTarget& block = target;
    if (block.Left < 1) {
        res.Beep = true;
        return res;
    }
    if (!block.Sheet) return res;
    const std::optional<std::string> text = ask(ReplaceColumnCaption(block));
    if (!text) return res;
    const BlockCells cells = ReachBlock(block, BlockRows::RowsOnly);
    // All records changed by this command are journaled under this one group number.
    const int group = ctx.Undo.NewGroup();
    // A numeric column stores the number the text stands for.
    const std::string asNumber = NumberEntry(*text);
    // The explicit reference return type avoids copying the string for each cell compared.
    auto stored = [&](int column) -> const std::string& {
        return ctx.Defs.ClassDef.IsNumeric(column) ? asNumber : *text;
    };
    // Cells come row by row: each record is journaled once, before its first change.
    for (size_t i = 0; i < cells.Cells.size();) {
        TData* record = cells.Cells[i].Record;
        // The cells from i up to end belong to one record. The loop below must run through all of
        // them even after a difference is found, because end is also where the next record starts.
        size_t end = i;
        bool differs = false, caption = false;
        for (; end < cells.Cells.size() && cells.Cells[end].Record == record; ++end)
            differs = differs || record->Values(cells.Cells[end].Column) != stored(cells.Cells[end].Column);
        if (differs) {
            ctx.Undo.RecordUndo(record, record, undokind::Changed, group, true, &ctx.Doc, ctx.Tree);
            for (size_t k = i; k < end; ++k) {
                const int column = cells.Cells[k].Column;
                if (record->Values(column) == stored(column)) continue;
                record->AssignValues(column, stored(column));
                caption = caption || (record->TreeNode && IsCaptionColumn(ctx.Defs, record, column));
            }
            // Rebuilt once per record, after all its cells are written, so the tree shows the
            // final values.
            if (caption) {
                record->TreeNode->SetCaption(TreeCaption(ctx.Defs, record));
                res.TreeChanged = true;
            }
            res.Changed.push_back(record);
        }
        i = end;
    }
    // With no difference anywhere the document is neither marked modified nor recalculated.
    if (res.Changed.empty()) return res;
    ctx.SetModified(res);
    ctx.CalcExecute(block.Sheet, res);
    return res;
}

namespace {

// The width commands' common preconditions: the grid focused and whole
// columns selected (else refusal beeps). False when they do not hold.
bool WholeColumns(const CommandTarget& target, WidthChange& refusal) {
    const CommandTarget& block = target;
    // A wrong focus or a missing column ends the command silently; only a selection of particular
    // rows, below, beeps.
    if (target.Focus != FocusRole::Grid || block.Left < 1) return false;
    if (block.Top >= 1) {
        refusal.Beep = true;
        return false;
    }
    return true;
}

// The selected columns, to be width pixels wide.
WidthChange SelectedColumns(const CommandTarget& block, int width) {
    WidthChange w;
    w.First = block.Left;
    w.Last = std::min(block.Right, static_cast<int>(block.Columns.size()));
    w.Width = width;
    return w;
}

}  // namespace

// Text that is no valid width returns the same empty change as a cancelled question, without a
// beep.
WidthChange ColumnWidthCommand(const CommandTarget& target, int currentWidth,
                               const std::function<std::optional<std::string>(int current)>& ask) {
    WidthChange none;
    if (!WholeColumns(target, none)) return none;
    const std::optional<std::string> text = ask(currentWidth);
    if (!text) return none;
    const std::optional<int> width = WidthFromText(*text);
    if (!width) return none;
    return SelectedColumns(target, *width);
}

WidthChange HideColumnsCommand(const CommandTarget& target) {
    WidthChange none;
    if (!WholeColumns(target, none)) return none;
    // Hiding is a width of 0, the same change ColumnWidthCommand returns when 0 is typed.
    return SelectedColumns(target, 0);
}

}  // namespace tavix
