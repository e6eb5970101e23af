// What a command of the document window acts on: which control has the
// keys, the selected sheet, the grid's selection and current cell, the rows
// shown and the view's columns. The window describes itself this way once
// per state pass; the enabled rules read it and every command takes it.
#pragma once

#include <string>
#include <vector>

#include "engine/gridrows.h"

namespace tavix {

struct TData;

// Which control of the active document window has the focus.
enum class FocusRole { None, Grid, CellEditor, SummaryField, TitleField, Tree, Other };

// One grid column of the current view.
struct BlockColumn {
    int Column = 0;     // catalogue index (the view item's Column)
    std::string Title;  // the view item's heading
};

struct CommandTarget {
    FocusRole Focus = FocusRole::None;
    TData* Sheet = nullptr;  // the selected sheet; null without a selected node

    // The grid selection and current cell in grid coordinates: row 0 is the
    // header, column 0 the row numbers; grid row r >= 1 shows row r - 1 of
    // the sheet, except in the band of total rows.
    int Left = 1, Top = 1, Right = 1, Bottom = 1;
    int CurrentCol = 1, CurrentRow = 1;
    int TopRow = 1;   // first scrollable grid row shown
    int Visible = 0;  // fully visible grid rows (for the band of total rows)
    std::vector<BlockColumn> Columns;  // the view: Columns[c - 1] is grid column c
    int DefaultTemplate = 0;           // the row template of blank rows

    // The record behind a focused field editor (the summary sheet, or the
    // selected sheet for a title field) and the catalogue column of the
    // field it is on (-1: on none).
    TData* FieldRecord = nullptr;
    int FieldColumn = -1;

    // Rows selected through the row-number column.
    bool WholeRows() const { return Left == 0; }
    // Whole columns selected through the header row.
    bool ColumnSelection() const { return Top == 0; }
    bool SingleCell() const { return Left == Right && Top == Bottom; }
    // The block (left, top)-(right, bottom) with the current cell at its top
    // left (in the first data row and column when the block starts in a header).
    void SelectBlock(int left, int top, int right, int bottom) {
        Left = left;
        Top = top;
        Right = right;
        Bottom = bottom;
        CurrentCol = left < 1 ? 1 : left;
        CurrentRow = top < 1 ? 1 : top;
    }
    // The catalogue column of each grid column c >= 1, at [c - 1].
    std::vector<int> ViewColumns() const;
    // The record a row command reaches: the summary sheet while its form has
    // the keys, else the one on the current grid row (none on a blank line).
    GridRowRef Current() const;
};

}  // namespace tavix
