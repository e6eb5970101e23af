/*
 * Keeps the tree, the view tabs, the page tabs and the grid of the document window in step. A
 * change of the tree's current item first closes off the sheet being left, then sets caption,
 * tabs, menus and grid for the new one. The view tabs hold positions in TabViews, which in turn
 * holds indexes into the window's views; ViewIndex is the position chosen. The chosen view must be
 * turned into grid columns before the sheet is shown in it.
 */
#include "document/mdichild_tree.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

#include "definitions/loader.h"
#include "definitions/views.h"
#include "document/docnames.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "engine/sheetops.h"

namespace tavix {

void SheetNavigation::Connect() {
    DocumentWidgets& ui = w_.ui_;
    QObject::connect(ui.tabHead, &QTabBar::currentChanged, &w_, [this](int) { tabHeadChange(); });
    QObject::connect(ui.TabSet1, &QTabBar::currentChanged, &w_, [this](int tab) { TabSet1Change(tab); });
    QObject::connect(ui.Outline1, &QTreeWidget::currentItemChanged, &w_,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         // The sheet left is handled before the new one is shown. There is no
                         // previous item at the first selection.
                         if (previous) Outline1Changing(dynamic_cast<TSheetNode*>(previous));
                         Outline1Change(dynamic_cast<TSheetNode*>(current));
                     });
    QObject::connect(ui.Outline1, &TSheetTree::CurrentRemoved, &w_, [this] { Outline1Change(w_.SelectedNode()); });
    QObject::connect(ui.Grid, &SheetGrid::TopLeftChanged, &w_, [this] { GridTopLeftChanged(); });
}

// Goes from tab to view in two steps: with TabViews {2, 5} and ViewIndex 1 the result is view 5.
// An index out of range at either step gives null.
const TView* SheetNavigation::CurrentView() const {
    const std::vector<TView>& views = w_.Views();
    if (ViewIndex < 0 || ViewIndex >= w_.ui_.TabSet1->count() || ViewIndex >= static_cast<int>(TabViews.size()))
        return nullptr;
    const int v = TabViews[ViewIndex];
    return v >= 0 && v < static_cast<int>(views.size()) ? &views[v] : nullptr;
}

void SheetNavigation::SelectSheet(TData* sheet) {
    TSheetNode* node = NodeOf(sheet);
    if (!node) return;
    // Qt sends no change signal when the item is already current, so the refresh is called
    // directly.
    if (w_.ui_.Outline1->currentItem() == node) Outline1Change(node);
    else w_.ui_.Outline1->setCurrentItem(node);
}

void SheetNavigation::Outline1Changing(TSheetNode* node) {
    DocumentWidgets& ui = w_.ui_;
    w_.editor_.Hide();
    // The selection falls back to one cell in row 1, so that no range of the old sheet is carried
    // into the next.
    w_.mouse_.Selection = QRect(ui.Grid->leftCol(), 1, 1, 1);
    ui.Grid->setSelection(w_.mouse_.Selection);
    // An empty breakdown stops being a sheet once it is left.
    w_.ApplyResult(DissolveEmptySheet(w_.commands_.Edit(), node ? node->Data() : nullptr));
}

// Without a node only the mouse state is reset; the window keeps showing what it did.
void SheetNavigation::Outline1Change(TSheetNode* node) {
    DocumentWidgets& ui = w_.ui_;
    w_.mouse_.State = 0;
    if (!node) return;
    ShowCaption(node);
    ui.Outline1->SetLines(ui.Outline1->NodeCount() >= 2);
    const QPoint cur = ui.Grid->currentCell();
    // The current cell is kept out of the header row.
    if (cur.y() < SheetGrid::FixedRows) ui.Grid->setCurrentCell(cur.x(), SheetGrid::FixedRows);
    ui.edtTInp->setProperty("Tag", 0);
    w_.fields_.PlaceTitle();
    ui.Grid->setTopRow(1);
    // Tabs come before the refresh: they may replace the grid's columns, which the sheet is then
    // drawn with.
    SetTabs();
    w_.menus_.SetMenuItems();
    ViewRefresh(node);
    w_.UpdateCommands();
}

void SheetNavigation::ShowCaption(TSheetNode* node) {
    if (!node) return;
    QString path;
    // Climbs to the root but leaves the root's own text out: for root, A, B the path is "A/B", and
    // for the root itself it is empty.
    for (QTreeWidgetItem* p = node; p && p->parent(); p = p->parent())
        path = path.isEmpty() ? p->text(0) : p->text(0) + QLatin1Char('/') + path;
    w_.setWindowTitle(WindowCaption(w_.doc_.DocKind, w_.doc_.DocName, path));
}

void SheetNavigation::ViewRefresh(QTreeWidgetItem* node) {
    DocumentWidgets& ui = w_.ui_;
    auto* n = dynamic_cast<TSheetNode*>(node);
    TData* sheet = n ? n->Data() : nullptr;
    if (sheet) {
        const Definitions& defs = w_.Defs();
        for (TFieldText* f : ui.TitleTexts) f->ShowCell(defs.ClassDef, sheet, defs.ColumnIndex(f->Tag->Field));
    }
    // Assistive technology names the grid after the sheet it shows.
    ui.Grid->setAccessibleName(n ? n->text(0).trimmed() : QString());
    // The same sheet is only refreshed; setSheet is kept for a change of sheet.
    if (ui.Grid->sheet() != sheet) ui.Grid->setSheet(sheet);
    else ui.Grid->refresh();
}

void SheetNavigation::SetTabs() {
    DocumentWidgets& ui = w_.ui_;
    TSheetNode* node = w_.SelectedNode();
    TData* sheet = node ? node->Data() : nullptr;
    if (!sheet) return;
    ui.pnlTitle->setVisible(TreeClassIndex(sheet) == 0);
    const std::vector<TView>& views = w_.Views();
    std::vector<int> list = ViewsForSheet(views, TreeClassIndex(sheet), SheetLevel(sheet));
    // With the same views on offer the tabs are left alone, so the view the user chose survives a
    // change of sheet.
    if (list == TabViews) return;
    // None applying offers all of them.
    if (list.empty())
        for (int i = 0; i < static_cast<int>(views.size()); ++i) list.push_back(i);
    TabViews = list;
    // Each tab removed or added could otherwise signal a change and run TabSet1Change on a
    // half-built list. With the signals blocked, the index is set and FormDisplay called by hand
    // below.
    ui.TabSet1->blockSignals(true);
    while (ui.TabSet1->count() > 0) ui.TabSet1->removeTab(0);
    for (int v : TabViews) ui.TabSet1->addTab(QString::fromStdString(views[v].Name));
    ui.TabSet1->setCurrentIndex(TabViews.empty() ? -1 : 0);
    ui.TabSet1->blockSignals(false);
    ViewIndex = 0;
    FormDisplay();
}

void SheetNavigation::FormDisplay() {
    const TView* view = CurrentView();
    if (!view) return;
    SheetGrid* grid = w_.ui_.Grid;
    // The font metrics come first because the column widths are multiples of their unit: a width
    // of 10 at a unit of 8 gives 80.
    const GridMetrics m = grid->applyFontMetrics();
    std::vector<GridColumn> columns;
    for (const TViewItem& item : view->Items)
        columns.push_back({QString::fromStdString(item.Title), item.Width * m.Unit, item.Column,
                           w_.Defs().ClassDef.IsNumeric(item.Column)});
    grid->setColumns(columns);
}

void SheetNavigation::tabHeadChange() {
    DocumentWidgets& ui = w_.ui_;
    // What was typed into the cell is kept, as when the cell is left.
    w_.GridEditorMode(false);
    const int page = ui.tabHead->currentIndex();
    if (page >= 0 && page < ui.Notebook1->count()) ui.Notebook1->setCurrentIndex(page);
    ui.pnlFoot->setVisible(page != ui.tabHead->count() - 1);
    // Called after the page has been switched, since it judges the focus by the page now shown.
    KeyboardToPage();
    w_.UpdateCommands();
}

void SheetNavigation::TabSet1Change(int newTab) {
    if (newTab < 0) return;
    // Committed under the view it was typed in.
    w_.GridEditorMode(false);
    // CurrentView reads this index, so it must be set before FormDisplay builds the columns.
    ViewIndex = newTab;
    FormDisplay();
    ViewRefresh(w_.SelectedNode());
    KeyboardToPage();
}

void SheetNavigation::KeyboardToPage() {
    DocumentWidgets& ui = w_.ui_;
    // The press on a tab hands the focus to the window around the tab bar
    // (the frame's sub-window), which commits the cell editor by leaving it;
    // the keyboard must not stay there, nor in the closed editor or on a
    // page no longer shown. Elsewhere (the tree, a field) it stays.
    QWidget* f = QApplication::focusWidget();
    // Focus in another top-level window is not taken away.
    if (f && w_.window() != f->window()) return;
    // The focus counts as lost when nothing has it, when the window or a widget around it has it,
    // when it is in the closed cell editor, or when its widget is hidden or on another page of the
    // notebook.
    const bool lost = !f || f == &w_ || f->isAncestorOf(&w_) || (f == ui.edtInp && !w_.EditorOpen()) ||
                      !f->isVisible() ||
                      (!ui.Notebook1->currentWidget()->isAncestorOf(f) && ui.Notebook1->isAncestorOf(f));
    if (!lost) return;
    const bool sheetPage = ui.tabHead->currentIndex() == ui.tabHead->count() - 1;
    QWidget* to = sheetPage ? static_cast<QWidget*>(ui.Grid) : static_cast<QWidget*>(ui.edtFInp);
    if (to->isVisible()) to->setFocus(Qt::OtherFocusReason);
}

// Repaints the rows around the band of total rows after a scroll, both where the band is now and
// where it was.
void SheetNavigation::GridTopLeftChanged() {
    SheetGrid* grid = w_.ui_.Grid;
    const TData* sheet = w_.SelectedSheet();
    const int t = sheet ? CountList(sheet->TotalRows) : 0;
    const int v = grid->visibleRowCount();
    const int top = grid->topRow();
    const int lastCol = std::min(grid->columnCount() - 1, grid->leftCol() + grid->visibleColCount());
    auto invalidate = [grid, lastCol](int fromRow, int toRow) {
        // Clamped, since the ranges below can run past either end of the grid.
        fromRow = std::clamp(fromRow, 0, grid->rowCount() - 1);
        toRow = std::clamp(toRow, 0, grid->rowCount() - 1);
        QRect r;
        for (int row : {fromRow, toRow})
            for (int col : {0, lastCol}) {
                // Only corner cells with a rectangle count towards the area; if none has one, the
                // whole viewport is repainted.
                const QRect c = grid->cellRect(col, row);
                if (!c.isEmpty()) r = r.united(c);
            }
        if (r.isValid()) grid->viewport()->update(r.adjusted(-1, -1, 1, 1));
        else grid->viewport()->update();
    };
    // With top row 5, 20 visible rows and 2 total rows this covers rows 22 to 25. LastVisibleRow
    // becomes 24, so the next scroll also repaints 22 to 27, where the band stood.
    invalidate(top + v - t - 1, top + v);
    invalidate(std::max(1, LastVisibleRow - t), LastVisibleRow + t + 1);
    LastVisibleRow = top + v - 1;
    // The editor does not follow the scrolled cell.
    w_.GridEditorMode(false);
}

}  // namespace tavix
