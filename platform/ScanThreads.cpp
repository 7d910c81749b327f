#include "platform/ScanThreads.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {
// Where more threads stop helping a warm scan on the benchmark trees: the first count.
constexpr std::uint32_t kThreadCap = 16;
// Where more threads stop helping a cold one, which waits on the disk: the most it grows to.
constexpr std::uint32_t kWaitingThreadCap = 32;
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
    std::uint32_t most = 2 * cores < kWaitingThreadCap ? 2 * cores : kWaitingThreadCap;
    return most > first ? most : first;
}

std::uint32_t CurrentThreadId() {
    return static_cast<std::uint32_t>(gettid());
}

bool ThreadWaitsOnDisk(std::uint32_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", id);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[256];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // "id (name) S ...": the state follows the name, which may itself hold ") ".
    const char* end = std::strrchr(text, ')');
    return end != nullptr && end[1] == ' ' && end[2] == 'D';
}

void NameCurrentThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

bool IsRotationalDevice(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor) {
    return RotationalAt(sysRoot, major, minor, 0);
}

bool IsOnRotationalDisk(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0)
        return false;
    return IsRotationalDevice("/sys", ::major(st.st_dev), ::minor(st.st_dev));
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
