// The commands on rows and sheets, the "共有" menus and undo: each reads the
// selection, calls one engine operation and applies what it returns.
#include <QAction>
#include <QMenu>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "document/commands/commandtable.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/rowops.h"
#include "engine/sheetops.h"
#include "engine/undo.h"

namespace tavix {

namespace {

bool InRows(const TData* sheet, const TData* row) {
    for (const TData* p = sheet ? sheet->Rows : nullptr; p; p = p->Next)
        if (p == row) return true;
    return false;
}

}  // namespace

UndoStack& TMDIChild::Journal() const { return *ctx_.Undo; }

EditContext TMDIChild::Edit() {
    ParameterPrompt* prompt = ctx_.Prompt;
    if (!prompt) {
        if (!noPrompt_) noPrompt_ = std::make_unique<EmptyPrompt>();
        prompt = noPrompt_.get();
    }
    return EditContext{Doc, Defs(), Journal(), *prompt, Outline1, ctx_.Recalculation};
}

void TMDIChild::InsertMenuClick(int templateIndex) {
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    if (!sheet) return;
    ApplyResult(tavix::InsertMenuClick(Edit(), sheet, Grid->currentCell().y(), templateIndex, DefaultRowTemplate()));
}

void TMDIChild::InsertShareClick(TData* sharedRow) {
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    // The item may be older than the shared sheet's present rows.
    if (!sheet || !InRows(SharedSheet(Doc), sharedRow)) return;
    ApplyResult(tavix::InsertShareClick(Edit(), sheet, Grid->currentCell().y(), sharedRow, DefaultRowTemplate()));
}

void TMDIChild::DataDelete() {
    GridEditorMode(false);
    const CommandTarget t = TargetNow();
    if (!t.Sheet) return;
    ApplyResult(tavix::DataDelete(Edit(), t));
}

void TMDIChild::RebuildShareMenus() {
    TSheetNode* second = Outline1->TopNode(1);
    if (!second) return;
    const std::vector<SharedRowItem> items = SharedRowItems(Doc, Defs());
    for (const char* name : {"NShare", "NShare2"}) {
        QMenu* menu = subMenus_.value(QString::fromLatin1(name));
        if (!menu) continue;
        menu->clear();
        menu->menuAction()->setText(second->Caption());
        for (const SharedRowItem& item : items) {
            QAction* a = menu->addAction(ToQString(item.Caption));
            TData* row = item.Row;
            a->setData(QVariant::fromValue(reinterpret_cast<quintptr>(row)));
            connect(a, &QAction::triggered, this, [this, row] { InsertShareClick(row); });
        }
    }
}

void TMDIChild::PopupMenu1Popup() { RebuildShareMenus(); }

void TMDIChild::SelectSheet(TData* sheet) {
    TSheetNode* node = NodeOf(sheet);
    if (!node) return;
    if (Outline1->currentItem() == node) Outline1Change(node);
    else Outline1->setCurrentItem(node);
}

void TMDIChild::SheetCreate(int templateIndex) {
    GridEditorMode(false);
    TData* selected = SelectedSheet();
    if (!selected) return;
    ApplyResult(tavix::SheetCreate(Edit(), selected, TargetNow().Current().Record, templateIndex));
}

void TMDIChild::FotterCreateClick(int templateIndex) {
    GridEditorMode(false);
    TData* selected = SelectedSheet();
    if (!selected) return;
    ApplyResult(tavix::FotterCreateClick(Edit(), selected, templateIndex));
}

void TMDIChild::K2Click() {
    GridEditorMode(false);
    const GridRowRef at = TargetNow().Current();
    ApplyResult(tavix::SheetDeleteClick(Edit(), LowerSheetEnabled(at) ? at.Record : nullptr));
}

void TMDIChild::KUPClick() {
    GridEditorMode(false);
    if (TData* upper = UpperSheet(SelectedSheet())) SelectSheet(upper);
}

void TMDIChild::KDOWNClick() {
    GridEditorMode(false);
    TData* selected = SelectedSheet();
    if (!selected) return;
    ApplyResult(LowerSheet(Edit(), selected, TargetNow().Current().Record));
}

void TMDIChild::GridTopLeftChanged() {
    const TData* sheet = SelectedSheet();
    const int t = sheet ? CountList(sheet->TotalRows) : 0;
    const int v = Grid->visibleRowCount();
    const int top = Grid->topRow();
    const int lastCol = std::min(Grid->columnCount() - 1, Grid->leftCol() + Grid->visibleColCount());
    auto invalidate = [this, lastCol](int fromRow, int toRow) {
        fromRow = std::clamp(fromRow, 0, Grid->rowCount() - 1);
        toRow = std::clamp(toRow, 0, Grid->rowCount() - 1);
        QRect r;
        for (int row : {fromRow, toRow})
            for (int col : {0, lastCol}) {
                const QRect c = Grid->cellRect(col, row);
                if (!c.isEmpty()) r = r.united(c);
            }
        if (r.isValid()) Grid->viewport()->update(r.adjusted(-1, -1, 1, 1));
        else Grid->viewport()->update();
    };
    invalidate(top + v - t - 1, top + v);
    invalidate(std::max(1, LastVisibleRow - t), LastVisibleRow + t + 1);
    LastVisibleRow = top + v - 1;
    // The editor does not follow the scrolled cell.
    GridEditorMode(false);
}

void ReplayJournal(DocumentFrame& frame, bool redo) {
    DocumentWindow* active = frame.ActiveDocumentWindow();
    const AppContext* app = active ? active->Application() : nullptr;
    if (!app || !app->Undo || !app->Defs) return;
    UndoStack& journal = *app->Undo;
    if (redo ? !journal.CanRedo() : journal.Empty()) return;
    const Document* newest = (redo ? journal.NewestRedo() : journal.Newest()).Window;
    if (!active->HoldsDocument(newest)) frame.BringDocumentToFront(newest);
    const Definitions& defs = app->Defs->Defs;
    const UndoResult r = redo ? journal.RedoLast(defs, app->Recalculation) : journal.UndoLast(defs, app->Recalculation);
    for (const EditResult& done : r.Documents) {
        DocumentWindow* w = frame.WindowOf(done.Doc);
        if (!w) continue;
        w->CloseCellEditor();
        w->ApplyResult(done);
    }
}

}  // namespace tavix
