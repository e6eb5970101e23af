// Row and sheet operations of the window, the "共有" menus, the undo command
// and the frame's forwarded buttons: each reads the selection, calls the
// engine operation and refreshes.
#include <QAction>
#include <QMenu>

#include "engine/celledit.h"
#include "document/inputedit.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "engine/sheetops.h"
#include "document/sheettree.h"
#include "engine/undo.h"

namespace tavix {

namespace {

// Carries out the menu and button commands on rows, sheets and undo. SetEditMenuState connects the
// menu items to the handlers; a typical handler closes the cell editor, finds the selected sheet,
// passes a context from Edit() to the engine function, then refreshes the grid and, after a
// change, the calculated values. Edit() ties in the document, the undo journal and the Modified
// flag. The shared-row menus hold row pointers, so they are rebuilt before they show, and a click
// checks its pointer against the shared sheet first.
bool InRows(const TData* sheet, const TData* row) {
    for (const TData* p = sheet ? sheet->Rows : nullptr; p; p = p->Next)
        if (p == row) return true;
    return false;
}

}  // namespace

// A journal from ctx_ can hold entries of several documents, which is why UndoClick looks at the
// newest entry's Window. Without one, the window makes its own at first use and keeps it.
UndoStack& TMDIChild::Journal() {
    if (ctx_.Undo) return *ctx_.Undo;
    if (!ownUndo_) ownUndo_ = std::make_unique<UndoStack>();
    return *ownUndo_;
}

EditContext TMDIChild::Edit() {
    ParameterPrompt* prompt = ctx_.Prompt;
    if (!prompt) {
        // EmptyPrompt is kept in a member so that it lives on after this call, as the returned
        // context is built from it.
        if (!noPrompt_) noPrompt_ = std::make_unique<EmptyPrompt>();
        prompt = noPrompt_.get();
    }
    return EditContext{Doc, Defs(), Journal(), *prompt, Outline1, ctx_.Recalculation, &Modified};
}

// To be run once per window: connect adds to earlier connections, so a second run would make one
// click act twice. Names that MenuItem does not find are skipped.
void TMDIChild::SetEditMenuState() {
    auto on = [this](const char* name, auto slot) {
        if (QAction* a = MenuItem(QString::fromLatin1(name))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, slot);
        }
    };
    for (const char* u : {"Undo1", "Undo2", "Undo3", "Undo4"}) on(u, [this] { UndoClick(); });
    for (const char* d : {"RowDel1", "RowDel2"}) on(d, [this] { DataDelete(); });
    on("K2", [this] { K2Click(); });
    for (const char* u : {"KUP", "KU1"}) on(u, [this] { KUPClick(); });
    for (const char* d : {"KDOWN", "KD1"}) on(d, [this] { KDOWNClick(); });
    auto items = [this](const char* menu, auto run) {
        if (QAction* m = MenuItem(QString::fromLatin1(menu))) m->setEnabled(true);
        for (QAction* a : TemplateItems(QString::fromLatin1(menu))) {
            a->setEnabled(true);
            // The template index travels in the item's data and is copied into the lambda, so each
            // item runs with its own number.
            const int tag = a->data().toInt();
            connect(a, &QAction::triggered, this, [run, tag] { run(tag); });
        }
    };
    for (const char* m : {"RowIns1", "RowIns2"}) items(m, [this](int t) { InsertMenuClick(t); });
    for (const char* m : {"KN2", "KN3"}) items(m, [this](int t) { SheetCreate(t); });
    for (const char* m : {"K1", "N15", "N16"}) items(m, [this](int t) { FotterCreateClick(t); });
    for (const char* m : {"NShare", "NShare2"})
        if (QAction* a = MenuItem(QString::fromLatin1(m))) a->setEnabled(true);
    for (QMenu* popup : {PopupMenu1, PopupMenu2, PopupMenu3})
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    for (QMenu* m : mainMenu_) {
        if (m->objectName() == QLatin1String("Find1")) connect(m, &QMenu::aboutToShow, this, [this] { Find1Click(); });
        // The edit menu's "共有" items must never name rows that are gone.
        if (m->objectName() == QLatin1String("Edit1")) connect(m, &QMenu::aboutToShow, this, [this] { RebuildShareMenus(); });
    }
}

TData* TMDIChild::DataAppend(TSheetNode* node, const TData* source) {
    TData* sheet = node ? node->Data() : nullptr;
    return sheet ? tavix::DataAppend(Edit(), sheet, source) : nullptr;
}

TData* TMDIChild::DataInsert(TSheetNode* node, const TData* source) {
    TData* sheet = node ? node->Data() : nullptr;
    TData* made = sheet ? tavix::DataInsert(Edit(), sheet, Grid->currentCell().y(), source) : nullptr;
    Grid->refresh();
    return made;
}

void TMDIChild::InsertMenuClick(int templateIndex) {
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    if (!sheet) return;
    const InsertResult r = tavix::InsertMenuClick(Edit(), sheet, Grid->currentCell().y(), templateIndex,
                                                  RowItems.empty() ? 0 : RowItems.front());
    Grid->refresh();
    if (r.Created > 0) RefreshAfterCalc();
}

// sharedRow is compared with the rows of the shared sheet and not read before that, so a pointer
// to a row that is gone ends the call here.
void TMDIChild::InsertShareClick(TData* sharedRow) {
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    // The item may be older than the shared sheet's present rows.
    if (!sheet || !InRows(SharedSheet(Doc), sharedRow)) return;
    const InsertResult r = tavix::InsertShareClick(Edit(), sheet, Grid->currentCell().y(), sharedRow,
                                                   RowItems.empty() ? 0 : RowItems.front());
    Grid->refresh();
    if (r.Created > 0) RefreshAfterCalc();
}

void TMDIChild::DataDelete() {
    GridEditorMode(false);
    TData* sheet = SelectedSheet();
    const QRect sel = Grid->selection();
    RowSelection rows;
    rows.Left = sel.left();
    rows.Top = sel.top();
    rows.Bottom = sel.bottom();
    rows.CurrentRow = Grid->currentCell().y();
    rows.TopRow = Grid->topRow();
    rows.Visible = Grid->visibleRowCount();
    const DeleteResult r = tavix::DataDelete(Edit(), sheet, rows);
    if (!sheet) return;
    Outline1->UpdateImages();
    Grid->refresh();
    Grid->setCurrentCell(std::max(SheetGrid::FixedCols, Grid->currentCell().x()), r.NewRow);
    Grid->setFocus(Qt::OtherFocusReason);
    if (r.Deleted > 0) RefreshAfterCalc();
    Grid->repaintBody();
    // The deleted range must not count as a row selection any more, or the next press inside it
    // would arm a drag.
    MouseState = 0;
}

void TMDIChild::RebuildShareMenus() {
    TSheetNode* second = Outline1->TopNode(1);
    // The menus are titled by the second top node; without it they stay as they were.
    if (!second) return;
    const std::vector<SharedRowItem> items = SharedRowItems(Doc, Defs());
    for (const char* name : {"NShare", "NShare2"}) {
        QMenu* menu = subMenus_.value(QString::fromLatin1(name));
        if (!menu) continue;
        // Clearing deletes the menu's own actions and with them their connections to the old rows.
        menu->clear();
        menu->menuAction()->setText(second->Caption());
        for (const SharedRowItem& item : items) {
            QAction* a = menu->addAction(QString::fromStdString(item.Caption));
            TData* row = item.Row;
            a->setData(QVariant::fromValue(reinterpret_cast<quintptr>(row)));
            connect(a, &QAction::triggered, this, [this, row] { InsertShareClick(row); });
        }
    }
}

void TMDIChild::PopupMenu1Popup() {
    if (QAction* kd1 = MenuItem("KD1")) kd1->setEnabled(LowerSheetEnabled(GetData(Grid->currentCell().y())));
    RebuildShareMenus();
}

void TMDIChild::Find1Click() {
    if (QAction* kdown = MenuItem("KDOWN")) kdown->setEnabled(LowerSheetEnabled(GetData(Grid->currentCell().y())));
}

void TMDIChild::SelectSheet(TData* sheet) {
    TSheetNode* node = NodeOf(sheet);
    if (!node) return;
    // Making the current item current again brings no change signal, so the view is rebuilt by a
    // direct call.
    if (Outline1->currentItem() == node) Outline1Change(node);
    else Outline1->setCurrentItem(node);
}

void TMDIChild::SheetCreate(int templateIndex) {
    GridEditorMode(false);
    TData* selected = SelectedSheet();
    if (!selected) return;
    const SheetResult r = tavix::SheetCreate(Edit(), selected, GetData(Grid->currentCell().y()).Record, templateIndex);
    switch (r.Result) {
    case SheetResult::Refused: ShowMessage(this, QString::fromStdString(r.Message), MsgIcon::Information); return;
    case SheetResult::Created:
        // The values are recalculated before the new sheet is selected, so it opens with current
        // ones; an Opened sheet is just selected, without setting Modified here.
        Modified = true;
        RefreshAfterCalc();
        SelectSheet(r.Select);
        return;
    case SheetResult::Opened: SelectSheet(r.Select); return;
    default: return;
    }
}

void TMDIChild::FotterCreateClick(int templateIndex) {
    GridEditorMode(false);
    TData* selected = SelectedSheet();
    if (!selected) return;
    const TData* before = selected->TotalRows;
    if (tavix::FotterCreateClick(Edit(), selected, templateIndex) && selected->TotalRows != before) Modified = true;
    RefreshAfterCalc();
    ViewRefresh(SelectedNode());
}

void TMDIChild::SheetDeleteClick() {
    GridEditorMode(false);
    const GridRowRef at = GetData(Grid->currentCell().y());
    if (!at.Record || at.InBand) return;
    // Read before the call, which can take away the rows and the node being tested. A row with
    // neither leaves Modified alone here.
    const bool owned = at.Record->Rows || at.Record->TreeNode;
    if (tavix::SheetDeleteClick(Edit(), at.Record) && owned) Modified = true;
    Outline1->UpdateImages();
}

void TMDIChild::K2Click() {
    SheetDeleteClick();
    // The row no longer rolls a breakdown up: its own formulas and the totals
    // above must show what the next recalculation would, not the old roll-up.
    if (TData* sheet = SelectedSheet()) CalcExecute(sheet);
    ViewRefresh(SelectedNode());
}

void TMDIChild::KUPClick() {
    GridEditorMode(false);
    // A top-level sheet has no parent item, so the cast gives null and the selection stays.
    if (TSheetNode* node = SelectedNode())
        if (auto* parent = dynamic_cast<TSheetNode*>(node->parent())) Outline1->setCurrentItem(parent);
}

void TMDIChild::KDOWNClick() {
    // The first template offered under "シート作成".
    for (QAction* a : TemplateItems(QStringLiteral("KN2")))
        if (a->isVisible()) {
            SheetCreate(a->data().toInt());
            return;
        }
}

// Repaints the places where the band of total rows was and is now. With top row 5, 10 visible rows
// and 2 totals it updates rows 12 to 15 and stores 14; after a scroll to 6 it updates 13 to 16
// and, for the old place, 12 to 17.
void TMDIChild::GridTopLeftChanged() {
    const TData* sheet = SelectedSheet();
    const int t = sheet ? CountList(sheet->TotalRows) : 0;
    const int v = Grid->visibleRowCount();
    const int top = Grid->topRow();
    const int lastCol = std::min(Grid->columnCount() - 1, Grid->leftCol() + Grid->visibleColCount());
    auto invalidate = [this, lastCol](int fromRow, int toRow) {
        // Rows outside the grid are pulled to its edge; clamp needs at least one grid row here.
        fromRow = std::clamp(fromRow, 0, Grid->rowCount() - 1);
        toRow = std::clamp(toRow, 0, Grid->rowCount() - 1);
        QRect r;
        for (int row : {fromRow, toRow})
            for (int col : {0, lastCol}) {
                const QRect c = Grid->cellRect(col, row);
                if (!c.isEmpty()) r = r.united(c);
            }
        // With none of the four corner cells in view there is no area to go by, so the whole
        // viewport is repainted.
        if (r.isValid()) Grid->viewport()->update(r.adjusted(-1, -1, 1, 1));
        else Grid->viewport()->update();
    };
    invalidate(top + v - t - 1, top + v);
    invalidate(std::max(1, LastVisibleRow - t), LastVisibleRow + t + 1);
    // Stored last, as the second invalidate needs the previous value.
    LastVisibleRow = top + v - 1;
    // The editor does not follow the scrolled cell.
    GridEditorMode(false);
}

// The newest entry decides who undoes: if it belongs to another document, that window is brought
// to the front and does the undo there. If no such window comes back, nothing is undone.
void TMDIChild::UndoClick() {
    UndoStack& journal = Journal();
    if (journal.Empty()) return;
    const Document* owner = journal.Newest().Window;
    if (owner == &Doc) {
        UndoLast();
        return;
    }
    if (auto* w = qobject_cast<TMDIChild*>(frame_.BringDocumentToFront(owner))) w->UndoLast();
}

void TMDIChild::UndoLast() {
    GridEditorMode(false);
    UndoStack& journal = Journal();
    if (journal.Empty() || journal.Newest().Window != &Doc) return;
    const UndoResult r = journal.UndoLast(Defs(), nullptr);
    if (r.EntriesUndone == 0) return;
    Modified = true;
    Outline1->UpdateImages();
    // The undo may have removed the sheet's node, so it is selected only while the tree still has
    // one.
    if (r.Select && NodeOf(r.Select)) SelectSheet(r.Select);
    CalcExecute(SelectedSheet());
    ViewRefresh(SelectedNode());
    Grid->repaintBody();
}

}  // namespace tavix
