/*
 * Builds small linked sheets and checks which record a grid row shows, and whether that row counts
 * as part of the band of total rows pinned to the bottom of the view. A table of cases fixes the
 * answers of single lookups, and the cursor is then compared with those lookups. The last tests
 * check the arithmetic around the mapping: how many rows the grid needs, and which top row brings
 * a covered row out above the band. Grid rows count from 1, row 0 being the header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gridrows.h"
#include "engine/record.h"

using namespace tavix;

namespace {

// A sheet of named rows "r1".. and total rows "T1".., linked as LinkRecords would.
struct Sheet {
    Document doc;
    TData* sheet = nullptr;

    Sheet(int rows, int totals) {
        // Must come before the chains: Chain sets this record as Owner and fills its Rows and
        // TotalRows heads.
        sheet = doc.Append(NewRecord(1));
        Chain(rows, 0, "r", &sheet->Rows);
        Chain(totals, 1, "T", &sheet->TotalRows);
    }
    // Links n new records in both directions and stores the first in *head. With n = 0 the head is
    // left untouched, which gives the sheets without rows or without totals.
    void Chain(int n, int kind, const std::string& prefix, TData** head) {
        TData* prev = nullptr;
        for (int i = 1; i <= n; ++i) {
            TData* r = doc.Append(NewRecord(1));
            r->Kind = kind;
            r->Owner = sheet;
            r->SetValues(0, prefix + std::to_string(i));
            r->Prev = prev;
            if (prev) prev->Next = r; else *head = r;
            prev = r;
        }
    }
};

// A missing record reads as "", which can't be confused with a real one because Chain gives every
// record a non-empty name.
std::string Name(const GridRowRef& ref) { return ref.Record ? ref.Record->Values(0) : ""; }

// Input and expected result of one lookup; top is the first visible grid row and visible the
// number of fully visible ones.
struct Case {
    const char* what;
    int rows, totals, top, visible, row;
    const char* shows;  // "" for none
    bool inBand;
};

}  // namespace

// The band starts at top + visible - totals: with top 1, 20 visible and 2 totals that is row 19,
// so 19 shows T1 and 20 shows T2. Row 21 still counts as in the band but has no record. With 3
// totals in 2 visible rows the start is row 0, so row 1 already shows T2.
TEST(GridRowRecord, MapsRowsAndPinsTotalsToTheLastVisibleRows) {
    const std::vector<Case> cases = {
        {"header", 3, 2, 1, 20, 0, "", false},
        {"first row", 3, 2, 1, 20, 1, "r1", false},
        {"last row", 3, 2, 1, 20, 3, "r3", false},
        {"blank line below the rows", 3, 2, 1, 20, 4, "", false},
        {"last blank line above the band", 3, 2, 1, 20, 18, "", false},
        {"first total in the second-last visible row", 3, 2, 1, 20, 19, "T1", true},
        {"last total in the last visible row", 3, 2, 1, 20, 20, "T2", true},
        {"partly visible row under the band", 3, 2, 1, 20, 21, "", true},
        {"scrolled by 5: row above the band", 3, 2, 6, 20, 23, "", false},
        {"scrolled by 5: first total", 3, 2, 6, 20, 24, "T1", true},
        {"scrolled by 5: last total", 3, 2, 6, 20, 25, "T2", true},
        {"more rows than fit: row behind the band is hidden", 30, 2, 1, 20, 19, "T1", true},
        {"more rows than fit: last row above the band", 30, 2, 1, 20, 18, "r18", false},
        {"more rows than fit: scrolled, rows come out", 30, 2, 11, 20, 28, "r28", false},
        {"more rows than fit: scrolled, band follows", 30, 2, 11, 20, 30, "T2", true},
        {"row above the top row still maps to its record", 30, 2, 11, 20, 2, "r2", false},
        {"no totals: last visible row is a plain row", 30, 0, 1, 20, 20, "r20", false},
        {"no totals: past the rows", 30, 0, 1, 20, 31, "", false},
        {"more totals than visible rows: first ones cut off", 3, 3, 1, 2, 1, "T2", true},
        {"more totals than visible rows: last one at the bottom", 3, 3, 1, 2, 2, "T3", true},
        {"empty sheet: band only", 0, 1, 1, 10, 10, "T1", true},
        {"empty sheet: first row blank", 0, 1, 1, 10, 1, "", false},
    };
    for (const Case& c : cases) {
        Sheet s(c.rows, c.totals);
        GridRowRef ref = GridRowRecord(s.sheet, c.row, c.top, c.visible);
        EXPECT_EQ(Name(ref), c.shows) << c.what;
        EXPECT_EQ(ref.InBand, c.inBand) << c.what;
    }
}

TEST(GridRowRecord, NoSheetShowsNothing) {
    GridRowRef ref = GridRowRecord(nullptr, 3, 1, 20);
    EXPECT_EQ(ref.Record, nullptr);
    EXPECT_FALSE(ref.InBand);
}

// A cursor keeps state between calls, so it is walked upwards, downwards and with a jump back,
// each time from a fresh cursor. The views include one with no visible row and one with fewer
// visible rows than the 3 totals.
TEST(GridRowCursor, AgreesWithSingleLookupsInAnyOrder) {
    Sheet s(40, 3);
    for (int top : {1, 7, 30}) {
        for (int visible : {0, 2, 5, 20}) {
            GridRowCursor up(s.sheet, top, visible);
            for (int row = 0; row <= 80; ++row) {
                GridRowRef a = up.At(row), b = GridRowRecord(s.sheet, row, top, visible);
                EXPECT_EQ(a.Record, b.Record) << top << "/" << visible << " row " << row;
                EXPECT_EQ(a.InBand, b.InBand) << top << "/" << visible << " row " << row;
            }
            GridRowCursor down(s.sheet, top, visible);
            for (int row = 80; row >= 0; --row)
                EXPECT_EQ(down.At(row).Record, GridRowRecord(s.sheet, row, top, visible).Record) << row;
            // Blank lines first, then rows again: the remembered end must not hide them.
            GridRowCursor mixed(s.sheet, top, visible);
            // Row 70 is past the 40 records and below every view here, which ends at row 49 at the
            // latest; only the effect on the next call matters.
            mixed.At(70);
            EXPECT_EQ(mixed.At(3).Record, GridRowRecord(s.sheet, 3, top, visible).Record);
        }
    }
    EXPECT_EQ(GridRowCursor(s.sheet, 1, 20).TotalCount(), 3);
}

// The expected values follow max(99, rows + totals + 1): 96 + 2 + 1 gives 99, 97 + 2 + 1 gives
// 100.
TEST(GridDataRows, AtLeast99AndGrowsToReachEveryRowAndOneBlankLine) {
    EXPECT_EQ(GridDataRows(0, 0), 99);
    EXPECT_EQ(GridDataRows(96, 2), 99);
    EXPECT_EQ(GridDataRows(97, 2), 100);
    EXPECT_EQ(GridDataRows(98, 0), 99);
    EXPECT_EQ(GridDataRows(99, 0), 100);
    EXPECT_EQ(GridDataRows(10000, 3), 10004);

    // Scrolled to the bottom (the last grid row fully visible), the rows and
    // the blank line after them are above the band.
    for (int rows : {0, 50, 96, 97, 150, 1000}) {
        for (int totals : {0, 1, 3}) {
            Sheet s(rows, totals);
            const int dataRows = GridDataRows(rows, totals);
            for (int visible : {5, 20}) {
                // The highest top at which the view still ends on the last data row: 154 data rows
                // and 20 visible give 135, showing 135 to 154.
                int maxTop = dataRows + 1 - visible;
                for (int row = 1; row <= rows + 1; ++row) {
                    // Puts the row directly above the band, limited to the tops the grid can
                    // reach. For 150 rows, 3 totals and 20 visible, blank row 151 needs top 135,
                    // exactly maxTop.
                    int top = std::min(maxTop, std::max(1, row - visible + totals + 1));
                    ASSERT_LT(row, top + visible) << rows << "/" << totals;
                    GridRowRef ref = GridRowRecord(s.sheet, row, top, visible);
                    ASSERT_FALSE(ref.InBand) << "row " << row << " of " << rows << "+" << totals;
                    // RowAt counts from 0 and grid rows from 1; the row after the last record must
                    // be blank.
                    ASSERT_EQ(ref.Record, row <= rows ? RowAt(s.sheet, row - 1) : nullptr);
                }
            }
        }
    }
}

// A row the band of total rows covers comes out just above the band; a row
// above it, a sheet without totals and a band filling the view keep the top.
TEST(TopRowAboveBand, ScrollsACoveredRowJustAboveTheBand) {
    // A covered row gets top = row - visible + totals + 1, so row 40 with 20 visible and 3 totals
    // gives 24, where the band starts at 41.
    struct Case {
        int row, top, visible, totals, expected;
    } const cases[] = {
        {17, 1, 20, 3, 1},    // the last row above the band: unchanged
        {18, 1, 20, 3, 2},    // the band's first row: the row becomes the last above it
        {20, 1, 20, 3, 4},
        {40, 10, 20, 3, 24},
        {19, 1, 20, 0, 1},    // no band
        {5, 1, 3, 3, 1},      // the band fills the view: nothing to scroll to
        {5, 1, 2, 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TopRowAboveBand(c.row, c.top, c.visible, c.totals), c.expected)
            << "row " << c.row << " top " << c.top << " visible " << c.visible << " totals " << c.totals;
        const int top = TopRowAboveBand(c.row, c.top, c.visible, c.totals);
        // Without totals there is no band, and a band as high as the view leaves no row above it,
        // so only the other cases can promise an uncovered row.
        if (c.totals > 0 && c.visible > c.totals) {
            EXPECT_FALSE(GridRowInBand(c.row, top, c.visible, c.totals)) << "row " << c.row;
        }
    }
}
