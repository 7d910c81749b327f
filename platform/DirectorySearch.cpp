#include "platform/DirectorySearch.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

const std::uint32_t CDirectorySearch::kMaxPath = PATH_MAX;
const std::uint32_t CDirectorySearch::kMaxName = NAME_MAX;

namespace {
// One listing buffer per open folder; large enough that most folders are read in one call.
constexpr std::uint32_t kListingBytes = 32 * 1024;

// Listing buffers of closed searches, for the next folder: a walk opens and closes a search per
// folder, and a few spares serve all the siblings and cousins.
class SpareBuffers {
public:
    ~SpareBuffers() {
        for (char* buffer : m_buffers)
            delete[] buffer;
    }
    char* Take() {
        if (m_buffers.empty())
            return new char[kListingBytes];
        char* buffer = m_buffers.back();
        m_buffers.pop_back();
        return buffer;
    }
    void Give(char* buffer) {
        if (m_buffers.size() < kKept)
            m_buffers.push_back(buffer);
        else
            delete[] buffer;
    }

private:
    static constexpr std::size_t kKept = 8;
    std::vector<char*> m_buffers;
};

SpareBuffers& Spares() {
    static thread_local SpareBuffers spares;
    return spares;
}

// A deep walk keeps one descriptor open per level; the soft limit is often far below what
// the deepest path needs, so lift it to the hard limit once.
void RaiseOpenFileLimit() {
    static bool raised = false;
    if (raised)
        return;
    raised = true;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Opens the folder `name` of `parentFd` without following a link and without crossing into
// another mount, race-free where the kernel can refuse the crossing itself (openat2); elsewhere
// the opened folder must still be the one looked at before.
int OpenFolderBeneath(int parentFd, const char* name, const struct stat& looked) {
    // Atomic: parallel walks open folders from several threads.
    static std::atomic<bool> noOpenat2{false};
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = kFlags;
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, parentFd, name, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<int>(fd);
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    int fd = openat(parentFd, name, kFlags);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino) {
        close(fd);
        return -1;
    }
    return fd;
}

// One entry's name as a listing gives it: not empty, not "." or "..", no "/".
bool IsEntryName(const char* name) {
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr)
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}
} // namespace

CDirectorySearch::~CDirectorySearch() {
    Close();
}

bool CDirectorySearch::OpenRoot(const char* path) {
    Close();
    RaiseOpenFileLimit();
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_rootDevice = st.st_dev;
    return true;
}

bool CDirectorySearch::OpenChild(const CDirectorySearch& parent, const char* name) {
    Close();
    if (!parent.IsOpen() || !IsEntryName(name))
        return false;
    // Look before opening: opening an automount point would mount it, and the device number
    // tells another file system before anything of it is touched.
    struct stat before {};
    if (fstatat(parent.m_fd, name, &before, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 ||
        !S_ISDIR(before.st_mode) || before.st_dev != parent.m_rootDevice)
        return false;
    int fd = OpenFolderBeneath(parent.m_fd, name, before);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_rootDevice = parent.m_rootDevice;
    return true;
}

bool CDirectorySearch::Fill() {
    if (m_buffer == nullptr)
        m_buffer = Spares().Take();
    ssize_t got = getdents64(m_fd, m_buffer, kListingBytes);
    if (got <= 0)
        return false;
    m_filled = static_cast<std::uint32_t>(got);
    m_offset = 0;
    return true;
}

bool CDirectorySearch::Next(DirectoryItem& item) {
    if (m_fd < 0)
        return false;
    for (;;) {
        if (m_offset >= m_filled && !Fill())
            return false;
        auto* entry = reinterpret_cast<struct dirent64*>(m_buffer + m_offset);
        m_offset += entry->d_reclen;
        ListedItem listed;
        listed.name = entry->d_name;
        listed.length = static_cast<std::uint32_t>(std::strlen(entry->d_name));
        listed.kind = entry->d_type;
        if (SizeListed(listed, item))
            return true;
    }
}

bool CDirectorySearch::SizeListed(const ListedItem& listed, DirectoryItem& item) const {
    item.name = listed.name;
    item.length = listed.length;
    item.size = item.blocks = item.links = 0;
    if (listed.kind == DT_DIR) {
        // A folder's own size is not used, so its type from the listing is enough.
        item.isFolder = true;
        return true;
    }
    struct stat st {};
    if (fstatat(m_fd, listed.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false; // deleted since it was listed
        item.isFolder = false;
        return true;
    }
    item.isFolder = S_ISDIR(st.st_mode);
    if (!item.isFolder) {
        item.size = static_cast<std::uint64_t>(st.st_size);
        item.blocks = static_cast<std::uint64_t>(st.st_blocks);
        item.links = static_cast<std::uint64_t>(st.st_nlink);
    }
    return true;
}

bool CDirectorySearch::ReadBatch(Batch& batch) {
    if (m_fd < 0)
        return false;
    if (batch.m_buffer == nullptr)
        batch.m_buffer = Spares().Take();
    ssize_t got = getdents64(m_fd, batch.m_buffer, kListingBytes);
    batch.m_offset = 0;
    batch.m_filled = got > 0 ? static_cast<std::uint32_t>(got) : 0;
    return got > 0;
}

CDirectorySearch::Batch::~Batch() {
    if (m_buffer != nullptr)
        Spares().Give(m_buffer);
}

bool CDirectorySearch::Batch::Next(ListedItem& item) {
    if (m_offset >= m_filled)
        return false;
    auto* entry = reinterpret_cast<struct dirent64*>(m_buffer + m_offset);
    m_offset += entry->d_reclen;
    item.name = entry->d_name;
    item.length = static_cast<std::uint32_t>(std::strlen(entry->d_name));
    item.kind = entry->d_type;
    return true;
}

void CDirectorySearch::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (m_buffer != nullptr)
        Spares().Give(m_buffer);
    m_buffer = nullptr;
    m_filled = m_offset = 0;
}

int CDirectorySearch::FullPath(const char* path, char* buffer, std::uint32_t size) {
    std::string text;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return -1;
        text = cwd;
        text += '/';
    }
    text += path;
    // Rebuild the path one component at a time; ".." drops the last one, never past "/".
    std::string full = "/";
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('/', i);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (full.size() > 1) {
                full.pop_back();
                full.erase(full.rfind('/') + 1);
            }
            continue;
        }
        full += part;
        full += '/';
    }
    // Keep a trailing "/" only where the caller wrote one (or for "/" itself).
    bool trailing = text.back() == '/' || full.size() == 1;
    if (!trailing)
        full.pop_back();
    if (full.size() + 1 > size)
        return -1;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return static_cast<int>(full.size());
}
