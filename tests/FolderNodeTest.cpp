// Folder records: the name rule, growth and trimming, the size sort, the folder sums and the
// links to the parent.
#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/NameArena.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// "entry7" and the like (appended, which keeps g++ 12 free of a false -Wrestrict at -O2).
std::string Numbered(const char* stem, std::size_t n) {
    std::string name = stem;
    name += std::to_string(n);
    return name;
}

std::string Copied(const std::string& name, bool nameRule) {
    std::unique_ptr<char[]> copy(
        CopyEntryName(name.data(), static_cast<std::uint32_t>(name.size()), nameRule));
    EXPECT_EQ(std::strlen(copy.get()), name.size()); // NUL-terminated right after the name
    return copy.get();
}

TEST(FolderNode, NameRule) {
    struct Case {
        std::string name;
        std::string ruled;
    };
    const Case cases[] = {
        {"WINDOWS", "Windows"},
        {"AUTOEXEC.BAT", "Autoexec.bat"},
        {"MSDOS.SYS", "Msdos.sys"},
        {"123ABC", "123abc"},
        {"_RESTORE", "_restore"},
        {"A", "A"},
        {"Program Files", "Program Files"},
        {"readme.TXT", "readme.TXT"},
        {"aBC", "aBC"},
        {"\xC4"
         "BC",
         "\xC4"
         "bc"},
        {"\xC4\xE4", "\xC4\xE4"}, // bytes above 127 are never letters
        {"[]@^`{", "[]@^`{"},     // the neighbours of the letter ranges stay
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Copied(c.name, true), c.ruled) << c.name;
        EXPECT_EQ(Copied(c.name, false), c.name) << c.name;
    }
}

TEST(FolderNode, NameRuleCopiesOnlyTheGivenLength) {
    const char buffer[] = "README.TXT and more";
    std::unique_ptr<char[]> copy(CopyEntryName(buffer, 6, true));
    EXPECT_STREQ(copy.get(), "Readme");
}

TEST(FolderNode, AddingAppliesTheRuleWhenAsked) {
    FolderNode node;
    node.AddFile(nullptr, "AUTOEXEC.BAT", 12, 1);
    node.AddFile(nullptr, "AUTOEXEC.BAT", 12, 1, false);
    node.AddFolder("WINDOWS", 7, new FolderNode);
    node.AddFolder("WINDOWS", 7, new FolderNode, false);
    EXPECT_STREQ(node.names[0], "Autoexec.bat");
    EXPECT_STREQ(node.names[1], "AUTOEXEC.BAT");
    EXPECT_STREQ(node.names[2], "Windows");
    EXPECT_STREQ(node.names[3], "WINDOWS");
}

TEST(FolderNode, NewRecord) {
    FolderNode node;
    EXPECT_EQ(node.count, 0u);
    // No arrays until the first entry (or Reserve): an empty folder takes no more.
    EXPECT_EQ(node.capacity, 0u);
    EXPECT_EQ(node.sizes, nullptr);
    EXPECT_EQ(node.children.Count(), 0u);
    EXPECT_EQ(node.parent, nullptr);
    EXPECT_EQ(node.indexInParent, 0);
    EXPECT_EQ(node.filesSize, 0u);
    EXPECT_EQ(node.foldersSize, 0u);
}

TEST(FolderNode, GrowthDoublesAndKeepsEveryEntry) {
    FolderNode node;
    std::vector<FolderNode*> kids;
    const std::vector<std::uint32_t> expectedCapacity = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (std::uint32_t i = 0; i < expectedCapacity.size(); ++i) {
        std::string name = Numbered("entry", i);
        if (i % 3 == 1) {
            auto* kid = new FolderNode;
            kid->AddFile(nullptr, "f", 1, 1000 + i);
            kids.push_back(kid);
            EXPECT_EQ(node.AddFolder(name.c_str(), static_cast<std::uint32_t>(name.size()), kid),
                      i + 1);
        } else {
            node.AddFile(nullptr, name.c_str(), static_cast<std::uint32_t>(name.size()), i);
        }
        EXPECT_EQ(node.count, i + 1);
        EXPECT_EQ(node.capacity, expectedCapacity[i]) << "after entry " << i;
        for (std::uint32_t j = 0; j <= i; ++j) {
            EXPECT_EQ(node.names[j], Numbered("entry", j));
            if (j % 3 == 1) {
                EXPECT_EQ(node.sizes[j], 1000u + j);
                EXPECT_EQ(node.children[j], kids[j / 3]);
                EXPECT_EQ(node.children[j]->indexInParent, static_cast<std::int32_t>(j));
                EXPECT_EQ(node.children[j]->parent, &node);
            } else {
                EXPECT_EQ(node.sizes[j], j);
                EXPECT_EQ(node.children[j], nullptr);
            }
        }
    }
}

TEST(FolderNode, SumsFollowTheEntries) {
    CFolderTree tree;
    FolderNode root;
    auto* sub = new FolderNode;
    sub->AddFile(&tree, "a", 1, 10);
    sub->AddFile(&tree, "b", 1, 5);
    auto* inner = new FolderNode;
    inner->AddFile(&tree, "c", 1, 0x100000000ull);
    sub->AddFolder("inner", 5, inner);
    EXPECT_EQ(sub->filesSize, 15u);
    EXPECT_EQ(sub->foldersSize, 0x100000000ull);

    root.AddFile(&tree, "top", 3, 7);
    root.AddFolder("sub", 3, sub);
    root.AddFolder("empty", 5, new FolderNode);
    EXPECT_EQ(root.sizes[1], 15u + 0x100000000ull);
    EXPECT_EQ(root.sizes[2], 0u); // an empty subfolder's entry
    EXPECT_EQ(root.filesSize, 7u);
    EXPECT_EQ(root.foldersSize, 15u + 0x100000000ull);
    EXPECT_EQ(root.TotalSize(), 22u + 0x100000000ull);
    // Only file entries count as scanned, each once.
    EXPECT_EQ(tree.scannedBytes, 22u + 0x100000000ull);
}

// Adds a file, or a folder holding one file of the size, so that both kinds take part.
void Add(FolderNode* node, const std::string& name, std::uint64_t size, bool folder) {
    auto length = static_cast<std::uint32_t>(name.size());
    if (!folder) {
        node->AddFile(nullptr, name.c_str(), length, size);
        return;
    }
    auto* kid = new FolderNode;
    if (size != 0)
        kid->AddFile(nullptr, "x", 1, size);
    node->AddFolder(name.c_str(), length, kid);
}

TEST(FolderNode, SortBySizeIsDescendingOverAll64BitsAndStable) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> sizes;
        std::vector<int> order; // indices of the input in sorted order
    };
    const std::uint64_t big = 0x100000000ull;
    const Case cases[] = {
        {"high bits decide", {5, big, 3}, {1, 0, 2}},
        {"equal sizes keep their order", {7, 7, 7}, {0, 1, 2}},
        {"top byte", {0x00FFFFFFFFFFFFFFull, 0x0100000000000000ull, 0}, {1, 0, 2}},
        {"extremes", {0, ~0ull, 1, ~0ull - 1, 0}, {1, 3, 2, 0, 4}},
        {"mixed with ties", {256, 1, 256, big + 1, 1, big, 255}, {3, 5, 0, 2, 6, 1, 4}},
    };
    for (const Case& c : cases) {
        FolderNode node;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            Add(&node, Numbered("e", i), c.sizes[i], i % 2 == 1);
        const std::uint64_t files = node.filesSize, folders = node.foldersSize;
        node.SortBySize();
        ASSERT_EQ(node.count, c.sizes.size()) << c.what;
        for (std::size_t k = 0; k < c.order.size(); ++k) {
            int from = c.order[k];
            EXPECT_EQ(node.sizes[k], c.sizes[from]) << c.what << " slot " << k;
            EXPECT_EQ(node.names[k], Numbered("e", from)) << c.what << " slot " << k;
            EXPECT_EQ(node.children[k] != nullptr, from % 2 == 1) << c.what << " slot " << k;
            if (node.children[k] != nullptr) {
                EXPECT_EQ(node.children[k]->indexInParent, static_cast<std::int32_t>(k));
                EXPECT_EQ(node.children[k]->parent, &node);
            }
        }
        EXPECT_EQ(node.filesSize, files) << c.what;
        EXPECT_EQ(node.foldersSize, folders) << c.what;
    }
}

TEST(FolderNode, SortingNoneOrOneEntryChangesNothing) {
    FolderNode empty;
    empty.SortBySize();
    EXPECT_EQ(empty.count, 0u);
    FolderNode one;
    Add(&one, "only", 9, true);
    one.SortBySize();
    ASSERT_EQ(one.count, 1u);
    EXPECT_STREQ(one.names[0], "only");
    EXPECT_EQ(one.children[0]->indexInParent, 0);
}

TEST(FolderNode, LargeFolderSortsLikeAStableSort) {
    // Passes over bytes in which all sizes agree are left out, so a sort may end after an odd
    // number of passes, or make none; the order must be that of a stable sort all the same.
    struct Case {
        const char* what;
        std::uint64_t evenMask, oddMask; // of the random sizes at even and odd positions
    };
    const Case cases[] = {
        {"low byte", 0xFF, 0xFF},
        {"second byte", 0xFF00, 0xFF00},
        {"two bytes", 0xFF00FF, 0xFF00FF},
        {"bytes far apart", 0xFF0000FF0000, 0xFF0000FF0000},
        {"every byte", ~0ull, ~0ull},
        {"few values", 0x3, 0x3},
        {"all equal", 0, 0},
        {"ties and carries across bytes", 0xFF00FF00FF, 0x7},
    };
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        FolderNode node;
        std::vector<std::uint64_t> sizes;
        for (int i = 0; i < 1000; ++i) {
            // Bit 32 set throughout: one byte that never varies.
            std::uint64_t size = (random() & (i % 2 == 0 ? c.evenMask : c.oddMask)) | (1ull << 32);
            sizes.push_back(size);
            Add(&node, std::to_string(i), size, i % 3 == 0);
        }
        node.SortBySize();
        std::vector<int> expected(sizes.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<int>(i);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int l, int r) { return sizes[l] > sizes[r]; });
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(node.sizes[k], sizes[expected[k]]) << c.what << " slot " << k;
            ASSERT_EQ(node.names[k], std::to_string(expected[k])) << c.what << " slot " << k;
            ASSERT_EQ(node.children[k] != nullptr, expected[k] % 3 == 0) << c.what << " slot " << k;
            if (node.children[k] != nullptr) {
                ASSERT_EQ(node.children[k]->indexInParent, static_cast<std::int32_t>(k)) << c.what;
            }
        }
        EXPECT_EQ(node.capacity, 1024u) << c.what; // the sort keeps the record's arrays
    }
}

// Taking a subfolder's record out leaves its entry as a file of its size and every other entry's
// record where it was, across groups of entries and after a trim.
TEST(FolderNode, TakenChildLeavesTheOthersInPlace) {
    FolderNode node;
    std::vector<FolderNode*> expected;
    for (std::uint32_t i = 0; i < 150; ++i) {
        FolderNode* kid = i % 3 == 0 ? new FolderNode : nullptr;
        std::string name = Numbered("e", i);
        if (kid != nullptr)
            node.AddFolder(name.c_str(), static_cast<std::uint32_t>(name.size()), kid);
        else
            node.AddFile(nullptr, name.c_str(), static_cast<std::uint32_t>(name.size()), i);
        expected.push_back(kid);
    }
    node.Trim();
    for (std::uint32_t taken : {66u, 0u, 149u, 147u}) {
        FolderNode* kid = node.TakeChild(taken);
        EXPECT_EQ(kid, expected[taken]) << taken;
        delete kid;
        expected[taken] = nullptr;
        EXPECT_EQ(node.TakeChild(taken), nullptr) << taken;
        for (std::uint32_t i = 0; i < node.count; ++i)
            ASSERT_EQ(node.children[i], expected[i]) << "after " << taken << ", entry " << i;
    }
    EXPECT_EQ(node.TakeChild(node.count), nullptr);
    EXPECT_EQ(node.children.Count(), 47u); // 50 subfolders, 149 a file
}

// Names far apart (static storage, the stack, the heap) are kept as pointers, names close
// together as distances; either way each entry gives back its very name, size and subfolder
// record as the record grows (going over to pointers when its marks fill several groups),
// through a sort and a trim.
TEST(FolderNode, NamesFarApartAndCloseTogether) {
    static char farAway[] = "static";
    char onStack[] = "stack";
    NameArena arena;
    for (bool far : {false, true}) {
        FolderNode node;
        node.nameArena = &arena; // the record frees none of its names
        std::vector<char*> stored;
        std::vector<FolderNode*> kids;
        for (std::uint32_t i = 0; i < 300; ++i) {
            std::string name = Numbered("n", i);
            stored.push_back(
                arena.Copy(name.c_str(), static_cast<std::uint32_t>(name.size()), false));
            kids.push_back(i % 5 == 0 ? new FolderNode : nullptr);
        }
        if (far) {
            stored[150] = farAway;
            stored[270] = onStack;
        }
        for (std::uint32_t i = 0; i < stored.size(); ++i)
            node.AddStored(stored[i], i % 7, kids[i]);
        ASSERT_EQ(node.capacity, 512u);
        for (std::uint32_t i = 0; i < node.count; ++i) {
            ASSERT_EQ(node.names[i], stored[i]) << far << " entry " << i;
            ASSERT_EQ(node.sizes[i], i % 7) << far << " entry " << i;
            ASSERT_EQ(node.children[i], kids[i]) << far << " entry " << i;
        }
        node.SortBySize();
        node.Trim();
        EXPECT_EQ(node.capacity, 300u);
        // Every entry once, with its own size and record, largest first.
        std::vector<char*> seen;
        for (std::uint32_t k = 0; k < node.count; ++k) {
            auto at = std::find(stored.begin(), stored.end(), node.names[k]);
            ASSERT_NE(at, stored.end()) << far << " slot " << k;
            const auto entry = static_cast<std::size_t>(at - stored.begin());
            EXPECT_EQ(node.sizes[k], entry % 7) << far;
            ASSERT_EQ(node.children[k], kids[entry]) << far << " slot " << k;
            if (kids[entry] != nullptr) {
                EXPECT_EQ(kids[entry]->indexInParent, static_cast<std::int32_t>(k)) << far;
            }
            if (k > 0) {
                EXPECT_GE(node.sizes[k - 1], node.sizes[k]) << far << " slot " << k;
            }
            seen.push_back(node.names[k]);
        }
        std::sort(seen.begin(), seen.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(seen, stored) << far;
    }
}

TEST(FolderNode, TrimKeepsEntriesAndGrowsAgain) {
    FolderNode node;
    for (int i = 0; i < 5; ++i)
        node.AddFile(nullptr, "e", 1, static_cast<std::uint64_t>(i), false);
    ASSERT_EQ(node.capacity, 8u);
    node.Trim();
    EXPECT_EQ(node.capacity, 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(node.sizes[i], i);
    node.AddFile(nullptr, "f", 1, 9, false);
    EXPECT_EQ(node.capacity, 10u);
    EXPECT_STREQ(node.names[5], "f");

    FolderNode small;
    small.AddFile(nullptr, "a", 1, 1, false);
    small.Trim();
    EXPECT_EQ(small.capacity, 2u);
}

// Room reserved for the entries and their subfolders takes them without growing; more room
// for subfolders than come (a listing's folder that vanished) is given back by Trim.
TEST(FolderNode, ReservedRoomTakesItsEntriesAndSubfolders) {
    for (const std::uint32_t reservedRecords : {3u, 4u}) {
        FolderNode node;
        node.Reserve(5, reservedRecords);
        ASSERT_EQ(node.capacity, 5u);
        std::vector<FolderNode*> kids;
        for (std::uint32_t i = 0; i < 5; ++i) {
            if (i % 2 == 0) {
                kids.push_back(new FolderNode);
                node.AddFolder("d", 1, kids.back(), false);
            } else {
                node.AddFile(nullptr, "f", 1, i, false);
            }
        }
        EXPECT_EQ(node.capacity, 5u);
        node.Trim();
        ASSERT_EQ(node.children.Count(), 3u);
        for (std::uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(node.children[i], i % 2 == 0 ? kids[i / 2] : nullptr) << reservedRecords;
    }
}

TEST(FolderNode, DestroyingARecordFreesItsSubtree) {
    // Run under AddressSanitizer: anything left behind is reported as a leak.
    auto* root = new FolderNode;
    FolderNode* level = root;
    for (int depth = 0; depth < 5; ++depth) {
        for (int i = 0; i < 5; ++i)
            level->AddFile(nullptr, "file", 4, static_cast<std::uint64_t>(i));
        auto* next = new FolderNode;
        level->AddFolder("FOLDER", 6, new FolderNode);
        level->AddFolder("next", 4, next);
        level = next;
    }
    delete root;

    CFolderTree tree;
    tree.root = new FolderNode;
    Add(tree.root, "kept until the tree goes", 1, true);
    tree.Clear();
    EXPECT_EQ(tree.root, nullptr);
    tree.root = new FolderNode;
    Add(tree.root, "freed with the tree", 1, true);
}

} // namespace

// The scan has no depth limit, so destroying a tree must not recurse once per level: a chain
// far deeper than the stack allows is freed whole.
TEST(FolderNode, ADeepChainIsFreedWithoutRecursion) {
    auto* root = new FolderNode;
    FolderNode* bottom = root;
    for (int level = 0; level < 300000; ++level) {
        auto* child = new FolderNode;
        bottom->AddFolder("d", 1, child, false);
        bottom = child;
    }
    bottom->AddFile(nullptr, "f", 1, 4096, false);
    delete root;
}
