#include "platform/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {
// Compressed input is read in pieces of this size; plain files go straight into the caller's
// buffer once their first bytes are handed on.
constexpr std::uint32_t kInputBytes = 256 * 1024;
// zlib's window bits for a gzip stream (and not a bare deflate or zlib stream).
constexpr int kGzipWindow = 16 + MAX_WBITS;
const char kCancelled[] = "cancelled";

z_stream* Z(void* stream) {
    return static_cast<z_stream*>(stream);
}
} // namespace

CInputFile::CInputFile() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CInputFile::~CInputFile() {
    Close();
    if (m_wake >= 0)
        close(m_wake);
}

bool CInputFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    // Without O_NONBLOCK, opening a FIFO waits for its writer; here Read waits instead, where
    // Interrupt can end the wait. Standard input is a copy whose flags stay as they are.
    int fd = path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                         : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    m_fd = fd;
    m_fileSize.store(S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0);
    m_in.reset(new unsigned char[kInputBytes]);
    return true;
}

void CInputFile::Interrupt() {
    m_interrupted.store(true);
    const std::uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
        // The counter is full, so a wait wakes anyway.
    }
}

void CInputFile::Close() {
    if (m_stream != nullptr) {
        inflateEnd(Z(m_stream));
        delete Z(m_stream);
        m_stream = nullptr;
    }
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_kind = Kind::Unknown;
    m_in.reset();
    m_inPos = m_inEnd = 0;
    m_eof = m_failed = m_streamEnded = false;
    m_bytesRead.store(0);
    m_fileSize.store(0);
}

std::int64_t CInputFile::Fail(const std::string& reason) {
    if (!m_failed)
        m_error = reason;
    m_failed = true;
    return -1;
}

bool CInputFile::WaitForData() {
    // A FIFO without a writer reads as ended at once: its data, or its end once a writer has
    // come and gone, is waited for first. Files are always ready.
    pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (m_interrupted.load())
            return false;
        int ready = poll(waits, m_wake >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return true; // the read that follows tells the reason
        if (ready > 0 && (waits[0].revents != 0 || m_interrupted.load()))
            return !m_interrupted.load();
    }
}

std::int64_t CInputFile::ReadRaw(char* buffer, std::uint32_t size) {
    for (;;) {
        if (!WaitForData())
            return Fail(kCancelled);
        ssize_t got = read(m_fd, buffer, size);
        if (got >= 0) {
            m_bytesRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
            return got;
        }
        if (errno != EINTR && errno != EAGAIN)
            return Fail(std::string("read error: ") + std::strerror(errno));
    }
}

bool CInputFile::Buffer(std::uint32_t bytes) {
    if (m_inEnd - m_inPos >= bytes)
        return true;
    if (m_inPos > 0) {
        std::memmove(m_in.get(), m_in.get() + m_inPos, m_inEnd - m_inPos);
        m_inEnd -= m_inPos;
        m_inPos = 0;
    }
    while (m_inEnd < bytes && !m_eof) {
        std::int64_t got =
            ReadRaw(reinterpret_cast<char*>(m_in.get()) + m_inEnd, kInputBytes - m_inEnd);
        if (got < 0)
            return false;
        m_eof = got == 0;
        m_inEnd += static_cast<std::uint32_t>(got);
    }
    return m_inEnd >= bytes;
}

std::int64_t CInputFile::Read(char* buffer, std::uint32_t size) {
    if (m_failed)
        return -1;
    if (m_fd < 0)
        return Fail(std::strerror(EBADF));
    if (m_interrupted.load())
        return Fail(kCancelled);
    if (m_kind == Kind::Unknown) {
        // Two bytes tell a gzip stream; a shorter file is plain.
        if (!Buffer(2) && m_failed)
            return -1;
        m_kind = m_inEnd >= 2 && m_in[0] == 0x1f && m_in[1] == 0x8b ? Kind::Gzip : Kind::Plain;
    }
    if (m_kind == Kind::Gzip)
        return ReadCompressed(buffer, size);
    if (m_inPos < m_inEnd) {
        std::uint32_t n = m_inEnd - m_inPos < size ? m_inEnd - m_inPos : size;
        std::memcpy(buffer, m_in.get() + m_inPos, n);
        m_inPos += n;
        return n;
    }
    return m_eof ? 0 : ReadRaw(buffer, size);
}

std::int64_t CInputFile::ReadCompressed(char* buffer, std::uint32_t size) {
    if (m_stream == nullptr) {
        auto* z = new z_stream{};
        if (inflateInit2(z, kGzipWindow) != Z_OK) {
            delete z;
            return Fail("out of memory");
        }
        m_stream = z;
    }
    z_stream* z = Z(m_stream);
    for (;;) {
        if (m_streamEnded) {
            // The end of the file, another stream, or something else that is refused.
            if (!Buffer(1))
                return m_failed ? -1 : 0;
            if (!Buffer(2) && m_failed)
                return -1;
            if (m_inEnd - m_inPos < 2 || m_in[m_inPos] != 0x1f || m_in[m_inPos + 1] != 0x8b)
                return Fail("more data follows the end of the compressed data");
            inflateReset(z);
            m_streamEnded = false;
        }
        if (m_inPos == m_inEnd && !Buffer(1))
            return m_failed ? -1 : Fail("the compressed data is cut short");
        z->next_in = m_in.get() + m_inPos;
        z->avail_in = m_inEnd - m_inPos;
        z->next_out = reinterpret_cast<Bytef*>(buffer);
        z->avail_out = size;
        int code = inflate(z, Z_NO_FLUSH);
        m_inPos = m_inEnd - z->avail_in;
        const std::uint32_t produced = size - z->avail_out;
        if (code == Z_STREAM_END)
            m_streamEnded = true;
        else if (code == Z_MEM_ERROR)
            return Fail("out of memory");
        else if (code != Z_OK && code != Z_BUF_ERROR)
            return Fail("the compressed data is damaged");
        if (produced > 0)
            return produced;
    }
}
