#include "platform/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {
// zlib's own buffer: large reads of plain files then go straight into the caller's buffer.
constexpr unsigned kStreamBuffer = 256 * 1024;

gzFile Stream(void* file) {
    return static_cast<gzFile>(file);
}
} // namespace

CInputFile::~CInputFile() {
    Close();
}

bool CInputFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    // zlib closes the descriptor it was given: standard input is handed over as a copy.
    int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        m_error = std::strerror(EISDIR);
        return false;
    }
    gzFile stream = gzdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        m_error = "out of memory";
        return false;
    }
    gzbuffer(stream, kStreamBuffer);
    m_file = stream;
    return true;
}

std::int64_t CInputFile::Read(char* buffer, std::uint32_t size) {
    if (m_file == nullptr) {
        m_error = std::strerror(EBADF);
        return -1;
    }
    errno = 0;
    int got = gzread(Stream(m_file), buffer, size);
    if (got > 0)
        return got;
    // A compressed stream cut short ends like a whole one, but leaves Z_BUF_ERROR behind.
    int code = Z_OK;
    const char* text = gzerror(Stream(m_file), &code);
    if (got == 0 && code != Z_BUF_ERROR)
        return 0;
    if (code == Z_ERRNO)
        m_error = std::strerror(errno != 0 ? errno : EIO);
    else
        m_error = std::string("compressed data: ") + (text != nullptr ? text : "damaged");
    return -1;
}

void CInputFile::Close() {
    if (m_file != nullptr)
        gzclose_r(Stream(m_file));
    m_file = nullptr;
}
