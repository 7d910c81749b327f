// CInputFile: a file read once from start to end, as it is or gzip-compressed (told by its
// first bytes, so a compressed file needs no particular name), or standard input for "-".
//
//     CInputFile in;
//     if (!in.Open(path)) complain(in.ErrorText());
//     while ((n = in.Read(buffer, size)) > 0) use(buffer, n);
//     if (n < 0) complain(in.ErrorText());
//
// Open never waits for data: a FIFO without a writer opens at once, and Read waits for its
// data. Interrupt, from any thread, ends such a wait (and every later Read) with a failure, so
// a slow pipe or a FIFO nobody writes to can be given up. Failures are return values with a
// reason in ErrorText; nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CInputFile {
public:
    CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile();

    // Opens `path` ("-": standard input, which stays open for the process when this object
    // closes). False when it cannot be opened or is a folder, with the system's reason ("No
    // such file or directory").
    bool Open(const std::string& path);
    // Reads up to `size` bytes of the (uncompressed) content: the count, 0 at the end, -1 on a
    // failure. The reasons: "read error: REASON", "the compressed data is damaged", "the
    // compressed data is cut short", "more data follows the end of the compressed data"
    // (several compressed streams one after the other are read as one), "cancelled".
    std::int64_t Read(char* buffer, std::uint32_t size);
    // Makes a Read that waits for data, and every Read after it, fail with "cancelled". Safe to
    // call from another thread while this one reads.
    void Interrupt();
    void Close();
    const std::string& ErrorText() const { return m_error; }
    // The bytes read from the file so far (compressed ones for a compressed file) and its size
    // (0 for a pipe or anything else that has none): progress for another thread to show.
    std::uint64_t BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    std::uint64_t FileSize() const { return m_fileSize.load(std::memory_order_relaxed); }

private:
    enum class Kind { Unknown, Plain, Gzip };
    bool WaitForData();
    std::int64_t ReadRaw(char* buffer, std::uint32_t size);
    bool Buffer(std::uint32_t bytes);
    std::int64_t Fail(const std::string& reason);
    std::int64_t ReadCompressed(char* buffer, std::uint32_t size);

    int m_fd = -1;
    // An event descriptor that Interrupt makes readable; waits watch it beside the file.
    int m_wake = -1;
    std::atomic<bool> m_interrupted{false};
    std::atomic<std::uint64_t> m_bytesRead{0};
    std::atomic<std::uint64_t> m_fileSize{0};
    Kind m_kind = Kind::Unknown;
    // Read ahead of the caller: the first bytes (to tell the kind) and compressed input.
    std::unique_ptr<unsigned char[]> m_in;
    std::uint32_t m_inPos = 0;
    std::uint32_t m_inEnd = 0;
    bool m_eof = false;
    bool m_failed = false;
    // zlib's stream state (z_stream), kept out of this header.
    void* m_stream = nullptr;
    bool m_streamEnded = false;
    std::string m_error;
};
