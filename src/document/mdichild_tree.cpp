// The sheet tree's selection, the page and view tabs, and the tree toggle.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

#include "document/docnames.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/sheetops.h"

namespace tavix {

void TMDIChild::Outline1Changing(TSheetNode* node) {
    editor_.Hide();
    mouse_.Selection = QRect(ui_.Grid->leftCol(), 1, 1, 1);
    ui_.Grid->setSelection(mouse_.Selection);
    // An empty breakdown stops being a sheet once it is left.
    ApplyResult(DissolveEmptySheet(commands_.Edit(), node ? node->Data() : nullptr));
}

void TMDIChild::Outline1Change(TSheetNode* node) {
    mouse_.State = 0;
    if (!node) return;
    QString path;
    for (QTreeWidgetItem* p = node; p && p->parent(); p = p->parent())
        path = path.isEmpty() ? p->text(0) : p->text(0) + QLatin1Char('/') + path;
    setWindowTitle(WindowCaption(doc_.DocKind, doc_.DocName, path));
    ui_.Outline1->SetLines(ui_.Outline1->NodeCount() >= 2);
    const QPoint cur = ui_.Grid->currentCell();
    if (cur.y() < SheetGrid::FixedRows) ui_.Grid->setCurrentCell(cur.x(), SheetGrid::FixedRows);
    ui_.edtTInp->setProperty("Tag", 0);
    fields_.PlaceTitle();
    ui_.Grid->setTopRow(1);
    tabs_.SetTabs();
    SetMenuItems();
    ViewRefresh(node);
    UpdateCommands();
}

void TMDIChild::tabHeadChange() {
    // What was typed into the cell is kept, as when the cell is left.
    GridEditorMode(false);
    const int page = ui_.tabHead->currentIndex();
    if (page >= 0 && page < ui_.Notebook1->count()) ui_.Notebook1->setCurrentIndex(page);
    ui_.pnlFoot->setVisible(page != ui_.tabHead->count() - 1);
    KeyboardToPage();
    UpdateCommands();
}

void TMDIChild::TabSet1Change(int newTab) {
    if (newTab < 0) return;
    // Committed under the view it was typed in.
    GridEditorMode(false);
    tabs_.Index = newTab;
    tabs_.FormDisplay();
    ViewRefresh(SelectedNode());
    KeyboardToPage();
}

void TMDIChild::KeyboardToPage() {
    // The press on a tab hands the focus to the window around the tab bar
    // (the frame's sub-window), which commits the cell editor by leaving it;
    // the keyboard must not stay there, nor in the closed editor or on a
    // page no longer shown. Elsewhere (the tree, a field) it stays.
    QWidget* f = QApplication::focusWidget();
    if (f && window() != f->window()) return;
    const bool lost = !f || f == this || f->isAncestorOf(this) || (f == ui_.edtInp && !EditorOpen()) || !f->isVisible() ||
                      (!ui_.Notebook1->currentWidget()->isAncestorOf(f) && ui_.Notebook1->isAncestorOf(f));
    if (!lost) return;
    const bool sheetPage = ui_.tabHead->currentIndex() == ui_.tabHead->count() - 1;
    QWidget* to = sheetPage ? static_cast<QWidget*>(ui_.Grid) : static_cast<QWidget*>(ui_.edtFInp);
    if (to->isVisible()) to->setFocus(Qt::OtherFocusReason);
}

}  // namespace tavix
