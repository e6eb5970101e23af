// The window as the search dialogs see it, and the sheet page brought up
// with the grid focused on a found row.
#include "document/mdichild_search.h"

#include <QTabBar>

#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "engine/sheetops.h"

namespace tavix {

EditContext WindowSearch::SearchContext() { return w_.commands_.Edit(); }

SearchPlace WindowSearch::SearchAt() const {
    SearchPlace place;
    place.SummarySheet = w_.SummarySheet();
    place.SelectedSheet = w_.SelectedSheet();
    // A blank line and the band of total rows hold no row to start from:
    // the rule of the row commands.
    const SheetGrid* grid = w_.ui_.Grid;
    const GridRowRef at = grid->recordAt(grid->currentCell().y());
    if (LowerSheetEnabled(at)) place.Anchor = at.Record;
    return place;
}

void WindowSearch::ApplyResult(const EditResult& result) { w_.ApplyResult(result); }

QWidget* WindowSearch::MessageParent() { return &w_; }

void TMDIChild::FocusGrid() {
    // A found row is shown on the sheet page, whichever page was up.
    const int sheetPage = ui_.tabHead->count() - 1;
    if (ui_.tabHead->currentIndex() != sheetPage) ui_.tabHead->setCurrentIndex(sheetPage);
    window()->activateWindow();
    ui_.Grid->setFocus(Qt::OtherFocusReason);
}

}  // namespace tavix
