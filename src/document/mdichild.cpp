// Making the document window and the refresh glue between the
// records, the forms, the grid and the frame.
#include "document/mdichild.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "definitions/views.h"
#include "document/commands/commandtable.h"
#include "document/docnames.h"
#include "document/inputedit.h"
#include "document/mdichild_build.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "engine/celledit.h"
#include "engine/numbertext.h"
#include "engine/recalc.h"
#include "engine/sheetops.h"
#include "engine/undo.h"
#include "reference/waitcursor.h"

namespace tavix {

QFont WindowFont() {
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPixelSize(13);
    return f;
}

QFont TabSetFont() {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    return f;
}

// pixelSize is -1 for a font sized in points; the resolved font then supplies the height.
// WindowFont gives 13 directly.
int FontHeight(const QFont& font) {
    return std::abs(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
}

TMDIChild* TMDIChild::Create(DocumentFrame& frame, const AppContext& context, QWidget* parent) {
    // Undo entries name their window's document: one journal serves every window.
    if (!context.Defs || !context.Undo) return nullptr;
    auto* w = new TMDIChild(frame, context, parent);
    if (!WindowBuilder(*w).FormInit()) {
        delete w;
        return nullptr;
    }
    return w;
}

TMDIChild::TMDIChild(DocumentFrame& frame, const AppContext& context, QWidget* parent)
    : DocumentWindow(parent), frame_(frame), ctx_(context) {
    WindowBuilder(*this).BuildControls();
    menus_.Build();
}

TMDIChild::~TMDIChild() {
    // Commands must not look at a window being taken apart.
    closed_ = true;
    // Entries of this window must not outlive its records and tree.
    Journal().DropWindowUndo(&doc_.Records);
    // Nodes point at records: take the tree down while the records live.
    if (ui_.Outline1) {
        ui_.Outline1->blockSignals(true);
        delete ui_.Outline1;
        ui_.Outline1 = nullptr;
    }
    if (ui_.Grid) ui_.Grid->setSheet(nullptr);
}

const Definitions& TMDIChild::Defs() const { return ctx_.Defs->Defs; }
const std::vector<TView>& TMDIChild::Views() const { return ctx_.Defs->Views.Views; }

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.tabHeadPanel && event->type() == QEvent::Resize) ui_.FitFormFoot();
    if (watched == ui_.Grid) {
        if (event->type() == QEvent::FocusIn) editor_.GridEnter();
        if (event->type() == QEvent::InputMethod) {
            // Text composed by an input method opens the editor like a typed key.
            auto* im = static_cast<QInputMethodEvent*>(event);
            if (!im->commitString().isEmpty()) {
                const QPoint cur = ui_.Grid->currentCell();
                if (CellEditable(ui_.Grid->recordAt(cur.y()).Record, ui_.Grid->catalogueColumn(cur.x()))) {
                    GridEditorMode(true);
                    if (EditorOpen()) {
                        auto* copy = new QInputMethodEvent(QString(), {});
                        copy->setCommitString(im->commitString());
                        QCoreApplication::postEvent(ui_.edtInp, copy);
                    }
                }
                return true;
            }
        }
    }
    return DocumentWindow::eventFilter(watched, event);
}

void TMDIChild::showEvent(QShowEvent* event) {
    DocumentWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        // The window fills the frame's client area at first.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            const QSize client = frame_.ClientSize();
            const int fw = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
            sub->setGeometry(0, 0, client.width() - fw, client.height() - 2 * fw);
        }
        ui_.Outline1->setFocus();
    }
}

TSheetNode* TMDIChild::SelectedNode() const { return ui_.Outline1 ? ui_.Outline1->Selected() : nullptr; }

TData* TMDIChild::SelectedSheet() const {
    TSheetNode* n = SelectedNode();
    return n ? n->Data() : nullptr;
}

TData* TMDIChild::SummarySheet() const {
    if (ui_.Outline1)
        if (TSheetNode* n = ui_.Outline1->TopNode(0)) return n->Data();
    for (const auto& r : doc_.Records.DataList)
        if (r->ParentSeq == 0 && r->Kind == 0) return r.get();
    return nullptr;
}

FocusRole TMDIChild::FocusRoleOf(const QWidget* w) const {
    // A menu opened by its key holds the focus in the menu bar; the keys go
    // back to the window's widget when the menu closes.
    if (qobject_cast<const QMenuBar*>(w)) w = focusWidget();
    if (!w || !isAncestorOf(w)) return FocusRole::None;
    if (w == ui_.edtInp) return FocusRole::CellEditor;
    if (w == ui_.edtFInp) return FocusRole::SummaryField;
    if (w == ui_.edtTInp) return FocusRole::TitleField;
    if (w == ui_.Grid || ui_.Grid->isAncestorOf(w)) return FocusRole::Grid;
    if (w == ui_.Outline1 || ui_.Outline1->isAncestorOf(w)) return FocusRole::Tree;
    return FocusRole::Other;
}

GridRowRef TMDIChild::GetData(int row) const {
    if (FocusRoleOf(QApplication::focusWidget()) == FocusRole::SummaryField) return {SummarySheet(), false};
    return ui_.Grid->recordAt(row);
}

// The record behind a focused form field; null tells callers that the focus is in the grid, the
// tree or elsewhere.
TData* TMDIChild::GetData2() const {
    switch (FocusRoleOf(QApplication::focusWidget())) {
    case FocusRole::SummaryField: return SummarySheet();
    case FocusRole::TitleField: return SelectedSheet();
    default: return nullptr;
    }
}

void TMDIChild::DescribeState(CommandState& s) const {
    s.Target = commands_.Target();
    s.EditorOpen = EditorOpen();
    s.SheetPage = ui_.tabHead->currentIndex() == ui_.tabHead->count() - 1;
    s.TreeShown = !ui_.pnlTree->isHidden();
    s.CanRedo = Journal().CanRedo();
}

// The destructor sets closed_ first, so signals arriving during teardown stop here.
void TMDIChild::UpdateCommands() {
    if (!closed_) frame_.Commands().UpdateState();
}

void TMDIChild::ApplyResult(const EditResult& r) {
    doc_.Apply(r);
    if (r.TreeChanged) ui_.Outline1->UpdateImages();
    if (r.Show && NodeOf(r.Show)) nav_.SelectSheet(r.Show);
    const bool rows = !r.Added.empty() || !r.Removed.empty() || r.TreeChanged;
    if (rows) ui_.Grid->refresh();
    if (r.GridRow > 0) {
        ui_.Grid->setCurrentCell(std::max(SheetGrid::FixedCols, ui_.Grid->currentCell().x()), r.GridRow);
        // A row the band of total rows would cover is scrolled to just above it.
        const TData* sheet = ui_.Grid->sheet();
        const int totals = sheet ? CountList(sheet->TotalRows) : 0;
        ui_.Grid->setTopRow(TopRowAboveBand(r.GridRow, ui_.Grid->topRow(), ui_.Grid->visibleRowCount(), totals));
    }
    if (r.KeepFieldText) {
        // The forms would put the stored values back over the editor's text.
    } else if (r.Recalculated) {
        values_.RefreshAfterCalc();
    } else if (!r.Changed.empty()) {
        // The forms show the summary sheet's and the selected sheet's cells.
        const TData* summary = SummarySheet();
        const TData* selected = SelectedSheet();
        for (const TData* p : r.Changed)
            if (p == summary || p == selected) {
                values_.RecalcForm();
                break;
            }
    }
    if (rows || r.Recalculated || !r.Changed.empty()) ui_.Grid->repaintBody();
    if (r.ShownSheetChanged) nav_.ViewRefresh(SelectedNode());
    if (!r.Message.empty())
        ShowMessage(this, ToQString(r.Message),
                    r.Icon == MessageIcon::Error ? MsgIcon::Error : MsgIcon::Information);
    // After the message: its closing hands the keyboard back to its parent,
    // which may be a dialog on top (a search dialog) rather than this window.
    switch (r.Focus) {
    case FocusBack::Keep: break;
    case FocusBack::Grid:
        ui_.Grid->setFocus(Qt::OtherFocusReason);
        mouse_.State = 0;
        break;
    case FocusBack::SheetPage: FocusGrid(); break;
    }
    if (r.Beep) QApplication::beep();
    // The message panel speaks of the current cell's value; the caption of
    // the sheet shown, which a renamed row or sheet changes.
    if (r.ChangedAnything()) {
        values_.SetStatus();
        nav_.ShowCaption(SelectedNode());
    }
    UpdateCommands();
}

void TMDIChild::FormActivate() {
    // The tool bar follows the active window: its commands and their checks.
    UpdateCommands();
    values_.Bind();
}

}  // namespace tavix
