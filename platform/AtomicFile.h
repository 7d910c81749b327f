// CAtomicFile: a file that appears whole or not at all. It is written to a temporary file
// beside its final name (".NAME.XXXXXX.part", created exclusively), optionally through gzip,
// and only Commit puts it in place: the data reaches the disk (fsync), the temporary file is
// renamed over the name and the folder entry is flushed too. A write that fails, a process
// that dies on the way or an object that goes without Commit leave the old file (or none)
// under the name; the temporary file is removed where the process lives to do so.
//
//     CAtomicFile file;
//     if (!file.Open(path, CAtomicFile::Compression::Gzip) || !write(file) || !file.Commit())
//         complain(file.ErrorText());
//
// Failures are return values with a reason in ErrorText; nothing here throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class CAtomicFile {
public:
    enum class Compression { None, Gzip };
    // The end of the temporary files' names, so a folder's leftovers can be told apart.
    static constexpr const char* kPartSuffix = ".part";

    CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // Abandons the file unless it was committed.
    ~CAtomicFile();

    // Creates the temporary file for `path` with permissions `mode`. False when it cannot be
    // made (a missing or read-only folder, no space).
    bool Open(const std::string& path, Compression compression = Compression::None,
              unsigned int mode = 0600);
    // Appends to the content; false once anything failed.
    bool Write(const char* data, std::size_t size);
    // Finishes the content and puts the file in place under its name. False when anything on
    // the way failed; the name then holds what it held before.
    bool Commit();
    // Removes the temporary file; the name keeps what it held.
    void Abandon();
    const std::string& ErrorText() const { return m_error; }
    // The temporary file's path while the file is open.
    const std::string& PartPath() const { return m_partPath; }

private:
    bool Fail(int error);
    bool Compress(const char* data, std::size_t size, bool finish);
    bool WriteOut(const char* data, std::size_t size);
    bool Flush();

    int m_fd = -1;
    bool m_failed = false;
    std::string m_path;
    std::string m_partPath;
    std::string m_error;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    // The zlib stream while compressing; null for plain content.
    void* m_zip = nullptr;
};
