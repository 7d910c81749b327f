// FolderNode: one folder of the scanned tree. Its entries, files and subfolders alike, stand
// in two parallel arrays, names and 64-bit sizes; `children[i]` is entry i's child record (null
// for a file). Only subfolder entries hold a record: a mark per entry tells which they are.
// A name is kept as its distance from the record's first name (4 bytes) while all the record's
// names lie within 2 GiB of it, as the names of one arena do; otherwise as a pointer. So a file
// costs 4 bytes for its name, 8 for its size and one bit, its name's characters aside.
//
// A record owns its names, its arrays and its child records; destroying it destroys the whole
// subtree. After a scan the entries are ordered by size, largest first, and every child's
// `indexInParent` is its entry's slot.
//
// The two arrays and the marks share one allocation, replaced only by the record's own
// operations; a record has none until its first entry or Reserve. Names are owned one by one
// (new[]) unless `nameArena` is set: a scanned tree keeps all its names in the tree's arena, which
// frees them with the tree; destroying a subfolder record then leaves its names in the arena until
// the tree goes.
#pragma once

#include <bit>
#include <cstdint>

class CFolderTree;
class NameArena;

// What a walk carries from folder to folder besides the path buffer.
struct WalkState {
    // Apply the capitals rule of CopyEntryName (only on file systems that fold case).
    bool nameRule = false;
    // Files and folders found so far, "." and ".." and the root not counted.
    std::uint64_t filesFound = 0;
    std::uint64_t foldersFound = 0;
    // Set when the walk stopped because a folder could not be opened for want of descriptors.
    bool outOfDescriptors = false;
};

struct FolderNode {
    FolderNode();
    FolderNode(const FolderNode&) = delete;
    FolderNode& operator=(const FolderNode&) = delete;
    ~FolderNode();

    // Doubles `capacity`, keeping every entry.
    void Grow();
    // Appends a file entry; adds the size to `filesSize` and to the tree's `scannedBytes`.
    // `nameRule` applies the capitals rule of CopyEntryName to the name.
    void AddFile(CFolderTree* tree, const char* name, std::uint32_t length, std::uint64_t size,
                 bool nameRule = true);
    // Appends a subfolder entry sized by the child's totals and takes ownership of the child.
    // Returns the new `count`.
    std::uint32_t AddFolder(const char* name, std::uint32_t length, FolderNode* child,
                            bool nameRule = true);
    // Appends an entry of `size` bytes whose name is already stored where this record's names
    // live (its arena): a file when `child` is null, else a subfolder entry whose child passes
    // to this record (the child itself is not read: it may still be filled on another thread;
    // SumSubfolders sizes such entries later). Counts nothing in the tree.
    void AddStored(char* storedName, std::uint64_t size, FolderNode* child) {
        // Inline for the common case, a file with room left whose name lies near the first.
        const std::intptr_t distance = reinterpret_cast<std::intptr_t>(storedName) - names.m_base;
        if (child != nullptr || count == 0 || count >= capacity || names.m_base == 0 ||
            distance < INT32_MIN || distance > INT32_MAX) {
            AddEntry(storedName, size, child);
            return;
        }
        static_cast<std::int32_t*>(names.m_slots)[count] = static_cast<std::int32_t>(distance);
        sizes[count] = size;
        if (count % 64 == 0)
            children.m_groups[count / 64] = ChildList::Group{0, children.m_count};
        filesSize += size;
        ++count;
    }
    // Room for `slots` entries in all (never less than `count`), so appending that many grows
    // nothing; and, where `records` is given, for that many subfolder entries.
    void Reserve(std::uint32_t slots, std::uint32_t records = 0);
    // Sizes every subfolder entry anew from its child's totals and `foldersSize` from them: for
    // a record whose children were still being filled when they were added.
    void SumSubfolders();
    // Orders the entries by size, largest first; equal sizes keep their order.
    void SortBySize();
    // Gives entry `index` the name `storedName`, stored where this record's names live.
    void Rename(std::uint32_t index, char* storedName) { SetName(index, storedName); }
    // Takes the child record out of subfolder entry `index` and returns it (the caller owns
    // it); the entry stays, as a file of its size. Null for a file entry.
    FolderNode* TakeChild(std::uint32_t index);
    // Gives back the unused slots once a folder is complete (its arrays then hold `count`
    // slots); adding afterwards grows by doubling again.
    void Trim();
    std::uint64_t TotalSize() const { return filesSize + foldersSize; }

    FolderNode* parent = nullptr;
    std::int32_t indexInParent = 0;
    // The child records of the subfolder entries, read as children[i].
    class ChildList {
    public:
        // Entry `index`'s child record; null for a file entry.
        FolderNode* operator[](std::uint32_t index) const {
            const Group& group = m_groups[index / 64];
            const std::uint64_t bit = std::uint64_t{1} << (index % 64);
            if ((group.marks & bit) == 0)
                return nullptr;
            return m_records[group.before + std::popcount(group.marks & (bit - 1))];
        }
        // The records of all subfolder entries, in entry order, and their number.
        FolderNode* const* Records() const { return m_records; }
        std::uint32_t Count() const { return m_count; }

        // The marks of 64 entries (bit k: entry 64 * group + k is a subfolder) and the number
        // of subfolder entries before them.
        struct Group {
            std::uint64_t marks;
            std::uint64_t before;
        };

    private:
        friend struct FolderNode;
        Group* m_groups = nullptr;
        FolderNode** m_records = nullptr;
        std::uint32_t m_count = 0;
        std::uint32_t m_capacity = 0;
    };

    // The entries' names (NUL-terminated), read as names[i].
    class NameList {
    public:
        char* operator[](std::uint32_t index) const {
            if (m_base == 0)
                return static_cast<char* const*>(m_slots)[index];
            return reinterpret_cast<char*>(m_base +
                                           static_cast<const std::int32_t*>(m_slots)[index]);
        }

    private:
        friend struct FolderNode;
        // The record's block (its first bytes the name slots); the address the distances are
        // taken from, or 0 where the slots are pointers.
        void* m_slots = nullptr;
        std::intptr_t m_base = 0;
    };

    NameList names;
    std::uint64_t* sizes = nullptr;
    ChildList children;
    std::uint64_t filesSize = 0;
    std::uint64_t foldersSize = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    // Where this record's names live; null: each name is its own allocation.
    NameArena* nameArena = nullptr;

private:
    // AddStored in every case.
    void AddEntry(char* storedName, std::uint64_t size, FolderNode* child);
    char* StoreName(const char* name, std::uint32_t length, bool nameRule);
    void Resize(std::uint32_t slots);
    void AppendRecord(FolderNode* child);
    void ResizeRecords(std::uint32_t slots);
    void Rebuild(std::uint32_t slots, bool pointers);
    void SetName(std::uint32_t index, char* name);
    bool HoldsPointers() const { return names.m_base == 0 && count > 0; }
};

// A new NUL-terminated copy of a name (free with delete[]). With `nameRule`, a name without
// any lower-case letter keeps its first character and gets its other capitals in lower case
// (WINDOWS becomes Windows); any name with a lower-case letter is copied exactly.
char* CopyEntryName(const char* name, std::uint32_t length, bool nameRule = true);
// The capitals rule in place on a copied name of `length` characters.
void ApplyNameRule(char* name, std::uint32_t length);

// The size the map records for a file (anything but a folder): the space it takes on the disk,
// as du counts it. That is what the file system has allocated to it, `allocatedBytes`, so a
// file smaller than a block takes a whole block, a sparse file counts the blocks it really holds
// and space reserved past the end counts too. Some file systems (FUSE, network) tell no
// allocation at all: where `unallocatedCluster` is not 0 the file system is one of those, and a
// file of `size` > 0 bytes with nothing allocated counts its size rounded up to whole clusters
// of that many bytes. A file with `linkCount` > 1 names gets an equal share (truncated) at each
// of them, so its blocks count once however many of its names a tree holds; a link count of 0
// counts as 1. Every source of a tree (the walks, an imported scan) records files with this.
constexpr std::uint64_t RecordedSizeOfBytes(std::uint64_t size, std::uint64_t allocatedBytes,
                                            std::uint64_t linkCount,
                                            std::uint64_t unallocatedCluster) {
    std::uint64_t taken = allocatedBytes;
    if (taken == 0 && size != 0 && unallocatedCluster != 0) {
        const std::uint64_t rest = size % unallocatedCluster;
        taken = rest == 0 || size > UINT64_MAX - (unallocatedCluster - rest)
                    ? size
                    : size + (unallocatedCluster - rest);
    }
    return linkCount > 1 ? taken / linkCount : taken;
}
// The same rule with the allocated space in units of 512 bytes, as stat counts it.
constexpr std::uint64_t RecordedSize(std::uint64_t size, std::uint64_t allocatedBlocks,
                                     std::uint64_t linkCount, std::uint64_t unallocatedCluster) {
    constexpr std::uint64_t kBlockBytes = 512;
    // Above this the allocated bytes would not fit in 64 bits; no file takes that much anyway.
    std::uint64_t allocated =
        allocatedBlocks < UINT64_MAX / kBlockBytes ? allocatedBlocks * kBlockBytes : UINT64_MAX;
    return RecordedSizeOfBytes(size, allocated, linkCount, unallocatedCluster);
}
