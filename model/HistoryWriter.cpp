/*
 * Runs each history save on one joinable thread, which Wait joins before m_error is cleared or
 * another save begins.
 */
#include "model/HistoryWriter.h"

#include "model/FolderTree.h"

#include <system_error>

CHistoryWriter::~CHistoryWriter() {
    Wait();
}

void CHistoryWriter::Start(const CFolderTree& tree, const std::string& folder, HistoryLimits limits,
                           const std::string& version) {
    Wait();
    m_error.clear();
    if (tree.root == nullptr || folder.empty() || limits.scans == 0)
        return;
    // Folder, limits and version are captured by value, since Start returns while the thread may
    // still need them.
    auto save = [this, &tree, folder, limits, version] {
        CScanHistory(folder, limits).Save(tree, tree.scanTimeMs, version, m_error);
    };
    try {
        m_thread = std::thread(save);
    } catch (const std::system_error&) {
        save(); // no thread to be had: the save runs here
    }
}

void CHistoryWriter::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}
