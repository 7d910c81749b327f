/*
 * Compresses written data with zlib and passes the output to a COutputFile. Open sets up both,
 * Write and Close run data through Compress, and Close or Discard ends the stream. m_zip is
 * non-null only between a successful Open and that end. m_failed, once set, stays until the next
 * Open and makes Close discard the file.
 */
#include "platform/GzipFile.h"

#include <zlib.h>

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
// The fastest level: a scan file still shrinks to about a tenth, and the writing stays short.
constexpr int kGzipLevel = 1;
// zlib's window bits with 16 added: a gzip wrapper instead of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
// zlib takes at most 4 GiB at a time.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

z_stream* Zip(void* zip) {
    return static_cast<z_stream*>(zip);
}
} // namespace

CGzipFile::CGzipFile() : m_buffer(new char[kBufferBytes]) {}

CGzipFile::~CGzipFile() {
    Discard();
}

bool CGzipFile::Open(const std::string& path) {
    Discard();
    m_failed = false;
    m_error.clear();
    if (!m_out.Open(path))
        return false;
    // The braces zero the structure: deflateInit2 reads zalloc, zfree and opaque from it, and null
    // selects zlib's own allocator.
    auto* zip = new z_stream{};
    if (deflateInit2(zip, kGzipLevel, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete zip;
        m_error = "out of memory";
        m_out.Discard();
        return false;
    }
    m_zip = zip;
    return true;
}

// Runs `data` through the compressor and hands what comes out to the file.
bool CGzipFile::Compress(const char* data, std::size_t size, bool finish) {
    z_stream* zip = Zip(m_zip);
    zip->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zip->avail_in = static_cast<uInt>(size);
    // The output may not fit the buffer in one round, so the loop runs until zlib has taken all
    // input and left room in the buffer or, when finishing, until Z_STREAM_END.
    for (;;) {
        zip->next_out = reinterpret_cast<Bytef*>(m_buffer.get());
        zip->avail_out = static_cast<uInt>(kBufferBytes);
        const int result = deflate(zip, finish ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t out = kBufferBytes - zip->avail_out;
        if (out != 0 && !m_out.Write(m_buffer.get(), out)) {
            m_failed = true;
            return false;
        }
        if (result == Z_STREAM_END)
            return true;
        // Z_BUF_ERROR only means that no progress was possible, as when the last round filled the
        // buffer exactly and nothing is left.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            m_error = "the compression failed";
            m_failed = true;
            return false;
        }
        if (!finish && zip->avail_in == 0 && zip->avail_out != 0)
            return true;
    }
}

bool CGzipFile::Write(const char* data, std::size_t size) {
    if (m_zip == nullptr || m_failed)
        return false;
    // A write of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB, since avail_in cannot hold larger
    // sizes.
    while (size > kLargestPiece) {
        if (!Compress(data, kLargestPiece, false))
            return false;
        data += kLargestPiece;
        size -= kLargestPiece;
    }
    return Compress(data, size, false);
}

bool CGzipFile::Close() {
    if (m_zip == nullptr)
        return false;
    const bool finished = !m_failed && Compress(nullptr, 0, true);
    // The stream is freed on either outcome, so a second Close returns false.
    EndStream();
    if (!finished) {
        m_out.Discard();
        return false;
    }
    return m_out.Close();
}

void CGzipFile::EndStream() {
    if (m_zip == nullptr)
        return;
    deflateEnd(Zip(m_zip));
    delete Zip(m_zip);
    m_zip = nullptr;
}

void CGzipFile::Discard() {
    EndStream();
    m_out.Discard();
}
