// COutputFile: a file written from start to end through a buffer, or standard output for "-".
// Writes after a failure do nothing; Close says whether everything reached the file.
//
// Failures are return values with a reason in ErrorText; nothing here throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class COutputFile {
public:
    COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    // Closes the file (see Close) if it is still open.
    ~COutputFile();

    // Creates or empties `path` ("-": standard output, left open when this object closes).
    bool Open(const std::string& path);
    // Appends to the file; false once anything failed.
    bool Write(const char* data, std::size_t size);
    // Writes what is buffered and closes the file; false when any write or the close failed.
    bool Close();
    const std::string& ErrorText() const { return m_error; }

    // True when standard error goes to a terminal (progress is worth showing there).
    static bool StandardErrorIsTerminal();

private:
    bool Flush();

    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_failed = false;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::string m_error;
};
