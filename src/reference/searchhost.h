// What the search and replace dialogs act on. The dialogs only gather the
// request; the host runs it on the active document window.
#pragma once

#include "engine/search.h"

namespace tavix {

class SearchHost {
public:
    virtual ~SearchHost() = default;
    // Whether a document window is active; without one the buttons do nothing.
    virtual bool HasDocument() const = 0;
    // One search of "検索" (searchmode: First, Next, Prev).
    virtual void Find(const SearchRequest& request, int mode) = 0;
    // One step of "置換".
    virtual void Replace(const ReplaceRequest& request, int mode) = 0;
    // "すべて(&A)".
    virtual void ReplaceAll(const ReplaceRequest& request) = 0;
};

}  // namespace tavix
