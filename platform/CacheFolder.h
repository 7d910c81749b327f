// CCacheFolder: one folder of the user's cache (the XDG base directories' cache home), where the
// program keeps files it can make again: created on demand, private to the user, listed,
// trimmed, and held by one writer at a time through a lock file in it.
//
// Failures are return values (false, an empty list); nothing here throws. A folder that
// cannot be made or written simply holds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CachedFile {
    std::string name;
    // The file's size in bytes.
    std::uint64_t bytes = 0;
};

class CCacheFolder {
public:
    // $XDG_CACHE_HOME/`name` when XDG_CACHE_HOME is an absolute path, else $HOME/.cache/`name`;
    // empty when neither is set to an absolute path.
    static std::string UserFolder(const std::string& name);

    explicit CCacheFolder(std::string path);
    CCacheFolder(const CCacheFolder&) = delete;
    CCacheFolder& operator=(const CCacheFolder&) = delete;
    // Lets the lock go.
    ~CCacheFolder();

    const std::string& Path() const { return m_path; }
    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }
    // Makes the folder and those above it that are missing (with mode 0700, as the cache home
    // asks). True when it exists afterwards.
    bool Create() const;
    // Waits until no other writer, in this process or another, holds the folder, then holds it
    // until Unlock or this object's end. False when the lock file cannot be made.
    bool Lock();
    void Unlock();
    // The regular files of the folder whose names do not begin with "." (not the lock file nor
    // temporary files), in no particular order.
    std::vector<CachedFile> Files() const;
    // Removes the folder's hidden files but the lock file: the temporary files that writers
    // which ended on the way left behind. Only to be called while holding the lock.
    void RemoveLeftovers() const;
    bool Remove(const std::string& name) const;

private:
    std::string m_path;
    int m_lockFd = -1;
};
