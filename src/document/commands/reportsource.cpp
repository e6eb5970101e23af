// What the frame's preview and print commands read of the window.
#include <QTabBar>

#include "document/mdichild.h"
#include "document/sheetgrid.h"

namespace tavix {

const TData* TMDIChild::ReportNode() const { return SelectedSheet(); }

void TMDIChild::PreviewLeft() {
    const bool sheetPage = tabHead->currentIndex() == tabHead->count() - 1;
    if (sheetPage && EditorOpen()) {
        GridEditorMode(false);
        GridEditorMode(true);
    } else {
        Grid->viewport()->update();
    }
    UpdateCommands();
}

}  // namespace tavix
