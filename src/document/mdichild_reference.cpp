// Table reference in the document window: the records the reference window
// inserts into the sheet shown, and the drop-down lists of the cell and
// summary field editors.
#include "document/mdichild_reference.h"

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

EditResult WindowCommands::InsertReferenceRows(const std::vector<MasterRecord>& records) {
    // A pending cell edit is committed first, as its own step.
    w_.GridEditorMode(false);
    TData* sheet = w_.SelectedSheet();
    if (!sheet) return {};
    EditResult r = InsertMasterRecords(Edit(), sheet, records, DefaultRowTemplate());
    w_.ApplyResult(r);
    return r;
}

QWidget* TMDIChild::DropDownReturnEditor() const {
    if (ui_.tabHead->currentIndex() == 0) return ui_.edtFInp;
    // A cell editor the press has already closed (committed) gets no focus back.
    return EditorOpen() ? ui_.edtInp : nullptr;
}

void DropDownButtons::Connect() {
    // Without a user database there is nothing to list.
    const bool lists = w_.ctx_.Db != nullptr;
    w_.ui_.btnRef->setEnabled(lists);
    w_.ui_.btnRef2->setEnabled(lists);
    // A press on a button keeps the focus in its editor, which stays open.
    w_.ui_.btnRef->setFocusProxy(w_.ui_.edtInp);
    w_.ui_.btnRef2->setFocusProxy(w_.ui_.edtFInp);
    QObject::connect(w_.ui_.btnRef, &QToolButton::clicked, &w_, [this] { CellButtonClicked(); });
    QObject::connect(w_.ui_.btnRef2, &QToolButton::clicked, &w_, [this] { FieldButtonClicked(); });
}

void DropDownButtons::Opened(QWidget* list) {
    TInputEdit::SetDropDownList(list);
    w_.frame_.SetDropDownList(list);
}

void DropDownButtons::CellButtonClicked() {
    if (!w_.ctx_.Db || !w_.ctx_.Db->IsUserDbOpen() || !w_.EditorOpen()) return;
    const int column = w_.ui_.Grid->catalogueColumn(w_.editCol_);
    const auto& cols = w_.Defs().ClassDef.Columns;
    if (column < 0 || column >= static_cast<int>(cols.size())) return;
    const QRect cell = w_.ui_.Grid->cellRect(w_.editCol_, w_.editRow_);
    const QPoint anchor = w_.ui_.Grid->viewport()->mapToGlobal(QPoint(cell.left() - 1, cell.top() + cell.height()));
    Opened(TPopupGrid::OpenForCell(w_.ctx_.Db->UserDb(), cols[column], anchor, w_.ui_.Grid->defaultRowHeight(), w_.ui_.edtInp,
                                   &w_, [this](MsgIcon, const QString& text) { ShowMessage(&w_, text, MsgIcon::Error); }));
}

void DropDownButtons::FieldButtonClicked() {
    if (!w_.ctx_.Db || !w_.ctx_.Db->IsUserDbOpen() || !w_.ui_.edtFInp->isVisible()) return;
    const int tag = w_.ui_.edtFInp->property("Tag").toInt();
    if (tag < 0 || tag >= static_cast<int>(w_.ui_.FormTexts.size())) return;
    const int column = w_.Defs().ColumnIndex(w_.ui_.FormTexts[tag]->Tag->Field);
    const auto& cols = w_.Defs().ClassDef.Columns;
    if (column < 0 || column >= static_cast<int>(cols.size())) return;
    Opened(TPopupGrid::OpenForField(w_.ctx_.Db->UserDb(), cols[column], w_.ui_.Grid->defaultRowHeight(), w_.ui_.edtFInp, &w_,
                                    [this](MsgIcon, const QString& text) { ShowMessage(&w_, text, MsgIcon::Error); }));
}

}  // namespace tavix
