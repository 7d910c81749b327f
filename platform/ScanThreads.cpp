#include "platform/ScanThreads.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Where more threads stop helping a warm scan on the benchmark trees: the first count.
constexpr std::uint32_t kThreadCap = 16;
// A cold scan, whose workers wait on the disk, grows to this many threads per core and at most to
// the cap: on the benchmark tree with a cold cache (15 cores, a virtual disk) the walk gets
// faster up to about 4 threads per core and 64 in all, and slower again beyond.
constexpr std::uint32_t kWaitingThreadsPerCore = 4;
constexpr std::uint32_t kWaitingThreadCap = 64;
// An explicit setting above this is taken as this.
constexpr std::uint32_t kMostThreads = 256;
// Loop devices on loop devices, device-mapper on RAID on partitions: deeper than this is a
// cycle or a tree not worth following.
constexpr int kMostLevels = 8;

std::string ReadFirstLine(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char line[PATH_MAX + 1];
        if (std::fgets(line, sizeof line, file) != nullptr)
            text = line;
        std::fclose(file);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool RotationalAt(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor, int level);
bool RotationalOfFile(const std::string& sysRoot, const std::string& mountInfo,
                      const std::string& path, int level);

// A device's "dev" file holds "major:minor".
bool RotationalByDevFile(const std::string& sysRoot, const std::string& devFile, int level) {
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(ReadFirstLine(devFile).c_str(), "%u:%u", &major, &minor) != 2)
        return false;
    return RotationalAt(sysRoot, major, minor, level + 1);
}

bool RotationalAt(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor, int level) {
    if (level > kMostLevels || major == 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/dev/block/%u:%u", major, minor);
    char resolved[PATH_MAX];
    if (realpath((sysRoot + link).c_str(), resolved) == nullptr)
        return false;
    std::string device = resolved;
    // A partition's folder lies inside its disk's.
    if (Exists(device + "/partition"))
        device.erase(device.rfind('/'));
    const std::string name = device.substr(device.rfind('/') + 1);
    if (StartsWith(name, "vd") || StartsWith(name, "xvd"))
        return false;
    if (StartsWith(name, "loop")) {
        const std::string backing = ReadFirstLine(device + "/loop/backing_file");
        struct stat st {};
        if (backing.empty() || stat(backing.c_str(), &st) != 0)
            return false;
        return RotationalAt(sysRoot, ::major(st.st_dev), ::minor(st.st_dev), level + 1);
    }
    // Device-mapper and RAID devices rotate when anything beneath them does.
    if (DIR* slaves = opendir((device + "/slaves").c_str())) {
        bool any = false;
        bool rotational = false;
        while (dirent* entry = readdir(slaves)) {
            if (entry->d_name[0] == '.')
                continue;
            any = true;
            rotational =
                rotational ||
                RotationalByDevFile(sysRoot, device + "/slaves/" + entry->d_name + "/dev", level);
        }
        closedir(slaves);
        if (any)
            return rotational;
    }
    return ReadFirstLine(device + "/queue/rotational") == "1";
}

// One line of the mount table (/proc/self/mountinfo): "36 35 0:45 / /mnt rw - btrfs /dev/sda1
// rw,space_cache".
struct MountLine {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string type;
    std::string source;
    std::string options;
};

// The table's escapes (\040 for a space, \011, \012, \134) decoded.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool ParseMountLine(const std::string& line, MountLine& mount) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
        ++dash;
    if (dash + 2 >= fields.size() ||
        std::sscanf(fields[2].c_str(), "%u:%u", &mount.major, &mount.minor) != 2)
        return false;
    mount.mountPoint = Unescape(fields[4]);
    mount.type = fields[dash + 1];
    mount.source = Unescape(fields[dash + 2]);
    mount.options = dash + 3 < fields.size() ? Unescape(fields[dash + 3]) : std::string();
    return true;
}

// True when `path` is `mountPoint` or lies below it.
bool Holds(const std::string& mountPoint, const std::string& path) {
    if (path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    return mountPoint == "/" || path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// The mount of the device major:minor; where no line names it (the subvolumes of btrfs have
// numbers of their own), the one with the longest mount point that holds `path`.
bool FindMount(const std::string& mountInfo, const std::string& path, std::uint32_t major,
               std::uint32_t minor, MountLine& found) {
    bool byPath = false;
    std::size_t start = 0;
    while (start < mountInfo.size()) {
        std::size_t end = mountInfo.find('\n', start);
        if (end == std::string::npos)
            end = mountInfo.size();
        MountLine mount;
        if (ParseMountLine(mountInfo.substr(start, end - start), mount)) {
            if (mount.major == major && mount.minor == minor) {
                found = mount;
                return true;
            }
            if (Holds(mount.mountPoint, path) &&
                (!byPath || mount.mountPoint.size() >= found.mountPoint.size())) {
                found = mount;
                byPath = true;
            }
        }
        start = end + 1;
    }
    return byPath;
}

// The value of `name=` in a list of mount options, or empty.
std::string OptionValue(const std::string& options, const char* name) {
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while (at < options.size()) {
        std::size_t end = options.find(',', at);
        if (end == std::string::npos)
            end = options.size();
        if (options.compare(at, key.size(), key) == 0)
            return options.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

// A device named by a mount's source ("/dev/sda1", "/dev/mapper/vg-home", a link in
// /dev/disk/): its folder in the kernel's device tree by name, or the device the node stands
// for.
bool RotationalSource(const std::string& sysRoot, const std::string& source, int level) {
    if (source.empty() || source[0] != '/')
        return false; // "tank/home", "overlay": no device
    char resolved[PATH_MAX];
    const std::string node = realpath(source.c_str(), resolved) != nullptr ? resolved : source;
    const std::string name = node.substr(node.rfind('/') + 1);
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(ReadFirstLine(sysRoot + "/class/block/" + name + "/dev").c_str(), "%u:%u",
                    &major, &minor) == 2)
        return RotationalAt(sysRoot, major, minor, level + 1);
    struct stat st {};
    if (stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return RotationalAt(sysRoot, ::major(st.st_rdev), ::minor(st.st_rdev), level + 1);
    return false;
}

// A file system without a block device of its own (major 0): btrfs and bcachefs name their
// devices as the mount's source (bcachefs several, joined by ":"), an overlay the folders it
// lies over in its options (the upper one, where it writes, else the first lower one). Network
// and memory file systems, FUSE and ZFS name no device there.
bool RotationalMount(const std::string& sysRoot, const std::string& mountInfo,
                     const std::string& path, std::uint32_t major, std::uint32_t minor, int level) {
    MountLine mount;
    if (level > kMostLevels || !FindMount(mountInfo, path, major, minor, mount))
        return false;
    if (mount.type == "overlay") {
        std::string below = OptionValue(mount.options, "upperdir");
        if (below.empty())
            below = OptionValue(mount.options, "lowerdir");
        if (const std::size_t colon = below.find(':'); colon != std::string::npos)
            below.resize(colon);
        return !below.empty() && RotationalOfFile(sysRoot, mountInfo, below, level + 1);
    }
    // A network share's source ("server:/export") names no device here.
    if (mount.type != "btrfs" && mount.type != "bcachefs")
        return RotationalSource(sysRoot, mount.source, level);
    std::size_t start = 0;
    while (start <= mount.source.size()) {
        std::size_t end = mount.source.find(':', start);
        if (end == std::string::npos)
            end = mount.source.size();
        if (RotationalSource(sysRoot, mount.source.substr(start, end - start), level))
            return true;
        start = end + 1;
    }
    return false;
}

bool RotationalOfFile(const std::string& sysRoot, const std::string& mountInfo,
                      const std::string& path, int level) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (::major(st.st_dev) != 0)
        return RotationalAt(sysRoot, ::major(st.st_dev), ::minor(st.st_dev), level);
    char resolved[PATH_MAX];
    const std::string real = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    return RotationalMount(sysRoot, mountInfo, real, ::major(st.st_dev), ::minor(st.st_dev), level);
}

std::string ReadAll(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

std::uint32_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::uint32_t>(CPU_COUNT(&set));
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// The number QM_SCAN_THREADS asks for, or 0 when it is unset or not a whole number from 1 up.
std::uint32_t ThreadSetting(const char* setting) {
    if (setting == nullptr || setting[0] < '0' || setting[0] > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(setting, &end, 10);
    if (errno != 0 || *end != '\0' || n == 0)
        return 0;
    return n > kMostThreads ? kMostThreads : static_cast<std::uint32_t>(n);
}
} // namespace

std::uint32_t ChooseScanThreads(std::uint32_t cores, bool rotational, const char* setting) {
    if (std::uint32_t asked = ThreadSetting(setting))
        return asked;
    if (rotational || cores == 0)
        return 1;
    return cores > kThreadCap ? kThreadCap : cores;
}

std::uint32_t ChooseMostScanThreads(std::uint32_t cores, bool rotational, const char* setting) {
    std::uint32_t first = ChooseScanThreads(cores, rotational, setting);
    if (ThreadSetting(setting) != 0 || first <= 1)
        return first;
    std::uint32_t most = cores < kWaitingThreadCap / kWaitingThreadsPerCore
                             ? kWaitingThreadsPerCore * cores
                             : kWaitingThreadCap;
    return most > first ? most : first;
}

std::uint32_t CurrentThreadId() {
    return static_cast<std::uint32_t>(gettid());
}

namespace {
// The first `size` - 1 bytes of a file of the kernel's, NUL-terminated, without allocating: the
// watch of a walk reads these every few milliseconds.
bool ReadKernelText(const char* path, char* text, std::size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    return true;
}
} // namespace

bool ThreadWaitsOnDisk(std::uint32_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", id);
    char text[256];
    if (!ReadKernelText(path, text, sizeof text))
        return false;
    // "id (name) S ...": the state follows the name, which may itself hold ") ".
    const char* end = std::strrchr(text, ')');
    return end != nullptr && end[1] == ' ' && end[2] == 'D';
}

bool BytesReadFromStorage(std::uint64_t& bytes) {
    char text[512];
    if (!ReadKernelText("/proc/self/io", text, sizeof text))
        return false;
    const char* line = std::strstr(text, "\nread_bytes: ");
    if (line == nullptr)
        return false;
    bytes = std::strtoull(line + std::strlen("\nread_bytes: "), nullptr, 10);
    return true;
}

void LimitWorkerMemory() {
#ifdef __GLIBC__
    // The allocator's first threshold, made fixed: from 128 KiB up, a block is mapped for itself.
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_ARENA_MAX, static_cast<int>(kThreadCap));
    });
#endif
}

void NameCurrentThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

bool IsRotationalDevice(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor) {
    return RotationalAt(sysRoot, major, minor, 0);
}

bool IsRotationalMount(const std::string& sysRoot, const std::string& mountInfo,
                       const std::string& path, std::uint32_t major, std::uint32_t minor) {
    return RotationalMount(sysRoot, mountInfo, path, major, minor, 0);
}

bool IsOnRotationalDisk(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0)
        return false;
    if (::major(st.st_dev) != 0)
        return IsRotationalDevice("/sys", ::major(st.st_dev), ::minor(st.st_dev));
    char resolved[PATH_MAX];
    const std::string real = realpath(path, resolved) != nullptr ? resolved : path;
    return IsRotationalMount("/sys", ReadAll("/proc/self/mountinfo"), real, ::major(st.st_dev),
                             ::minor(st.st_dev));
}

std::uint32_t MostScanThreads(const char* path) {
    const char* setting = std::getenv("QM_SCAN_THREADS");
    if (std::uint32_t asked = ThreadSetting(setting))
        return asked;
    return ChooseMostScanThreads(UsableCores(), IsOnRotationalDisk(path), nullptr);
}

std::uint32_t ScanThreadCount(const char* path) {
    const char* setting = std::getenv("QM_SCAN_THREADS");
    // A valid setting spares the look at the disk.
    if (std::uint32_t asked = ThreadSetting(setting))
        return asked;
    return ChooseScanThreads(UsableCores(), IsOnRotationalDisk(path), nullptr);
}
