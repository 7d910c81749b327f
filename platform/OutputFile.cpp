#include "platform/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;

// What the interrupt handler removes and writes; set before the handler can run.
std::atomic<const char*> temporaryOnSignal{nullptr};
std::string* messageOnSignal = nullptr;

extern "C" void EndOnSignal(int) {
    if (const char* temporary = temporaryOnSignal.load())
        unlink(temporary);
    if (messageOnSignal != nullptr) {
        ssize_t ignored = write(STDERR_FILENO, messageOnSignal->data(), messageOnSignal->size());
        (void)ignored;
    }
    _exit(130);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the ending signals back while a temporary file is made and registered, so that no
// interrupt leaves one behind.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kEndingSignals)
            sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &m_saved);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }

private:
    sigset_t m_saved;
};

// The folder part of `path` ("." when it has none) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        name = path;
    } else {
        folder = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The process's umask, read once before main: reading it sets it for a moment, and files made
// meanwhile on another thread (the scan history writes on one) would get the wrong mode.
const mode_t kUmask = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

mode_t NewFileMode() {
    return 0666 & ~kUmask;
}
} // namespace

COutputFile::COutputFile() : m_buffer(new char[kBufferBytes]) {}

COutputFile::~COutputFile() {
    Discard();
}

bool COutputFile::Fail(int error) {
    if (!m_failed)
        m_error = std::strerror(error);
    m_failed = true;
    return false;
}

bool COutputFile::Open(const std::string& path) {
    Discard();
    m_error.clear();
    m_failed = false;
    m_used = 0;
    if (path == "-") {
        m_fd = STDOUT_FILENO;
        m_ownsFd = false;
        return true;
    }
    // A link is replaced at its target, so the link stays a link.
    std::string target = path;
    struct stat st {};
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
            exists = stat(target.c_str(), &st) == 0;
        } else {
            exists = false; // a dangling link: replaced itself
        }
    }
    if (exists && !S_ISREG(st.st_mode)) {
        m_fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0)
            return Fail(errno);
        m_ownsFd = true;
        return true;
    }

    std::string folder, name;
    SplitPath(target, folder, name);
    std::string pattern = (folder == "/" ? "/" : folder + "/") + "." + name + ".XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    HeldSignals held;
    m_fd = mkostemp(text.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_ownsFd = true;
    m_target = target;
    m_temporary = text.data();
    temporaryOnSignal.store(m_temporary.c_str());
    // The file it replaces keeps its owner (where this process may give it) and permissions;
    // a new one gets a new file's.
    if (exists && fchown(m_fd, st.st_uid, st.st_gid) != 0)
        fchown(m_fd, static_cast<uid_t>(-1), st.st_gid);
    fchmod(m_fd, exists ? (st.st_mode & 07777) : NewFileMode());
    return true;
}

bool COutputFile::Flush() {
    std::size_t done = 0;
    while (!m_failed && done < m_used) {
        ssize_t wrote = write(m_fd, m_buffer.get() + done, m_used - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            Fail(wrote < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    m_used = 0;
    return !m_failed;
}

bool COutputFile::Write(const char* data, std::size_t size) {
    if (m_fd < 0 || m_failed)
        return false;
    while (size > 0) {
        if (m_used == kBufferBytes && !Flush())
            return false;
        std::size_t part = kBufferBytes - m_used;
        if (part > size)
            part = size;
        std::memcpy(m_buffer.get() + m_used, data, part);
        m_used += part;
        data += part;
        size -= part;
    }
    return true;
}

bool COutputFile::Close() {
    if (m_fd < 0)
        return !m_failed;
    Flush();
    const bool replacing = !m_temporary.empty();
    if (replacing && !m_failed && fsync(m_fd) != 0)
        Fail(errno);
    if (m_ownsFd && close(m_fd) != 0)
        Fail(errno);
    m_fd = -1;
    m_ownsFd = false;
    if (!replacing)
        return !m_failed;
    if (!m_failed && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        Fail(errno);
    if (m_failed) {
        unlink(m_temporary.c_str());
    } else {
        // The rename itself reaches the disk with the folder.
        std::string folder, name;
        SplitPath(m_target, folder, name);
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    ForgetTemporary();
    return !m_failed;
}

void COutputFile::Discard() {
    if (m_fd >= 0 && m_ownsFd)
        close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    m_used = 0;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    ForgetTemporary();
}

void COutputFile::ForgetTemporary() {
    HeldSignals held;
    temporaryOnSignal.store(nullptr);
    m_temporary.clear();
    m_target.clear();
}

void COutputFile::EndOnInterrupt(const std::string& message) {
    HeldSignals held;
    if (messageOnSignal == nullptr)
        messageOnSignal = new std::string;
    *messageOnSignal = message;
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kEndingSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kEndingSignals)
        sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool COutputFile::StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}
