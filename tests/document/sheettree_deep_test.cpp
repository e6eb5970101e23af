// The sheet tree holding a breakdown 100,000 levels deep: building it,
// taking a deep branch away and tearing the whole tree down must neither
// recurse once per level (the stack would not survive) nor leave a record
// pointing at a node that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/sheettree.h"
#include "engine/record.h"

using namespace tavix;

namespace {

constexpr int Depth = 100000;

struct DeepChain {
    std::vector<std::unique_ptr<TData>> records;
    std::vector<TSheetNode*> nodes;
    explicit DeepChain(TSheetTree& tree) {
        TSheetNode* parent = nullptr;
        for (int i = 0; i < Depth; ++i) {
            records.push_back(NewRecord(1));
            parent = tree.AddSheetNode(parent, records.back().get(), QStringLiteral("s"));
            nodes.push_back(parent);
        }
        tree.UpdateImages();
    }
};

TEST(SheetTreeDeep, ADeepBranchIsTakenAwayAndTheTreeTornDownWithoutRecursion) {
    auto tree = std::make_unique<TSheetTree>();
    DeepChain chain(*tree);
    ASSERT_EQ(chain.records.back()->TreeNode, chain.nodes.back());
    EXPECT_EQ(tree->TopNode(0), chain.nodes.front());

    // Everything below the second level goes; the top and its child stay.
    tree->DeleteNode(chain.nodes[2]);
    EXPECT_EQ(chain.nodes[1]->childCount(), 0);
    EXPECT_EQ(tree->NodeCount(), 2);
    for (int i : {2, 3, Depth / 2, Depth - 1}) EXPECT_EQ(chain.records[i]->TreeNode, nullptr) << i;
    EXPECT_EQ(chain.records[1]->TreeNode, chain.nodes[1]);

    // A second deep chain beside the first, then the whole tree goes.
    DeepChain second(*tree);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    tree.reset();
    for (int i : {0, 1}) EXPECT_EQ(chain.records[i]->TreeNode, nullptr) << i;
    for (int i : {0, 1, Depth - 1}) EXPECT_EQ(second.records[i]->TreeNode, nullptr) << i;
}

}  // namespace
