/*
 * Marked names are gathered into groups by device and inode while the tree is built; once it is
 * complete, one walk finds their slots, adds unmarked first names and settles how many names each
 * group has. The name list and the walk point into the group map, so its elements must stay until
 * the end. Sizes and folder sums are put right first, and only then are the touched folders
 * sorted.
 */
#include "model/ScanFileLinks.h"

#include "model/FolderNode.h"
#include "model/ScanFileReader.h"

#include <unordered_set>

namespace {
// One file entry of the tree whose size changes.
struct Slot {
    FolderNode* folder;
    std::uint32_t index;
    std::uint64_t size;
};

// Sets a file entry's size and corrects the sums of its folder and of every folder above.
void Resize(const Slot& slot, std::unordered_set<FolderNode*>& changed) {
    // Going from 100 to 25 gives a delta of 75, taken from filesSize here and from the slot and
    // foldersSize of each parent. Should a size grow, the unsigned delta wraps and subtracting it
    // still adds the difference.
    FolderNode* node = slot.folder;
    const std::uint64_t delta = node->sizes[slot.index] - slot.size;
    node->sizes[slot.index] = slot.size;
    node->filesSize -= delta;
    // Stops at a folder already in the set, because its ancestors went in with it.
    for (; node != nullptr && changed.insert(node).second; node = node->parent) {
    }
    for (node = slot.folder; node->parent != nullptr; node = node->parent) {
        node->parent->sizes[node->indexInParent] -= delta;
        node->parent->foldersSize -= delta;
    }
}
} // namespace

void CScanFileLinks::Note(FolderNode* folder, const ScanFileEntry& entry, std::uint64_t dev) {
    if (!entry.linked || !entry.hasIno || entry.nlink != 0 || entry.excluded)
        return;
    Group& group = m_groups[{dev, entry.ino}];
    if (group.names++ == 0) {
        group.asize = entry.asize;
        group.dsize = entry.dsize;
    }
    // Map elements keep their address when the table grows, so the group pointer stays valid.
    m_names.push_back(Name{folder, folder->names[folder->count - 1], &group});
}

std::uint64_t CScanFileLinks::Share(FolderNode* root, bool firstNameUnmarked,
                                    std::uint64_t unallocatedCluster) {
    if (m_names.empty() || root == nullptr)
        return 0;
    // Every slot of a marked name, and the groups still looking for their first name by the
    // size one of their names has now.
    std::unordered_map<const char*, Group*> marked;
    for (const Name& name : m_names)
        marked.emplace(name.storedName, name.group);
    std::unordered_map<std::uint64_t, std::vector<Group*>> wanting;
    if (firstNameUnmarked)
        for (auto& [key, group] : m_groups)
            wanting[RecordedSizeOfBytes(group.asize, group.dsize, 0, unallocatedCluster)].push_back(
                &group);
    std::vector<std::pair<Slot, Group*>> slots;
    std::vector<FolderNode*> pending{root};
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < node->count; ++i) {
            if (node->children[i] != nullptr) {
                pending.push_back(node->children[i]);
                continue;
            }
            // Compares the address of the stored name, not its text, so an equal name in another
            // folder does not match.
            if (auto found = marked.find(node->names[i]); found != marked.end()) {
                slots.push_back({Slot{node, i, 0}, found->second});
            } else if (auto want = wanting.find(node->sizes[i]);
                       want != wanting.end() && !want->second.empty()) {
                // Popping the group lets it claim at most one unmarked file.
                Group* group = want->second.back();
                want->second.pop_back();
                ++group->names;
                slots.push_back({Slot{node, i, 0}, group});
            }
        }
    }
    // All sizes first, then the sorts, which move the slots.
    std::unordered_set<FolderNode*> changed;
    std::uint64_t lost = 0;
    for (auto& [slot, group] : slots) {
        slot.size =
            RecordedSizeOfBytes(group->asize, group->dsize, group->names, unallocatedCluster);
        // Must come before Resize, which overwrites the old size.
        lost += slot.folder->sizes[slot.index] - slot.size;
        Resize(slot, changed);
    }
    for (FolderNode* node : changed)
        node->SortBySize();
    m_groups.clear();
    m_names.clear();
    return lost;
}
