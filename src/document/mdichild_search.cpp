// What the search and replace dialogs see of the window: where a search
// starts, the records they change, and the grid that shows a found row.
#include <QTabBar>

#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "engine/sheetops.h"

namespace tavix {

EditContext TMDIChild::SearchContext() { return commands_.Edit(); }

SearchPlace TMDIChild::SearchAt() const {
    SearchPlace place;
    place.SummarySheet = SummarySheet();
    place.SelectedSheet = SelectedSheet();
    // A blank line and the band of total rows hold no row to start from:
    // the rule of the row commands.
    const GridRowRef at = ui_.Grid->recordAt(ui_.Grid->currentCell().y());
    if (LowerSheetEnabled(at)) place.Anchor = at.Record;
    return place;
}

void TMDIChild::FocusGrid() {
    // A found row is shown on the sheet page, whichever page was up.
    const int sheetPage = ui_.tabHead->count() - 1;
    if (ui_.tabHead->currentIndex() != sheetPage) ui_.tabHead->setCurrentIndex(sheetPage);
    window()->activateWindow();
    ui_.Grid->setFocus(Qt::OtherFocusReason);
}

QWidget* TMDIChild::MessageParent() { return this; }

}  // namespace tavix
