#include "platform/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
}

COutputFile::COutputFile() : m_buffer(new char[kBufferBytes]) {}

COutputFile::~COutputFile() {
    Close();
}

bool COutputFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    m_failed = false;
    if (path == "-") {
        m_fd = STDOUT_FILENO;
        m_ownsFd = false;
        return true;
    }
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        m_failed = true;
        return false;
    }
    m_ownsFd = true;
    return true;
}

bool COutputFile::Flush() {
    std::size_t done = 0;
    while (!m_failed && done < m_used) {
        ssize_t wrote = write(m_fd, m_buffer.get() + done, m_used - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_error = std::strerror(wrote < 0 ? errno : EIO);
            m_failed = true;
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
    if (m_ownsFd && close(m_fd) != 0 && !m_failed) {
        m_error = std::strerror(errno);
        m_failed = true;
    }
    m_fd = -1;
    m_ownsFd = false;
    return !m_failed;
}

bool COutputFile::StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}
