/*
 * Finishes what the lanes recorded. Folders are completed children first, noted linked names get
 * their shares once all entries are in, and the lanes' names are handed over last; without that
 * handover they are freed with the builder.
 */
#include "model/TreeBuilder.h"

#include "model/ScanFileLinks.h"

// The lane array is sized from m_laneCount, so that member must stay declared before m_lanes.
CTreeBuilder::CTreeBuilder(NameArena* store, std::uint64_t unallocatedCluster, bool nameRule,
                           std::uint32_t lanes)
    : m_store(store), m_unallocatedCluster(unallocatedCluster), m_nameRule(nameRule),
      m_laneCount(lanes == 0 ? 1 : lanes), m_lanes(new Lane[m_laneCount]) {}

// Defined here, where CScanFileLinks is a complete type, as its unique_ptr needs to delete it.
CTreeBuilder::~CTreeBuilder() = default;

void CTreeBuilder::NoteLinkedName(FolderNode* folder, const ScanFileEntry& entry,
                                  std::uint64_t dev) {
    if (m_links == nullptr)
        m_links.reset(new CScanFileLinks);
    m_links->Note(folder, entry, dev);
}

void CTreeBuilder::ShareLinks(FolderNode* root, bool firstNameUnmarked) {
    if (m_links != nullptr)
        m_sharedBytes += m_links->Share(root, firstNameUnmarked, m_unallocatedCluster);
}

void CTreeBuilder::Complete(FolderNode* folder, bool sort) {
    folder->SumSubfolders();
    // Trimmed first: the sort's order then stands beside the record's final arrays, not its
    // slack.
    folder->Trim();
    if (sort)
        folder->SortBySize();
}

void CTreeBuilder::Totals(std::uint64_t& files, std::uint64_t& folders,
                          std::uint64_t& bytes) const {
    files = folders = bytes = 0;
    for (std::uint32_t i = 0; i < m_laneCount; ++i) {
        files += m_lanes[i].files.load(std::memory_order_relaxed);
        folders += m_lanes[i].folders.load(std::memory_order_relaxed);
        bytes += m_lanes[i].bytes.load(std::memory_order_relaxed);
    }
    // m_sharedBytes is not atomic, so ShareLinks must not run while another thread calls this.
    bytes -= m_sharedBytes;
}

void CTreeBuilder::AdoptNames(NameArena& store) {
    for (std::uint32_t i = 0; i < m_laneCount; ++i)
        store.Adopt(m_lanes[i].names);
}
