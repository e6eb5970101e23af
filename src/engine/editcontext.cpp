#include "engine/editcontext.h"

#include "engine/recalc.h"
#include "engine/undo.h"

namespace tavix {

void EditContext::CalcExecute(TData* sheet) const {
    if (Calc && sheet) Calc->RecalcAfterEdit(Doc, sheet);
}

void EditContext::SetModified() const {
    // Every change ends what could be redone, journaled or not (a new sheet,
    // new total rows): a redo must find the document as its undo left it.
    Undo.ClearRedo();
}

void EditContext::SetModified(EditResult& result) const {
    SetModified();
    result.Modified = true;
    result.Doc = &Doc;
}

void EditContext::CalcExecute(TData* sheet, EditResult& result) const {
    CalcExecute(sheet);
    if (Calc && sheet) result.Recalculated = true;
    result.Doc = &Doc;
}

void EditResult::Merge(const EditResult& later) {
    if (!Doc) Doc = later.Doc;
    Changed.insert(Changed.end(), later.Changed.begin(), later.Changed.end());
    Added.insert(Added.end(), later.Added.begin(), later.Added.end());
    Removed.insert(Removed.end(), later.Removed.begin(), later.Removed.end());
    TreeChanged = TreeChanged || later.TreeChanged;
    if (later.Show) Show = later.Show;
    Recalculated = Recalculated || later.Recalculated;
    Modified = Modified || later.Modified;
    Beep = Beep || later.Beep;
    if (!later.Message.empty()) {
        Message = later.Message;
        Icon = later.Icon;
    }
    if (later.GridRow) GridRow = later.GridRow;
    ShownSheetChanged = ShownSheetChanged || later.ShownSheetChanged;
    KeepFieldText = KeepFieldText || later.KeepFieldText;
    if (later.Focus != FocusBack::Keep) Focus = later.Focus;
}

}  // namespace tavix
