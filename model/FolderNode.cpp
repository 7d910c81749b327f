#include "model/FolderNode.h"

#include "model/FolderTree.h"
#include "model/NameArena.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr std::uint32_t kInitialSlots = 2;
using Group = FolderNode::ChildList::Group;

// The arrays of a record share one allocation: the name slots first (4 bytes each, or 8 where
// they are pointers, rounded up to 8 bytes in all), then the sizes, `slots` each, then the
// subfolder marks, one group per 64 slots: one allocation header per record instead of three,
// one allocation per growth.
struct SlotArrays {
    void* block;
    std::uint64_t* sizes;
    Group* groups;
};

std::size_t GroupsFor(std::uint32_t slots) {
    return (static_cast<std::size_t>(slots) + 63) / 64;
}

std::size_t NameBytes(std::uint32_t slots, bool pointers) {
    std::size_t n = slots;
    return pointers ? n * sizeof(char*) : (n * sizeof(std::int32_t) + 7) / 8 * 8;
}

std::size_t BlockBytes(std::uint32_t slots, bool pointers) {
    return NameBytes(slots, pointers) + static_cast<std::size_t>(slots) * sizeof(std::uint64_t) +
           GroupsFor(slots) * sizeof(Group);
}

// The block of `slots` slots at `block`, laid out as above.
SlotArrays SlotsAt(void* block, std::uint32_t slots, bool pointers) {
    auto* bytes = static_cast<unsigned char*>(block);
    const std::size_t nameBytes = NameBytes(slots, pointers);
    const std::size_t sizeBytes = static_cast<std::size_t>(slots) * sizeof(std::uint64_t);
    return {block, reinterpret_cast<std::uint64_t*>(bytes + nameBytes),
            reinterpret_cast<Group*>(bytes + nameBytes + sizeBytes)};
}

// The block changes its size with realloc: a large block (mapped on its own) then keeps its
// pages, grows or shrinks where it is or moves without a copy, and never lives twice.
void* ResizeBlock(void* block, std::size_t bytes) {
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    void* resized = std::realloc(block, bytes);
    if (resized == nullptr)
        throw std::bad_alloc();
    return resized;
}

void FreeSlots(void* block) {
    std::free(block);
}

// Whether `name` can be kept as its distance from `base`.
bool WithinReach(std::intptr_t base, const char* name) {
    const std::intptr_t distance = reinterpret_cast<std::intptr_t>(name) - base;
    return distance >= INT32_MIN && distance <= INT32_MAX;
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

// No arrays until the first entry or Reserve: an empty folder holds none, and a folder whose
// size is known at once gets its arrays in one allocation.
FolderNode::FolderNode() = default;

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
    FreeSlots(names.m_slots);
    ::operator delete(children.m_records);
    names = NameList();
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
    if (children.m_count < children.m_capacity)
        ResizeRecords(children.m_count);
}

void FolderNode::Resize(std::uint32_t slots) {
    Rebuild(slots, HoldsPointers());
}

// Gives the block room for `slots` slots (at least `count`), its names as pointers or as
// distances, in place: the sizes and the marks move within the block to their new offsets.
// Growing, the block grows first and the later arrays move first; shrinking, the other way.
void FolderNode::Rebuild(std::uint32_t slots, bool pointers) {
    const bool wasPointers = HoldsPointers();
    const std::uint32_t oldSlots = names.m_slots == nullptr ? 0 : capacity;
    const SlotArrays before = SlotsAt(names.m_slots, oldSlots, wasPointers);
    const std::size_t oldBytes = names.m_slots == nullptr ? 0 : BlockBytes(oldSlots, wasPointers);
    const std::size_t newBytes = BlockBytes(slots, pointers);
    const std::size_t sizeBytes = static_cast<std::size_t>(count) * sizeof(std::uint64_t);
    const std::size_t groupBytes = GroupsFor(count) * sizeof(Group);
    const auto sizesAt =
        reinterpret_cast<unsigned char*>(before.sizes) - static_cast<unsigned char*>(before.block);
    const auto groupsAt =
        reinterpret_cast<unsigned char*>(before.groups) - static_cast<unsigned char*>(before.block);
    void* block = names.m_slots;
    if (newBytes >= oldBytes) {
        block = ResizeBlock(block, newBytes);
        const SlotArrays after = SlotsAt(block, slots, pointers);
        auto* bytes = static_cast<unsigned char*>(block);
        if (count > 0) {
            std::memmove(after.groups, bytes + groupsAt, groupBytes);
            std::memmove(after.sizes, bytes + sizesAt, sizeBytes);
        }
        if (pointers && !wasPointers && count > 0) {
            // From the last name back: slot i's pointer covers only distances of slots >= i.
            // Byte copies: the same bytes are read as distances and written as pointers.
            for (std::uint32_t i = count; i-- > 0;) {
                std::int32_t distance = 0;
                std::memcpy(&distance, bytes + std::size_t{i} * sizeof distance, sizeof distance);
                char* name = reinterpret_cast<char*>(names.m_base + distance);
                std::memcpy(bytes + std::size_t{i} * sizeof name, &name, sizeof name);
            }
        }
    } else {
        // Shrinking keeps the names' width (a record goes over to pointers only by growing
        // its slots or in place).
        auto* bytes = static_cast<unsigned char*>(block);
        const SlotArrays after = SlotsAt(block, slots, pointers);
        if (count > 0) {
            std::memmove(after.sizes, bytes + sizesAt, sizeBytes);
            std::memmove(after.groups, bytes + groupsAt, groupBytes);
        }
        block = ResizeBlock(block, newBytes);
    }
    const SlotArrays after = SlotsAt(block, slots, pointers);
    names.m_slots = block;
    if (pointers)
        names.m_base = 0;
    sizes = after.sizes;
    children.m_groups = after.groups;
    capacity = slots;
}

// Puts `name` in slot `index` in the record's way of keeping names, going over to pointers
// when it lies out of reach of the first name.
void FolderNode::SetName(std::uint32_t index, char* name) {
    if (count == 0 && index == 0 && names.m_base == 0)
        names.m_base = reinterpret_cast<std::intptr_t>(name);
    if (names.m_base != 0 && !WithinReach(names.m_base, name))
        Rebuild(capacity, true);
    if (names.m_base == 0)
        static_cast<char**>(names.m_slots)[index] = name;
    else
        static_cast<std::int32_t*>(names.m_slots)[index] =
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(name) - names.m_base);
}

void FolderNode::AppendRecord(FolderNode* child) {
    ChildList& list = children;
    if (list.m_count == list.m_capacity)
        ResizeRecords(list.m_capacity == 0 ? kInitialSlots : list.m_capacity * 2);
    list.m_records[list.m_count++] = child;
}

// Moves the subfolder records to an array of `slots` (at least their number; none for 0).
void FolderNode::ResizeRecords(std::uint32_t slots) {
    ChildList& list = children;
    FolderNode** kept = nullptr;
    if (slots > 0) {
        kept = static_cast<FolderNode**>(::operator new(slots * sizeof(FolderNode*)));
        if (list.m_count > 0)
            std::memcpy(kept, list.m_records, list.m_count * sizeof(FolderNode*));
    }
    ::operator delete(list.m_records);
    list.m_records = kept;
    list.m_capacity = slots;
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

void FolderNode::AddEntry(char* storedName, std::uint64_t size, FolderNode* child) {
    if (count >= capacity)
        Grow();
    SetName(count, storedName);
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

void FolderNode::Reserve(std::uint32_t slots, std::uint32_t records) {
    if (slots > capacity)
        Resize(slots);
    if (records > children.m_capacity)
        ResizeRecords(records);
}

void FolderNode::SumSubfolders() {
    foldersSize = 0;
    // Through the marks: the subfolder entries only, each with the next record.
    FolderNode* const* record = children.m_records;
    for (std::size_t g = 0; g < GroupsFor(count); ++g) {
        for (std::uint64_t marks = children.m_groups[g].marks; marks != 0; marks &= marks - 1) {
            const std::size_t i = g * 64 + static_cast<std::size_t>(std::countr_zero(marks));
            const FolderNode* child = *record++;
            sizes[i] = child->filesSize + child->foldersSize;
            foldersSize += sizes[i];
        }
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
    // The entries' numbers are put in order first (a stable insertion sort for a few, stable
    // passes over the bytes that vary for more), through two arrays of numbers; then the
    // entries move once, through the second array, with no copy of any of the record's arrays.
    // Where the upper halves of all sizes agree (no size varies above 4 GiB), those halves of
    // the sizes array are the second array, and get their common value back at the end. A
    // small folder's sort takes its room on the stack.
    constexpr std::uint32_t kFew = 64;
    const std::size_t n = count;
    const bool inSizes = n > kFew && (varying >> 32) == 0;
    std::uint32_t fewOrder[2 * kFew];
    std::vector<std::uint32_t> manyOrder(n <= kFew ? 0 : inSizes ? n : 2 * n);
    std::uint32_t* from = n <= kFew ? fewOrder : manyOrder.data();
    // The second array: 4-byte slots `stride` bytes apart.
    auto* sizeBytes = reinterpret_cast<unsigned char*>(sizes);
    constexpr std::size_t kUpper = std::endian::native == std::endian::little ? 4 : 0;
    unsigned char* second =
        inSizes ? sizeBytes + kUpper : reinterpret_cast<unsigned char*>(from + n);
    const std::size_t stride = inSizes ? 8 : 4;
    auto secondAt = [&](std::size_t k) { return second + k * stride; };
    for (std::uint32_t i = 0; i < count; ++i)
        from[i] = i;
    if (n <= kFew) {
        for (std::uint32_t i = 1; i < count; ++i) {
            const std::uint32_t entry = from[i];
            std::uint32_t j = i;
            for (; j > 0 && sizes[from[j - 1]] < sizes[entry]; --j)
                from[j] = from[j - 1];
            from[j] = entry;
        }
    } else {
        // A pass from `from` to the second array or back. A size's digits are read whole: the
        // bytes that vary lie below its upper half where that half holds a number.
        bool inFirst = true;
        for (int shift = 0; shift < 64; shift += 8) {
            if (((varying >> shift) & 255) == 0)
                continue;
            auto read = [&](std::uint32_t i) {
                std::uint32_t entry = 0;
                if (inFirst)
                    entry = from[i];
                else
                    std::memcpy(&entry, secondAt(i), 4);
                return entry;
            };
            auto digit = [&](std::uint32_t entry) {
                return 255 - static_cast<std::uint32_t>((sizes[entry] >> shift) & 255);
            };
            std::uint32_t counters[257] = {};
            for (std::uint32_t i = 0; i < count; ++i)
                ++counters[digit(read(i)) + 1];
            for (int k = 1; k < 256; ++k)
                counters[k] += counters[k - 1];
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t entry = read(i);
                const std::uint32_t at = counters[digit(entry)]++;
                if (inFirst)
                    std::memcpy(secondAt(at), &entry, 4);
                else
                    from[at] = entry;
            }
            inFirst = !inFirst;
        }
        if (!inFirst)
            for (std::uint32_t i = 0; i < count; ++i)
                std::memcpy(&from[i], secondAt(i), 4);
    }
    // Slot k takes the entry `from[k]`: first the subfolder marks and records, read through
    // the old marks, then the sizes and the name slots (distances stay valid: same base).
    if (children.m_count > 0) {
        Group fewGroups[1];
        FolderNode* fewRecords[kFew];
        std::vector<Group> manyGroups(n <= kFew ? 0 : GroupsFor(count));
        std::vector<FolderNode*> manyRecords(n <= kFew ? 0 : children.m_count);
        Group* groups = n <= kFew ? fewGroups : manyGroups.data();
        FolderNode** records = n <= kFew ? fewRecords : manyRecords.data();
        std::uint32_t r = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (k % 64 == 0)
                groups[k / 64] = Group{0, r};
            if (FolderNode* child = children[from[k]]) {
                groups[k / 64].marks |= std::uint64_t{1} << (k % 64);
                records[r++] = child;
                child->indexInParent = static_cast<std::int32_t>(k);
            }
        }
        std::memcpy(children.m_groups, groups, GroupsFor(count) * sizeof(Group));
        std::memcpy(children.m_records, records, r * sizeof(FolderNode*));
    }
    // The name slots, then the sizes: slot k takes slot from[k]'s value. An array of 4-byte
    // slots is gathered into the second array (free now) and copied back. An array of 8-byte
    // slots goes half by half: the first halves are gathered into the second array; then each
    // slot's first half takes the second half of slot from[k] (only second halves read, only
    // first halves written); last each slot is put together from the two. Sizes that hold the
    // second array gather their lower halves into it and then take their common upper half.
    // Every pass reads independent places, as a gather from a copy would.
    auto narrow = [&](unsigned char* slots) {
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(secondAt(k), slots + std::size_t{from[k]} * 4, 4);
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(slots + std::size_t{k} * 4, secondAt(k), 4);
    };
    auto wide = [&](unsigned char* slots) {
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(secondAt(k), slots + std::size_t{from[k]} * 8, 4);
        for (std::uint32_t k = 0; k < count; ++k)
            std::memcpy(slots + std::size_t{k} * 8, slots + std::size_t{from[k]} * 8 + 4, 4);
        for (std::uint32_t k = 0; k < count; ++k) {
            unsigned char* slot = slots + std::size_t{k} * 8;
            std::memcpy(slot + 4, slot, 4);
            std::memcpy(slot, secondAt(k), 4);
        }
    };
    if (HoldsPointers())
        wide(static_cast<unsigned char*>(names.m_slots));
    else
        narrow(static_cast<unsigned char*>(names.m_slots));
    if (!inSizes) {
        wide(sizeBytes);
        return;
    }
    constexpr std::size_t kLower = 4 - kUpper;
    for (std::uint32_t k = 0; k < count; ++k)
        std::memcpy(secondAt(k), sizeBytes + std::size_t{from[k]} * 8 + kLower, 4);
    const std::uint64_t upper = common & ~std::uint64_t{0xFFFFFFFF};
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t lower = 0;
        std::memcpy(&lower, secondAt(k), 4);
        sizes[k] = upper | lower;
    }
}
