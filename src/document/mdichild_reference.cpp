// Table reference in the document window: the records the reference window
// inserts into the sheet shown, and the drop-down lists of the cell and
// summary field editors.
#include <QTabBar>
#include <QToolButton>

#include "definitions/database.h"
#include "definitions/loader.h"
#include "document/documentframe.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/summaryform.h"
#include "engine/reference.h"
#include "reference/popupgrid.h"

namespace tavix {

EditResult TMDIChild::InsertReferenceRows(const std::vector<MasterRecord>& records) {
    // A pending cell edit is committed first, as its own step.
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    if (!sheet) return {};
    EditResult r = InsertMasterRecords(Edit(), sheet, records, DefaultRowTemplate());
    ApplyResult(r);
    return r;
}

void TMDIChild::ConnectReferenceButtons() {
    // Without a user database there is nothing to list.
    const bool lists = ctx_.Db != nullptr;
    btnRef->setEnabled(lists);
    btnRef2->setEnabled(lists);
    // A press on a button keeps the focus in its editor, which stays open.
    btnRef->setFocusProxy(edtInp);
    btnRef2->setFocusProxy(edtFInp);
    connect(btnRef, &QToolButton::clicked, this, &TMDIChild::btnRefClick);
    connect(btnRef2, &QToolButton::clicked, this, &TMDIChild::btnRef2Click);
}

QWidget* TMDIChild::DropDownReturnEditor() const {
    if (tabHead->currentIndex() == 0) return edtFInp;
    // A cell editor the press has already closed (committed) gets no focus back.
    return EditorOpen() ? edtInp : nullptr;
}

void TMDIChild::DropDownOpened(QWidget* list) {
    TInputEdit::SetDropDownList(list);
    frame_.SetDropDownList(list);
}

void TMDIChild::btnRefClick() {
    if (!ctx_.Db || !ctx_.Db->IsUserDbOpen() || !EditorOpen()) return;
    const int column = Grid->catalogueColumn(editCol_);
    const auto& cols = Defs().ClassDef.Columns;
    if (column < 0 || column >= static_cast<int>(cols.size())) return;
    const QRect cell = Grid->cellRect(editCol_, editRow_);
    const QPoint anchor = Grid->viewport()->mapToGlobal(QPoint(cell.left() - 1, cell.top() + cell.height()));
    DropDownOpened(TPopupGrid::OpenForCell(ctx_.Db->UserDb(), cols[column], anchor, Grid->defaultRowHeight(), edtInp,
                                           this, [this](MsgIcon, const QString& text) {
                                               ShowMessage(this, text, MsgIcon::Error);
                                           }));
}

void TMDIChild::btnRef2Click() {
    if (!ctx_.Db || !ctx_.Db->IsUserDbOpen() || !edtFInp->isVisible()) return;
    const int tag = edtFInp->property("Tag").toInt();
    if (tag < 0 || tag >= static_cast<int>(FormTexts.size())) return;
    const int column = Defs().ColumnIndex(FormTexts[tag]->Tag->Field);
    const auto& cols = Defs().ClassDef.Columns;
    if (column < 0 || column >= static_cast<int>(cols.size())) return;
    DropDownOpened(TPopupGrid::OpenForField(ctx_.Db->UserDb(), cols[column], Grid->defaultRowHeight(), edtFInp, this,
                                            [this](MsgIcon, const QString& text) {
                                                ShowMessage(this, text, MsgIcon::Error);
                                            }));
}

}  // namespace tavix
