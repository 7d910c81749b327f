/*
 * Finds the user's cache home from the environment and makes, locks, lists and clears out one
 * folder. A leading dot separates the lock file and temporary files from the cached ones: Files
 * skips such names, RemoveLeftovers looks at nothing else. The lock lasts as long as m_lockFd
 * stays open.
 */
#include "platform/CacheFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const char kLockName[] = ".lock";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

std::string CCacheFolder::UserFolder(const std::string& name) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + (EndsWith(xdg, "/") ? "" : "/") + name;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + (EndsWith(home, "/") ? "" : "/") + ".cache/" + name;
    return {};
}

CCacheFolder::CCacheFolder(std::string path) : m_path(std::move(path)) {
    // "/x//" becomes "/x", so PathOf adds the only slash; a lone "/" stays.
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
}

CCacheFolder::~CCacheFolder() {
    Unlock();
}

bool CCacheFolder::Create() const {
    if (m_path.empty())
        return false;
    struct stat st {};
    // The search starts after the first character, so the root itself is not made. "/a/b" makes
    // "/a", then, with no slash left, the whole path.
    for (std::size_t slash = m_path.find('/', 1);; slash = m_path.find('/', slash + 1)) {
        const std::string part = m_path.substr(0, slash);
        const bool last = slash == std::string::npos;
        // EEXIST also comes when a plain file has the name; the stat at the end tells the two
        // apart.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (last)
            break;
    }
    return stat(m_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CCacheFolder::Lock() {
    if (m_lockFd >= 0)
        return true;
    const int fd = open(PathOf(kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int result;
    // flock belongs to the open file, not to the process, so a second object in this process waits
    // as well. A wait broken off by a signal starts again.
    do
        result = flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

// The lock file stays in the folder. Were it removed, a waiting writer could get the lock on the
// old file while another locks a new one.
void CCacheFolder::Unlock() {
    if (m_lockFd < 0)
        return;
    close(m_lockFd); // also lets the lock go
    m_lockFd = -1;
}

std::vector<CachedFile> CCacheFolder::Files() const {
    std::vector<CachedFile> files;
    const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return files;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return files;
    }
    while (const dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        struct stat st {};
        // Symbolic links are not followed and so do not count as regular files.
        if (fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({item->d_name, static_cast<std::uint64_t>(st.st_size)});
    }
    // The stream took over `fd` with fdopendir, so closedir closes it too.
    closedir(dir);
    return files;
}

void CCacheFolder::RemoveLeftovers() const {
    const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    // The names are gathered first, because removing entries during readdir may change what it
    // still returns.
    std::vector<std::string> names;
    while (const dirent* item = readdir(dir))
        if (item->d_name[0] == '.' && item->d_type != DT_DIR &&
            std::strcmp(item->d_name, kLockName) != 0)
            names.emplace_back(item->d_name);
    for (const std::string& name : names)
        unlinkat(fd, name.c_str(), 0);
    closedir(dir);
}

bool CCacheFolder::Remove(const std::string& name) const {
    return unlink(PathOf(name).c_str()) == 0;
}
