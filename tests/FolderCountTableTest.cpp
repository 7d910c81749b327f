// The view's table of counted folders: what was kept is found again through every growth of
// the table, and nothing else is found.
#include "model/FolderNode.h"
#include "view/FolderCountTable.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(FolderCountTable, KeepsEveryFolderThroughItsGrowth) {
    std::vector<FolderNode> folders(3000);
    FolderCountTable table;
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(&folders[0]), nullptr);
    table.Clear(10); // far fewer than will come: the table grows several times
    for (std::size_t i = 0; i < folders.size(); i += 2)
        table.Insert(&folders[i], {i, i + 1});
    EXPECT_FALSE(table.Empty());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderCountTable::Counts* kept = table.Find(&folders[i]);
        if (i % 2 != 0) {
            EXPECT_EQ(kept, nullptr) << i;
            continue;
        }
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_EQ(kept->files, i);
        EXPECT_EQ(kept->folders, i + 1);
    }
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(&folders[0]), nullptr);
}

} // namespace
