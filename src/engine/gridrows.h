// Which record a row of the sheet grid shows. Grid row 0 is the header; grid
// row r (r >= 1) shows row r - 1 of the sheet, except that the sheet's total
// rows are pinned into the last fully visible grid rows (the band).
#pragma once

namespace tavix {

struct TData;

// The grid never has fewer data rows than this.
inline constexpr int MinGridDataRows = 99;

// Data rows (header excluded) of the grid for a sheet of rowCount rows and
// totalCount total rows: enough that, scrolled to the bottom, every row and
// one blank line below it stand above the band of total rows.
int GridDataRows(int rowCount, int totalCount);

// True when grid row `row` lies in the band of total rows, for the top row
// `top` (first scrollable row shown) and `visible` fully visible rows.
bool GridRowInBand(int row, int top, int visible, int totalCount);
// The top row that shows `row` just above the band when the band would cover
// it; `top` when it does not (or the band leaves no row above it).
int TopRowAboveBand(int row, int top, int visible, int totalCount);

struct GridRowRef {
    TData* Record = nullptr;
    bool InBand = false;
};

// The record on grid row `row` (none for the header, for blank lines and for
// band rows past the last total row) and whether the row is in the band.
GridRowRef GridRowRecord(const TData* sheet, int row, int top, int visible);

// The same mapping for many rows of one view (top and visible fixed): rows
// asked in increasing order cost one step each after the first, so a paint
// walks the row list only up to the top row.
class GridRowCursor {
public:
    GridRowCursor(const TData* sheet, int top, int visible);
    GridRowRef At(int row);
    int TotalCount() const { return totalCount_; }

private:
    const TData* sheet_;
    int top_, visible_, totalCount_;
    int index_ = -1;  // position of row_ in the row list; -1 nothing cached
    TData* row_ = nullptr;
    int end_ = -1;    // row count once the end was reached
};

}  // namespace tavix
