#include "engine/gridrows.h"

#include <algorithm>

#include "engine/record.h"

namespace tavix {

int GridDataRows(int rowCount, int totalCount) {
    return std::max(MinGridDataRows, std::max(rowCount, 0) + 1 + std::max(totalCount, 0));
}

bool GridRowInBand(int row, int top, int visible, int totalCount) {
    return totalCount > 0 && row - top >= visible - totalCount;
}

int TopRowAboveBand(int row, int top, int visible, int totalCount) {
    if (visible <= totalCount || !GridRowInBand(row, top, visible, totalCount)) return top;
    return row - (visible - totalCount) + 1;
}

GridRowRef GridRowRecord(const TData* sheet, int row, int top, int visible) {
    return GridRowCursor(sheet, top, visible).At(row);
}

GridRowCursor::GridRowCursor(const TData* sheet, int top, int visible)
    : sheet_(sheet), top_(top), visible_(visible), totalCount_(sheet ? CountList(sheet->TotalRows) : 0) {}

GridRowRef GridRowCursor::At(int row) {
    GridRowRef ref;
    if (!sheet_ || row <= 0) return ref;
    if (GridRowInBand(row, top_, visible_, totalCount_)) {
        ref.InBand = true;
        // k counts from the last fully visible row upward; the total row at
        // position nT - k of the chain belongs to it.
        TData* p = sheet_->TotalRows;
        for (int k = visible_ + top_ - row; p && k < totalCount_; ++k) p = p->Next;
        ref.Record = p;
        return ref;
    }
    int index = row - 1;
    if (end_ >= 0 && index >= end_) return ref;
    if (index_ < 0 || index < index_) {
        index_ = 0;
        row_ = sheet_->Rows;
    }
    while (row_ && index_ < index) {
        row_ = row_->Next;
        ++index_;
    }
    if (!row_) {
        // The list has index_ rows; later blank lines need no walk.
        end_ = index_;
        index_ = -1;
        return ref;
    }
    ref.Record = row_;
    return ref;
}

}  // namespace tavix
