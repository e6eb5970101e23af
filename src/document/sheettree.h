// The sheet tree of a document window: one node per sheet, the node's data
// the record that owns the sheet, the record's TreeNode the node.
#pragma once

#include <map>
#include <string>
#include <utility>

#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include "engine/record.h"
#include "engine/templates.h"
#include "engine/undo.h"

namespace tavix {

struct Definitions;

class TSheetNode : public QTreeWidgetItem, public TreeNodeRef {
public:
    explicit TSheetNode(TData* record);
    ~TSheetNode() override;

    TData* Data() const { return record_; }
    // Forgets the record (its TreeNode is left to the caller).
    void Detach() { record_ = nullptr; }
    void SetCaption(const std::string& caption) override;
    QString Caption() const { return text(0); }
    // Image shown for the node's state; -1 until first chosen.
    int ImageIndex = -1;
    int SelectedIndex = -1;

private:
    TData* record_;
};

// The node that shows record, or none.
TSheetNode* NodeOf(const TData* record);
// 0 for a top-level node, 1 below it, ...
int NodeLevel(const QTreeWidgetItem* node);

// The window's image list: 0 sheet with sub-sheets, 1 the same selected,
// 2 sheet without sub-sheets, 3 and 5 unused, 4/6/7 row markers of the grid,
// 8/9 top sheet of a further tree class with sub-sheets (selected/normal),
// 10 the same without sub-sheets.
QPixmap SheetImage(int index);

// Image of a node for its state: (normal, selected). A node with no record
// keeps what it had.
struct NodeImages {
    int Normal = -1;
    int Selected = -1;
};
NodeImages ChooseNodeImages(const TSheetNode* node);

class TSheetTree : public QTreeWidget, public SheetNodes {
    Q_OBJECT
public:
    explicit TSheetTree(QWidget* parent = nullptr);
    ~TSheetTree() override;

    // A node for record as the last child of parent (last top-level node when
    // parent is none); sets record->TreeNode.
    TSheetNode* AddSheetNode(TSheetNode* parent, TData* record, const QString& caption);
    // SubtreeNodes: the same for copies of breakdowns.
    TreeNodeRef* AddNode(TreeNodeRef* parent, const std::string& caption, TData* record) override;
    // SheetNodes: a node placed before `before` (last child without), and the
    // removal of a node with everything below it.
    TreeNodeRef* InsertNode(TreeNodeRef* parent, TreeNodeRef* before, const std::string& caption,
                            TData* record) override;
    void RemoveNode(TreeNodeRef* node) override;
    // Deletes a node with everything below it; their records lose their TreeNode.
    // When the selection was inside, it moves to the node's parent without the
    // change signals, and CurrentRemoved follows.
    void DeleteNode(TSheetNode* node);

    TSheetNode* Selected() const;
    TSheetNode* TopNode(int i) const;
    int NodeCount() const;

    // Lines (branch decoration) are shown only from two nodes on.
    void SetLines(bool on);
    bool Lines() const { return lines_; }
    // Chooses every node's images again (after nodes were added or removed).
    void UpdateImages();

signals:
    // The selected node was deleted; the selection is now its parent (or none).
    void CurrentRemoved();

private:
    void ForgetRecords(QTreeWidgetItem* item);
    void NodeAdded(TSheetNode* node);
    // The images of one node for its state.
    void SetNodeImages(TSheetNode* node);
    // Whether the tree holds two nodes or more (lines shown), without counting them.
    bool HasTwoNodes() const;
    bool lines_ = false;
    std::map<std::pair<int, int>, QIcon> icons_;
};

}  // namespace tavix
