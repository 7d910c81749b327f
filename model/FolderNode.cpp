#include "model/FolderNode.h"

#include "model/FolderTree.h"
#include "model/NameArena.h"

#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr std::uint32_t kInitialSlots = 2;

// The three arrays of a record share one allocation, names first, then child pointers, then
// sizes, `slots` each: one allocation header per record instead of three, one allocation per
// growth. `names` always points at the start of the block.
struct SlotArrays {
    char** names;
    FolderNode** children;
    std::uint64_t* sizes;
};

SlotArrays AllocateSlots(std::uint32_t slots) {
    std::size_t n = slots;
    auto* block = static_cast<unsigned char*>(
        ::operator new(n*(sizeof(char*) + sizeof(FolderNode*) + sizeof(std::uint64_t))));
    return {reinterpret_cast<char**>(block),
            reinterpret_cast<FolderNode**>(block + n * sizeof(char*)),
            reinterpret_cast<std::uint64_t*>(block + n * (sizeof(char*) + sizeof(FolderNode*)))};
}

void FreeSlots(char** names) {
    ::operator delete(names);
}

// Frees a record's own names and hands its subfolder records to `pending`, leaving it empty.
void ReleaseEntries(FolderNode& node, std::vector<FolderNode*>& pending) {
    for (std::uint32_t i = 0; i < node.count; ++i) {
        if (node.nameArena == nullptr)
            delete[] node.names[i];
        if (node.children[i] != nullptr)
            pending.push_back(node.children[i]);
    }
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
    children = slots.children;
    sizes = slots.sizes;
}

FolderNode::~FolderNode() {
    // Subfolder records are freed from a list instead of one destructor inside the other, so
    // that no depth of folders can exhaust the stack; each arrives here already emptied.
    std::vector<FolderNode*> pending;
    ReleaseEntries(*this, pending);
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        ReleaseEntries(*node, pending);
        delete node;
    }
    FreeSlots(names);
    names = nullptr;
    children = nullptr;
    sizes = nullptr;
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
}

void FolderNode::Resize(std::uint32_t slots) {
    SlotArrays grown = AllocateSlots(slots);
    std::memcpy(grown.names, names, count * sizeof(char*));
    std::memcpy(grown.children, children, count * sizeof(FolderNode*));
    std::memcpy(grown.sizes, sizes, count * sizeof(std::uint64_t));
    FreeSlots(names);
    names = grown.names;
    children = grown.children;
    sizes = grown.sizes;
    capacity = slots;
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
    children[count] = child;
    sizes[count] = size;
    if (child == nullptr) {
        filesSize += size;
    } else {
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
    SlotArrays scratch = AllocateSlots(count);
    char** scratchNames = scratch.names;
    std::uint64_t* scratchSizes = scratch.sizes;
    FolderNode** scratchChildren = scratch.children;
    // Each pass moves the entries from where they are to the other set of arrays.
    bool inRecord = true;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 255) == 0)
            continue;
        char** srcNames = inRecord ? names : scratchNames;
        std::uint64_t* srcSizes = inRecord ? sizes : scratchSizes;
        FolderNode** srcChildren = inRecord ? children : scratchChildren;
        char** dstNames = inRecord ? scratchNames : names;
        std::uint64_t* dstSizes = inRecord ? scratchSizes : sizes;
        FolderNode** dstChildren = inRecord ? scratchChildren : children;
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
            if (srcChildren[i] != nullptr)
                srcChildren[i]->indexInParent = static_cast<std::int32_t>(slot);
        }
    }
    // An odd number of passes ends in the scratch arrays; the slots stay as they are.
    if (!inRecord) {
        std::memcpy(names, scratchNames, count * sizeof(char*));
        std::memcpy(sizes, scratchSizes, count * sizeof(std::uint64_t));
        std::memcpy(children, scratchChildren, count * sizeof(FolderNode*));
    }
    FreeSlots(scratchNames);
}
