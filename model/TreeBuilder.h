// CTreeBuilder: turns what a source reads into the folder tree. Every source (the walk on one
// thread, the parallel walk, a scan file) only reads: for each entry it hands the builder the
// name bytes, the kind and the size fields it found, and the builder alone applies the size
// rule and the hard-link share, stores the name (with the capitals rule where it applies),
// counts, and once a folder is complete sums, sorts and trims it. So no source can get a rule
// slightly wrong, and the rules are tested once.
//
// A source that names the files with several names by their inode instead of telling how many
// names they have (a scan file without link counts) notes each such name, and the builder puts
// in the shares once all names are in (ShareLinks).
//
// Each thread that reads writes through a lane of its own: its names and its counters. The
// counters may be read from any thread while the sources run. A record the builder makes keeps
// its names in the arena given to the builder; the lanes' names pass to that arena with
// AdoptNames once the tree is whole (or are freed with the builder when it is not).
#pragma once

#include "model/FolderNode.h"
#include "model/NameArena.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CScanFileLinks;
struct ScanFileEntry;

class CTreeBuilder {
public:
    // One entry as the builder made it, before it joins its folder.
    struct Entry {
        char* name;
        std::uint64_t size;
        // The subfolder's record (null for a file).
        FolderNode* child;
    };
    // What one reading thread owns. Only its thread writes it.
    struct alignas(64) Lane {
        NameArena names;
        std::atomic<std::uint64_t> files{0};
        std::atomic<std::uint64_t> folders{0};
        std::atomic<std::uint64_t> bytes{0};
    };

    // `lanes` reading threads (at least 1); `unallocatedCluster` as RecordedSizeOfBytes takes
    // it (0: the file system tells every file's allocation); the capitals rule on names when
    // `nameRule` is set; records keep their names in `store`.
    CTreeBuilder(NameArena* store, std::uint64_t unallocatedCluster, bool nameRule,
                 std::uint32_t lanes = 1);
    CTreeBuilder(const CTreeBuilder&) = delete;
    CTreeBuilder& operator=(const CTreeBuilder&) = delete;
    ~CTreeBuilder();

    Lane& LaneAt(std::uint32_t index) { return m_lanes[index]; }
    std::uint32_t LaneCount() const { return m_laneCount; }
    bool NameRule() const { return m_nameRule; }

    // A file's entry (anything but a folder): its size by RecordedSizeOfBytes from its `size`,
    // the bytes allocated to it and its number of names; the name stored and the file
    // counted in `lane`.
    Entry File(Lane& lane, const char* name, std::uint32_t length, std::uint64_t size,
               std::uint64_t allocatedBytes, std::uint64_t links) {
        std::uint64_t recorded =
            RecordedSizeOfBytes(size, allocatedBytes, links, m_unallocatedCluster);
        lane.files.store(lane.files.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        lane.bytes.store(lane.bytes.load(std::memory_order_relaxed) + recorded,
                         std::memory_order_relaxed);
        return Entry{lane.names.Copy(name, length, m_nameRule), recorded, nullptr};
    }
    // A subfolder's entry with a new, empty record for it, counted in `lane`; its size is put
    // in when its folder is completed.
    Entry Folder(Lane& lane, const char* name, std::uint32_t length) {
        lane.folders.store(lane.folders.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        char* stored = lane.names.Copy(name, length, m_nameRule);
        return Entry{stored, 0, NewRecord()};
    }
    // An empty record whose names live in the builder's store (a root, or a subfolder).
    FolderNode* NewRecord() const {
        auto* node = new FolderNode;
        node->nameArena = m_store;
        return node;
    }
    // Appends the entry to its folder; a folder's entries go in in the order they were read.
    static void Place(FolderNode* folder, const Entry& entry) {
        folder->AddStored(entry.name, entry.size, entry.child);
    }
    // The folder's entries are all in and its subfolders complete: each subfolder entry gets
    // its record's total, then the entries are ordered by size (stably, so equal sizes keep
    // the order they were read in) and the unused room given back. `sort` false leaves the
    // order (a cancelled walk, whose tree is thrown away).
    static void Complete(FolderNode* folder, bool sort = true);

    // The file entry just placed as the last entry of `folder`, read from a scan file: noted
    // when the file marks it as one of several names of one file (`dev`: its device, its own
    // or its folder's) without their number.
    void NoteLinkedName(FolderNode* folder, const ScanFileEntry& entry, std::uint64_t dev);
    // Once every entry is in: each noted name gets its share of its file's size (and, with
    // `firstNameUnmarked`, the unmarked first name found for its group), the sums above are
    // corrected and the folders that changed sorted again; the bytes come off the counts.
    void ShareLinks(FolderNode* root, bool firstNameUnmarked);

    // The counts of every lane so far.
    void Totals(std::uint64_t& files, std::uint64_t& folders, std::uint64_t& bytes) const;
    // Every lane's names pass to `store`.
    void AdoptNames(NameArena& store);

    // A count of allocated 512-byte units in bytes (as stat gives them); saturates.
    static constexpr std::uint64_t BlocksInBytes(std::uint64_t blocks) {
        constexpr std::uint64_t kBlockBytes = 512;
        return blocks < UINT64_MAX / kBlockBytes ? blocks * kBlockBytes : UINT64_MAX;
    }

private:
    NameArena* m_store;
    std::uint64_t m_unallocatedCluster;
    bool m_nameRule;
    std::uint32_t m_laneCount;
    std::unique_ptr<Lane[]> m_lanes;
    // Made with the first noted name.
    std::unique_ptr<CScanFileLinks> m_links;
    // What ShareLinks took off the lanes' bytes.
    std::uint64_t m_sharedBytes = 0;
};
