// Which sheet and which view the document window shows, and which page is
// up: the tree's selection, the page tabs and the view tabs, and where the
// keyboard goes after a switch. The tree and tabs are the window's widgets;
// this is their handling and the view state they select.
#pragma once

#include <vector>

class QTreeWidgetItem;

namespace tavix {

class TMDIChild;
class TSheetNode;
struct TData;
struct TView;

class SheetNavigation {
public:
    explicit SheetNavigation(TMDIChild& window) : w_(window) {}

    // After the tree, the tabs and the grid are built: their signals.
    void Connect();
    // Selects the node of sheet and shows it, also when it is selected already.
    void SelectSheet(TData* sheet);
    // The node became the one shown: caption, title fields, tabs, menu items, grid.
    void Outline1Change(TSheetNode* node);
    // The window's caption names the document and the path of the node shown.
    void ShowCaption(TSheetNode* node);
    // The page of the page tabs is shown.
    void tabHeadChange();
    // The grid and the title fields show node's sheet under the view shown.
    void ViewRefresh(QTreeWidgetItem* node);
    // The view tabs the selected sheet offers; when they differ from the
    // ones shown, the first is chosen and its columns shown.
    void SetTabs();

    // The view of the tab shown, or none.
    const TView* CurrentView() const;

    // The view tab shown, an index into TabViews; TabViews are the indexes of
    // the views the selected sheet offers.
    int ViewIndex = 0;
    std::vector<int> TabViews;
    // The last grid row shown at the last scroll: the band of total rows was
    // painted there and is repainted when the grid scrolls.
    int LastVisibleRow = 0;

private:
    void Outline1Changing(TSheetNode* node);
    void TabSet1Change(int newTab);
    // The grid's columns for the view shown, sized by the grid's font.
    void FormDisplay();
    // After a tab click: the keyboard to the grid or the form of the page shown.
    void KeyboardToPage();
    void GridTopLeftChanged();

    TMDIChild& w_;
};

}  // namespace tavix
