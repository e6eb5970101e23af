// The views: named column sets shown as the tabs of a sheet. Loaded from the
// COL and COL2 tables at start-up; read-only while documents are open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavix {

inline constexpr int MaxViews = 16;
inline constexpr int MaxViewItems = 33;

struct TViewItem {
    std::string Class;  // column name
    std::string Title;  // column heading
    uint8_t ImeMode = 3;  // internal IME mode (imemode.h)
    int Width = 0;  // in units of the grid font
    int Column = 0;  // ColumnIndex(Class)
};

struct TView {
    int Seq = 0;
    std::string Name;
    int Tree = 0;   // tree class it applies to; 0 all
    int Level = 0;  // sheet level it applies to; 0 all
    std::vector<TViewItem> Items;
    int ItemCount() const { return static_cast<int>(Items.size()); }
};

struct TViewList {
    std::vector<TView> Views;
    int ViewCount() const { return static_cast<int>(Views.size()); }
};

// The views offered on a sheet of tree class treeClass (0-based) at level
// (0 for a top sheet): Tree 0 or treeClass + 1, Level 0 or level + 1, in order.
inline std::vector<int> ViewsForSheet(const std::vector<TView>& views, int treeClass, int level) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(views.size()); ++i) {
        const TView& v = views[i];
        if ((v.Tree == 0 || v.Tree == treeClass + 1) && (v.Level == 0 || v.Level == level + 1)) out.push_back(i);
    }
    return out;
}

}  // namespace tavix
