// The view tabs under the grid: the views a sheet offers (by its tree class
// and level), the one chosen and the grid's columns for it. The tab bar is a
// widget of the window; this is its state.
#pragma once

#include <vector>

namespace tavix {

class TMDIChild;

class ViewTabs {
public:
    explicit ViewTabs(TMDIChild& window) : w_(window) {}

    // The tabs for the selected sheet; when they differ from the ones shown,
    // the first is chosen and its columns shown.
    void SetTabs();
    // The grid's columns for the view chosen, sized by the grid's font.
    void FormDisplay();

    int Index = 0;               // the tab chosen
    std::vector<int> Offered;    // the view behind each tab

private:
    TMDIChild& w_;
};

}  // namespace tavix
