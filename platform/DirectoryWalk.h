// CDirectoryWalk: the folders of one depth-first walk, from its root down to the folder being
// listed (the deepest), one listing per level, with the path of the deepest folder.
//
// The walk has no limit of depth or path length and needs a bounded number of descriptors
// however deep it goes: it keeps at most kOpenFolders listings open and suspends the shallowest
// of them when it needs another. A suspended folder is reopened below its nearest open ancestor
// (or from the root's path) by the names between them, never through a link or into another
// mount, and checked by device and inode to be the folder it was listing.
// When the process runs out of descriptors it gives back more of them and tries again, so a
// folder is listed as empty only when it really cannot be read; where even that leaves none
// to open a folder with, the walk says so (RanOutOfDescriptors) and the scan is not whole.
// A walk is used by one thread at a time and shares nothing with other walks.
#pragma once

#include "platform/DirectorySearch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDirectoryWalk {
public:
    // The most listings kept open at once (fewer after the process ran out of descriptors).
    static constexpr std::uint32_t kOpenFolders = 32;

    CDirectoryWalk();
    CDirectoryWalk(const CDirectoryWalk&) = delete;
    CDirectoryWalk& operator=(const CDirectoryWalk&) = delete;
    virtual ~CDirectoryWalk() = default;

    // Starts the walk at the folder `path` (absolute): the root is the deepest folder, with the
    // path `path` ending in "/". False when it cannot be read; the root then lists nothing.
    bool OpenRoot(const std::string& path);
    // The next item of the deepest folder, as CDirectorySearch::Next gives it; false at its end
    // (or when it could not be read or reopened).
    virtual bool Next(DirectoryItem& item);
    // Makes the subfolder `name` (of `length` bytes, an item Next gave) of the deepest folder
    // the deepest one. False when it cannot be read: it is the deepest all the same and lists
    // nothing.
    virtual bool Enter(const char* name, std::uint32_t length);
    // Closes the deepest folder; its parent is the deepest again. Nothing at the root.
    void Leave();

    // True once a folder could not be opened (or reopened) for want of a descriptor although
    // the walk held no other one it could give back: the walk lacks that folder's items, so
    // its tree is not whole. Cleared by OpenRoot.
    bool RanOutOfDescriptors() const { return m_outOfDescriptors; }

    // Folders below the root on the way to the deepest one (0: the root is the deepest).
    std::uint32_t Depth() const { return m_depth; }
    // The path of the deepest folder, ending in "/".
    const std::string& Path() const { return m_path; }
    // The deepest folder's name as it was entered (empty for the root) and its length.
    const char* Name() const { return m_path.data() + m_nameAt[m_depth]; }
    std::uint32_t NameLength() const;

protected:
    // Opens `level` as the folder `path` below `parent` (null: the root, `path` its path); with
    // `resume` it goes on with its suspended listing, and `path` may hold several names joined
    // by "/". The one place the walk asks the file system for a folder.
    virtual bool OpenLevel(CDirectorySearch& level, const CDirectorySearch* parent,
                           const char* path, bool resume);

private:
    static constexpr std::uint32_t kNoLevel = ~std::uint32_t{0};
    // The longest path a reopening passes to the system at once, its NUL included.
    static constexpr std::uint32_t kLongestPath = 4096;

    CDirectorySearch& Level(std::uint32_t depth) { return *m_levels[depth]; }
    bool OpenAt(std::uint32_t depth, std::uint32_t parent, bool resume);
    bool MakeRoom(std::uint32_t keep);
    bool Reopen(std::uint32_t depth);
    std::uint32_t EndOf(std::uint32_t depth) const;
    bool Lose(std::uint32_t from, std::uint32_t to);
    void Forget(std::uint32_t depth);

    // Levels 0 (the root) to m_depth are in use; deeper ones wait for reuse.
    std::vector<std::unique_ptr<CDirectorySearch>> m_levels;
    // Where each level's name begins in m_path (the root: its whole path).
    std::vector<std::uint32_t> m_nameAt;
    std::string m_path;
    // Scratch copy of a name while it is opened (the path holds it without its NUL).
    std::string m_name;
    std::uint32_t m_depth = 0;
    std::uint32_t m_open = 0;
    // No level above this one is open.
    std::uint32_t m_shallowestOpen = 0;
    std::uint32_t m_capacity = kOpenFolders;
    bool m_outOfDescriptors = false;
};
