// FolderCountTable: the counts of files and folders below each folder of a tree that the view
// has counted, found by the folder's record. One flat table with open addressing: a count is
// kept without an allocation of its own, so counting a tree of a million entries is one pass
// over it and not a million allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FolderNode;

class FolderCountTable {
public:
    struct Counts {
        std::uint64_t files = 0;
        std::uint64_t folders = 0;
    };

    // Forgets every count; keeps room for `expected` folders.
    void Clear(std::size_t expected = 0);
    bool Empty() const { return m_used == 0; }
    // The counts kept for `folder`, or null.
    const Counts* Find(const FolderNode* folder) const;
    // Keeps `counts` for `folder` (which must not be kept yet).
    void Insert(const FolderNode* folder, const Counts& counts);

private:
    struct Slot {
        const FolderNode* folder = nullptr;
        Counts counts;
    };
    std::size_t SlotOf(const FolderNode* folder) const;
    void Grow(std::size_t slots);

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};
