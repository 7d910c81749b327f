#include "model/SerialScan.h"

#include "model/FolderNode.h"
#include "model/FolderTree.h"
#include "model/ScanMonitor.h"
#include "model/TreeBuilder.h"
#include "platform/DirectorySearch.h"
#include "platform/DirectoryWalk.h"
#include "platform/ScanThreads.h"

#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr const char* kWorkerName = "qm-scan";

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
} // namespace

CSerialScan::CSerialScan(CFolderTree* tree, std::uint64_t clusterSize, bool nameRule)
    : m_tree(tree), m_clusterSize(clusterSize), m_nameRule(nameRule) {}

void CSerialScan::Collect(CTreeBuilder& builder, WalkState& state, bool whole) {
    std::uint64_t files, folders, bytes;
    builder.Totals(files, folders, bytes);
    state.filesFound += files;
    state.foldersFound += folders;
    if (m_outOfDescriptors)
        state.outOfDescriptors = true;
    // A cancelled walk's names go with its builder.
    if (whole && m_tree != nullptr)
        builder.AdoptNames(m_tree->nameStore);
}

NameArena* CSerialScan::StoreOf(FolderNode* root) const {
    if (root->nameArena == nullptr && m_tree != nullptr)
        root->nameArena = &m_tree->nameStore;
    return root->nameArena;
}

bool CSerialScan::Run(FolderNode* root, const char* path, CScanObserver* observer,
                      WalkState& state) {
    CTreeBuilder builder(StoreOf(root), m_clusterSize, m_nameRule);
    CScanMonitor monitor;
    const std::uint64_t bytesBefore = m_tree != nullptr ? m_tree->scannedBytes : 0;
    std::string full;
    const bool known = CDirectorySearch::FullPath(path, full);
    std::string shown = full;
    if (shown.empty() || shown.back() != '/')
        shown += '/';
    bool walked = false;
    auto walkAll = [&] {
        // A path that has no full form is a root that cannot be read: no entries.
        CDirectoryWalk walk;
        if (known)
            walk.OpenRoot(full);
        walked = WalkWith(builder, monitor, root, walk);
        monitor.Finish();
    };
    std::thread worker;
    try {
        worker = std::thread([&] {
            NameCurrentThread(kWorkerName);
            walkAll();
        });
    } catch (const std::system_error&) {
        walkAll(); // no thread to be had: the walk runs here, without progress
    }
    monitor.Watch(observer, m_tree, builder, bytesBefore, shown);
    if (worker.joinable())
        worker.join();
    const bool whole = walked && !monitor.WasCancelled();
    Collect(builder, state, whole);
    return whole;
}

bool CSerialScan::Walk(FolderNode* root, CDirectoryWalk& walk, WalkState& state) {
    CTreeBuilder builder(StoreOf(root), m_clusterSize, m_nameRule);
    CScanMonitor monitor;
    bool walked = WalkWith(builder, monitor, root, walk);
    std::uint64_t files, folders, bytes;
    builder.Totals(files, folders, bytes);
    if (m_tree != nullptr)
        m_tree->scannedBytes += bytes;
    Collect(builder, state, walked);
    return walked;
}

bool CSerialScan::WalkWith(CTreeBuilder& builder, CScanMonitor& monitor, FolderNode* root,
                           CDirectoryWalk& walk) {
    CTreeBuilder::Lane& lane = builder.LaneAt(0);
    // The records of the folders from the root down to the walk's deepest; a loop rather than
    // recursion, so that no depth of folders can exhaust the stack.
    std::vector<FolderNode*> records{root};
    const std::uint32_t top = walk.Depth();
    CScanMonitor::RunHook();
    DirectoryItem item;
    for (;;) {
        FolderNode* node = records.back();
        // A cancel, or a folder left unread for want of descriptors, is seen before the next
        // item at every level.
        if (monitor.Cancelled() || walk.RanOutOfDescriptors() || !walk.Next(item)) {
            CTreeBuilder::Complete(node, !monitor.Cancelled());
            if (walk.Depth() == top)
                break;
            records.pop_back();
            walk.Leave();
        } else if (!item.isFolder) {
            CTreeBuilder::Place(node,
                                builder.File(lane, item.name, item.length, item.size,
                                             CTreeBuilder::BlocksInBytes(item.blocks), item.links));
            continue;
        } else if (!IsDotOrDotDot(item.name)) {
            CTreeBuilder::Entry entry = builder.Folder(lane, item.name, item.length);
            CTreeBuilder::Place(node, entry);
            CScanMonitor::RunHook();
            // A folder that cannot be read lists nothing: an empty folder, counted.
            walk.Enter(item.name, item.length);
            records.push_back(entry.child);
        } else {
            continue;
        }
        if (monitor.WantsPath() && monitor.TakeRequest())
            monitor.GivePath(walk.Path());
    }
    if (walk.RanOutOfDescriptors())
        m_outOfDescriptors = true;
    return !monitor.Cancelled() && !m_outOfDescriptors;
}
