// CGzipFile: a gzip-compressed file written from start to end. It is a COutputFile underneath,
// so the file appears whole or not at all: the compressed data go to a temporary file beside
// the name, which Close flushes to the disk and renames over it only when everything was
// written; a write that fails or a process that ends on the way leaves the name as it was.
//
//     CGzipFile file;
//     if (!file.Open(path) || !write(file) || !file.Close())
//         complain(file.ErrorText());
//
// Failures are return values with a reason in ErrorText; nothing here throws.
#pragma once

#include "platform/OutputFile.h"

#include <cstddef>
#include <memory>
#include <string>

class CGzipFile {
public:
    CGzipFile();
    CGzipFile(const CGzipFile&) = delete;
    CGzipFile& operator=(const CGzipFile&) = delete;
    // Discards the file unless it was closed.
    ~CGzipFile();

    // Starts writing `path` as COutputFile::Open does. False when it cannot be created.
    bool Open(const std::string& path);
    // Compresses and appends; false once anything failed.
    bool Write(const char* data, std::size_t size);
    // Ends the compressed stream and puts the file in place (COutputFile::Close). False when
    // anything on the way failed; the name then holds what it held before.
    bool Close();
    // Gives the file up; the name keeps what it held.
    void Discard();
    const std::string& ErrorText() const { return m_error.empty() ? m_out.ErrorText() : m_error; }

private:
    bool Compress(const char* data, std::size_t size, bool finish);
    void EndStream();

    COutputFile m_out;
    std::unique_ptr<char[]> m_buffer;
    // The zlib stream while a file is open.
    void* m_zip = nullptr;
    bool m_failed = false;
    std::string m_error;
};
