#include "platform/DirectorySearch.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

const std::uint32_t CDirectorySearch::kMaxPath = PATH_MAX;
const std::uint32_t CDirectorySearch::kMaxName = NAME_MAX;

namespace {
// One listing buffer per folder being read; large enough that most folders are read in one call.
constexpr std::uint32_t kListingBytes = 32 * 1024;
// What a small folder's listing writes of a buffer (a page holds some hundred names), and all a
// spare buffer keeps in memory: the pages beyond, which only a large folder's listing fills, go
// back to the system before the buffer serves the next folder (a few hundred times in a walk of
// a million files). A walk with many workers would otherwise keep every buffer that ever held a
// large folder's piece whole, in use or spare.
constexpr std::uint32_t kKeptBytes = 4 * 1024;

// Listing buffers of closed searches, for the next folder: a walk opens and closes a search per
// folder, reading a small one into a single buffer, so one spare serves all the siblings and
// cousins. Kept per thread, where taking and giving back need no lock.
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
    // `touched`: the most bytes a listing wrote into the buffer since it was taken.
    void Give(char* buffer, std::uint32_t touched) {
        if (m_buffers.size() >= kKept) {
            delete[] buffer;
            return;
        }
        if (touched > kKeptBytes)
            Forget(buffer);
        m_buffers.push_back(buffer);
    }

private:
    // Gives the whole pages of the buffer beyond its first kKeptBytes back to the system; they
    // read as zeros when written again.
    static void Forget(char* buffer) {
        static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto at = reinterpret_cast<std::uintptr_t>(buffer);
        const std::uintptr_t from = (at + kKeptBytes + page - 1) & ~(page - 1);
        const std::uintptr_t to = (at + kListingBytes) & ~(page - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }

    static constexpr std::size_t kKept = 1;
    std::vector<char*> m_buffers;
};

SpareBuffers& Spares() {
    static thread_local SpareBuffers spares;
    return spares;
}

// File systems whose subvolumes are folders of one mount with devices of their own: there the
// walk compares each folder's device with the root's, since the open does not refuse them.
bool HasDevicesWithinMount(int fd) {
    constexpr unsigned long kBtrfs = 0x9123683E;
    constexpr unsigned long kBcachefs = 0xCA451A4E;
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0)
        return true;
    auto type = static_cast<unsigned long>(fs.f_type);
    return type == kBtrfs || type == kBcachefs;
}

bool IsOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// Whether openat2 is there; kernels without it are found once, by any thread, and nothing
// depends on which.
std::atomic<bool> noOpenat2{false};

long OpenAt2(int dirFd, const char* path, std::uint64_t resolve) {
    if (noOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = resolve;
    long fd = syscall(SYS_openat2, dirFd, path, &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        noOpenat2.store(true, std::memory_order_relaxed);
    return fd;
}

std::function<void(const char*)>& LookHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

bool OpenAt2Missing(long fd) {
    return fd < 0 && (errno == ENOSYS || errno == EPERM);
}

// Opens the folder `name` of `parentFd` the old way, where the kernel cannot refuse a crossing
// into another mount itself: look first (opening an automount point would mount it, and the
// device number tells another file system before anything of it is touched), then open
// without following a link, and the opened folder must still be the one looked at.
int OpenFolderLooked(int parentFd, const char* name, std::uint64_t rootDevice) {
    struct stat looked {};
    if (fstatat(parentFd, name, &looked, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        return -1;
    if (!S_ISDIR(looked.st_mode) || looked.st_dev != rootDevice) {
        errno = ENOTDIR;
        return -1;
    }
    if (LookHook())
        LookHook()(name);
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Whether the entry `name` of `dirFd`, whose device is not the scan's, is the root of a
// mount (a single file bound in from elsewhere) rather than a file of a file system whose files
// report devices of their own layers; where the kernel cannot tell, the device decides.
bool IsMountedFile(int dirFd, const char* name) {
    struct statx stx {};
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &stx) != 0)
        return true;
    if ((stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0)
        return true;
    return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// One entry's name as a listing gives it: not empty, not "." or "..", no "/".
bool IsEntryName(const char* name) {
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr)
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Whether the descriptor's folder lies on the device `rootDevice`; -1 (errno set) and the
// descriptor closed when not.
int KeepOnDevice(int fd, std::uint64_t rootDevice) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_dev == rootDevice)
        return fd;
    close(fd);
    errno = ENOTDIR;
    return -1;
}

// The folder `name` of `parentFd` as OpenChild opens it, or -1 (errno set). The open itself
// refuses a link, anything but a folder and a mount point (another file system, or this one
// mounted once more), with nothing looked at before; only where one mount holds folders of
// several devices (`checkDevice`) is the open folder's device compared with the root's.
int OpenChildFolder(int parentFd, const char* name, std::uint64_t rootDevice, bool checkDevice) {
    if (!IsEntryName(name)) {
        errno = EINVAL;
        return -1;
    }
    long fd2 =
        OpenAt2(parentFd, name, RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
    if (OpenAt2Missing(fd2))
        return OpenFolderLooked(parentFd, name, rootDevice);
    if (fd2 < 0 || !checkDevice)
        return static_cast<int>(fd2);
    return KeepOnDevice(static_cast<int>(fd2), rootDevice);
}

// The folder at `path` below `parentFd`, one name or several separated by "/", each opened as
// OpenChild opens one: in one call where the kernel can refuse links and mount crossings on the
// whole way (openat2), name by name elsewhere. -1 (errno set) when any of them fails.
int OpenDescendant(int parentFd, const char* path, std::uint64_t rootDevice, bool checkDevice) {
    if (std::strchr(path, '/') == nullptr)
        return OpenChildFolder(parentFd, path, rootDevice, checkDevice);
    long fd2 =
        OpenAt2(parentFd, path,
                RESOLVE_BENEATH | RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
    if (!OpenAt2Missing(fd2))
        return static_cast<int>(fd2);
    int at = parentFd;
    std::string name;
    for (const char* part = path;;) {
        const char* end = std::strchr(part, '/');
        name.assign(part,
                    end == nullptr ? std::strlen(part) : static_cast<std::size_t>(end - part));
        int fd = OpenChildFolder(at, name.c_str(), rootDevice, checkDevice);
        int error = errno;
        if (at != parentFd)
            close(at);
        errno = error;
        if (fd < 0 || end == nullptr)
            return fd;
        at = fd;
        part = end + 1;
    }
}
} // namespace

void CDirectorySearch::RefuseOpenat2ForTesting(bool refuse) {
    noOpenat2.store(refuse);
}

void CDirectorySearch::SetLookHookForTesting(std::function<void(const char* name)> hook) {
    LookHook() = std::move(hook);
}

CDirectorySearch::~CDirectorySearch() {
    Close();
}

bool CDirectorySearch::Adopt(int fd, std::uint64_t rootDevice, bool checkDevice) {
    m_fd = fd;
    m_rootDevice = rootDevice;
    m_checkDevice = checkDevice;
    return true;
}

bool CDirectorySearch::OpenRoot(const char* path) {
    Close();
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_outOfDescriptors = fd < 0 && IsOutOfDescriptors(errno);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    return Adopt(fd, st.st_dev, HasDevicesWithinMount(fd));
}

bool CDirectorySearch::OpenChild(const CDirectorySearch& parent, const char* name) {
    Close();
    if (!parent.IsOpen())
        return false;
    int fd = OpenChildFolder(parent.m_fd, name, parent.m_rootDevice, parent.m_checkDevice);
    m_outOfDescriptors = fd < 0 && IsOutOfDescriptors(errno);
    if (fd < 0)
        return false;
    return Adopt(fd, parent.m_rootDevice, parent.m_checkDevice);
}

bool CDirectorySearch::Suspend() {
    if (m_fd < 0)
        return false;
    struct stat st {};
    off_t at = m_ended ? 0 : lseek(m_fd, 0, SEEK_CUR);
    if (at < 0 || fstat(m_fd, &st) != 0)
        return false;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_resumeAt = at;
    KeepUnreadItems();
    close(m_fd);
    m_fd = -1;
    m_suspended = true;
    return true;
}

// A suspended listing keeps only the items it has not given out, in a buffer of their size,
// and hands the full-size one on to the folders read meanwhile.
void CDirectorySearch::KeepUnreadItems() {
    if (m_buffer == nullptr || m_bufferSize != kListingBytes)
        return;
    std::uint32_t unread = m_filled - m_offset;
    char* kept = nullptr;
    if (unread > 0) {
        kept = new char[unread];
        std::memcpy(kept, m_buffer + m_offset, unread);
    }
    Spares().Give(m_buffer, m_touched);
    m_touched = 0;
    m_buffer = kept;
    m_bufferSize = unread;
    m_filled = unread;
    m_offset = 0;
}

bool CDirectorySearch::Resume(const CDirectorySearch* parent, const char* path) {
    if (!m_suspended)
        return m_fd >= 0;
    int fd = -1;
    if (parent == nullptr)
        fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    else if (parent->IsOpen())
        fd = OpenDescendant(parent->m_fd, path, m_rootDevice, m_checkDevice);
    else
        errno = EBADF;
    m_outOfDescriptors = fd < 0 && IsOutOfDescriptors(errno);
    if (fd < 0)
        return false;
    // The same folder as before (not one renamed or linked into its place since), and the
    // listing goes on where it stood.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode ||
        (!m_ended && lseek(fd, static_cast<off_t>(m_resumeAt), SEEK_SET) != m_resumeAt)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_suspended = false;
    return true;
}

bool CDirectorySearch::Fill() {
    if (m_ended)
        return false;
    if (m_buffer != nullptr && m_bufferSize != kListingBytes) {
        delete[] m_buffer;
        m_buffer = nullptr;
    }
    if (m_buffer == nullptr) {
        m_buffer = Spares().Take();
        m_bufferSize = kListingBytes;
        m_touched = 0;
    }
    ssize_t got = getdents64(m_fd, m_buffer, kListingBytes);
    if (got > static_cast<ssize_t>(m_touched))
        m_touched = static_cast<std::uint32_t>(got);
    if (got <= 0) {
        m_ended = true;
        m_filled = m_offset = 0;
        return false;
    }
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
    struct stat st; // read only once fstatat has filled it
    if (fstatat(m_fd, listed.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false; // deleted since it was listed
        item.isFolder = false;
        return true;
    }
    item.isFolder = S_ISDIR(st.st_mode);
    // A file mounted over this one from another file system is not part of the scan, as a
    // folder mounted from elsewhere is not entered: it counts nothing.
    if (!item.isFolder && st.st_dev != m_rootDevice && IsMountedFile(m_fd, listed.name))
        return true;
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
    if (batch.m_filled > batch.m_touched)
        batch.m_touched = batch.m_filled;
    return got > 0;
}

CDirectorySearch::Batch::~Batch() {
    if (m_buffer != nullptr)
        Spares().Give(m_buffer, m_touched);
}

std::uint32_t CDirectorySearch::Batch::Left() const {
    std::uint32_t folders = 0;
    return Left(folders);
}

std::uint32_t CDirectorySearch::Batch::Left(std::uint32_t& folders) const {
    std::uint32_t left = 0;
    folders = 0;
    for (std::uint32_t at = m_offset; at < m_filled; ++left) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(m_buffer + at);
        folders += entry->d_type == DT_DIR ? 1 : 0;
        at += entry->d_reclen;
    }
    return left;
}

bool CDirectorySearch::Batch::Full() const {
    // The largest record a listing gives: its header and the longest name with its NUL,
    // padded to 8 bytes.
    constexpr std::uint32_t kLargestRecord =
        (offsetof(struct dirent64, d_name) + NAME_MAX + 1 + 7) / 8 * 8;
    return m_filled + kLargestRecord > kListingBytes;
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
    if (m_buffer != nullptr) {
        if (m_bufferSize == kListingBytes)
            Spares().Give(m_buffer, m_touched);
        else
            delete[] m_buffer;
    }
    m_buffer = nullptr;
    m_bufferSize = m_filled = m_offset = m_touched = 0;
    m_suspended = m_ended = m_outOfDescriptors = false;
    m_resumeAt = 0;
}

bool CDirectorySearch::FullPath(const char* path, std::string& full) {
    std::string text;
    if (path[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr)
            return false;
        text = cwd;
        std::free(cwd);
        text += '/';
    }
    text += path;
    // Rebuild the path one component at a time; ".." drops the last one, never past "/".
    full.assign(1, '/');
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('/', i);
        if (end == std::string::npos)
            end = text.size();
        std::string_view part(text.data() + i, end - i);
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
    return true;
}

int CDirectorySearch::FullPath(const char* path, char* buffer, std::uint32_t size) {
    std::string full;
    if (!FullPath(path, full) || full.size() + 1 > size)
        return -1;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return static_cast<int>(full.size());
}
