// The sheet tree's selection, the page and view tabs, and the View toggles.
#include <QAction>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

#include "document/docnames.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"

namespace tavix {

void TMDIChild::Outline1Changing(TSheetNode* node) {
    EditEnabled();
    SelRect = QRect(Grid->leftCol(), 1, 1, 1);
    Grid->setSelection(SelRect);
    TData* sheet = node ? node->Data() : nullptr;
    // An empty breakdown stops being a sheet once it is left; its record stays a
    // plain row of its owner, its total rows stay in the DataList unsaved.
    if (sheet && sheet->ParentSeq != 0 && !sheet->Rows) {
        sheet->Rows = nullptr;
        sheet->TotalRows = nullptr;
        Outline1->DeleteNode(node);
        sheet->TreeNode = nullptr;
        Grid->viewport()->update();
    }
}

void TMDIChild::Outline1Change(TSheetNode* node) {
    MouseState = 0;
    if (!node) return;
    QString path;
    for (QTreeWidgetItem* p = node; p && p->parent(); p = p->parent())
        path = path.isEmpty() ? p->text(0) : p->text(0) + QLatin1Char('/') + path;
    setWindowTitle(WindowCaption(DocKind, DocName, path));
    frame_.SetButtonEnabled(QStringLiteral("Parent"), node->parent() != nullptr);
    Outline1->SetLines(Outline1->NodeCount() >= 2);
    const QPoint cur = Grid->currentCell();
    if (cur.y() < SheetGrid::FixedRows) Grid->setCurrentCell(cur.x(), SheetGrid::FixedRows);
    edtTInp->setProperty("Tag", 0);
    PlaceTitleEditor();
    Grid->setTopRow(1);
    SetTabs();
    SetMenuItems();
    ViewRefresh(node);
}

void TMDIChild::tabHeadChange() {
    EditEnabled();
    const int page = tabHead->currentIndex();
    if (page >= 0 && page < Notebook1->count()) Notebook1->setCurrentIndex(page);
    pnlFoot->setVisible(page != tabHead->count() - 1);
}

void TMDIChild::TabSet1Change(int newTab) {
    if (newTab < 0) return;
    EditEnabled();
    ViewIndex = newTab;
    FormDisplay();
    ViewRefresh(SelectedNode());
}

void TMDIChild::ToolBarClick() { frame_.SetToolBarVisible(!frame_.ToolBarVisible()); }

void TMDIChild::StatusBarClick() {
    QAction* s1 = MenuItem("S1");
    // The item's own check has already flipped when it was triggered.
    frame_.SetStatusBarVisible(s1->isChecked());
}

void TMDIChild::TreeClick() {
    QAction* v1 = MenuItem("V1");
    // The toggle flips the mark whether it came from the menu or elsewhere.
    const bool show = pnlTree->isHidden();
    v1->setChecked(show);
    pnlTree->setVisible(show);
    frame_.SetButtonChecked(QStringLiteral("btnView"), show);
    if (!show) Grid->setFocus();
}

}  // namespace tavix
