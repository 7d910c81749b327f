#include "model/FolderNode.h"

#include "model/FolderTree.h"
#include "model/NameArena.h"

#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr std::uint32_t kInitialSlots = 2;
using Group = FolderNode::ChildList::Group;

// The arrays of a record share one allocation: names first, then sizes, `slots` each, then the
// subfolder marks, one group per 64 slots: one allocation header per record instead of three,
// one allocation per growth. `names` always points at the start of the block.
struct SlotArrays {
    char** names;
    std::uint64_t* sizes;
    Group* groups;
};

std::size_t GroupsFor(std::uint32_t slots) {
    return (static_cast<std::size_t>(slots) + 63) / 64;
}

SlotArrays AllocateSlots(std::uint32_t slots) {
    std::size_t n = slots;
    auto* block = static_cast<unsigned char*>(::operator new(
        n * (sizeof(char*) + sizeof(std::uint64_t)) + GroupsFor(slots) * sizeof(Group)));
    return {reinterpret_cast<char**>(block),
            reinterpret_cast<std::uint64_t*>(block + n * sizeof(char*)),
            reinterpret_cast<Group*>(block + n * (sizeof(char*) + sizeof(std::uint64_t)))};
}

void FreeSlots(char** names) {
    ::operator delete(names);
}

// Frees a record's own names and hands its subfolder records to `pending`, leaving it empty.
void ReleaseEntries(FolderNode& node, std::vector<FolderNode*>& pending) {
    if (node.nameArena == nullptr)
        for (std::uint32_t i = 0; i < node.count; ++i)
            delete[] node.names[i];
    const FolderNode::ChildList& children = node.children;
    pending.insert(pending.end(), children.Records(), children.Records() + children.Count());
    node.count = 0;
}
} // namespace

void ApplyNameRule(char* name, std::uint32_t length) {
    if (length == 0)
        return;
    for (std::uint32_t i = 0; i < length; ++i) {
        auto c = static_cast<signed char>(name[i]);
        if (c >= 'a' && c <= 'z')
            return;
    }
    for (std::uint32_t i = 1; i < length; ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] + 32);
}

char* CopyEntryName(const char* name, std::uint32_t length, bool nameRule) {
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    if (nameRule)
        ApplyNameRule(copy, length);
    return copy;
}

FolderNode::FolderNode() : capacity(kInitialSlots) {
    SlotArrays slots = AllocateSlots(kInitialSlots);
    names = slots.names;
    sizes = slots.sizes;
    children.m_groups = slots.groups;
}

FolderNode::~FolderNode() {
    // Subfolder records are freed from a list instead of one destructor inside the other, so
    // that no depth of folders can exhaust the stack; each arrives here already emptied.
    std::vector<FolderNode*> pending;
    ReleaseEntries(*this, pending);
    children.m_count = 0;
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        ReleaseEntries(*node, pending);
        node->children.m_count = 0;
        delete node;
    }
    FreeSlots(names);
    ::operator delete(children.m_records);
    names = nullptr;
    sizes = nullptr;
    children = ChildList();
    filesSize = foldersSize = 0;
    capacity = count = 0;
    parent = nullptr;
    indexInParent = 0;
}

void FolderNode::Grow() {
    std::uint32_t grown = capacity == 0 ? kInitialSlots : capacity * 2;
    Resize(grown);
}

void FolderNode::Trim() {
    // Records that never grew keep their two slots: fewer would save nothing.
    if (count < capacity && capacity > kInitialSlots)
        Resize(count);
    if (children.m_count < children.m_capacity) {
        FolderNode** kept = nullptr;
        if (children.m_count > 0) {
            kept = static_cast<FolderNode**>(::operator new(children.m_count * sizeof(FolderNode*)));
            std::memcpy(kept, children.m_records, children.m_count * sizeof(FolderNode*));
        }
        ::operator delete(children.m_records);
        children.m_records = kept;
        children.m_capacity = children.m_count;
    }
}

void FolderNode::Resize(std::uint32_t slots) {
    SlotArrays grown = AllocateSlots(slots);
    std::memcpy(grown.names, names, count * sizeof(char*));
    std::memcpy(grown.sizes, sizes, count * sizeof(std::uint64_t));
    std::memcpy(grown.groups, children.m_groups, GroupsFor(count) * sizeof(Group));
    FreeSlots(names);
    names = grown.names;
    sizes = grown.sizes;
    children.m_groups = grown.groups;
    capacity = slots;
}

void FolderNode::AppendRecord(FolderNode* child) {
    ChildList& list = children;
    if (list.m_count == list.m_capacity) {
        std::uint32_t more = list.m_capacity == 0 ? kInitialSlots : list.m_capacity * 2;
        auto* grown = static_cast<FolderNode**>(::operator new(more * sizeof(FolderNode*)));
        if (list.m_count > 0)
            std::memcpy(grown, list.m_records, list.m_count * sizeof(FolderNode*));
        ::operator delete(list.m_records);
        list.m_records = grown;
        list.m_capacity = more;
    }
    list.m_records[list.m_count++] = child;
}

// Marks and records anew from every entry's child record (null for a file), in entry order.
void FolderNode::SetRecords(FolderNode* const* byEntry) {
    ChildList& list = children;
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        Group& group = list.m_groups[i / 64];
        if (i % 64 == 0)
            group = Group{0, k};
        if (FolderNode* child = byEntry[i]) {
            group.marks |= std::uint64_t{1} << (i % 64);
            list.m_records[k++] = child;
            child->indexInParent = static_cast<std::int32_t>(i);
        }
    }
}

FolderNode* FolderNode::TakeChild(std::uint32_t index) {
    FolderNode* child = index < count ? children[index] : nullptr;
    if (child == nullptr)
        return nullptr;
    ChildList& list = children;
    Group& group = list.m_groups[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    const std::uint64_t at = group.before + std::popcount(group.marks & (bit - 1));
    std::memmove(list.m_records + at, list.m_records + at + 1,
                 (list.m_count - at - 1) * sizeof(FolderNode*));
    --list.m_count;
    group.marks &= ~bit;
    for (std::size_t g = index / 64 + 1; g < GroupsFor(count); ++g)
        --list.m_groups[g].before;
    return child;
}

char* FolderNode::StoreName(const char* name, std::uint32_t length, bool nameRule) {
    if (nameArena != nullptr)
        return nameArena->Copy(name, length, nameRule);
    return CopyEntryName(name, length, nameRule);
}

void FolderNode::AddStored(char* storedName, std::uint64_t size, FolderNode* child) {
    if (count >= capacity)
        Grow();
    names[count] = storedName;
    sizes[count] = size;
    Group& group = children.m_groups[count / 64];
    if (count % 64 == 0)
        group = Group{0, children.m_count};
    if (child == nullptr) {
        filesSize += size;
    } else {
        group.marks |= std::uint64_t{1} << (count % 64);
        AppendRecord(child);
        foldersSize += size;
        child->parent = this;
        child->indexInParent = static_cast<std::int32_t>(count);
    }
    ++count;
}

void FolderNode::Reserve(std::uint32_t slots) {
    if (slots > capacity)
        Resize(slots);
}

void FolderNode::SumSubfolders() {
    foldersSize = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (children[i] == nullptr)
            continue;
        sizes[i] = children[i]->filesSize + children[i]->foldersSize;
        foldersSize += sizes[i];
    }
}

void FolderNode::AddFile(CFolderTree* tree, const char* name, std::uint32_t length,
                         std::uint64_t size, bool nameRule) {
    AddStored(StoreName(name, length, nameRule), size, nullptr);
    if (tree != nullptr)
        tree->scannedBytes += size;
}

std::uint32_t FolderNode::AddFolder(const char* name, std::uint32_t length, FolderNode* child,
                                    bool nameRule) {
    AddStored(StoreName(name, length, nameRule), child->filesSize + child->foldersSize, child);
    return count;
}

void FolderNode::SortBySize() {
    if (count <= 1)
        return;
    // A byte in which all sizes agree gives every entry the same digit: its pass would move
    // nothing, so it is left out (most sizes leave their high bytes 0).
    std::uint64_t common = ~std::uint64_t{0};
    std::uint64_t seen = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        common &= sizes[i];
        seen |= sizes[i];
    }
    std::uint64_t varying = common ^ seen;
    if (varying == 0)
        return;
    // Each entry's record in a plain array for the passes (and a second one to move them to).
    std::vector<FolderNode*> byEntry(2 * static_cast<std::size_t>(count));
    for (std::uint32_t i = 0; i < count; ++i)
        byEntry[i] = children[i];
    SlotArrays scratch = AllocateSlots(count);
    char** scratchNames = scratch.names;
    std::uint64_t* scratchSizes = scratch.sizes;
    FolderNode** recordChildren = byEntry.data();
    FolderNode** scratchChildren = byEntry.data() + count;
    // Each pass moves the entries from where they are to the other set of arrays.
    bool inRecord = true;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 255) == 0)
            continue;
        char** srcNames = inRecord ? names : scratchNames;
        std::uint64_t* srcSizes = inRecord ? sizes : scratchSizes;
        FolderNode** srcChildren = inRecord ? recordChildren : scratchChildren;
        char** dstNames = inRecord ? scratchNames : names;
        std::uint64_t* dstSizes = inRecord ? scratchSizes : sizes;
        FolderNode** dstChildren = inRecord ? scratchChildren : recordChildren;
        inRecord = !inRecord;

        std::uint32_t counters[257] = {};
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t d = 255 - static_cast<std::uint32_t>((srcSizes[i] >> shift) & 255);
            ++counters[d + 1];
        }
        for (int k = 1; k < 256; ++k)
            counters[k] += counters[k - 1];
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t d = 255 - static_cast<std::uint32_t>((srcSizes[i] >> shift) & 255);
            std::uint32_t slot = counters[d]++;
            dstSizes[slot] = srcSizes[i];
            dstNames[slot] = srcNames[i];
            dstChildren[slot] = srcChildren[i];
        }
    }
    // An odd number of passes ends in the scratch arrays; the slots stay as they are.
    if (!inRecord) {
        std::memcpy(names, scratchNames, count * sizeof(char*));
        std::memcpy(sizes, scratchSizes, count * sizeof(std::uint64_t));
    }
    FreeSlots(scratchNames);
    SetRecords(inRecord ? recordChildren : scratchChildren);
}
