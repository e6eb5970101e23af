/*
 * Carries search and replace requests to the active document window. Each request fetches the
 * window afresh, runs one engine step from its current place and hands the EditResult back through
 * ApplyResult; for replacing, Dialogue supplies the callbacks the engine uses to ask and to
 * report.
 */
#include "document/dialogs/searchcontrol.h"

#include <QCoreApplication>

#include "definitions/enginetext.h"
#include "document/messagebox.h"

namespace tavix {

void SearchControl::Find(const SearchRequest& request, int mode) {
    // An empty active_ would throw if called, hence the test first.
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    window->ApplyResult(SearchStep(window->SearchAt(), request, mode));
}

ReplaceDialogue SearchControl::Dialogue(SearchWindow* window) const {
    ReplaceDialogue d;
    d.Confirm = [window](TData* row, const std::string& question) {
        // The row is shown before the question, so the user sees which record it concerns.
        EditResult show;
        show.Show = row->Owner;
        show.GridRow = SearchGridRow(row);
        show.Focus = FocusBack::SheetPage;
        window->ApplyResult(show);
        switch (ShowMessage(window->MessageParent(), ToQString(question), MsgIcon::Question,
                            MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes: return ReplaceAnswer::Yes;
        case MsgAnswer::No: return ReplaceAnswer::No;
        // Any answer but yes or no counts as cancel.
        default: return ReplaceAnswer::Cancel;
        }
    };
    d.Replaced = [window](TData* row) {
        EditResult changed;
        changed.Changed.push_back(row);
        window->ApplyResult(changed);
        // Lets pending repaints run before the engine goes on.
        QCoreApplication::processEvents();
    };
    return d;
}

void SearchControl::Replace(const ReplaceRequest& request, int mode) {
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    const EditContext ctx = window->SearchContext();
    window->ApplyResult(ReplaceStep(ctx, window->SearchAt(), request, mode, Dialogue(window)));
}

void SearchControl::ReplaceAll(const ReplaceRequest& request) {
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    const EditContext ctx = window->SearchContext();
    // Unqualified, the name would find this member instead of the engine's function.
    window->ApplyResult(tavix::ReplaceAll(ctx, window->SearchAt(), request, Dialogue(window)));
}

}  // namespace tavix
