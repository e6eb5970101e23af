/*
 * Keeps the tree of sheets, in which a node may hold a record and that record's TreeNode points
 * back at the node. AddNode, InsertNode and DeleteNode keep both pointers in step, then choose new
 * images for the nodes concerned and switch the lines on or off. Deleting moves the selection out
 * of the branch first, then cuts the ties to the records, and only then frees the items. Icons are
 * drawn in code and shared by nodes that show the same pair of images.
 */
#include "document/sheettree.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>

#include <vector>

#include "definitions/enginetext.h"
#include "document/sheetgrid.h"

namespace tavix {

TSheetNode::TSheetNode(TData* record) : record_(record) {}

TSheetNode::~TSheetNode() {
    // The pointer is cleared only if it still names this node, since the record may have been
    // given another node meanwhile. The record must still be alive here unless Detach was called
    // before.
    if (record_ && record_->TreeNode == this) record_->TreeNode = nullptr;
}

void TSheetNode::SetCaption(const std::string& caption) { setText(0, ToQString(caption)); }

TSheetNode* NodeOf(const TData* record) {
    return record ? dynamic_cast<TSheetNode*>(record->TreeNode) : nullptr;
}

int NodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

namespace {

// A closed folder, an open folder or a sheet of paper, in the colours of a tree class.
enum class Shape { Closed, Open, Page };

QPixmap Draw(Shape shape, QColor body, QColor edge) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(edge);
    p.setBrush(body);
    switch (shape) {
    case Shape::Closed:
        // An outline drawn with a one-pixel pen covers one pixel more than the size given, so this
        // body spans x 1 to 14 and y 4 to 13, and the tab above it shares the line at y 4.
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case Shape::Open:
        p.drawRect(1, 3, 11, 10);
        // The front flap is a lighter shade, drawn over the body so that the folder looks open.
        p.setBrush(body.lighter(130));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)}));
        break;
    case Shape::Page:
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
        p.setPen(body.darker(120));
        for (int y = 5; y <= 11; y += 3) p.drawLine(5, y, 11, y);
        break;
    }
    return pm;
}

}  // namespace

QPixmap SheetImage(int index) {
    static const QColor firstBody(0xF0, 0xC8, 0x50), firstEdge(0x80, 0x60, 0x10);
    static const QColor otherBody(0x70, 0xB0, 0x70), otherEdge(0x20, 0x60, 0x20);
    switch (index) {
    case 0: return Draw(Shape::Closed, firstBody, firstEdge);
    case 1: return Draw(Shape::Open, firstBody, firstEdge);
    case 2: return Draw(Shape::Page, firstBody, firstEdge);
    // These come from the grid, so that a row marker looks the same in both places. Numbers
    // without a picture get a transparent pixmap below, not a null one.
    case 4:
    case 6:
    case 7: return SheetGrid::RowImage(index);
    case 8: return Draw(Shape::Open, otherBody, otherEdge);
    case 9: return Draw(Shape::Closed, otherBody, otherEdge);
    case 10: return Draw(Shape::Page, otherBody, otherEdge);
    default: {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        return pm;
    }
    }
}

NodeImages ChooseNodeImages(const TSheetNode* node) {
    if (!node) return {};
    if (!node->Data()) return {node->ImageIndex, node->SelectedIndex};
    const bool children = node->childCount() > 0;
    // Only top-level nodes show the colours of a further tree class. A top node of such a class
    // with children gets {9, 8}, while the nodes under it use the first set, {0, 1} or {2, 2}.
    if (!node->parent() && TreeClassIndex(node->Data()) != 0) return children ? NodeImages{9, 8} : NodeImages{10, 10};
    return children ? NodeImages{0, 1} : NodeImages{2, 2};
}

TSheetTree::TSheetTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("Outline1");
    setColumnCount(1);
    header()->hide();
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    SetLines(false);
}

namespace {

// Deletes an item taken out of its tree with everything below it, leaf
// first: an item deletes its children recursively, which a tree 100,000
// levels deep would not survive.
void DeleteSubtree(QTreeWidgetItem* root) {
    std::vector<QTreeWidgetItem*> stack{root};
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        // An item stays on the stack until its last child is gone. For A over B over C the stack
        // grows to A, B, C, and then C, B and A are deleted in that order, each with no children
        // left to recurse into.
        if (item->childCount() > 0) {
            stack.push_back(item->child(0));
        } else {
            stack.pop_back();
            delete item;  // leaves its parent's child list from the front
        }
    }
}

}  // namespace

TSheetTree::~TSheetTree() {
    // Records outlive nothing here, but a record must never point at a dead node.
    for (int i = 0; i < topLevelItemCount(); ++i) ForgetRecords(topLevelItem(i));
    // Taking items out changes the current item, and no handler should hear of that while the tree
    // is being destroyed.
    blockSignals(true);
    while (topLevelItemCount() > 0) DeleteSubtree(takeTopLevelItem(topLevelItemCount() - 1));
}

void TSheetTree::ForgetRecords(QTreeWidgetItem* root) {
    // The stack replaces recursion for the same reason as in DeleteSubtree: depth is limited by
    // memory, not by the call stack.
    std::vector<QTreeWidgetItem*> stack{root};
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (auto* n = dynamic_cast<TSheetNode*>(item)) {
            if (n->Data() && n->Data()->TreeNode == n) n->Data()->TreeNode = nullptr;
            // A detached node no longer touches the record in its destructor.
            n->Detach();
        }
        for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
    }
}

// Sets neither images nor lines. AddNode does so through NodeAdded; a direct caller has to follow
// up with UpdateImages and SetLines.
TSheetNode* TSheetTree::AddSheetNode(TSheetNode* parent, TData* record, const QString& caption) {
    auto* node = new TSheetNode(record);
    node->setText(0, caption);
    if (parent) parent->addChild(node);
    else addTopLevelItem(node);
    if (record) record->TreeNode = node;
    return node;
}

TreeNodeRef* TSheetTree::AddNode(TreeNodeRef* parent, const std::string& caption, TData* record) {
    TSheetNode* node = AddSheetNode(dynamic_cast<TSheetNode*>(parent), record, ToQString(caption));
    NodeAdded(node);
    return node;
}

TreeNodeRef* TSheetTree::InsertNode(TreeNodeRef* parent, TreeNodeRef* before, const std::string& caption,
                                    TData* record) {
    auto* p = dynamic_cast<TSheetNode*>(parent);
    auto* b = dynamic_cast<TSheetNode*>(before);
    auto* node = new TSheetNode(record);
    node->setText(0, ToQString(caption));
    // The index is -1 when there is no node to go before, or when that node is not a child of the
    // given parent; the new node is then put last.
    const int at = b ? (p ? p->indexOfChild(b) : indexOfTopLevelItem(b)) : -1;
    if (p) {
        if (at >= 0) p->insertChild(at, node);
        else p->addChild(node);
    } else {
        if (at >= 0) insertTopLevelItem(at, node);
        else addTopLevelItem(node);
    }
    if (record) record->TreeNode = node;
    NodeAdded(node);
    return node;
}

// Only the new node and its parent can change their images: a copied
// breakdown of many sheets costs one step per node, not one tree walk each.
void TSheetTree::NodeAdded(TSheetNode* node) {
    SetNodeImages(node);
    SetNodeImages(dynamic_cast<TSheetNode*>(node->parent()));
    SetLines(HasTwoNodes());
}

void TSheetTree::RemoveNode(TreeNodeRef* node) { DeleteNode(dynamic_cast<TSheetNode*>(node)); }

void TSheetTree::DeleteNode(TSheetNode* node) {
    if (!node) return;
    bool lostCurrent = false;
    // Walks up from the current item: the selection is lost if the node is that item or one of its
    // ancestors.
    for (QTreeWidgetItem* c = currentItem(); c; c = c->parent())
        if (c == node) lostCurrent = true;
    if (lostCurrent) {
        // The window decides what to show next; no change handlers run on a
        // node that is going.
        const bool was = blockSignals(true);
        setCurrentItem(node->parent());
        blockSignals(was);
    }
    ForgetRecords(node);
    // The parent is noted now because the node will be gone afterwards, and losing its last child
    // changes the parent's images.
    auto* parent = dynamic_cast<TSheetNode*>(node->parent());
    {
        const bool was = blockSignals(true);
        // The branch is taken out in one step, so the view is done with it before its items are
        // freed one by one.
        if (node->parent()) node->parent()->takeChild(node->parent()->indexOfChild(node));
        else takeTopLevelItem(indexOfTopLevelItem(node));
        DeleteSubtree(node);
        blockSignals(was);
    }
    SetNodeImages(parent);
    SetLines(HasTwoNodes());
    // Sent last, when the branch is gone and images and lines are right again, so a handler can
    // use the tree freely.
    if (lostCurrent) emit CurrentRemoved();
}

TSheetNode* TSheetTree::Selected() const { return dynamic_cast<TSheetNode*>(currentItem()); }

TSheetNode* TSheetTree::TopNode(int i) const {
    return i >= 0 && i < topLevelItemCount() ? dynamic_cast<TSheetNode*>(topLevelItem(i)) : nullptr;
}

int TSheetTree::NodeCount() const {
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<TSheetTree*>(this)); *it; ++it) ++n;
    return n;
}

bool TSheetTree::HasTwoNodes() const {
    const int tops = topLevelItemCount();
    // A second node is either another top-level node or a child of the only one, so looking at the
    // first two levels is enough.
    return tops >= 2 || (tops == 1 && topLevelItem(0)->childCount() > 0);
}

void TSheetTree::SetLines(bool on) {
    lines_ = on;
    setRootIsDecorated(on);
}

void TSheetTree::SetNodeImages(TSheetNode* n) {
    if (!n) return;
    const NodeImages img = ChooseNodeImages(n);
    // A node with no record gets its own pair back from ChooseNodeImages, so it returns here and
    // its icon is left alone.
    if (img.Normal == n->ImageIndex && img.Selected == n->SelectedIndex) return;
    n->ImageIndex = img.Normal;
    n->SelectedIndex = img.Selected;
    // One icon per pair of images: painting two pictures for every node of a
    // large tree would cost seconds.
    auto found = icons_.find({img.Normal, img.Selected});
    if (found == icons_.end()) {
        QIcon icon;
        if (img.Normal >= 0) icon.addPixmap(SheetImage(img.Normal), QIcon::Normal);
        if (img.Selected >= 0) icon.addPixmap(SheetImage(img.Selected), QIcon::Selected);
        found = icons_.emplace(std::make_pair(img.Normal, img.Selected), icon).first;
    }
    n->setIcon(0, found->second);
}

void TSheetTree::UpdateImages() {
    for (QTreeWidgetItemIterator it(this); *it; ++it) SetNodeImages(dynamic_cast<TSheetNode*>(*it));
}

}  // namespace tavix
