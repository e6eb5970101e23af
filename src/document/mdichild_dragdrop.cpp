// Drag and drop: sheets dragged from the sheet tree, rows dragged from the
// grid and records from the table reference window, dropped on a tree node
// or a grid row of any document window. What a drop does is the engine's
// (DropOnTree, DropOnGrid); here the source is found and the result shown.
#include <functional>

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include "definitions/enginetext.h"
#include "document/messagebox.h"
#include "document/mdichild.h"
#include "document/mdichild_dragdrop.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "engine/clipboardtext.h"
#include "engine/dropops.h"
#include "engine/reference.h"
#include "reference/dragpayload.h"

namespace tavix {

namespace {

// Runs a function on the events of a widget it does not own.
class EventTap : public QObject {
public:
    EventTap(QObject* watched, std::function<bool(QEvent*)> fn) : QObject(watched), fn_(std::move(fn)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override { return fn_(e); }

private:
    std::function<bool(QEvent*)> fn_;
};

bool IsDragEvent(const QEvent* e) {
    return e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop;
}

bool EndsDrag(const QEvent* e) { return e->type() == QEvent::DragLeave || e->type() == QEvent::Drop; }

bool CtrlHeld(const QDropEvent* e) { return e->modifiers() & Qt::ControlModifier; }

// Answers a drag event with the action a drop would take; the drop is
// carried out by `drop` when it is one.
bool AnswerDrag(QEvent* e, const std::function<Qt::DropAction(const DragPayload&, const QPoint&, bool)>& over,
                const std::function<void(const DragPayload&, const QPoint&, bool)>& drop) {
    auto* d = static_cast<QDropEvent*>(e);
    const std::optional<DragPayload> payload = ReadDragData(d->mimeData());
    const QPoint pos = d->position().toPoint();
    const Qt::DropAction action = payload ? over(*payload, pos, CtrlHeld(d)) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        // Entering is accepted for whatever is ours, so that moves follow.
        if (e->type() == QEvent::DragEnter && payload) d->acceptProposedAction();
        else d->ignore();
        return true;
    }
    d->setDropAction(action);
    d->accept();
    if (e->type() == QEvent::Drop) drop(*payload, pos, CtrlHeld(d));
    return true;
}

}  // namespace

void WindowDragDrop::Connect() {
    w_.ui_.Grid->viewport()->setAcceptDrops(true);
    new EventTap(w_.ui_.Grid->viewport(), [this](QEvent* e) { return IsDragEvent(e) && GridEvent(e); });
    w_.ui_.Outline1->setAcceptDrops(true);
    w_.ui_.Outline1->viewport()->setAcceptDrops(true);
    new EventTap(w_.ui_.Outline1->viewport(), [this](QEvent* e) {
        if (IsDragEvent(e) || EndsDrag(e)) {
            const bool done = IsDragEvent(e) && TreeEvent(e);
            if (EndsDrag(e)) SetDropTarget(nullptr);
            return done;
        }
        // Any node can be dragged: a press selects it, a move with the button held drags it.
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            treeArmed_ = m->button() == Qt::LeftButton && w_.ui_.Outline1->itemAt(m->position().toPoint());
            treeFrom_ = m->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!treeArmed_ || !(m->buttons() & Qt::LeftButton)) return false;
            if ((m->position().toPoint() - treeFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                treeArmed_ = false;
                StartTreeDrag();
            }
            return true;  // the selection stays on the pressed node
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: treeArmed_ = false; return false;
        default: return false;
        }
    });
}

void WindowDragDrop::StartGridDrag() {
    TData* sheet = w_.SelectedSheet();
    if (!sheet) return;
    w_.mouse_.StopScroll();
    const QRect sel = w_.ui_.Grid->selection();
    if (DraggedRows(sheet, sel.top(), sel.bottom()).empty()) return;
    // A spreadsheet takes the rows as the clipboard's whole-row lines.
    CommandTarget rows;
    rows.Sheet = sheet;
    rows.Left = 0;
    rows.Top = sel.top();
    rows.Right = w_.ui_.Grid->columnCount() - 1;
    rows.Bottom = sel.bottom();
    const std::string text = CopyText(rows);
    DragPayload payload;
    payload.Kind = DragKind::Grid;
    payload.Doc = &w_.doc_.Records;
    auto* drag = new QDrag(w_.ui_.Grid);
    drag->setMimeData(DragData(payload, ToQString(text)));
    drag->setPixmap(SheetGrid::RowImage(6));
    RunDrag(*drag, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    w_.mouse_.State = 0;
}

void WindowDragDrop::StartTreeDrag() {
    TSheetNode* node = w_.SelectedNode();
    if (!node || !node->Data()) return;
    DragPayload payload;
    payload.Kind = DragKind::Tree;
    payload.Doc = &w_.doc_.Records;
    auto* drag = new QDrag(w_.ui_.Outline1);
    drag->setMimeData(DragData(payload));
    drag->setPixmap(SheetImage(2));
    RunDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

std::optional<DragSource> WindowDragDrop::SourceOf(const DragPayload& payload) {
    DragSource s;
    s.Kind = payload.Kind;
    if (payload.Kind == DragKind::Master) {
        // The columns the reference window's insert fills, by their catalogue names.
        for (auto& [name, text] : MasterRowCells(w_.Defs(), payload.Record)) s.Record.push_back({name, text});
        return s;
    }
    TMDIChild* w = w_.HoldsDocument(payload.Doc) ? &w_ : qobject_cast<TMDIChild*>(w_.frame_.WindowOf(payload.Doc));
    if (!w || w->Closing()) return std::nullopt;
    s.Doc = &w->doc_.Records;
    if (payload.Kind == DragKind::Tree) {
        TSheetNode* node = w->SelectedNode();
        if (!node || !node->Data()) return std::nullopt;
        s.Sheet = node->Data();
        return s;
    }
    s.Sheet = w->SelectedSheet();
    if (!s.Sheet) return std::nullopt;
    const QRect sel = w->ui_.Grid->selection();
    s.Rows = DraggedRows(s.Sheet, sel.top(), sel.bottom());
    return s;
}

// Cursors: a sheet of this tree moves, rows of this grid link (copy with
// Ctrl), everything else is copied.
Qt::DropAction WindowDragDrop::TreeOver(const DragPayload& payload, bool ctrl) {
    const std::optional<DragSource> s = SourceOf(payload);
    if (!s) return Qt::IgnoreAction;
    const bool own = s->Doc == &w_.doc_.Records;
    switch (s->Kind) {
    case DragKind::Tree: return own ? Qt::MoveAction : Qt::CopyAction;
    case DragKind::Grid: return own && !ctrl ? Qt::LinkAction : Qt::CopyAction;
    case DragKind::Master: return Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

// This window's own tree and grid drop nothing on its grid.
Qt::DropAction WindowDragDrop::GridOver(const DragPayload& payload) {
    const std::optional<DragSource> s = SourceOf(payload);
    if (!s || !w_.SelectedSheet()) return Qt::IgnoreAction;
    if (s->Kind != DragKind::Master && s->Doc == &w_.doc_.Records) return Qt::IgnoreAction;
    return Qt::CopyAction;
}

bool WindowDragDrop::TreeEvent(QEvent* e) {
    return AnswerDrag(
        e,
        [this](const DragPayload& p, const QPoint& pos, bool ctrl) {
            const Qt::DropAction action = w_.ui_.Outline1->itemAt(pos) ? TreeOver(p, ctrl) : Qt::IgnoreAction;
            SetDropTarget(action == Qt::IgnoreAction ? nullptr : dynamic_cast<TSheetNode*>(w_.ui_.Outline1->itemAt(pos)));
            return action;
        },
        [this](const DragPayload& p, const QPoint& pos, bool ctrl) { TreeDrop(p, pos, ctrl); });
}

bool WindowDragDrop::GridEvent(QEvent* e) {
    return AnswerDrag(
        e, [this](const DragPayload& p, const QPoint&, bool) { return GridOver(p); },
        [this](const DragPayload& p, const QPoint& pos, bool) { GridDrop(p, pos); });
}

void WindowDragDrop::TreeDrop(const DragPayload& payload, const QPoint& pos, bool ctrl) {
    SetDropTarget(nullptr);  // the drop may rebuild nodes
    auto* node = dynamic_cast<TSheetNode*>(w_.ui_.Outline1->itemAt(pos));
    const std::optional<DragSource> source = SourceOf(payload);
    w_.mouse_.State = 0;
    if (!node || !node->Data() || !source) return;
    w_.GridEditorMode(false);
    ApplyDrop(DropOnTree(w_.commands_.Edit(), *source, node->Data(), ctrl, w_.SelectedSheet(), w_.commands_.DefaultRowTemplate()));
}

void WindowDragDrop::GridDrop(const DragPayload& payload, const QPoint& pos) {
    TData* sheet = w_.SelectedSheet();
    const std::optional<DragSource> source = SourceOf(payload);
    w_.mouse_.State = 0;
    if (!sheet || !source) return;
    // The row under the drop point becomes current (on the header: the current row stays).
    const int x = w_.mouse_.RowNumberEdge() + SheetGrid::GridLineWidth;
    const QPoint cell = w_.ui_.Grid->cellAt(QPoint(x, pos.y()));
    const int row = cell.y() >= SheetGrid::FixedRows ? cell.y() : w_.ui_.Grid->currentCell().y();
    w_.ui_.Grid->setCurrentCell(w_.ui_.Grid->leftCol(), row);
    w_.GridEditorMode(false);
    ApplyDrop(DropOnGrid(w_.commands_.Edit(), *source, sheet, row, w_.commands_.DefaultRowTemplate()));
}

void WindowDragDrop::SetDropTarget(TSheetNode* node) {
    if (node == dropTarget_) return;
    if (dropTarget_) {
        dropTarget_->setBackground(0, QBrush());
        dropTarget_->setForeground(0, QBrush());
    }
    dropTarget_ = node;
    if (node) {
        node->setBackground(0, w_.ui_.Outline1->palette().brush(QPalette::Highlight));
        node->setForeground(0, w_.ui_.Outline1->palette().brush(QPalette::HighlightedText));
    }
}

void WindowDragDrop::ApplyDrop(const EditResult& result) {
    w_.mouse_.State = 0;
    w_.ApplyResult(result);
}

}  // namespace tavix
