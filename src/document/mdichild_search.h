// What the search and replace dialogs see of a document window: where a
// search starts, the records they change, the refresh path that shows a
// found row. The frame reaches it through the window's Parts(), so that the
// window's own class stays the view.
#pragma once

#include "document/dialogs/searchcontrol.h"

namespace tavix {

class TMDIChild;

class WindowSearch : public SearchWindow {
public:
    explicit WindowSearch(TMDIChild& window) : w_(window) {}

    EditContext SearchContext() override;
    SearchPlace SearchAt() const override;
    void ApplyResult(const EditResult& result) override;
    QWidget* MessageParent() override;

private:
    TMDIChild& w_;
};

}  // namespace tavix
