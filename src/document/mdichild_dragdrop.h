// Drag and drop of the document window: sheets dragged from the sheet tree,
// rows dragged from the grid and records from the table reference window,
// dropped on a tree node or a grid row of any document window.
#pragma once

#include <optional>

#include <QPoint>
#include <Qt>

class QEvent;

namespace tavix {

class TMDIChild;
class TSheetNode;
struct DragPayload;
struct DragSource;
struct EditResult;

class WindowDragDrop {
public:
    explicit WindowDragDrop(TMDIChild& window) : w_(window) {}

    // After the grid and the tree are built: both take drops, the tree's nodes can be dragged.
    void Connect();
    // The grid's row selection is dragged (a press inside it, then a move).
    void StartGridDrag();

private:
    void StartTreeDrag();
    bool GridEvent(QEvent* event);
    bool TreeEvent(QEvent* event);
    // The action a drop would take (its cursor); IgnoreAction: no drop.
    Qt::DropAction GridOver(const DragPayload& payload);
    Qt::DropAction TreeOver(const DragPayload& payload, bool ctrl);
    void GridDrop(const DragPayload& payload, const QPoint& pos);
    void TreeDrop(const DragPayload& payload, const QPoint& pos, bool ctrl);
    // What was dragged, read from the window it started in as that window
    // is now; none when the window is gone.
    std::optional<DragSource> SourceOf(const DragPayload& payload);
    // A drop's result, with the mouse state idle.
    void ApplyDrop(const EditResult& result);
    // Marks the node under a drag (none: no mark).
    void SetDropTarget(TSheetNode* node);

    TMDIChild& w_;
    bool treeArmed_ = false;  // a press on a node: moving drags its sheet
    QPoint treeFrom_;
    TSheetNode* dropTarget_ = nullptr;  // the node a drop on the tree would go to, marked
};

}  // namespace tavix
