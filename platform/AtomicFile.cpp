/*
 * Collects a file's content in a hidden temporary file and renames that into place. Write sends
 * bytes through Compress or WriteOut into one buffer, which Flush empties into the descriptor.
 * Commit ends the gzip stream, flushes, syncs, closes and renames, in that order. The first
 * failure stays in m_error and stops later writes until Open starts afresh. Abandon gives back the
 * compressor, the descriptor and the temporary file, and serves failures, reopening and the
 * destructor alike.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
// The fastest level: a scan file shrinks to about a tenth at it, and the writing stays short.
constexpr int kGzipLevel = 1;
// zlib's window bits with 16 added: a gzip wrapper instead of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;

z_stream* Zip(void* zip) {
    return static_cast<z_stream*>(zip);
}

// The temporary file must lie in the target's own folder, as rename cannot cross file systems. "a"
// gives ".", "/a" gives "/" and "/x/a" gives "/x".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

CAtomicFile::CAtomicFile() : m_buffer(new char[kBufferBytes]) {}

CAtomicFile::~CAtomicFile() {
    Abandon();
}

// Keeps the first reason only, since later errors tend to follow from it. zlib's error codes are
// negative, so Z_MEM_ERROR cannot be mistaken for an errno value. Returns false so that callers
// can pass it straight on.
bool CAtomicFile::Fail(int error) {
    if (!m_failed)
        m_error = error == Z_MEM_ERROR ? "out of memory" : std::strerror(error);
    m_failed = true;
    return false;
}

bool CAtomicFile::Open(const std::string& path, Compression compression, unsigned int mode) {
    Abandon();
    m_failed = false;
    m_error.clear();
    m_used = 0;
    m_path = path;
    // For "/x/a.gz" this makes "/x/.a.gz.XXXXXX.part". mkostemps is told the suffix's length to
    // find the six X, and writes the characters it chose back into `part`.
    std::string part = FolderOf(path) + "/." + BaseOf(path) + ".XXXXXX" + kPartSuffix;
    m_fd = mkostemps(part.data(), static_cast<int>(std::strlen(kPartSuffix)), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_partPath = part;
    if (fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        // Fail comes before Abandon, whose close and unlink could change errno. Abandon leaves
        // m_error alone.
        Fail(errno);
        Abandon();
        return false;
    }
    if (compression == Compression::Gzip) {
        auto* zip = new z_stream{};
        if (deflateInit2(zip, kGzipLevel, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            delete zip;
            Fail(Z_MEM_ERROR);
            Abandon();
            return false;
        }
        // Stored only once deflateInit2 has succeeded, so Abandon never ends a stream that was not
        // set up.
        m_zip = zip;
    }
    return true;
}

bool CAtomicFile::WriteOut(const char* data, std::size_t size) {
    while (size > 0) {
        // A full buffer is written out only when more bytes come, so the last ones wait for
        // Commit.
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

bool CAtomicFile::Flush() {
    std::size_t done = 0;
    while (!m_failed && done < m_used) {
        // write may take fewer bytes than offered; `done` moves on by what it took and the loop
        // offers the rest. A call broken off by a signal is repeated.
        ssize_t wrote = write(m_fd, m_buffer.get() + done, m_used - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so EIO stands in as the reason.
        if (wrote <= 0)
            return Fail(wrote < 0 ? errno : EIO);
        done += static_cast<std::size_t>(wrote);
    }
    m_used = 0;
    return !m_failed;
}

// Runs `data` through the compressor straight into the output buffer.
bool CAtomicFile::Compress(const char* data, std::size_t size, bool finish) {
    z_stream* zip = Zip(m_zip);
    zip->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zip->avail_in = static_cast<uInt>(size);
    for (;;) {
        if (m_used == kBufferBytes && !Flush())
            return false;
        zip->next_out = reinterpret_cast<Bytef*>(m_buffer.get() + m_used);
        zip->avail_out = static_cast<uInt>(kBufferBytes - m_used);
        const int result = deflate(zip, finish ? Z_FINISH : Z_NO_FLUSH);
        m_used = kBufferBytes - zip->avail_out;
        if (result == Z_STREAM_END)
            return true;
        // Z_BUF_ERROR only means that this call could make no progress, which is no failure of the
        // stream.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return Fail(EIO);
        // Room left in the output shows that deflate has nothing more to hand over for now. With
        // the buffer exactly full it may still hold output, so the loop flushes and calls again
        // even when all input is taken.
        if (!finish && zip->avail_in == 0 && zip->avail_out != 0)
            return true;
    }
}

bool CAtomicFile::Write(const char* data, std::size_t size) {
    if (m_fd < 0 || m_failed)
        return false;
    if (m_zip == nullptr)
        return WriteOut(data, size);
    // zlib takes at most 4 GiB at a time.
    constexpr std::size_t kPiece = 1u << 30;
    while (size > kPiece) {
        if (!Compress(data, kPiece, false))
            return false;
        data += kPiece;
        size -= kPiece;
    }
    return Compress(data, size, false);
}

bool CAtomicFile::Commit() {
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && (m_zip == nullptr || Compress(nullptr, 0, true)) && Flush();
    if (ok && fsync(m_fd) != 0)
        ok = Fail(errno);
    // The descriptor is closed after a failure too, and m_fd is reset before Abandon can run, so
    // it is not closed twice.
    if (close(m_fd) != 0 && ok)
        ok = Fail(errno);
    m_fd = -1;
    if (ok && rename(m_partPath.c_str(), m_path.c_str()) != 0)
        ok = Fail(errno);
    if (!ok) {
        Abandon();
        return false;
    }
    // After the rename the temporary name is no longer ours; with it cleared, the Abandon below
    // unlinks nothing.
    m_partPath.clear();
    // The rename itself reaches the disk with the folder's entries.
    const int folder = open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    Abandon(); // frees the compressor
    return true;
}

void CAtomicFile::Abandon() {
    if (m_zip != nullptr) {
        deflateEnd(Zip(m_zip));
        delete Zip(m_zip);
        m_zip = nullptr;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_partPath.empty()) {
        unlink(m_partPath.c_str());
        m_partPath.clear();
    }
}
