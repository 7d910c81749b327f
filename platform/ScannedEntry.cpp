#include "platform/ScannedEntry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/openat2.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }
    void Reset(int fd) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The path `relative` below `rootFd`, as a descriptor that only names the entry (O_PATH; a
// link itself at the end), reached without following a link and without leaving the file
// system `device`; -1 with errno ELOOP for a link on the way, EXDEV for another file system.
int OpenBeneath(int rootFd, const std::string& relative, dev_t device) {
    struct open_how how {};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    // Without openat2: name by name, each looked at before the next is opened.
    Descriptor at(dup(rootFd));
    for (std::size_t from = 0;;) {
        std::size_t end = relative.find('/', from);
        const bool last = end == std::string::npos;
        const std::string name = relative.substr(from, last ? std::string::npos : end - from);
        if (name.empty() || name == "." || name == "..") {
            errno = ENOENT;
            return -1;
        }
        int next = openat(at.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return -1;
        at.Reset(next);
        struct stat st {};
        if (fstat(next, &st) != 0)
            return -1;
        if (st.st_dev != device) {
            errno = EXDEV;
            return -1;
        }
        if (last) {
            int fd2 = dup(next);
            return fd2;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        }
        from = end + 1;
    }
}

// A mount point of the mount table as the kernel writes it: space, tab, newline and backslash
// as three octal digits after a backslash.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first mount point of the mount table at `folder` or below it, or empty.
std::string MountInside(const std::string& folder) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, source, point;
        fields >> id >> parent >> device >> source >> point;
        point = Unescape(point);
        if (point == folder ||
            (point.size() > folder.size() && point.compare(0, folder.size(), folder) == 0 &&
             (folder == "/" || point[folder.size()] == '/')))
            return point;
    }
    return {};
}

bool Refuse(std::string& reason, const std::string& text) {
    reason = text;
    return false;
}
} // namespace

bool CheckScannedEntry(const std::string& root, const std::string& relative, bool folder,
                       std::string& reason) {
    Descriptor rootFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat rootSt {};
    if (rootFd.Get() < 0 || fstat(rootFd.Get(), &rootSt) != 0)
        return Refuse(reason,
                      std::string("the scanned folder cannot be opened: ") + std::strerror(errno));
    Descriptor entry(OpenBeneath(rootFd.Get(), relative, rootSt.st_dev));
    if (entry.Get() < 0) {
        const int error = errno;
        if (error == ELOOP)
            return Refuse(reason, "a folder on its path is now a symbolic link");
        if (error == EXDEV)
            return Refuse(reason, "its path now leads onto another file system");
        if (error == ENOENT)
            return Refuse(reason, "it is no longer there");
        return Refuse(reason, std::strerror(error));
    }
    struct stat st {};
    if (fstat(entry.Get(), &st) != 0)
        return Refuse(reason, std::strerror(errno));
    if (folder != S_ISDIR(st.st_mode))
        return Refuse(reason, folder ? "it is no longer a folder" : "it is now a folder");
    if (!folder)
        return true;

    // No link lies on the way, so the root's own path and the names are the folder's path.
    char* real = realpath(root.c_str(), nullptr);
    if (real == nullptr)
        return Refuse(reason, std::strerror(errno));
    std::string path = real;
    std::free(real);
    if (path != "/")
        path += '/';
    path += relative;
    const std::string mount = MountInside(path);
    if (!mount.empty())
        return Refuse(reason, "a file system is mounted inside it, at " + mount);
    return true;
}
