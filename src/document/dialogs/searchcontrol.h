// Runs the requests of the search and replace dialogs on the active
// document window: the engine's search, the window showing what was found,
// and the messages.
#pragma once

#include <functional>

#include "engine/editcontext.h"
#include "engine/search.h"
#include "reference/searchhost.h"

class QWidget;

namespace tavix {

// What a document window offers the search dialogs. The window's WindowSearch implements it.
class SearchWindow {
public:
    virtual ~SearchWindow() = default;
    // The window's records, journal and recalculation.
    virtual EditContext SearchContext() = 0;
    // The summary sheet, the selected sheet and the row on the grid's
    // current row (none on a blank line or in the band of total rows).
    virtual SearchPlace SearchAt() const = 0;
    // The window's refresh path for a result: Show and GridRow select the
    // sheet and the row, Changed rows are repainted, Recalculated refreshes
    // the forms and the status bar, Focus brings the grid up, and Message is
    // shown over the window.
    virtual void ApplyResult(const EditResult& result) = 0;
    // The parent of the replace questions.
    virtual QWidget* MessageParent() = 0;
};

class SearchControl : public SearchHost {
public:
    // active gives the active document window, or null when there is none.
    explicit SearchControl(std::function<SearchWindow*()> active) : active_(std::move(active)) {}

    bool HasDocument() const override { return active_ && active_(); }
    void Find(const SearchRequest& request, int mode) override;
    void Replace(const ReplaceRequest& request, int mode) override;
    void ReplaceAll(const ReplaceRequest& request) override;

private:
    ReplaceDialogue Dialogue(SearchWindow* window) const;

    std::function<SearchWindow*()> active_;
};

}  // namespace tavix
