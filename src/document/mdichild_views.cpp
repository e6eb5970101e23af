// The view tabs under the grid and the grid's columns for the view chosen.
#include "document/mdichild_views.h"

#include <QTabBar>

#include "definitions/views.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/sheetops.h"

namespace tavix {

void ViewTabs::FormDisplay() {
    const TView* view = w_.CurrentView();
    if (!view) return;
    const GridMetrics m = w_.ui_.Grid->applyFontMetrics();
    std::vector<GridColumn> columns;
    for (const TViewItem& item : view->Items)
        columns.push_back({QString::fromStdString(item.Title), item.Width * m.Unit, item.Column,
                           w_.Defs().ClassDef.IsNumeric(item.Column)});
    w_.ui_.Grid->setColumns(columns);
}

void ViewTabs::SetTabs() {
    TSheetNode* node = w_.SelectedNode();
    TData* sheet = node ? node->Data() : nullptr;
    if (!sheet) return;
    w_.ui_.pnlTitle->setVisible(TreeClassIndex(sheet) == 0);
    const std::vector<TView>& views = w_.Views();
    std::vector<int> list = ViewsForSheet(views, TreeClassIndex(sheet), SheetLevel(sheet));
    if (list == Offered) return;
    // None applying offers all of them.
    if (list.empty())
        for (int i = 0; i < static_cast<int>(views.size()); ++i) list.push_back(i);
    Offered = list;
    QTabBar* tabs = w_.ui_.TabSet1;
    tabs->blockSignals(true);
    while (tabs->count() > 0) tabs->removeTab(0);
    for (int v : Offered) tabs->addTab(QString::fromStdString(views[v].Name));
    tabs->setCurrentIndex(Offered.empty() ? -1 : 0);
    tabs->blockSignals(false);
    Index = 0;
    FormDisplay();
}

}  // namespace tavix
