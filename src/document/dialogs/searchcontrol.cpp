#include "document/dialogs/searchcontrol.h"

#include <QCoreApplication>

#include "document/messagebox.h"

namespace tavix {

void SearchControl::Finish(SearchWindow* window, EditResult result) const {
    const std::string message = std::move(result.Message);
    result.Message.clear();
    window->ApplyResult(result);
    if (!message.empty()) ShowMessage(window->MessageParent(), QString::fromStdString(message), MsgIcon::Information);
    // After the message, whose closing gives the keyboard back to the dialog.
    window->FocusGrid();
}

void SearchControl::Find(const SearchRequest& request, int mode) {
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    Finish(window, SearchStep(window->SearchAt(), request, mode));
}

ReplaceDialogue SearchControl::Dialogue(SearchWindow* window) const {
    ReplaceDialogue d;
    d.Confirm = [window](TData* row, const std::string& question) {
        EditResult show;
        show.Show = row->Owner;
        show.GridRow = SearchGridRow(row);
        window->ApplyResult(show);
        window->FocusGrid();
        const MsgAnswer answer = ShowMessage(window->MessageParent(), QString::fromStdString(question),
                                             MsgIcon::Question, MsgButtons::YesNoCancel);
        window->FocusGrid();
        switch (answer) {
        case MsgAnswer::Yes: return ReplaceAnswer::Yes;
        case MsgAnswer::No: return ReplaceAnswer::No;
        default: return ReplaceAnswer::Cancel;
        }
    };
    d.Replaced = [window](TData* row) {
        EditResult changed;
        changed.Changed.push_back(row);
        window->ApplyResult(changed);
        QCoreApplication::processEvents();
    };
    return d;
}

void SearchControl::Replace(const ReplaceRequest& request, int mode) {
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    const EditContext ctx = window->SearchContext();
    Finish(window, ReplaceStep(ctx, window->SearchAt(), request, mode, Dialogue(window)));
}

void SearchControl::ReplaceAll(const ReplaceRequest& request) {
    SearchWindow* window = active_ ? active_() : nullptr;
    if (!window) return;
    const EditContext ctx = window->SearchContext();
    Finish(window, tavix::ReplaceAll(ctx, window->SearchAt(), request, Dialogue(window)));
}

}  // namespace tavix
