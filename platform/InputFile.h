// CInputFile: a file read once from start to end, as it is or gzip-compressed (told by its
// first bytes, so a compressed file needs no particular name), or standard input for "-".
//
//     CInputFile in;
//     if (!in.Open(path)) complain(in.ErrorText());
//     while ((n = in.Read(buffer, size)) > 0) use(buffer, n);
//     if (n < 0) complain(in.ErrorText());
//
// Failures are return values with a reason in ErrorText; nothing here throws.
#pragma once

#include <cstdint>
#include <string>

class CInputFile {
public:
    CInputFile() = default;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile();

    // Opens `path` ("-": standard input, left open when this object closes). False when it
    // cannot be opened or is a folder.
    bool Open(const std::string& path);
    // Reads up to `size` bytes of the (uncompressed) content: the count, 0 at the end, -1 on a
    // read error or damaged compressed data.
    std::int64_t Read(char* buffer, std::uint32_t size);
    void Close();
    const std::string& ErrorText() const { return m_error; }

private:
    void* m_file = nullptr; // the zlib stream, which reads plain files unchanged
    std::string m_error;
};
