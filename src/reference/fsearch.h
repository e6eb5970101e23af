// "検索": finds the first, next or previous row whose chosen column matches
// the text. "検索(&F)..." (Ctrl+F) and the tool button "検索" show it (Open).
#pragma once

#include "reference/searchdialog.h"

namespace tavix {

class TSearch : public SearchDialog {
    Q_OBJECT
public:
    explicit TSearch(QWidget* parent = nullptr);

    // F3 and Shift+F3: the next or previous search with the current
    // settings, whether the dialog is shown or not.
    void SearchNext() { Search(searchmode::Next); }
    void SearchPrev() { Search(searchmode::Prev); }

    // The request the controls give; false when the column or a document is
    // missing (then the buttons do nothing).
    bool Prepare(SearchRequest& request) const { return PrepareSearch(request); }
    // Runs one search through the host; false when nothing was asked.
    bool Search(int mode);

    void FormShow() override;
    void btnTopClick() { Search(searchmode::First); }
    void btnNextClick() { Search(searchmode::Next); }
    void btnPrevClick() { Search(searchmode::Prev); }
};

}  // namespace tavix
