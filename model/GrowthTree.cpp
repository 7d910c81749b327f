/*
 * Compares two scans of a tree and builds a third tree of only what grew or is new, with growth in
 * place of sizes. GrowthBuilder goes down the later scan with a stack of frames, matches entries
 * to the earlier scan by name, and makes the growth records from the bottom up. Beside the records
 * a map, keyed by record address, keeps where an entry came from in the later scan, whether it is
 * new, and how many bytes went. The lookups and RemoveFromBoth work from that map, whose pointers
 * lead into the later tree, so that tree has to outlive their use.
 */
#include "model/GrowthTree.h"

#include <algorithm>
#include <cstring>
#include <string_view>

QM_IMPLEMENT_DYNAMIC(CGrowthTree, CFolderTree, 0xFFFF)

namespace {
// Folders with more entries than this find the earlier entries by a hash of their names.
constexpr std::uint32_t kLinearSearch = 16;
// FindOlder's answer for no match. It can't clash with a real index, since a 32-bit count keeps
// the last index below it.
constexpr std::uint32_t kNone = UINT32_MAX;

// One entry of a growth folder before the record is made.
struct Pending {
    // Borrowed from the later tree; Close copies it into the growth tree's own arena.
    const char* name;
    std::uint64_t growth;
    // The finished growth record of a folder, null for a file.
    FolderNode* child;
    // The entry's index in the later tree's folder, kept because sorting by growth changes its
    // place.
    std::uint32_t sourceIndex;
    bool isNew;
};

// One folder of the later tree being compared, with its match in the earlier one (null when
// it is new).
struct Frame {
    FolderNode* newer;
    const FolderNode* older;
    // Its entry in the parent frame's folder, and whether that entry is new.
    std::uint32_t indexInParent;
    bool isNew;
    std::uint32_t next = 0;
    std::vector<Pending> entries;
    // Indexed like the earlier folder's entries. Those still false at Close have gone, and their
    // sizes count as freed.
    std::vector<bool> matched;
    // Filled only for folders above kLinearSearch. The keys are views of the earlier tree's names,
    // so they copy nothing but need that tree unchanged during the walk.
    std::unordered_map<std::string_view, std::uint32_t> olderIndex;
    // Bytes that went in this folder and below it. It is kept apart from growth, so shrinking
    // never cancels growth elsewhere.
    std::uint64_t freed = 0;
};
} // namespace

// Walks both trees folder by folder with a list of open folders (no recursion, so any depth
// goes) and makes each growth folder when its last entry has been compared.
class GrowthBuilder {
public:
    GrowthBuilder(CGrowthTree& growth, const CFolderTree& older, const CFolderTree& newer)
        : growth(growth), olderTree(older), newerTree(newer) {}

    // The later tree must have a root, as its count is read at once. Without an earlier root, the
    // entries below count as new.
    void Run() {
        Open(newerTree.root, olderTree.root, 0, false);
        while (!frames.empty()) {
            if (frames.back().next == frames.back().newer->count)
                Close();
            else
                Compare();
        }
    }

private:
    void Open(FolderNode* newer, const FolderNode* older, std::uint32_t indexInParent, bool isNew) {
        Frame& frame = frames.emplace_back();
        frame.newer = newer;
        frame.older = older;
        frame.indexInParent = indexInParent;
        frame.isNew = isNew;
        if (older == nullptr)
            return;
        frame.matched.assign(older->count, false);
        if (older->count > kLinearSearch) {
            frame.olderIndex.reserve(older->count);
            // Of two equal names emplace keeps the first, which is also the one the linear search
            // returns.
            for (std::uint32_t i = 0; i < older->count; ++i)
                if (!olderTree.IsFreeSpaceEntry(older, i))
                    frame.olderIndex.emplace(older->names[i], i);
        }
    }

    std::uint32_t FindOlder(Frame& frame, const char* name) const {
        const FolderNode* older = frame.older;
        if (older == nullptr)
            return kNone;
        if (older->count <= kLinearSearch) {
            for (std::uint32_t i = 0; i < older->count; ++i)
                if (std::strcmp(older->names[i], name) == 0 &&
                    !olderTree.IsFreeSpaceEntry(older, i))
                    return i;
            return kNone;
        }
        auto found = frame.olderIndex.find(name);
        return found == frame.olderIndex.end() ? kNone : found->second;
    }

    void Compare() {
        Frame& frame = frames.back();
        // Advanced before the early returns below, so Run's loop moves on whichever way this entry
        // goes.
        const std::uint32_t i = frame.next++;
        FolderNode* newer = frame.newer;
        if (newerTree.IsFreeSpaceEntry(newer, i))
            return;
        const std::uint32_t o = FindOlder(frame, newer->names[i]);
        const FolderNode* older = frame.older;
        const bool wasFile = o != kNone && older->children[o] == nullptr;
        const std::uint64_t olderSize = o != kNone ? older->sizes[o] : 0;
        // Marked even when a file and a folder share the name: that case adds the old size to
        // freed here, and Close must not add it again.
        if (o != kNone)
            frame.matched[o] = true;
        if (FolderNode* child = newer->children[i]) {
            // A file that became a folder went; the folder is new.
            if (wasFile)
                frame.freed += olderSize;
            // Open may reallocate the frame list. The child's growth reaches this frame only when
            // the child closes, which happens before the next entry here is compared.
            Open(child, o != kNone && !wasFile ? older->children[o] : nullptr, i,
                 frame.older == nullptr || o == kNone || wasFile); // `frame` is not used after
            return;
        }
        const std::uint64_t size = newer->sizes[i];
        std::uint64_t grown = size;
        bool isNew = true;
        // A file that went from 50 to 80 bytes gives an entry of 30; from 80 to 50 it gives no
        // entry and 30 freed.
        if (wasFile) {
            isNew = false;
            grown = size > olderSize ? size - olderSize : 0;
            if (olderSize > size)
                frame.freed += olderSize - size;
        } else if (o != kNone) {
            frame.freed += olderSize; // a folder that became a file
        }
        // Unchanged, shrunken and empty files get no entry, so they are not in the growth tree's
        // file count either.
        if (grown != 0)
            frame.entries.push_back({newer->names[i], grown, nullptr, i, isNew});
    }

    void Close() {
        Frame& frame = frames.back();
        if (frame.older != nullptr)
            for (std::uint32_t o = 0; o < frame.older->count; ++o)
                if (!frame.matched[o] && !olderTree.IsFreeSpaceEntry(frame.older, o))
                    frame.freed += frame.older->sizes[o];
        // Sorted before the record is made, so index i means the same entry in the record and in
        // the link's two lists. Equal growth keeps the later tree's order.
        std::stable_sort(frame.entries.begin(), frame.entries.end(),
                         [](const Pending& a, const Pending& b) { return a.growth > b.growth; });

        auto* node = new FolderNode;
        node->nameArena = &growth.nameStore;
        node->Reserve(static_cast<std::uint32_t>(frame.entries.size()));
        CGrowthTree::FolderLink& link = growth.links[node];
        link.source = frame.newer;
        link.freed = frame.freed;
        link.sourceIndex.reserve(frame.entries.size());
        link.isNew.reserve(frame.entries.size());
        for (const Pending& entry : frame.entries) {
            const auto length = static_cast<std::uint32_t>(std::strlen(entry.name));
            node->AddStored(growth.nameStore.Copy(entry.name, length, false), entry.growth,
                            entry.child);
            link.sourceIndex.push_back(entry.sourceIndex);
            link.isNew.push_back(entry.isNew);
            // Counting here needs no undoing for a record dropped below: a folder with no growth
            // has no entries to count.
            if (entry.child != nullptr)
                ++growth.folderCount;
            else
                ++growth.fileCount;
        }

        const std::uint64_t freed = frame.freed;
        const std::uint32_t indexInParent = frame.indexInParent;
        const bool isNew = frame.isNew;
        frames.pop_back(); // `frame` is gone from here on
        // The root record stays even when nothing grew, so Build can read its total without a null
        // check.
        if (frames.empty()) {
            growth.root = node;
            return;
        }
        Frame& parent = frames.back();
        // Passed up before the folder may be dropped: one that only lost 100 bytes leaves the
        // tree, but its 100 still reach the root.
        parent.freed += freed;
        if (node->TotalSize() == 0) {
            // The key is an address, which a later record could be given again, so the link goes
            // with the record.
            growth.links.erase(node);
            delete node;
            return;
        }
        parent.entries.push_back(
            {parent.newer->names[indexInParent], node->TotalSize(), node, indexInParent, isNew});
    }

    CGrowthTree& growth;
    const CFolderTree& olderTree;
    const CFolderTree& newerTree;
    std::vector<Frame> frames;
};

CGrowthTree::CGrowthTree() = default;
CGrowthTree::~CGrowthTree() = default;

// Neither scan may be this tree, which is emptied first.
void CGrowthTree::Build(const CFolderTree& older, const CFolderTree& newer,
                        std::int64_t olderTime) {
    Clear();
    links.clear();
    GrowthBuilder(*this, older, newer).Run();
    rootPath = newer.rootPath;
    scanFileName = newer.scanFileName;
    scanTimeMs = newer.scanTimeMs;
    clusterSize = newer.clusterSize;
    nameRule = newer.nameRule;
    // Shares are of the total growth, not of the drive or the later scan's size.
    grownBytes = totalBytes = usedBytes = scannedBytes = root->TotalSize();
    freedBytes = links[root].freed;
    olderTimeMs = olderTime;
}

bool CGrowthTree::IsNewEntry(const FolderNode* folder, std::uint32_t index) const {
    auto found = links.find(folder);
    return found != links.end() && index < found->second.isNew.size() && found->second.isNew[index];
}

std::uint64_t CGrowthTree::FreedBelow(const FolderNode* folder) const {
    auto found = links.find(folder);
    return found != links.end() ? found->second.freed : 0;
}

// False for a folder without a link or an index out of range, and the two outputs then need not be
// usable. The last check covers a later folder that now has fewer entries.
bool CGrowthTree::SourceOf(const FolderNode* folder, std::uint32_t index, FolderNode*& sourceFolder,
                           std::uint32_t& sourceIndex) const {
    auto found = links.find(folder);
    if (found == links.end() || index >= found->second.sourceIndex.size())
        return false;
    sourceFolder = found->second.source;
    sourceIndex = found->second.sourceIndex[index];
    return sourceFolder != nullptr && sourceIndex < sourceFolder->count;
}

FolderNode* CGrowthTree::SourceFolder(const FolderNode* folder) const {
    auto found = links.find(folder);
    return found != links.end() ? found->second.source : nullptr;
}

// `source` must be the later tree given to Build, because the links point at its records.
bool CGrowthTree::RemoveFromBoth(FolderNode* folder, std::uint32_t index, CFolderTree& source) {
    FolderNode* sourceFolder = nullptr;
    std::uint32_t sourceIndex = 0;
    if (folder == nullptr || index >= folder->count ||
        !SourceOf(folder, index, sourceFolder, sourceIndex))
        return false;
    // What the entry held before the earlier scan's part of it is freed now as well.
    const std::uint64_t sourceSize = sourceFolder->sizes[sourceIndex];
    const std::uint64_t grown = folder->sizes[index];
    // A folder now at 100 bytes, with 30 grown and 10 freed inside, held 80 before. This adds 70
    // to the 10 its ancestors already count, which makes the whole 80.
    const std::uint64_t nowFreed = sourceSize > grown ? sourceSize - grown : 0;
    // The later tree goes first: if it refuses, the growth tree and its links are still untouched.
    // The sizes are read above, while the entry is still there.
    if (!source.RemoveDeletedEntry(sourceFolder, sourceIndex))
        return false;
    std::vector<const FolderNode*> gone;
    if (folder->children[index] != nullptr)
        gone.push_back(folder->children[index]);
    // Links of the folders below are dropped while their records can still be walked, before the
    // entry itself is removed.
    while (!gone.empty()) {
        const FolderNode* node = gone.back();
        gone.pop_back();
        links.erase(node);
        for (std::uint32_t i = 0; i < node->count; ++i)
            if (node->children[i] != nullptr)
                gone.push_back(node->children[i]);
    }
    RemoveDeletedEntry(folder, index);
    for (FolderNode* above = folder; above != nullptr; above = above->parent)
        links[above].freed += nowFreed;
    freedBytes += nowFreed;
    grownBytes = totalBytes = usedBytes = root->TotalSize();
    return true;
}

std::vector<GrowthEntry> CGrowthTree::Largest(std::size_t count) const {
    struct Found {
        std::uint64_t bytes;
        const FolderNode* folder;
        std::uint32_t index;
    };
    std::vector<Found> found;
    std::vector<const FolderNode*> pending;
    if (root != nullptr)
        pending.push_back(root);
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < node->count; ++i) {
            if (node->sizes[i] == 0)
                continue;
            // A folder known from the earlier scan is searched for what grew inside it; a new one
            // is a single line with its whole size, and its contents are not listed again.
            if (node->children[i] != nullptr && !IsNewEntry(node, i))
                pending.push_back(node->children[i]);
            else
                found.push_back({node->sizes[i], node, i});
        }
    }
    auto pathOf = [this](const Found& entry) {
        std::vector<const char*> names{entry.folder->names[entry.index]};
        for (const FolderNode* f = entry.folder; f->parent != nullptr; f = f->parent)
            names.push_back(f->parent->names[f->indexInParent]);
        std::string path = rootPath;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            // A root path that already ends in a slash, such as "/", gets no second one.
            if (path.empty() || path.back() != '/')
                path += '/';
            path += *it;
        }
        return path;
    };
    // Paths only for the entries that can make the list: those that grew at least as much as
    // the last place, ties included.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.bytes > b.bytes; });
    // With a count of 2 and growths 50, 30, 30, 10 this goes up to 3, so the path order below
    // decides which 30 stays. A count of 0 gives an empty list.
    std::size_t candidates = std::min(count, found.size());
    while (candidates > 0 && candidates < found.size() &&
           found[candidates].bytes == found[candidates - 1].bytes)
        ++candidates;
    std::vector<GrowthEntry> lines;
    lines.reserve(candidates);
    for (std::size_t i = 0; i < candidates; ++i)
        lines.push_back({found[i].bytes, pathOf(found[i])});
    std::sort(lines.begin(), lines.end(), [](const GrowthEntry& a, const GrowthEntry& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
    if (lines.size() > count)
        lines.resize(count);
    return lines;
}
