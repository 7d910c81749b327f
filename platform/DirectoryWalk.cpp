#include "platform/DirectoryWalk.h"

CDirectoryWalk::CDirectoryWalk() {
    m_levels.push_back(std::make_unique<CDirectorySearch>());
    m_nameAt.push_back(0);
}

bool CDirectoryWalk::OpenRoot(const std::string& path) {
    while (m_depth > 0)
        Leave();
    Level(0).Close();
    m_open = 0;
    m_shallowestOpen = 0;
    m_capacity = kOpenFolders;
    m_outOfDescriptors = false;
    m_path = path;
    if (m_path.empty() || m_path.back() != '/')
        m_path += '/';
    m_nameAt[0] = static_cast<std::uint32_t>(m_path.size());
    return OpenAt(0, kNoLevel, false);
}

std::uint32_t CDirectoryWalk::NameLength() const {
    return m_depth == 0 ? 0 : static_cast<std::uint32_t>(m_path.size() - 1 - m_nameAt[m_depth]);
}

bool CDirectoryWalk::Next(DirectoryItem& item) {
    CDirectorySearch& level = Level(m_depth);
    if (level.IsSuspended() && (!level.HasMore() || !Reopen(m_depth)))
        return false;
    return level.Next(item);
}

bool CDirectoryWalk::Enter(const char* name, std::uint32_t length) {
    bool parentOpen = !Level(m_depth).IsSuspended() || Reopen(m_depth);
    ++m_depth;
    if (m_levels.size() <= m_depth) {
        m_levels.push_back(std::make_unique<CDirectorySearch>());
        m_nameAt.push_back(0);
    }
    m_nameAt[m_depth] = static_cast<std::uint32_t>(m_path.size());
    m_path.append(name, length);
    m_path += '/';
    return parentOpen && OpenAt(m_depth, m_depth - 1, false);
}

void CDirectoryWalk::Leave() {
    if (m_depth == 0)
        return;
    Forget(m_depth);
    m_path.resize(m_nameAt[m_depth]);
    --m_depth;
}

bool CDirectoryWalk::OpenLevel(CDirectorySearch& level, const CDirectorySearch* parent,
                               const char* path, bool resume) {
    if (resume)
        return level.Resume(parent, path);
    return parent == nullptr ? level.OpenRoot(path) : level.OpenChild(*parent, path);
}

// Opens level `depth` below the open level `parent` (kNoLevel: the root, by its path), giving
// back descriptors of shallower levels as the window, or the process's limit, requires.
bool CDirectoryWalk::OpenAt(std::uint32_t depth, std::uint32_t parent, bool resume) {
    // The names from below `parent` down to `depth` stand in the path, joined by "/".
    std::uint32_t from = parent == kNoLevel ? 0 : m_nameAt[parent + 1];
    m_name.assign(m_path, from, EndOf(depth) - from - (depth == 0 ? 0 : 1));
    const CDirectorySearch* above = parent == kNoLevel ? nullptr : &Level(parent);
    MakeRoom(parent);
    for (;;) {
        if (OpenLevel(Level(depth), above, m_name.c_str(), resume)) {
            ++m_open;
            if (depth < m_shallowestOpen)
                m_shallowestOpen = depth;
            return true;
        }
        if (!Level(depth).RanOutOfDescriptors())
            return false;
        // The process allows fewer descriptors than the window: hold fewer from now on.
        m_capacity = m_open;
        if (!MakeRoom(parent)) {
            m_outOfDescriptors = true;
            return false;
        }
    }
}

// Suspends the shallowest open levels but `keep` until one more may open. False when nothing
// more can be given back.
bool CDirectoryWalk::MakeRoom(std::uint32_t keep) {
    while (m_open >= m_capacity) {
        std::uint32_t d = m_shallowestOpen;
        while (d <= m_depth && (d == keep || !Level(d).IsOpen() || !Level(d).Suspend()))
            ++d;
        if (d > m_depth)
            return false;
        --m_open;
        if (d == m_shallowestOpen)
            m_shallowestOpen = d + 1;
    }
    return true;
}

// Reopens the suspended level `depth` from its nearest open ancestor (or from the root's
// path), in as few steps as the longest path the system calls take allows; the levels passed
// on the way stay suspended. A folder that cannot be reopened as the one it was lists nothing
// more, and neither does any folder below it.
bool CDirectoryWalk::Reopen(std::uint32_t depth) {
    std::uint32_t parent = depth;
    while (parent > 0 && !Level(parent - 1).IsOpen())
        --parent;
    if (parent == 0 && !Level(0).IsOpen()) {
        if (!Level(0).IsSuspended() || !OpenAt(0, kNoLevel, true))
            return Lose(0, depth);
        if (depth == 0)
            return true;
        parent = 1;
    }
    --parent;
    while (parent < depth) {
        std::uint32_t to = depth;
        while (to > parent + 1 && EndOf(to) - m_nameAt[parent + 1] > kLongestPath)
            --to;
        if (!Level(to).IsSuspended() || !OpenAt(to, parent, true))
            return Lose(to, depth);
        parent = to;
    }
    return true;
}

// Where the path of level `depth` ends in the path of the deepest folder, after its "/".
std::uint32_t CDirectoryWalk::EndOf(std::uint32_t depth) const {
    return depth == m_depth ? static_cast<std::uint32_t>(m_path.size()) : m_nameAt[depth + 1];
}

// Closes levels `from` to `to` for good; false.
bool CDirectoryWalk::Lose(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t d = from; d <= to; ++d)
        Forget(d);
    return false;
}

// Closes level `depth` for good.
void CDirectoryWalk::Forget(std::uint32_t depth) {
    if (Level(depth).IsOpen())
        --m_open;
    Level(depth).Close();
}
